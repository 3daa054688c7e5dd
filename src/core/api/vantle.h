/*
 * Pairs each backend operation with its path, its arguments and the type its answer is decoded
 * into. Public methods choose a path from VantleServices and go through the private send or
 * sendForState, except the catalog and configuration requests, which call post themselves to ask
 * for retries. The client remembers no player between calls, so callers pass the artifact or
 * player id every time. Results come back as tasks holding an ApiResult.
 */
#pragma once
// The player backend client: catalog, game configuration, players and their state, followees,
// leaderboards and analytics. Every operation is a JSON POST to baseURL with its path in place of
// "{0}", carrying the seven default headers built on the client's first request.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/api/api.h"
#include "core/corvane_config.h"
#include "core/models/catalog.h"
#include "core/models/key_value_data.h"
#include "core/models/leaderboard.h"
#include "core/models/player_state.h"
#include "core/models/title_data.h"
#include "core/store/corvane_data.h"

namespace corvane {

// Paths relative to the base URL. Constants and paths do not always share a name:
// GET_LEADERBOARD_TOP is "getGeneralLeaderboard" and GET_LIST_PLAYERS is "listPlayers", so search
// for both when tracing a request.
struct VantleServices {
  static constexpr std::string_view GET_CATALOG = "getGameCatalog";
  static constexpr std::string_view GET_CONFIGURATION = "getGameConfiguration";
  // Used by createPlayer; the answer's isNewlyCreated field is there to tell a new player from a
  // returning one.
  static constexpr std::string_view LOGIN = "login";
  static constexpr std::string_view SET_PLAYER_NAME = "setPlayerName";
  static constexpr std::string_view GET_LEADERBOARDS_ALL = "getAllLeaderboards";
  static constexpr std::string_view GET_LEADERBOARD_TOP = "getGeneralLeaderboard";
  static constexpr std::string_view GET_LEADERBOARD_AROUND_PLAYER = "getGeneralLeaderboardAroundPlayer";
  static constexpr std::string_view GET_LEADERBOARD_FOLLOWEES = "getFolloweesLeaderboard";
  // Serves the lookup by player id and the one by artifact id.
  static constexpr std::string_view GET_PLAYER_STATE = "getPlayerState";
  static constexpr std::string_view FOLLOW_PLAYER = "followPlayer";
  static constexpr std::string_view UNFOLLOW_PLAYER = "unfollowPlayer";
  static constexpr std::string_view GRANT_ITEMS = "grantPlayerItems";
  static constexpr std::string_view GET_PLAYER_FOLLOWEES = "getPlayerFollowees";
  static constexpr std::string_view GET_LIST_PLAYERS = "listPlayers";
  static constexpr std::string_view SET_PLAYER_DATA = "setPlayerData";
  static constexpr std::string_view SET_PLAYER_AVATAR = "setPlayerAvatar";
  static constexpr std::string_view SEND_ANALYTICS = "analytics";
};

// What "login" answers.
struct PlayerCreatedResponse {
  // Read from the JSON key "_id", not from "artifactId", the name under which requests send it.
  std::optional<std::string> artifactId;
  std::optional<std::string> lastLoginTime;
  std::optional<bool> isNewlyCreated;
  std::optional<std::string> playerId;
  std::optional<std::string> sessionToken;
  // Ties each JSON key to its member. A new member has to be listed here too, or it is left out of
  // the mapping.
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("_id", &PlayerCreatedResponse::artifactId),
                           json::field("lastLoginTime", &PlayerCreatedResponse::lastLoginTime),
                           json::field("isNewlyCreated", &PlayerCreatedResponse::isNewlyCreated),
                           json::field("playerId", &PlayerCreatedResponse::playerId),
                           json::field("sessionToken", &PlayerCreatedResponse::sessionToken));
  }
};

// What "getPlayerState" answers; an answer without a "state" holding a "playerId" fails.
struct PlayerStateResponse {
  // Plays no part in the check for a player id, so its absence does not fail the request.
  std::optional<bool> fresh;
  // Optional so that an answer without it can still be decoded; requireState then reports the
  // failure with a message of its own.
  std::optional<PlayerState> state;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("fresh", &PlayerStateResponse::fresh),
                           json::field("state", &PlayerStateResponse::state));
  }
};

// Adds only its configuration to what API holds. Each operation returns a task, and a request that
// fails is reported in the ApiResult inside it.
class Vantle : public API {
 public:
  // Passed as the last argument of post, where send and sendForState pass 0. The other operations,
  // several of which change player data, therefore ask for no retry.
  static constexpr int32_t CATALOG_RETRIES = 100;
  static constexpr int32_t CONFIGURATION_RETRIES = 100;

  // In the initializer, the config inside the parentheses is the parameter, which hides the member
  // of the same name; the member is filled by moving from it.
  explicit Vantle(VantleConfig config) : config(std::move(config)) {}

