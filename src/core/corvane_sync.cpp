// Keeping the local copies of server data current and sending the players' changes to the player
// backend. The server is authoritative: whatever it returns replaces the local value whole.
#include <exception>

#include "core/api/vantle.h"
#include "core/corvane.h"
#include "core/facade_support.h"
#include "core/store/corvane_data.h"
#include "engine/log.h"

namespace corvane {
namespace {

using facade::failedTask;
using facade::NO_ARTIFACT_ID;
using facade::PLAYER_NOT_FOUND;

// Failure reaches a caller in two ways: the task throws when awaited, for example a TaskError for
// a missing id, or it completes with an ApiResult that has no value. Code that awaits a Result
// therefore has to test value even when nothing was thrown.
template <class T>
using Result = engine::Task<ApiResult<T>>;
using Followees = std::vector<FolloweeData>;

// Used where applying an answer locally has thrown. The exception ends here as a warning, so the
// caller still gets the server's answer and a requested save still runs.
void logSwallowed(const char* what, const std::exception& e) {
  engine::log::warning(std::string(what) + " not applied: " + e.what());
}

// The watchers get a copy: one of them may change the roster while the others still run.
void notifyPlayer(Corvane& self, const PlayerData& player) {
  const PlayerData snapshot = player;
  Observer::callWatchers(snapshot, self.updatedPlayerWatchers());
}

// Uploads the data, then puts the returned state into the roster. The parameters are taken by
// value because they live in the coroutine frame and must outlast the wait, and self keeps the
// Corvane object alive for the same time.
Result<PlayerState> setPlayerDataFlow(std::shared_ptr<Corvane> self, std::string artifactId,
                                      std::vector<KeyValueData> data, int64_t selectionTime) {
  // A plain string selects the overload that only sends. The id is copied, not moved, because it
  // is needed again to find the player after the wait.
  auto updated = co_await self->setPlayerDataByArtifactId(artifactId, std::move(data));
  // An answer without a value leaves the roster as it is and skips the save.
  if (!updated.value) co_return updated;
  // The upload carries the selection as it was when it started. Stamping the server copy with that
  // selection's time, not with the time of the answer, lets a choice made while the upload was in
  // flight stay newer than the copy.
  if (updated.value->playerData) {
    for (auto& entry : *updated.value->playerData) {
      // The text may stand anywhere in the key, and an entry that already has a time keeps it.
      // With a selection time of 1000, an undated entry is stamped 1000, so a choice made at 1200
      // during the upload still counts as newer.
      if (entry.key && entry.key->find("items.active") != std::string::npos && !entry.lastUpdated) {
        entry.lastUpdated = selectionTime;
      }
    }
  }
  // The player is looked up only now, because an entry found before the wait could have moved or
  // gone. The stamping has to come first, since this call hands the answer over to the roster
  // entry. If the player is no longer there, the answer is still saved past and returned.
  if (PlayerData* player = self->getPlayerByArtifactId(artifactId)) facade::adoptState(*self, *player, *updated.value);
  self->save();
  co_return updated;
}

// Grants the items and adopts the returned state if the player is still in the roster. Unlike the
// data upload above, it makes no save call of its own, so a caller who needs the result on disk
// must save.
Result<PlayerState> grantItemsFlow(std::shared_ptr<Corvane> self, std::string artifactId, std::vector<ItemData> items) {
  auto granted = co_await self->grantItemsToPlayerByArtifactId(artifactId, std::move(items));
  if (granted.value) {
    if (PlayerData* player = self->getPlayerByArtifactId(artifactId))
      facade::adoptState(*self, *player, *granted.value);
  }
  co_return granted;
}

// Turns every standard exception, including the one for a missing id, into a default ApiResult.
// Callers of this path need no try block, but they cannot tell from the result what went wrong.
Result<PlayerStateResponse> syncPlayerStateFlow(std::shared_ptr<Corvane> self, std::optional<std::string> artifactId,
                                                bool forceSave) {
  try {
    if (!artifactId) throw engine::TaskError(PLAYER_NOT_FOUND);
    // The co_await must stay inside the try. Handing the inner task back without awaiting it here
    // would let its exception pass the handler.
    co_return co_await self->syncPlayerStateByArtifactId(*artifactId, forceSave);
  } catch (const std::exception&) {
    co_return ApiResult<PlayerStateResponse>{};
  }
}

// Selects the remote call in followFlow; everything after the answer is the same for both
// directions.
enum class FollowAction { Follow, Unfollow };

// Sends the change and replaces the player's whole followee list with the one returned, so nothing
// is added or removed by hand. Without a value in the answer there is neither a local update nor a
// save, even with forceSave.
Result<Followees> followFlow(std::shared_ptr<Corvane> self, std::string artifactId, std::string followeePlayerId,
                             FollowAction action, bool forceSave) {
  auto request = action == FollowAction::Follow ? self->followPlayerByArtifactId(artifactId, followeePlayerId)
                                                : self->unfollowPlayerByArtifactId(artifactId, followeePlayerId);
  auto changed = co_await request;
  if (changed.value) {
    // The index is looked up after the wait because positions can shift meanwhile. If the player
    // has left the roster, the lookup gives a negative index, and the update logs a warning
    // instead of throwing.
    self->updatePlayerFolloweesLocally(self->getPlayerIndexByArtifactId(artifactId), *changed.value, forceSave);
  }
  co_return changed;
}

// Searches for the name, then follows the first match; further matches are ignored. The missing-id
// check comes after the search, so a player without an artifact id still gets the search error or
// the empty answer first, and the exception only when there is somebody to follow.
Result<Followees> followByNameFlow(std::shared_ptr<Corvane> self, std::optional<std::string> artifactId,
                                   std::string displayName, bool forceSave) {
  auto found = co_await self->getPlayersStateByName(displayName);
  // A failed search is reported as such: an empty answer would tell the player nobody has the name.
  if (found.error) co_return ApiResult<Followees>::failure(*found.error);
  // No match counts as success with an empty list. This list is returned directly and never
  // reaches the roster, so the stored followees are not cleared by it.
  if (!found.value || found.value->empty()) co_return ApiResult<Followees>::success({});
  if (!artifactId) throw engine::TaskError(NO_ARTIFACT_ID);
  auto followed = co_await self->vantle()->followPlayer(artifactId, found.value->front().playerId);
  if (followed.value)
    self->updatePlayerFolloweesLocally(self->getPlayerIndexByArtifactId(*artifactId), *followed.value, forceSave);
  co_return followed;
}

// Selects which of the two profile calls syncProfileFlow makes; adopting, notifying and saving are
// shared.
enum class ProfileField { Name, Avatar };

// Sends a new name or avatar and adopts the full state that comes back. The local value does not
// change before the server has answered, so there is nothing to undo after a failure.
Result<PlayerState> syncProfileFlow(std::shared_ptr<Corvane> self, std::string artifactId, std::string value,
                                    ProfileField field, bool forceSave) {
  auto request = field == ProfileField::Name ? self->setPlayerNameByArtifactId(artifactId, value)
                                             : self->setPlayerAvatarByArtifactId(artifactId, value);
  auto updated = co_await request;
  if (updated.value) {
    if (PlayerData* player = self->getPlayerByArtifactId(artifactId)) {
      // Adopting comes before notifying, because the watchers get a copy of the entry and would
      // otherwise be shown the old state.
      facade::adoptState(*self, *player, *updated.value);
      notifyPlayer(*self, *player);
    }
  }
  // Stands outside the value check, so a requested save runs even when the server returned no
  // state. followFlow differs here and saves only after a successful change.
  if (forceSave) self->save();
  co_return updated;
}

}  // namespace

// ---- Remote calls by artifact id ---------------------------------------------------------------

Result<PlayerState> Corvane::setPlayerNameByArtifactId(std::string artifactId,
                                                       std::optional<std::string> newPlayerName) {
  // The coroutine frame holds only the raw this pointer. This local shared_ptr keeps the object
  // alive until the answer is in; without it, releasing the last outside reference during the wait
  // would leave vantle_ dangling.
  auto self = shared_from_this();
  facade::requireBackend(*this, "setPlayerNameByArtifactId");
  co_return co_await vantle_->setPlayerName(artifactId, newPlayerName);
}

// Not a coroutine: the id is copied out before the function returns, so playerState need not
// outlive the call. A missing id comes back as a failed task, which lets callers handle it at the
// same co_await as a remote failure.
Result<PlayerState> Corvane::setPlayerNameByArtifactId(const PlayerState& playerState,
                                                       std::optional<std::string> newPlayerName) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return setPlayerNameByArtifactId(std::move(*artifactId), std::move(newPlayerName));
}

