// The device's player roster: rebuilding it from the guest's artifacts, adding, removing and
// logging players in, the active player and the lookups.
#include <algorithm>
#include <exception>

#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "core/bridge/host_transport.h"
#include "core/corvane.h"
#include "core/facade_support.h"
#include "core/models/catalog.h"
#include "core/store/corvane_data.h"
#include "core/store/persistence.h"
#include "core/utility.h"
#include "engine/log.h"

namespace corvane {
namespace facade {

std::string notAvailable(const char* operation) {
  return std::string(operation) + " is not available without a player backend configuration";
}

void requireBackend(const Corvane& facade, const char* operation) {
  if (!facade.isFull()) throw NotAvailableError(notAvailable(operation));
}

std::vector<PlayerData>& roster(Corvane& facade) {
  auto& data = facade.getCorvaneData();
  if (!data.players) data.players = std::vector<PlayerData>{};
  return *data.players;
}

int rosterSize(Corvane& facade) {
  auto& data = facade.getCorvaneData();
  return data.players ? static_cast<int>(data.players->size()) : 0;
}

PlayerData* entryAt(Corvane& facade, int index) {
  auto& data = facade.getCorvaneData();
  if (!data.players || index < 0 || index >= static_cast<int>(data.players->size())) return nullptr;
  return &(*data.players)[static_cast<std::size_t>(index)];
}

PlayerData* entryCarrying(Corvane& facade, int index, const std::optional<std::string>& artifactId) {
  PlayerData* entry = entryAt(facade, index);
  if (!entry || !artifactId || !entry->containsArtifactID(*artifactId)) return nullptr;
  return entry;
}

void adoptState(Corvane& facade, PlayerData& player, PlayerState state) {
  const auto oldId = player.state ? player.state->playerId : std::nullopt;
  if (state.playerId && state.gameProviderObjectVersion) {
    auto [seen, first] = Internals::adoptedStateVersions(facade).try_emplace(*state.playerId,
                                                                             *state.gameProviderObjectVersion);
    if (!first) {
      if (*state.gameProviderObjectVersion < seen->second && oldId == state.playerId) {
        engine::log::info("an older state of player " + *state.playerId + " (change " +
                          std::to_string(*state.gameProviderObjectVersion) + ", " + std::to_string(seen->second) +
                          " held) arrived late and is not adopted");
        return;
      }
      seen->second = std::max<int64_t>(seen->second, *state.gameProviderObjectVersion);
    }
  }
  if (!player.sessionToken && facade.persistence() && oldId && state.playerId && *oldId != *state.playerId) {
    player.sessionToken = facade.persistence()->credentials().token(*oldId);
  }
  player.state = std::move(state);
}

void notifyHost(const char* type, const std::optional<std::string>& artifactId) {
  GameletMessage notice;
  notice.type = type;
  notice.payload = artifactId;
  try {
    GameletMessageSender::sendMessage(json::writeIndented(notice));
  } catch (const std::exception& e) {
    engine::log::warning(std::string("could not send ") + type + " to the host: " + e.what());
  }
}

std::string describe(const ErrorResponse& error) {
  if (!error.httpCode) {
    // Made on this side: refused, unreachable or cut off, or a request that could not be sent.
    const std::string name = error.error ? error.error->name.value_or("") : "";
    const std::string message = error.error ? error.error->message.value_or("") : "";
    const std::string detail = name + (!name.empty() && !message.empty() ? ": " : "") + message;
    if (name.empty() || name == "ConnectionError")
      return "no HTTP answer" + (detail.empty() ? "" : " (" + detail + ")");
    return detail;
  }
  std::string text = "HTTP " + std::to_string(error.httpCode);
  if (error.error) {
    if (error.error->name) text += " " + *error.error->name;
    if (error.error->message) text += ": " + *error.error->message;
  } else if (error.status && error.status->message) {
    text += ": " + *error.status->message;
  }
  return text;
}

}  // namespace facade

namespace {

using facade::roster;

bool idTaken(const std::vector<PlayerData>& players, const std::string& playerId) {
  return std::any_of(players.begin(), players.end(),
                     [&](const PlayerData& p) { return p.state && p.state->playerId == playerId; });
}

// Temporary ids are random; one equal to a player's id on the device would make lookups by id
// (and the session token store) confuse two players, so such a draw is redrawn.
PlayerData artifactOnlyPlayer(const std::string& artifactId, const std::vector<PlayerData>& stored,
                              const std::vector<PlayerData>& rebuilt) {
  PlayerData player(std::nullopt, artifactId);
  while (idTaken(stored, *player.state->playerId) || idTaken(rebuilt, *player.state->playerId)) {
    player.state->playerId = PlayerData::drawTemporaryPlayerId();
  }
  return player;
}

ApiResult<PlayerStateResponse> stateMissing() {
  return ApiResult<PlayerStateResponse>::failure(
      ErrorResponse::local(200, "UnreadableResponse", "the player state answer has no state"));
}

// ---- Wearable changes at the identity service ----
// A change is recorded as pending before it is sent and forgotten once the service accepts it, so
// one that fails (or is cut off) is sent again at the next rebuild, and until then the roster is
// not judged by a wearable list that does not show it yet.

enum class WearableChange { Assign, Unassign };

std::optional<std::vector<PendingWearable>>& pendingOf(CorvaneData& data, WearableChange change) {
  return change == WearableChange::Assign ? data.pendingAssignments : data.pendingUnassignments;
}

bool samePending(const PendingWearable& entry, const std::string& guestId, const std::string& artifactId) {
  return entry.talerisGuestId == guestId && entry.artifactId == artifactId;
}

bool isPending(const CorvaneData& data, WearableChange change, const std::string& guestId,
               const std::string& artifactId) {
  const auto& list = change == WearableChange::Assign ? data.pendingAssignments : data.pendingUnassignments;
  return list && std::any_of(list->begin(), list->end(),
                             [&](const PendingWearable& e) { return samePending(e, guestId, artifactId); });
}

void forgetPending(CorvaneData& data, WearableChange change, const std::string& guestId,
                   const std::string& artifactId) {
  auto& list = pendingOf(data, change);
  if (!list) return;
  std::erase_if(*list, [&](const PendingWearable& e) { return samePending(e, guestId, artifactId); });
  // An empty list is left out of the file, as in files written before there were any.
  if (list->empty()) list.reset();
}

// The latest wish for an artifact wins: assigning it again cancels a pending removal and back.
void recordPending(CorvaneData& data, WearableChange change, const std::string& guestId,
                   const std::string& artifactId) {
  forgetPending(data, change == WearableChange::Assign ? WearableChange::Unassign : WearableChange::Assign, guestId,
                artifactId);
  if (isPending(data, change, guestId, artifactId)) return;
  auto& list = pendingOf(data, change);
  if (!list) list = std::vector<PendingWearable>{};
  list->push_back(PendingWearable{guestId, artifactId});
}

// Sends a recorded change; true once the service holds it. An unassignment the service refuses
// because the guest does not hold the wearable has nothing left to do.
engine::Task<bool> sendWearableChange(std::shared_ptr<Corvane> self, WearableChange change, std::string guestId,
                                      std::string artifactId) {
  const bool assign = change == WearableChange::Assign;
  auto exchange = assign ? self->talerisApi()->addPlayer(guestId, artifactId)
                         : self->talerisApi()->removePlayer(guestId, artifactId);
  auto outcome = co_await exchange;
  const bool landed = outcome.succeeded() || (!assign && outcome.error->httpCode == 404);
  // The record may have been reloaded during the wait: look it up again.
  auto& data = self->getCorvaneData();
  if (landed) {
    forgetPending(data, change, guestId, artifactId);
  } else {
    const bool again = isPending(data, change, guestId, artifactId);
    engine::log::error(std::string(assign ? "Could not assign wearable " : "Could not unassign wearable ") +
                       artifactId + (assign ? " to" : " from") + " Taleris ID " + guestId + ": " +
                       facade::describe(*outcome.error) +
                       (again ? "; it is sent again at the next roster rebuild" : ""));
  }
  co_return landed;
}

engine::Task<bool> changeWearable(std::shared_ptr<Corvane> self, WearableChange change, std::string guestId,
                                  std::optional<std::string> artifactId) {
  if (!artifactId) co_return false;
  recordPending(self->getCorvaneData(), change, guestId, *artifactId);
  co_return co_await sendWearableChange(self, change, std::move(guestId), std::move(*artifactId));
}

// Removals first: an artifact that left one guest and joined another ends up with the second.
engine::Task<void> retryPendingWearables(std::shared_ptr<Corvane> self) {
  for (WearableChange change : {WearableChange::Unassign, WearableChange::Assign}) {
    const auto pending = pendingOf(self->getCorvaneData(), change).value_or(std::vector<PendingWearable>{});
    for (const auto& entry : pending) {
      if (!entry.talerisGuestId || !entry.artifactId) {
        forgetPending(self->getCorvaneData(), change, entry.talerisGuestId.value_or(""), entry.artifactId.value_or(""));
        continue;
      }
      if (!isPending(self->getCorvaneData(), change, *entry.talerisGuestId, *entry.artifactId)) continue;
      co_await sendWearableChange(self, change, *entry.talerisGuestId, *entry.artifactId);
    }
  }
}

// ---- Roster operations, run while the caller holds the facade's roster mutex ----

engine::Task<ApiResult<PlayerState>> createAndGetPlayerStateFlow(std::shared_ptr<Corvane> self, bool forceSave,
                                                                 std::optional<std::string> assignTo) {
  auto created = co_await self->createPlayer();
  if (!created.value) co_return ApiResult<PlayerState>::failure(*created.error);
  if (!created.value->playerId) {
    co_return ApiResult<PlayerState>::failure(
        ErrorResponse::local(200, "UnreadableResponse", "the login answer has no playerId"));
  }
  PlayerData player(*created.value->playerId, created.value->sessionToken, created.value->artifactId);
  const std::string artifactId = *created.value->artifactId;
  PlayerState initial = *player.state;
  roster(*self).push_back(std::move(player));
  // Saved together with the player: should the assignment never be answered, the next launch
  // still knows the player is the guest's.
  if (assignTo) recordPending(self->getCorvaneData(), WearableChange::Assign, *assignTo, artifactId);
  // Only this device knows the new player: it is written even during the start-up's hold.
  if (forceSave) self->saveLocalChange();
  try {
    co_await self->syncPlayerStateByArtifactId(artifactId, true);
  } catch (const std::exception& e) {
    // The player exists on the device either way; a later refresh brings its full state.
    engine::log::warning(std::string("the new player's state was not refreshed: ") + e.what());
  }
  const PlayerData* current = self->getPlayerByArtifactId(artifactId);
  co_return ApiResult<PlayerState>::success(current && current->state ? *current->state : initial);
}

// Players the rebuild knew only by an artifact get their backend state now. The reads do not wait
// for each other: all are asked for at once, and each answer is taken for the entry it was asked
// for, in roster order.
engine::Task<void> refreshArtifactOnlyPlayers(std::shared_ptr<Corvane> self, std::vector<std::string> artifactIds) {
  struct Refresh {
    std::string artifactId;
    int index;
    std::optional<std::string> temporaryId;
    engine::Task<ApiResult<PlayerStateResponse>> fetch;
  };
  std::vector<Refresh> refreshes;
  for (const auto& artifactId : artifactIds) {
    const int index = self->getPlayerIndexByArtifactId(artifactId);
    const PlayerData* entry = facade::entryAt(*self, index);
    if (!entry || !entry->state) continue;
    const auto temporaryId = entry->state->playerId;
    refreshes.push_back(Refresh{artifactId, index, temporaryId, self->syncPlayerStateByIndex(index, false)});
  }
  bool refreshed = false;
  for (auto& refresh : refreshes) {
    try {
      auto fetched = co_await refresh.fetch;
      if (!fetched.value) continue;
    } catch (const std::exception& e) {
      engine::log::warning(std::string("the state of a player new on the device was not refreshed: ") + e.what());
      continue;
    }
    refreshed = true;
    // The temporary id made active by the rebuild now stands for the backend's id.
    auto& data = self->getCorvaneData();
    const PlayerData* now = facade::entryCarrying(*self, refresh.index, refresh.artifactId);
    if (now && now->state && data.activePlayerId && data.activePlayerId == refresh.temporaryId) {
      data.activePlayerId = now->state->playerId;
    }
  }
  if (refreshed) self->save();
}

engine::Task<void> setLocalPlayersFlow(std::shared_ptr<Corvane> self, std::string guestId,
                                       std::vector<std::string> artifactIds, bool refreshNewPlayers) {
  facade::requireBackend(*self, "setLocalPlayersByArtifactIds");
  // Every save writes the whole record, so the one in memory is never older than the file; starting
  // from it keeps changes not yet saved.
  if (!self->corvaneData()) self->reloadFromFile();
  auto& data = *self->corvaneData();
  // A removed player's wearable that the service still lists only because its unassignment has
  // not gone through yet does not bring the player back.
  std::erase_if(artifactIds,
                [&](const std::string& id) { return isPending(data, WearableChange::Unassign, guestId, id); });
  const std::vector<PlayerData> stored = data.players.value_or(std::vector<PlayerData>{});
  std::vector<PlayerData> rebuilt;
  std::vector<std::string> artifactOnly;
  for (const auto& artifactId : artifactIds) {
    try {
      auto found = std::find_if(stored.begin(), stored.end(),
                                [&](const PlayerData& p) { return p.containsArtifactID(artifactId); });
      PlayerData player = found != stored.end() ? *found : artifactOnlyPlayer(artifactId, stored, rebuilt);
      if (found == stored.end()) artifactOnly.push_back(artifactId);
      if (!data.activePlayerId) data.activePlayerId = player.state->playerId;
      rebuilt.push_back(std::move(player));
    } catch (const std::exception&) {
      engine::log::error(facade::PLAYER_UPDATE_FAILED);
    }
  }
  // A player whose assignment has not reached the service yet is the guest's all the same; it
  // stays, after the listed ones, where the service will list it once the assignment lands. One
  // that another guest's roster pushed off the device comes back as any listed artifact would.
  if (data.pendingAssignments) {
    for (const auto& pending : *data.pendingAssignments) {
      if (pending.talerisGuestId != guestId || !pending.artifactId) continue;
      const std::string& artifactId = *pending.artifactId;
      auto carries = [&](const PlayerData& p) { return p.containsArtifactID(artifactId); };
      if (std::any_of(rebuilt.begin(), rebuilt.end(), carries)) continue;
      auto found = std::find_if(stored.begin(), stored.end(), carries);
      PlayerData player = found != stored.end() ? *found : artifactOnlyPlayer(artifactId, stored, rebuilt);
      if (found == stored.end()) artifactOnly.push_back(artifactId);
      if (!data.activePlayerId) data.activePlayerId = player.state->playerId;
      rebuilt.push_back(std::move(player));
    }
  }
  if (!rebuilt.empty()) {
    data.players = std::move(rebuilt);
    self->save();
    if (refreshNewPlayers) co_await refreshArtifactOnlyPlayers(self, std::move(artifactOnly));
    co_return;
  }

  data.players = std::vector<PlayerData>{};
  data.activePlayerId.reset();
  data.firstLaunchMark = false;
  auto created = co_await createAndGetPlayerStateFlow(self, true, guestId);
  if (!created.value) throw engine::TaskError("Could not create a first player: " + facade::describe(*created.error));
  const auto artifactId = created.value->getLastArtifactId();
  facade::notifyHost(GameletMessageType::ADD_PLAYER, artifactId);
  co_await changeWearable(self, WearableChange::Assign, guestId, artifactId);
  self->save();
}

std::string wearablesLookupFailed(const std::string& guestId, const ErrorResponse& error) {
  // A success without a readable list is the service answering nothing; anything else says why.
  if (error.httpCode >= 200 && error.httpCode < 300) return facade::NO_ARTIFACT_IDS_FOR_GUEST + guestId;
  return "Could not list the wearables of Taleris ID " + guestId + ": " + facade::describe(error);
}

engine::Task<void> initializePlayersFlow(std::shared_ptr<Corvane> self, std::string guestId) {
  facade::requireBackend(*self, "initializePlayers");
  // At start-up the game refreshes every player itself; after a switch of guests nothing else
  // would, and the players coming (back) onto the device would show no names or points.
  const bool guestSwitched = !self->talerisGuestId().empty() && self->talerisGuestId() != guestId;
  self->talerisGuestId() = guestId;
  co_await retryPendingWearables(self);
  auto listed = co_await self->talerisApi()->getPlayerIds(guestId);
  if (!listed.value) throw engine::TaskError(wearablesLookupFailed(guestId, *listed.error));
  std::vector<std::string> artifactIds;
  if (!listed.value->empty() && listed.value->front().wearables) {
    for (const auto& wearable : *listed.value->front().wearables) {
      if (wearable.wearable_id) artifactIds.push_back(*wearable.wearable_id);
    }
  }
  // Both make a first player; a guest the service has never heard of is more often a mistyped id
  // than a new family, so it is said plainly.
  if (listed.value->empty()) {
    engine::log::warning("Taleris ID " + guestId +
                         " is not known to the identity service (is it mistyped?); it is treated as a new guest");
  } else if (artifactIds.empty()) {
    engine::log::info("Taleris ID " + guestId + " has no wearables yet: a new guest");
  }
  co_await setLocalPlayersFlow(self, guestId, std::move(artifactIds), guestSwitched);
  auto& players = roster(*self);
  if (!self->getActivePlayer() && !players.empty()) self->setActivePlayer(players.front());
}

engine::Task<ApiResult<PlayerStateResponse>> addExistingPlayerFlow(std::shared_ptr<Corvane> self, PlayerData player) {
  auto held = co_await facade::Internals::rosterMutex(*self).lock();
  facade::requireBackend(*self, "addExistingPlayer");
  const auto artifactId = player.getArtifactId();
  if (!artifactId) throw engine::TaskError(facade::NO_ARTIFACT_ID);
  const std::string guestId = self->talerisGuestId();
  // The lookup comes first: assigning an artifact the backend does not know would leave the guest
  // with a wearable that no player on the device stands for.
  auto fetched = co_await self->vantle()->getPlayerStateByArtifactId(artifactId);
  if (!fetched.value) co_return fetched;
  if (!fetched.value->state) co_return stateMissing();
  co_await changeWearable(self, WearableChange::Assign, guestId, artifactId);

  player.state = *fetched.value->state;
  auto& data = self->getCorvaneData();
  if (!data.activePlayerId) data.activePlayerId = player.state->playerId;
  roster(*self).push_back(std::move(player));
  self->save();
  facade::notifyHost(GameletMessageType::ADD_PLAYER, artifactId);
  co_return fetched;
}

engine::Task<void> removePlayerFlow(std::shared_ptr<Corvane> self, std::optional<std::string> artifactId,
                                    std::optional<std::string> playerId) {
  auto held = co_await facade::Internals::rosterMutex(*self).lock();
  facade::requireBackend(*self, "removePlayer");
  const std::string guestId = self->talerisGuestId();
  if (!artifactId) throw engine::TaskError(facade::NO_ARTIFACT_ID);
  const std::string artifact = *artifactId;
  auto leaves = [&](const PlayerData& p) { return p.containsArtifactID(artifact); };

  // Every entry sharing the artifact leaves, so the successor is picked among those that stay;
  // with none staying the device would be left without a player, which is refused up front.
  auto chooseSuccessor = [&]() {
    auto& players = roster(*self);
    if (std::none_of(players.begin(), players.end(), leaves)) throw engine::TaskError(facade::PLAYER_NOT_FOUND);
    const PlayerData* successor = nullptr;
    for (const auto& p : players) {
      if (!leaves(p)) successor = &p;
    }
    if (!successor) throw engine::TaskError("No other player can become active in place of the removed one");
    auto& data = self->getCorvaneData();
    const bool activeStays = std::any_of(players.begin(), players.end(), [&](const PlayerData& p) {
      return !leaves(p) && p.state && data.activePlayerId && p.state->playerId == data.activePlayerId;
    });
    const bool activeWasRemoved = data.activePlayerId &&
                                  (data.activePlayerId == playerId ||
                                   std::any_of(players.begin(), players.end(), [&](const PlayerData& p) {
                                     return leaves(p) && p.state && p.state->playerId == data.activePlayerId;
                                   }));
    if (activeWasRemoved && !activeStays)
      data.activePlayerId = successor->state ? successor->state->playerId : std::nullopt;
  };

  chooseSuccessor();
  // The player leaves whatever the service answers; a failed unassignment is sent again later and
  // keeps the next rebuilds from bringing the player back.
  co_await changeWearable(self, WearableChange::Unassign, guestId, artifactId);
  // Other roster operations wait, but a refresh may have changed the roster during the unassign:
  // the choice is made again on what is there now.
  chooseSuccessor();
  std::erase_if(roster(*self), leaves);
  facade::notifyHost(GameletMessageType::REMOVE_PLAYER, artifactId);
  self->save();
}

}  // namespace

// ---- Guest and roster rebuild ------------------------------------------------------------------
// Operations that change and save the roster hold the roster mutex from start to end: one that
// arrives meanwhile waits and then works on the roster the first one left.

engine::Task<void> Corvane::receiveTalerisId(std::string guestId) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "receiveTalerisId");
  ++guestIdsWaiting_;
  // The rebuild and its refreshes save as their answers come, turn by turn: one write at the end
  // takes them all, and until then the file keeps what it had.
  auto saves = holdSaves();
  auto held = co_await rosterMutex_.lock();
  --guestIdsWaiting_;
  try {
    co_await initializePlayersFlow(self, guestId);
    rosterFailure_.reset();
  } catch (const std::exception& e) {
    // Kept for the game's start-up, which would otherwise wait for a first player in silence.
    rosterFailure_ = e.what();
    throw;
  }
  // A guest id that came in meanwhile rebuilds the roster again at once; the leaderboards are
  // fetched for the roster it leaves, not for this one too.
  if (guestIdsWaiting_ == 0) co_await syncAllLeaderboards(false);
  save();
}

