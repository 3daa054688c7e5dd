/*
 * Issues and checks access tokens and reads or changes the wearables assigned to a guest. Tokens
 * and wearables live in the store, while the object itself holds just the client credential and
 * the token lifetime. Changes check the body first, then write to the store, and answer with the
 * guest's item read back afterwards.
 */
#include "tools/emulator/identity_service.h"

#include "tools/emulator/http_support.h"
#include "tools/emulator/util.h"

namespace corvane::emulator {

IdentityService::IdentityService(Store& store, std::string clientCredential, int tokenTtlSeconds)
    : store_(store), clientCredential_(std::move(clientCredential)), tokenTtlSeconds_(tokenTtlSeconds) {}

// A missing credential is refused even when the configured one is empty.
bool IdentityService::clientCredentialValid(const std::optional<std::string>& basicCredential) const {
  return basicCredential && *basicCredential == clientCredential_;
}

ordered_json IdentityService::issueToken(const std::string& scope) {
  const std::int64_t now = nowMs();
  // Expired tokens are cleared on each issue, which keeps old ones from piling up.
  store_.dropAccessTokensExpiredBefore(now);
  std::string token = randomHex(48);
  // Expiry is kept in milliseconds, so 3600 seconds adds 3,600,000. The cast comes before the
  // multiplication because an int would overflow beyond about 2.1 million seconds.
  store_.addAccessToken(token, now + static_cast<std::int64_t>(tokenTtlSeconds_) * 1000);
  ordered_json answer;
  answer["access_token"] = token;
  answer["expires_in"] = tokenTtlSeconds_;
  answer["token_type"] = "Bearer";
  answer["scope"] = scope;
  return answer;
}

bool IdentityService::accessTokenValid(const std::optional<std::string>& bearerToken) {
  if (!bearerToken) return false;
  auto expiry = store_.accessTokenExpiry(*bearerToken);
  // The bound is inclusive: a token is still accepted in the very millisecond it expires.
  return expiry && nowMs() <= *expiry;
}

// Reads the wearables at the time of the call, so assign() and unassign() must build it after
// their change to show the new state.
ordered_json IdentityService::guestItem(const std::string& guestId, const std::string& gameId) {
  ordered_json item;
  item["game_id"] = gameId;
  item["is_guest_account"] = true;
  item["player_id"] = guestId;
  item["wearables"] = store_.wearables(guestId);
  return item;
}

ordered_json IdentityService::wearables(const std::string& guestId, const std::string& gameId) {
  // A guest the service does not know has no item at all; the module reads that like a guest
  // without wearables.
  if (!store_.isGuest(guestId)) return ordered_json::array();
  return ordered_json::array({guestItem(guestId, gameId)});
}

ordered_json IdentityService::assign(const std::string& guestId, const std::string& gameId, const ordered_json& body) {
  ordered_json wearable;
  wearable["wearable_id"] = requireString(body, "wearable_id");
  wearable["wearable_type"] = optionalString(body, "wearable_type").value_or("phone_device");
  // Whole seconds, unlike the millisecond times used for tokens.
  wearable["last_modified"] = static_cast<std::uint64_t>(nowMs() / 1000);
  // The path names the guest; the body's guest fields only have to be well-formed.
  (void)optionalString(body, "travel_party_guest_id");
  (void)optionalString(body, "player_id");
  // Reached only once every field has been checked, so a malformed body stores nothing.
  store_.putWearable(guestId, wearable);
  return guestItem(guestId, gameId);
}

ordered_json IdentityService::unassign(const std::string& guestId, const std::string& gameId,
                                       const ordered_json& body) {
  const std::string id = requireString(body, "wearable_id");
  (void)optionalString(body, "travel_party_guest_id");
  (void)optionalString(body, "player_id");
  // Removing a wearable the guest does not hold answers 404, so repeating a successful unassign
  // fails the second time.
  if (!store_.removeWearable(guestId, id))
    throw ApiError(404, ErrorCode::WearableNotFound, "WearableNotFound",
                   "wearable " + id + " is not assigned to guest " + guestId);
  return guestItem(guestId, gameId);
}

}  // namespace corvane::emulator