// Steps down from player to state to id, with each overload checking its own level. A player
// without a state fails with the same error as a state without an id.
Result<PlayerState> Corvane::setPlayerNameByArtifactId(const PlayerData& player,
                                                       std::optional<std::string> newPlayerName) {
  if (!player.state) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return setPlayerNameByArtifactId(*player.state, std::move(newPlayerName));
}

// Only sends the value and returns the answer; the roster is left untouched.
// syncPlayerAvatarToRemote is the path that also adopts the result and tells the watchers.
Result<PlayerState> Corvane::setPlayerAvatarByArtifactId(std::string artifactId, std::optional<std::string> newAvatar) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "setPlayerAvatarByArtifactId");
  co_return co_await vantle_->setPlayerAvatar(artifactId, newAvatar);
}

Result<PlayerState> Corvane::setPlayerAvatarByArtifactId(const PlayerState& playerState,
                                                         std::optional<std::string> newAvatar) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return setPlayerAvatarByArtifactId(std::move(*artifactId), std::move(newAvatar));
}

Result<PlayerState> Corvane::setPlayerAvatarByArtifactId(const PlayerData& player,
                                                         std::optional<std::string> newAvatar) {
  if (!player.state) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return setPlayerAvatarByArtifactId(*player.state, std::move(newAvatar));
}