engine::Task<void> Corvane::initializePlayers(std::string guestId) {
  auto self = shared_from_this();
  auto held = co_await rosterMutex_.lock();
  co_await initializePlayersFlow(self, std::move(guestId));
}

engine::Task<void> Corvane::setLocalPlayersByArtifactIds(std::vector<std::string> artifactIds) {
  auto self = shared_from_this();
  auto held = co_await rosterMutex_.lock();
  co_await setLocalPlayersFlow(self, talerisGuestId_, std::move(artifactIds), false);
}

// ---- Backend identity --------------------------------------------------------------------------

engine::Task<ApiResult<PlayerCreatedResponse>> Corvane::createPlayer(std::string artifactId) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "createPlayer");
  auto created = co_await vantle_->createPlayer(artifactId);
  if (created.value) created.value->artifactId = artifactId;
  co_return created;
}

engine::Task<ApiResult<PlayerCreatedResponse>> Corvane::createPlayer() {
  return createPlayer(Utility::getRandomValue());
}

engine::Task<ApiResult<PlayerState>> Corvane::createAndGetPlayerState(bool forceSave) {
  auto self = shared_from_this();
  auto held = co_await rosterMutex_.lock();
  co_return co_await createAndGetPlayerStateFlow(self, forceSave, std::nullopt);
}

