/*
 * Builds the body of each backend operation, posts it and hands back a task with the decoded
 * answer. Most operations start from withArtifact, which names the local player, and then take one
 * of two routes: send passes the answer on as decoded, while sendForState runs it through
 * requireState, which turns an answer without a player id into a failure. The default headers are
 * made on first use and kept in the base class's defaultHeaders, so they are shared by the
 * requests that follow.
 */
#include "core/api/vantle.h"

#include <exception>

#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane {
namespace {

// The common start of the bodies that name a player by artifact; "artifactId" is the first entry,
// and further ones follow it.
HTTPParams withArtifact(const std::optional<std::string>& artifactId) {
  HTTPParams body;
  body.insert("artifactId", artifactId);
  return body;
}

// Adds one operation-specific entry: withArtifact("a1", "displayName", "Kim") holds "artifactId"
// and then "displayName".
HTTPParams withArtifact(const std::optional<std::string>& artifactId, std::string key, HttpValue value) {
  HTTPParams body = withArtifact(artifactId);
  body.insert(std::move(key), std::move(value));
  return body;
}

// The overloads let requireState ask the same question of either answer type. A missing state, a
// missing id and an empty id all count as no player.
bool hasPlayerId(const std::optional<PlayerState>& state) {
  return state && state->playerId && !state->playerId->empty();
}
bool hasPlayerId(const PlayerStateResponse& response) { return hasPlayerId(response.state); }
// A plain PlayerState matches this overload exactly, so it is not first converted to the optional
// taken by the one above.
bool hasPlayerId(const PlayerState& state) { return state.playerId && !state.playerId->empty(); }

// The caller replaces the local player's state with the answer; an answer without the player's id
// would cost the player its identity and its artifacts, so it counts as a failure.
template <class T>
engine::Task<ApiResult<T>> requireState(engine::Task<ApiResult<T>> exchange, std::string what) {
  // The exchange was passed by value, so this frame owns the task until it completes.
  ApiResult<T> result = co_await exchange;
  // A result without a value has already failed and passes through below with its own error
  // intact.
  if (result.value && !hasPlayerId(*result.value)) {
    engine::log::warning("Request failed: " + what + ": the answer holds no player state with a \"playerId\"");
    // Code 200 shows that an answer did arrive and was decoded; what fails is its content, not the
    // connection.
    co_return ApiResult<T>::failure(
        ErrorResponse::local(200, "UnreadableResponse", "the answer holds no player state with a \"playerId\""));
  }
  co_return result;
}

}  // namespace

// Defined here and not in the header, so it can be instantiated only from this file, where it is
// used for PlayerStateResponse and PlayerState.
template <class T>
engine::Task<ApiResult<T>> Vantle::sendForState(std::string_view path, const HTTPParams& body) {
  std::string url = urlFor(path);
  // Has to come before the next line, which moves url away.
  std::string what = describeRequest(HTTPVerb::POST, url);
  return requireState<T>(post<T>(std::move(url), body, std::nullopt, 0, 0), std::move(what));
}

// Because the set is kept, a change to config after the first call no longer reaches these
// headers, although urlFor still picks up a new base URL.
const std::optional<HTTPParams>& Vantle::getDefaultHeaders() {
  if (defaultHeaders) return defaultHeaders;
  // Built once: every later request sends these very values, the "timestamp" included.
  std::string deviceId;
  // Wall-clock time, unlike the monotonic clock used for token expiry, since the value is sent to
  // another machine.
  int64_t nowMs = 0;
  if (engine::Runtime::exists()) {
    deviceId = engine::Runtime::current().platform().deviceUniqueIdentifier;
    nowMs = engine::Runtime::current().clock().unixMs();
  } else {
    // Without an engine runtime the device id stays empty, and "publisher" then ends with its
    // hyphen.
    nowMs = engine::SystemClock().unixMs();
  }
  HTTPParams headers;
  headers.insert("Content-Type", "application/json");
  headers.insert("Authorization", "Bearer " + config.authToken.value_or(""));
  headers.insert("resort", config.resort.value_or(""));
  headers.insert("park", config.park.value_or(""));
  headers.insert("land", config.land.value_or(""));
  // Prefix "north" and device id "42" give "north-42".
  headers.insert("publisher", config.publisherPrefix.value_or("") + "-" + deviceId);
  headers.insert("timestamp", nowMs);
  defaultHeaders = std::move(headers);
  return defaultHeaders;
}