Result<PlayerState> Corvane::setPlayerDataByArtifactId(std::string artifactId, std::vector<KeyValueData> data) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "setPlayerDataByArtifactId");
  co_return co_await vantle_->setPlayerData(artifactId, data);
}

// Like the string overload this changes nothing locally. Only the PlayerData overload below
// stamps, adopts and saves.
Result<PlayerState> Corvane::setPlayerDataByArtifactId(const PlayerState& playerState, std::vector<KeyValueData> data) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return setPlayerDataByArtifactId(std::move(*artifactId), std::move(data));
}

Result<PlayerState> Corvane::setPlayerDataByArtifactId(const PlayerData& player, std::vector<KeyValueData> data) {
  auto artifactId = player.getArtifactId();
  if (!artifactId) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  // The roster's entry holds the selection's time; the argument may be an older copy of it.
  const PlayerData* local = getPlayerByArtifactId(*artifactId);
  // Read before the upload starts, so that it describes the selection being sent. If the argument
  // says 500 and the roster entry 800, 800 is used; the argument's time counts only when the
  // player is not in the roster.
  const int64_t selectionTime = local ? local->lastLocalUpdateTime : player.lastLocalUpdateTime;
  return setPlayerDataFlow(shared_from_this(), std::move(*artifactId), std::move(data), selectionTime);
}

Result<PlayerState> Corvane::grantItemsToPlayerByArtifactId(std::string artifactId, std::vector<ItemData> items) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "grantItemsToPlayerByArtifactId");
  co_return co_await vantle_->grantItemsToPlayer(artifactId, items);
}

// Goes through grantItemsFlow, so the returned state is adopted into the roster. The string
// overload above must stay a bare remote call, because grantItemsFlow itself calls it.
Result<PlayerState> Corvane::grantItemsToPlayerByArtifactId(const PlayerState& playerState,
                                                            std::vector<ItemData> items) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return grantItemsFlow(shared_from_this(), std::move(*artifactId), std::move(items));
}

Result<PlayerState> Corvane::grantItemsToPlayerByArtifactId(const PlayerData& player, std::vector<ItemData> items) {
  if (!player.state) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return grantItemsToPlayerByArtifactId(*player.state, std::move(items));
}

// Wraps the item in a vector of one, so a single grant takes the same path as several and updates
// the roster too.
Result<PlayerState> Corvane::grantItemToPlayerByArtifactId(const PlayerData& player, ItemData item) {
  if (!player.state) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return grantItemsToPlayerByArtifactId(*player.state, std::vector<ItemData>{std::move(item)});
}

// Returns the server's list without storing it; syncPlayerFolloweesByIndex is the variant that
// updates the roster.
Result<Followees> Corvane::getPlayerFolloweesByArtifactId(std::string artifactId) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getPlayerFolloweesByArtifactId");
  co_return co_await vantle_->getPlayerFollowees(artifactId);
}

Result<Followees> Corvane::getPlayerFolloweesByArtifactId(const PlayerState& playerState) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return getPlayerFolloweesByArtifactId(std::move(*artifactId));
}