engine::Task<void> Corvane::login(std::string artifactId, bool forceSave) {
  auto self = shared_from_this();
  auto held = co_await rosterMutex_.lock();
  auto loggedIn = co_await createPlayer(artifactId);
  if (loggedIn.value && loggedIn.value->sessionToken) {
    if (PlayerData* player = getPlayerByArtifactId(artifactId)) player->sessionToken = loggedIn.value->sessionToken;
  }
  if (forceSave) save();
}

engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::checkPlayerExistance(std::string displayName) {
  return getPlayersStateByName(std::move(displayName));
}

engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::getPlayersStateByName(std::string displayName) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getPlayersStateByName");
  co_return co_await vantle_->getListPlayers(displayName, 100, false);
}

engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::getPlayersStateByName(const PlayerState& playerState) {
  return getPlayersStateByName(playerState.displayName.value_or(""));
}

engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::getPlayersStateByName(const PlayerData& player) {
  if (!player.state) return facade::failedTask<ApiResult<std::vector<PlayerState>>>(facade::PLAYER_NOT_FOUND);
  return getPlayersStateByName(*player.state);
}

engine::Task<ApiResult<PlayerStateResponse>> Corvane::getPlayerStateByPlayerId(std::string playerId) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getPlayerStateByPlayerId");
  co_return co_await vantle_->getPlayerState(playerId);
}