// The path is inserted without encoding, which suits the fixed names in VantleServices; text
// supplied by a user would need encoding first.
std::string Vantle::urlFor(std::string_view path) const { return substitute(config.baseURL.value_or(""), "{0}", path); }

// Calls post directly instead of send, because send has no way to ask for retries. It passes
// neither a body nor headers of its own.
engine::Task<ApiResult<TitleData>> Vantle::getGameConfiguration() {
  return post<TitleData>(urlFor(VantleServices::GET_CONFIGURATION), std::nullopt, std::nullopt, 0,
                         CONFIGURATION_RETRIES);
}

// The limit is passed on unchecked. isPartialMatch travels under the name "allowPartialMatch".
engine::Task<ApiResult<std::vector<PlayerState>>> Vantle::getListPlayers(const std::optional<std::string>& displayName,
                                                                         int32_t resultLimit, bool isPartialMatch) {
  HTTPParams body;
  body.insert("displayName", displayName);
  body.insert("resultLimit", resultLimit);
  body.insert("allowPartialMatch", isPartialMatch);
  return send<std::vector<PlayerState>>(VantleServices::GET_LIST_PLAYERS, body);
}

// Shares its path with getPlayerStateByArtifactId; the key in the body, "playerId" or
// "artifactId", is what tells the two lookups apart.
engine::Task<ApiResult<PlayerStateResponse>> Vantle::getPlayerState(const std::optional<std::string>& playerId) {
  HTTPParams body;
  body.insert("playerId", playerId);
  return sendForState<PlayerStateResponse>(VantleServices::GET_PLAYER_STATE, body);
}

engine::Task<ApiResult<PlayerStateResponse>> Vantle::getPlayerStateByArtifactId(
    const std::optional<std::string>& artifactId) {
  return sendForState<PlayerStateResponse>(VantleServices::GET_PLAYER_STATE, withArtifact(artifactId));
}

// Goes through send, so an answer without a "playerId" still succeeds here and the caller has to
// check for it.
engine::Task<ApiResult<PlayerCreatedResponse>> Vantle::createPlayer(const std::optional<std::string>& artifactId) {
  return send<PlayerCreatedResponse>(VantleServices::LOGIN, withArtifact(artifactId));
}

engine::Task<ApiResult<PlayerState>> Vantle::setPlayerName(const std::optional<std::string>& artifactId,
                                                           const std::optional<std::string>& newPlayerName) {
  return sendForState<PlayerState>(VantleServices::SET_PLAYER_NAME,
                                   withArtifact(artifactId, "displayName", newPlayerName));
}

// The avatar is sent under the key "URL", in capitals.
engine::Task<ApiResult<PlayerState>> Vantle::setPlayerAvatar(const std::optional<std::string>& artifactId,
                                                             const std::optional<std::string>& newAvatar) {
  return sendForState<PlayerState>(VantleServices::SET_PLAYER_AVATAR, withArtifact(artifactId, "URL", newAvatar));
}

// The list goes in as one JSON value under "data", not as an entry per item.
engine::Task<ApiResult<PlayerState>> Vantle::setPlayerData(const std::optional<std::string>& artifactId,
                                                           const std::vector<KeyValueData>& data) {
  return sendForState<PlayerState>(VantleServices::SET_PLAYER_DATA,
                                   withArtifact(artifactId, "data", HttpValue::fromJson(data)));
}