Result<Followees> Corvane::getPlayerFolloweesByArtifactId(const PlayerData& player) {
  if (!player.state) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return getPlayerFolloweesByArtifactId(*player.state);
}

Result<Followees> Corvane::followPlayerByArtifactId(std::string artifactId, std::string followeePlayerId) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "followPlayerByArtifactId");
  co_return co_await vantle_->followPlayer(artifactId, followeePlayerId);
}

Result<Followees> Corvane::followPlayerByArtifactId(const PlayerState& playerState, std::string followeePlayerId) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return followPlayerByArtifactId(std::move(*artifactId), std::move(followeePlayerId));
}

Result<Followees> Corvane::followPlayerByArtifactId(const PlayerData& player, std::string followeePlayerId) {
  if (!player.state) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return followPlayerByArtifactId(*player.state, std::move(followeePlayerId));
}

Result<Followees> Corvane::unfollowPlayerByArtifactId(std::string artifactId, std::string followeePlayerId) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "unfollowPlayerByArtifactId");
  co_return co_await vantle_->unfollowPlayer(artifactId, followeePlayerId);
}

Result<Followees> Corvane::unfollowPlayerByArtifactId(const PlayerState& playerState, std::string followeePlayerId) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return unfollowPlayerByArtifactId(std::move(*artifactId), std::move(followeePlayerId));
}

Result<Followees> Corvane::unfollowPlayerByArtifactId(const PlayerData& player, std::string followeePlayerId) {
  if (!player.state) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return unfollowPlayerByArtifactId(*player.state, std::move(followeePlayerId));
}

// ---- Game configuration and catalog ------------------------------------------------------------

Result<TitleData> Corvane::getGameConfiguration(bool forceSave) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getGameConfiguration");
  auto fetched = co_await vantle_->getGameConfiguration();
  // The fetched configuration is not stored here. A save at this point writes the data already
  // held, which is why syncGameConfigurationFromRemote passes false and saves after storing.
  if (fetched.value && forceSave) save();
  co_return fetched;
}

Result<std::vector<CatalogItem>> Corvane::getGameCatalog(bool forceSave) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getGameCatalog");
  auto fetched = co_await vantle_->getGameCatalog();
  if (fetched.value && forceSave) save();
  co_return fetched;
}

Result<TitleData> Corvane::syncGameConfigurationFromRemote(bool forceSave) {
  auto self = shared_from_this();
  auto fetched = co_await getGameConfiguration(false);
  if (fetched.value) {
    // Stored before the watchers run, so one that reads the data through this object already finds
    // the new configuration.
    getCorvaneData().titleData = *fetched.value;
    Observer::callWatchers(*fetched.value, updatedTitleDataWatchers_);
  }
  // Also runs after an answer without a value, in which case the previous configuration is kept
  // and saved.
  if (forceSave) save();
  co_return fetched;
}

Result<std::vector<CatalogItem>> Corvane::syncGameCatalogFromRemote(bool forceSave) {
  auto self = shared_from_this();
  // Passes false for the same reason as the configuration: the save has to wait until the new
  // catalog is in place.
  auto fetched = co_await getGameCatalog(false);
  if (fetched.value) {
    getCorvaneData().catalog = *fetched.value;
    Observer::callWatchers(*fetched.value, updatedCatalogWatchers_);
  }
  if (forceSave) save();
  co_return fetched;
}

// ---- Player states -----------------------------------------------------------------------------

Result<PlayerStateResponse> Corvane::syncPlayerStateByIndex(int index, bool forceSave) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "syncPlayerStateByIndex");
  const PlayerData* entry = facade::entryAt(*this, index);
  if (!entry) throw engine::TaskError(PLAYER_NOT_FOUND);
  // A copy of the id, taken before the wait. The entry pointer must not be used after it, because
  // the roster may change while the request is in flight.
  const auto artifactId = entry->getArtifactId();
  auto fetched = co_await vantle_->getPlayerStateByArtifactId(artifactId);
  if (fetched.value && fetched.value->state) {
    try {
      // The index alone no longer identifies the player after the wait. If entry 0 was removed
      // meanwhile, index 1 now means somebody else, so the entry is asked for again together with
      // the remembered id, and null skips the update.
      if (PlayerData* current = facade::entryCarrying(*this, index, artifactId)) {
        facade::adoptState(*this, *current, *fetched.value->state);
        notifyPlayer(*this, *current);
      }
    } catch (const std::exception& e) {
      // An exception from adopting the state or from a watcher stops here, so the fetched answer
      // is still returned.
      logSwallowed("player state refresh", e);
    }
  }
  if (forceSave) save();
  co_return fetched;
}