engine::Task<ApiResult<PlayerStateResponse>> Corvane::getPlayerStateByPlayerId(const PlayerState& playerState) {
  if (!playerState.playerId) return facade::failedTask<ApiResult<PlayerStateResponse>>(facade::PLAYER_NOT_FOUND);
  return getPlayerStateByPlayerId(*playerState.playerId);
}

engine::Task<ApiResult<PlayerStateResponse>> Corvane::getPlayerStateByPlayerId(const PlayerData& player) {
  if (!player.state) return facade::failedTask<ApiResult<PlayerStateResponse>>(facade::PLAYER_NOT_FOUND);
  return getPlayerStateByPlayerId(*player.state);
}

// ---- Roster changes ----------------------------------------------------------------------------

namespace {

engine::Task<ApiResult<PlayerData>> addNewPlayerFlow(std::shared_ptr<Corvane> self) {
  const std::string guestId = self->talerisGuestId();
  auto created = co_await createAndGetPlayerStateFlow(self, true, guestId);
  if (!created.value) co_return ApiResult<PlayerData>::failure(*created.error);
  const auto artifactId = created.value->getLastArtifactId();
  facade::notifyHost(GameletMessageType::ADD_PLAYER, artifactId);
  co_await changeWearable(self, WearableChange::Assign, guestId, artifactId);
  self->save();
  // A refresh may have changed the roster while the identity service answered.
  const PlayerData* player = created.value->playerId ? self->getPlayerByPlayerId(*created.value->playerId) : nullptr;
  if (!player)
    co_return ApiResult<PlayerData>::failure(ErrorResponse::local(0, "PlayerNotFound", facade::PLAYER_NOT_FOUND));
  co_return ApiResult<PlayerData>::success(*player);
}

}  // namespace