  // The reference points into this object, so it must not be kept beyond the client's life.
  const std::optional<HTTPParams>& getDefaultHeaders() override;

  // T is the type the answer is decoded into. A caller may name another one, such as json::Raw, to
  // receive the same catalog in a different form; the body stays in the header so that any file
  // can do so.
  template <class T = std::vector<CatalogItem>>
  engine::Task<ApiResult<T>> getGameCatalog() {
    return post<T>(urlFor(VantleServices::GET_CATALOG), std::nullopt, std::nullopt, 0, CATALOG_RETRIES);
  }
  engine::Task<ApiResult<TitleData>> getGameConfiguration();
  engine::Task<ApiResult<std::vector<PlayerState>>> getListPlayers(const std::optional<std::string>& displayName,
                                                                   int32_t resultLimit, bool isPartialMatch);
  // Carries the local player's "sessionToken" header.
  engine::Task<ApiResult<PlayerStateResponse>> getPlayerState(const std::optional<std::string>& playerId);
  // Succeeds only with a state that holds a non-empty "playerId", so a caller may rely on both
  // when the result has a value.
  engine::Task<ApiResult<PlayerStateResponse>> getPlayerStateByArtifactId(const std::optional<std::string>& artifactId);
  engine::Task<ApiResult<PlayerCreatedResponse>> createPlayer(const std::optional<std::string>& artifactId);
  // This and the three calls after it answer with a full PlayerState, meant to replace the one the
  // caller holds; an answer without a player id therefore becomes a failure.
  engine::Task<ApiResult<PlayerState>> setPlayerName(const std::optional<std::string>& artifactId,
                                                     const std::optional<std::string>& newPlayerName);
  engine::Task<ApiResult<PlayerState>> setPlayerAvatar(const std::optional<std::string>& artifactId,
                                                       const std::optional<std::string>& newAvatar);
  // The entries are turned into JSON before the call returns, so the vector need not outlive it.
  // The same holds for the items of grantItemsToPlayer.
  engine::Task<ApiResult<PlayerState>> setPlayerData(const std::optional<std::string>& artifactId,
                                                     const std::vector<KeyValueData>& data);
  engine::Task<ApiResult<PlayerState>> grantItemsToPlayer(const std::optional<std::string>& artifactId,
                                                          const std::vector<ItemData>& items);
  engine::Task<ApiResult<std::vector<FolloweeData>>> getPlayerFollowees(const std::optional<std::string>& artifactId);
  // Like unfollowPlayer, answers with a list of followees, in the same type as getPlayerFollowees,
  // so no second request is needed to read it.
  engine::Task<ApiResult<std::vector<FolloweeData>>> followPlayer(const std::optional<std::string>& artifactId,
                                                                  const std::optional<std::string>& followeePlayerId);
  engine::Task<ApiResult<std::vector<FolloweeData>>> unfollowPlayer(const std::optional<std::string>& artifactId,
                                                                    const std::optional<std::string>& followeePlayerId);
  // Decodes into a LeaderboardTimeframeSet, while the other three leaderboard calls give a plain
  // list of entries.
  engine::Task<ApiResult<LeaderboardTimeframeSet>> getAllLeaderboards(const std::optional<std::string>& artifactId,
                                                                      const std::optional<std::string>& statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getTopLeaderboard(
      const std::optional<std::string>& statisticName);
  // Takes the artifact id because the answer depends on which player is asking, unlike
  // getTopLeaderboard.
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getPlayerAroundLeaderboard(
      const std::optional<std::string>& artifactId, const std::optional<std::string>& statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getFolloweesLeaderboard(
      const std::optional<std::string>& artifactId, const std::optional<std::string>& statisticName);
  // The custom values follow "artifactId" in their order; a custom "artifactId" fails the
  // operation (std::invalid_argument) without sending anything.
  engine::Task<ApiResult<json::Raw>> sendNubraAnalytic(const std::optional<std::string>& artifactId,
                                                       const json::OrderedMap<std::string>& customValues);

  // Public and changeable. The base URL is read again for each request, but the authorization and
  // location values only when the default headers are built.
  VantleConfig config;

 private:
  // A missing base URL is treated as an empty one, so the error shows up in the request and not
  // here.
  std::string urlFor(std::string_view path) const;
  // Passes no headers of its own, leaving the request to the default ones. Callers often hand in a
  // temporary body that is gone once this returns, so post must have taken what it needs from it
  // by then.
  template <class T>
  engine::Task<ApiResult<T>> send(std::string_view path, const HTTPParams& body) {
    return post<T>(urlFor(path), body, std::nullopt, 0, 0);
  }
  // The same for an operation that answers a player state: an answer without one, or with a state
  // that has no "playerId", fails.
  template <class T>
  engine::Task<ApiResult<T>> sendForState(std::string_view path, const HTTPParams& body);
};

}  // namespace corvane