engine::Task<void> Corvane::syncPlayerStateByPlayerId(std::string playerId, bool forceSave) {
  auto self = shared_from_this();
  const int index = getPlayerIndexByPlayerId(playerId);
  if (index < 0) throw engine::TaskError(PLAYER_NOT_FOUND);
  // The ApiResult is dropped, so a caller learns of exceptions but not of an answer that came back
  // without a value.
  co_await syncPlayerStateByIndex(index, forceSave);
}

// Throws when the id is not in the roster. syncPlayerState reaches this method through
// syncPlayerStateFlow, which turns that exception into an empty result.
Result<PlayerStateResponse> Corvane::syncPlayerStateByArtifactId(std::string artifactId, bool forceSave) {
  auto self = shared_from_this();
  const int index = getPlayerIndexByArtifactId(artifactId);
  if (index < 0) throw engine::TaskError(PLAYER_NOT_FOUND);
  co_return co_await syncPlayerStateByIndex(index, forceSave);
}

Result<PlayerStateResponse> Corvane::syncPlayerState(const PlayerData& player, bool forceSave) {
  return syncPlayerStateFlow(shared_from_this(), player.getArtifactId(), forceSave);
}

engine::Task<void> Corvane::syncPlayersStates(bool forceSave) {
  auto self = shared_from_this();
  // One player after the other; the length is read again each round because the roster can change.
  for (int index = 0; index < facade::rosterSize(*this); ++index) {
    // Passes false so that a roster of three leads to one save after the loop, not three. An
    // answer without a value does not stop the round, but an exception ends it and the save below
    // is not reached.
    co_await syncPlayerStateByIndex(index, false);
  }
  if (forceSave) save();
}

// ---- Followees ---------------------------------------------------------------------------------

void Corvane::updatePlayerFolloweesLocally(int index, std::vector<FolloweeData> followees, bool forceSave) {
  // Every failure in this block, including an index without an entry, ends as a warning. Callers
  // can therefore pass the result of a failed lookup, and the save after the block still runs.
  try {
    PlayerData* player = facade::entryAt(*this, index);
    if (!player) throw engine::TaskError(PLAYER_NOT_FOUND);
    // Replaces the list whole, so an empty list from the server clears the local one.
    player->followees = std::move(followees);
    notifyPlayer(*this, *player);
  } catch (const std::exception& e) {
    logSwallowed("followee update", e);
  }
  if (forceSave) save();
}

void Corvane::updatePlayerFolloweesLocally(const PlayerData& player, std::vector<FolloweeData> followees,
                                           bool forceSave) {
  const auto artifactId = player.getArtifactId();
  // A player without an artifact id becomes index -1 and takes the same warning path as one who is
  // not in the roster.
  updatePlayerFolloweesLocally(artifactId ? getPlayerIndexByArtifactId(*artifactId) : -1, std::move(followees),
                               forceSave);
}

Result<Followees> Corvane::syncPlayerFolloweesByIndex(int index, bool forceSave) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "syncPlayerFolloweesByIndex");
  const PlayerData* entry = facade::entryAt(*this, index);
  if (!entry) throw engine::TaskError(PLAYER_NOT_FOUND);
  const auto artifactId = entry->getArtifactId();
  auto fetched = co_await vantle_->getPlayerFollowees(artifactId);
  // Checks that the index still belongs to the player who was asked about; otherwise the list
  // would land on whoever has moved into that place. The save happens inside the update, so
  // forceSave has no effect when nothing is applied.
  if (fetched.value && facade::entryCarrying(*this, index, artifactId)) {
    updatePlayerFolloweesLocally(index, *fetched.value, forceSave);
  }
  co_return fetched;
}

// The index is resolved during the call itself, not at the first await, and an unknown player is
// reported through the returned task.
Result<Followees> Corvane::syncPlayerFolloweesByPlayerId(std::string playerId, bool forceSave) {
  const int index = getPlayerIndexByPlayerId(playerId);
  if (index < 0) return failedTask<ApiResult<Followees>>(PLAYER_NOT_FOUND);
  return syncPlayerFolloweesByIndex(index, forceSave);
}