engine::Task<ApiResult<PlayerData>> Corvane::addNewPlayer() {
  auto self = shared_from_this();
  auto held = co_await rosterMutex_.lock();
  co_return co_await addNewPlayerFlow(self);
}

engine::Task<ApiResult<PlayerData>> Corvane::addNewPlayer(std::string playerName) {
  auto self = shared_from_this();
  auto held = co_await rosterMutex_.lock();
  auto added = co_await addNewPlayerFlow(self);
  if (added.value) {
    try {
      co_await syncPlayerNameToRemote(*added.value, playerName, false);
    } catch (const std::exception& e) {
      engine::log::warning(std::string("the new player's name was not set: ") + e.what());
    }
  }
  co_return added;
}

engine::Task<ApiResult<PlayerStateResponse>> Corvane::addExistingPlayer(std::string artifactId) {
  return addExistingPlayerFlow(shared_from_this(), PlayerData(std::nullopt, std::move(artifactId)));
}

engine::Task<ApiResult<PlayerStateResponse>> Corvane::addExistingPlayer(const PlayerData& player) {
  return addExistingPlayerFlow(shared_from_this(), player);
}

engine::Task<void> Corvane::removePlayer(const PlayerData& player) {
  return removePlayerFlow(shared_from_this(), player.getArtifactId(),
                          player.state ? player.state->playerId : std::nullopt);
}