engine::Task<ApiResult<PlayerState>> Vantle::grantItemsToPlayer(const std::optional<std::string>& artifactId,
                                                                const std::vector<ItemData>& items) {
  return sendForState<PlayerState>(VantleServices::GRANT_ITEMS,
                                   withArtifact(artifactId, "items", HttpValue::fromJson(items)));
}

// The followee calls use send: their answer is a list, with no player state to check.
engine::Task<ApiResult<std::vector<FolloweeData>>> Vantle::getPlayerFollowees(
    const std::optional<std::string>& artifactId) {
  return send<std::vector<FolloweeData>>(VantleServices::GET_PLAYER_FOLLOWEES, withArtifact(artifactId));
}

engine::Task<ApiResult<std::vector<FolloweeData>>> Vantle::followPlayer(
    const std::optional<std::string>& artifactId, const std::optional<std::string>& followeePlayerId) {
  return send<std::vector<FolloweeData>>(VantleServices::FOLLOW_PLAYER,
                                         withArtifact(artifactId, "followeePlayerId", followeePlayerId));
}

engine::Task<ApiResult<std::vector<FolloweeData>>> Vantle::unfollowPlayer(
    const std::optional<std::string>& artifactId, const std::optional<std::string>& followeePlayerId) {
  return send<std::vector<FolloweeData>>(VantleServices::UNFOLLOW_PLAYER,
                                         withArtifact(artifactId, "followeePlayerId", followeePlayerId));
}

// The statistic's name is sent as "statisticId", as in the other leaderboard calls.
engine::Task<ApiResult<LeaderboardTimeframeSet>> Vantle::getAllLeaderboards(
    const std::optional<std::string>& artifactId, const std::optional<std::string>& statisticName) {
  return send<LeaderboardTimeframeSet>(VantleServices::GET_LEADERBOARDS_ALL,
                                       withArtifact(artifactId, "statisticId", statisticName));
}

// The one leaderboard request without an "artifactId": the body names no player.
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Vantle::getTopLeaderboard(
    const std::optional<std::string>& statisticName) {
  HTTPParams body;
  body.insert("statisticId", statisticName);
  return send<std::vector<LeaderboardEntry>>(VantleServices::GET_LEADERBOARD_TOP, body);
}

engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Vantle::getPlayerAroundLeaderboard(
    const std::optional<std::string>& artifactId, const std::optional<std::string>& statisticName) {
  return send<std::vector<LeaderboardEntry>>(VantleServices::GET_LEADERBOARD_AROUND_PLAYER,
                                             withArtifact(artifactId, "statisticId", statisticName));
}

engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Vantle::getFolloweesLeaderboard(
    const std::optional<std::string>& artifactId, const std::optional<std::string>& statisticName) {
  return send<std::vector<LeaderboardEntry>>(VantleServices::GET_LEADERBOARD_FOLLOWEES,
                                             withArtifact(artifactId, "statisticId", statisticName));
}

// Returns a task on both paths, so a caller handles a refused value in the same place as a failed
// request.
engine::Task<ApiResult<json::Raw>> Vantle::sendNubraAnalytic(const std::optional<std::string>& artifactId,
                                                             const json::OrderedMap<std::string>& customValues) {
  HTTPParams body = withArtifact(artifactId);
  try {
    // "artifactId" is already in the body, so a custom entry of that name collides with it. With
    // "level" and then "artifactId", the first is added, the second throws, and the half-filled
    // body is discarded.
    for (const auto& [key, value] : customValues) addEntry(body, key, value);
  } catch (...) {
    // The failure travels to the waiter (or is logged as unhandled), never out of this call.
    engine::CompletionSource<ApiResult<json::Raw>> refused;
    auto task = refused.task();
    // std::current_exception has to be called inside the handler; after it, the exception would no
    // longer be current.
    refused.setError(std::current_exception());
    return task;
  }
  return send<json::Raw>(VantleServices::SEND_ANALYTICS, body);
}

}  // namespace corvane