Result<Followees> Corvane::syncPlayerFolloweesByArtifactId(std::string artifactId, bool forceSave) {
  const int index = getPlayerIndexByArtifactId(artifactId);
  if (index < 0) return failedTask<ApiResult<Followees>>(PLAYER_NOT_FOUND);
  return syncPlayerFolloweesByIndex(index, forceSave);
}

Result<Followees> Corvane::syncPlayerFollowees(const PlayerData& player, bool forceSave) {
  auto artifactId = player.getArtifactId();
  // A missing id is reported as an unknown player here, while the follow and unfollow calls report
  // it as a missing artifact id.
  if (!artifactId) return failedTask<ApiResult<Followees>>(PLAYER_NOT_FOUND);
  return syncPlayerFolloweesByArtifactId(std::move(*artifactId), forceSave);
}

engine::Task<void> Corvane::syncPlayersFollowees(bool forceSave) {
  auto self = shared_from_this();
  for (int index = 0; index < facade::rosterSize(*this); ++index) {
    // No wait lies between the size check and this access, so the index is still valid. The entry
    // is read only until syncPlayerFollowees returns its task, so a roster change during the wait
    // cannot affect the reference.
    co_await syncPlayerFollowees(*facade::entryAt(*this, index), false);
  }
  if (forceSave) save();
}

Result<Followees> Corvane::syncFollowPlayerToRemote(const PlayerData& player, std::string followeePlayerId,
                                                    bool forceSave) {
  auto artifactId = player.getArtifactId();
  if (!artifactId) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return followFlow(shared_from_this(), std::move(*artifactId), std::move(followeePlayerId), FollowAction::Follow,
                    forceSave);
}

Result<Followees> Corvane::syncFollowPlayerByNameToRemote(const PlayerData& player, std::string displayName,
                                                          bool forceSave) {
  // The optional id is passed on unchecked, because followByNameFlow reports the outcome of the
  // search before it asks for the id.
  return followByNameFlow(shared_from_this(), player.getArtifactId(), std::move(displayName), forceSave);
}

Result<Followees> Corvane::syncUnfollowPlayerToRemote(const PlayerData& player, std::string followeePlayerId,
                                                      bool forceSave) {
  auto artifactId = player.getArtifactId();
  if (!artifactId) return failedTask<ApiResult<Followees>>(NO_ARTIFACT_ID);
  return followFlow(shared_from_this(), std::move(*artifactId), std::move(followeePlayerId), FollowAction::Unfollow,
                    forceSave);
}

// ---- Name and avatar ---------------------------------------------------------------------------

Result<PlayerState> Corvane::syncPlayerNameToRemote(const PlayerData& player, std::string newPlayerName,
                                                    bool forceSave) {
  // The id is copied from the argument before the flow starts, and the flow then finds the roster
  // entry by that id. The caller's PlayerData is never modified and may be a temporary copy.
  auto artifactId = player.getArtifactId();
  if (!artifactId) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return syncProfileFlow(shared_from_this(), std::move(*artifactId), std::move(newPlayerName), ProfileField::Name,
                         forceSave);
}

Result<PlayerState> Corvane::syncPlayerAvatarToRemote(const PlayerData& player, std::string newAvatar, bool forceSave) {
  auto artifactId = player.getArtifactId();
  if (!artifactId) return failedTask<ApiResult<PlayerState>>(NO_ARTIFACT_ID);
  return syncProfileFlow(shared_from_this(), std::move(*artifactId), std::move(newAvatar), ProfileField::Avatar,
                         forceSave);
}

engine::Task<void> Corvane::syncPlayers(bool forceSave) {
  auto self = shared_from_this();
  // The two passes run one after the other and both get false, leaving a single save at the end.
  // An exception in the states pass also skips the followees and that save.
  co_await syncPlayersStates(false);
  co_await syncPlayersFollowees(false);
  if (forceSave) save();
}

Result<json::Raw> Corvane::sendNubraAnalytic(std::optional<std::string> artifactId,
                                             json::OrderedMap<std::string> customValues) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "sendNubraAnalytic");
  // A missing artifact id is no error here; the optional goes to the backend as it is. The raw
  // answer is returned and nothing is stored locally.
  co_return co_await vantle_->sendNubraAnalytic(artifactId, customValues);
}

}  // namespace corvane