// ---- Active player and lookups -----------------------------------------------------------------

PlayerData* Corvane::getActivePlayer() {
  auto& data = getCorvaneData();
  if (!data.activePlayerId || !data.players) return nullptr;
  for (auto& player : *data.players) {
    if (player.state && player.state->playerId == data.activePlayerId) return &player;
  }
  return nullptr;
}

void Corvane::setActivePlayer(const PlayerData& player) {
  getCorvaneData().activePlayerId = player.state ? player.state->playerId : std::nullopt;
}

PlayerState* Corvane::getActivePlayerState() {
  PlayerData* active = getActivePlayer();
  return active && active->state ? &*active->state : nullptr;
}

int Corvane::getPlayerIndexByPlayerId(std::string_view playerId) {
  auto& data = getCorvaneData();
  if (!data.players) return -1;
  for (std::size_t i = 0; i < data.players->size(); ++i) {
    const auto& state = (*data.players)[i].state;
    if (state && state->playerId && *state->playerId == playerId) return static_cast<int>(i);
  }
  return -1;
}

int Corvane::getPlayerIndexByArtifactId(std::string_view artifactId) {
  auto& data = getCorvaneData();
  if (!data.players) return -1;
  for (std::size_t i = 0; i < data.players->size(); ++i) {
    if ((*data.players)[i].containsArtifactID(artifactId)) return static_cast<int>(i);
  }
  return -1;
}

