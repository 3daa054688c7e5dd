#pragma once
// The resort identity client: the guest's wearables, and assigning the device's player artifact to
// the guest or removing it. Calls carry a client-credentials token that the client obtains itself
// and renews shortly before it runs out; without a token no call is sent.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/api/api.h"
#include "core/corvane_config.h"

namespace corvane {

struct TalerisAPIServices {
  static constexpr std::string_view GET_TOKEN = "oidc/connect/token";
  static constexpr std::string_view GET_PLAYER_IDS = "instances/{0}/games/{1}/wearables";
  static constexpr std::string_view ADD_PLAYER = "instances/{0}/games/{1}/assign-wearable";
  static constexpr std::string_view DELETE_PLAYER = "instances/{0}/games/{1}/unassign-wearable";
};

struct TalerisToken {
  std::optional<std::string> access_token;
  std::optional<int32_t> expires_in;
  std::optional<std::string> token_type;
  std::optional<std::string> scope;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("access_token", &TalerisToken::access_token),
                           json::field("expires_in", &TalerisToken::expires_in, json::Lenient),
                           json::field("token_type", &TalerisToken::token_type),
                           json::field("scope", &TalerisToken::scope));
  }
};

struct TalerisWearable {
  // The artifact id of a local player.
  std::optional<std::string> wearable_id;
  std::optional<std::string> wearable_type;
  std::optional<uint64_t> last_modified;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("wearable_id", &TalerisWearable::wearable_id),
                           json::field("wearable_type", &TalerisWearable::wearable_type),
                           json::field("last_modified", &TalerisWearable::last_modified, json::Lenient));
  }
};

struct TalerisWearablesResponseItem {
  std::optional<std::string> game_id;
  std::optional<bool> is_guest_account;
  std::optional<std::string> player_id;
  std::optional<std::vector<TalerisWearable>> wearables;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("game_id", &TalerisWearablesResponseItem::game_id),
                           json::field("is_guest_account", &TalerisWearablesResponseItem::is_guest_account),
                           json::field("player_id", &TalerisWearablesResponseItem::player_id),
                           json::field("wearables", &TalerisWearablesResponseItem::wearables));
  }
};

class TalerisAPI : public API {
 public:
  // A token counts as expired this long before the service would stop accepting it; one that lives
  // no longer than twice this is used for the margin's length, or its whole life when shorter.
  static constexpr int64_t TOKEN_RENEWAL_MARGIN_MS = 30'000;

  explicit TalerisAPI(TalerisAPIConfig config) : config(std::move(config)) {}

  const std::optional<HTTPParams>& getDefaultHeaders() override;

  engine::Task<ApiResult<TalerisToken>> getToken();
  // Requests a token and keeps it; a failed request leaves no token.
  engine::Task<void> updateToken();
  // Measured on the engine's monotonic clock.
  bool isTokenExpired() const;
  engine::Task<void> updateTokenIfExpired();
  bool hasToken() const { return token_.has_value(); }

  engine::Task<ApiResult<std::vector<TalerisWearablesResponseItem>>> getPlayerIds(const std::string& talerisGuestId);
  // Complete when the exchange is over, with its outcome: the answer is not read (any body of a
  // success is accepted); a failure carries the HTTP status or why no answer came, and a missing
  // token sends nothing and fails with the token request's error.
  engine::Task<ApiResult<json::Raw>> addPlayer(const std::string& talerisGuestId,
                                               const std::optional<std::string>& artifactId);
  engine::Task<ApiResult<json::Raw>> removePlayer(const std::string& talerisGuestId,
                                                  const std::optional<std::string>& artifactId);
  engine::Task<ApiResult<json::Raw>> affectPlayer(std::string_view apiServiceString, const std::string& talerisGuestId,
                                                  const std::optional<std::string>& artifactId);

  TalerisAPIConfig config;

 private:
  // Runs make(owner) with this client held alive; fails the task when no shared_ptr owns it.
  template <class T, class Make>
  engine::Task<T> withOwner(Make make);
  std::string serviceUrl(std::string_view pattern, const std::string& talerisGuestId) const;
  HTTPParams authorizedHeaders(std::string_view contentType) const;
  void storeToken(const ApiResult<TalerisToken>& result);

  static engine::Task<void> updateTokenFlow(std::shared_ptr<TalerisAPI> self);
  static engine::Task<void> updateTokenIfExpiredFlow(std::shared_ptr<TalerisAPI> self);
  // None when a token is ready; otherwise why there is none.
  static engine::Task<std::optional<ErrorResponse>> ensureToken(std::shared_ptr<TalerisAPI> self);
  static engine::Task<ApiResult<std::vector<TalerisWearablesResponseItem>>> getPlayerIdsFlow(
      std::shared_ptr<TalerisAPI> self, std::string talerisGuestId);
  static engine::Task<ApiResult<json::Raw>> affectPlayerFlow(std::shared_ptr<TalerisAPI> self, std::string url,
                                                             HTTPParams body);

  std::optional<TalerisToken> token_;
  int64_t tokenExpiresAtMs_ = std::numeric_limits<int64_t>::min();
  std::optional<ErrorResponse> tokenError_;
};

}  // namespace corvane