PlayerData* Corvane::getPlayerByPlayerId(std::string_view playerId) {
  return facade::entryAt(*this, getPlayerIndexByPlayerId(playerId));
}

PlayerData* Corvane::getPlayerByArtifactId(std::string_view artifactId) {
  return facade::entryAt(*this, getPlayerIndexByArtifactId(artifactId));
}

InventoryItemCompendium Corvane::getPlayerItemCompendium(const PlayerData& player) {
  const CompendiumPlayer joined = CompendiumPlayer::of(player);
  return InventoryItemCompendium(getCorvaneData().catalog, &joined);
}

std::optional<InventoryItemCompendium> Corvane::getActivePlayerItemCompendium() {
  const PlayerData* active = getActivePlayer();
  if (!active) return std::nullopt;
  return getPlayerItemCompendium(*active);
}

std::optional<Level> Corvane::getActivePlayerLevelData() {
  const PlayerState* state = getActivePlayerState();
  if (!state) return std::nullopt;
  return getPlayerLevelData(*state);
}

std::optional<Level> Corvane::getPlayerLevelData(const PlayerState& state) {
  const auto& titleData = getCorvaneData().titleData;
  if (!titleData) return std::nullopt;
  // The configuration lists levels by rising minimum; the walk relies on that order, unsorted.
  const Level* level = titleData->getLevelForPoints(state.getTotalPoints());
  return level ? std::optional<Level>(*level) : std::nullopt;
}

namespace {
// The static getters never fail: when the local data cannot be read they answer the fallback, and
// say so, or a damaged file would look like a device without players.
void logFallback(const char* getter, const char* fallback, const std::exception& e) {
  engine::log::warning(std::string(getter) + " answers " + fallback + ": " + e.what());
}
}  // namespace

std::vector<PlayerData> Corvane::getPlayers() {
  auto current = getInstance();
  if (!current) return {};
  try {
    return current->getCorvaneData().players.value_or(std::vector<PlayerData>{});
  } catch (const std::exception& e) {
    logFallback("getPlayers", "no players", e);
    return {};
  }
}

std::optional<PlayerData> Corvane::getPlayerById(std::string_view playerId) {
  auto current = getInstance();
  if (!current) return std::nullopt;
  try {
    const PlayerData* player = current->getPlayerByPlayerId(playerId);
    return player ? std::optional<PlayerData>(*player) : std::nullopt;
  } catch (const std::exception& e) {
    logFallback("getPlayerById", "no player", e);
    return std::nullopt;
  }
}

std::optional<std::string> Corvane::getActivePlayerActiveMissionId() {
  auto current = getInstance();
  if (!current) return std::nullopt;
  try {
    const PlayerData* active = current->getActivePlayer();
    return active ? active->activeMissionId : std::nullopt;
  } catch (const std::exception& e) {
    logFallback("getActivePlayerActiveMissionId", "no mission", e);
    return std::nullopt;
  }
}

int64_t Corvane::getActivePlayerLevelID() {
  auto current = getInstance();
  if (!current) return 0;
  try {
    auto level = current->getActivePlayerLevelData();
    return level ? level->id.value_or(0) : 0;
  } catch (const std::exception& e) {
    logFallback("getActivePlayerLevelID", "level 0", e);
    return 0;
  }
}

}  // namespace corvane
