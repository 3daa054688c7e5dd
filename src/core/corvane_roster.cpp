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

void requireBackend(const Corvane& facade, const char* operation) {
  if (!facade.isFull()) {
    throw NotAvailableError(std::string(operation) + " is not available without a player backend configuration");
  }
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
  if (!player.sessionToken && facade.persistence && oldId && state.playerId && *oldId != *state.playerId) {
    player.sessionToken = facade.persistence->credentials().token(*oldId);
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

engine::Task<ApiResult<PlayerStateResponse>> addExistingPlayerFlow(std::shared_ptr<Corvane> self, PlayerData player) {
  facade::requireBackend(*self, "addExistingPlayer");
  const auto artifactId = player.getArtifactId();
  if (!artifactId) throw engine::TaskError(facade::NO_ARTIFACT_ID);
  // The lookup comes first: assigning an artifact the backend does not know would leave the guest
  // with a wearable that no player on the device stands for.
  auto fetched = co_await self->vantle->getPlayerStateByArtifactId(artifactId);
  if (!fetched.value) co_return fetched;
  if (!fetched.value->state) co_return stateMissing();
  co_await self->talerisApi->addPlayer(self->talerisGuestId, artifactId);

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
  facade::requireBackend(*self, "removePlayer");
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
    const bool activeWasRemoved = data.activePlayerId && (data.activePlayerId == playerId ||
                                                          std::any_of(players.begin(), players.end(), [&](const PlayerData& p) {
                                                            return leaves(p) && p.state && p.state->playerId == data.activePlayerId;
                                                          }));
    if (activeWasRemoved && !activeStays) data.activePlayerId = successor->state ? successor->state->playerId : std::nullopt;
  };

  chooseSuccessor();
  co_await self->talerisApi->removePlayer(self->talerisGuestId, artifactId);
  // The roster may have been rebuilt during the unassign: the choice is made again on what is there now.
  chooseSuccessor();
  std::erase_if(roster(*self), leaves);
  facade::notifyHost(GameletMessageType::REMOVE_PLAYER, artifactId);
  self->save();
}

}  // namespace

// ---- Guest and roster rebuild ------------------------------------------------------------------

engine::Task<void> Corvane::receiveTalerisId(std::string guestId) {
  auto self = shared_from_this();
  talerisGuestId = guestId;
  requireFull("receiveTalerisId");
  co_await initializePlayers(guestId);
  co_await syncAllLeaderboards(false);
  save();
}

engine::Task<void> Corvane::initializePlayers(std::string guestId) {
  auto self = shared_from_this();
  requireFull("initializePlayers");
  talerisGuestId = guestId;
  auto listed = co_await talerisApi->getPlayerIds(guestId);
  if (!listed.value) throw engine::TaskError(facade::NO_ARTIFACT_IDS_FOR_GUEST + guestId);
  std::vector<std::string> artifactIds;
  if (!listed.value->empty() && listed.value->front().wearables) {
    for (const auto& wearable : *listed.value->front().wearables) {
      if (wearable.wearable_id) artifactIds.push_back(*wearable.wearable_id);
    }
  }
  co_await setLocalPlayersByArtifactIds(std::move(artifactIds));
  auto& players = roster(*this);
  if (!getActivePlayer() && !players.empty()) setActivePlayer(players.front());
}

engine::Task<void> Corvane::setLocalPlayersByArtifactIds(std::vector<std::string> artifactIds) {
  auto self = shared_from_this();
  requireFull("setLocalPlayersByArtifactIds");
  // Every save writes the whole record, so the one in memory is never older than the file; starting
  // from it keeps changes not yet saved.
  if (!corvaneData) reloadFromFile();
  auto& data = *corvaneData;
  const std::vector<PlayerData> stored = data.players.value_or(std::vector<PlayerData>{});
  std::vector<PlayerData> rebuilt;
  for (const auto& artifactId : artifactIds) {
    try {
      auto found = std::find_if(stored.begin(), stored.end(),
                                [&](const PlayerData& p) { return p.containsArtifactID(artifactId); });
      PlayerData player = found != stored.end() ? *found : artifactOnlyPlayer(artifactId, stored, rebuilt);
      if (!data.activePlayerId) data.activePlayerId = player.state->playerId;
      rebuilt.push_back(std::move(player));
    } catch (const std::exception&) {
      engine::log::error(facade::PLAYER_UPDATE_FAILED);
    }
  }
  if (!rebuilt.empty()) {
    data.players = std::move(rebuilt);
    save();
    co_return;
  }

  data.players = std::vector<PlayerData>{};
  data.activePlayerId.reset();
  data.firstLaunchMark = false;
  auto created = co_await createAndGetPlayerState(true);
  if (!created.value) throw engine::TaskError("Could not create a first player: " + facade::describe(*created.error));
  const auto artifactId = created.value->getLastArtifactId();
  facade::notifyHost(GameletMessageType::ADD_PLAYER, artifactId);
  co_await talerisApi->addPlayer(talerisGuestId, artifactId);
}

// ---- Backend identity --------------------------------------------------------------------------

engine::Task<ApiResult<PlayerCreatedResponse>> Corvane::createPlayer(std::string artifactId) {
  auto self = shared_from_this();
  requireFull("createPlayer");
  auto created = co_await vantle->createPlayer(artifactId);
  if (created.value) created.value->artifactId = artifactId;
  co_return created;
}

engine::Task<ApiResult<PlayerCreatedResponse>> Corvane::createPlayer() { return createPlayer(Utility::getRandomValue()); }

engine::Task<ApiResult<PlayerState>> Corvane::createAndGetPlayerState(bool forceSave) {
  auto self = shared_from_this();
  auto created = co_await createPlayer();
  if (!created.value) co_return ApiResult<PlayerState>::failure(*created.error);
  if (!created.value->playerId) {
    co_return ApiResult<PlayerState>::failure(
        ErrorResponse::local(200, "UnreadableResponse", "the login answer has no playerId"));
  }
  PlayerData player(*created.value->playerId, created.value->sessionToken, created.value->artifactId);
  const std::string artifactId = *created.value->artifactId;
  PlayerState initial = *player.state;
  roster(*this).push_back(std::move(player));
  if (forceSave) save();
  try {
    co_await syncPlayerStateByArtifactId(artifactId, true);
  } catch (const std::exception& e) {
    // The player exists on the device either way; a later refresh brings its full state.
    engine::log::warning(std::string("the new player's state was not refreshed: ") + e.what());
  }
  const PlayerData* current = getPlayerByArtifactId(artifactId);
  co_return ApiResult<PlayerState>::success(current && current->state ? *current->state : initial);
}

engine::Task<void> Corvane::login(std::string artifactId, bool forceSave) {
  auto self = shared_from_this();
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
  requireFull("getPlayersStateByName");
  co_return co_await vantle->getListPlayers(displayName, 100, false);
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
  requireFull("getPlayerStateByPlayerId");
  co_return co_await vantle->getPlayerState(playerId);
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

engine::Task<ApiResult<PlayerData>> Corvane::addNewPlayer() {
  auto self = shared_from_this();
  auto created = co_await createAndGetPlayerState(true);
  if (!created.value) co_return ApiResult<PlayerData>::failure(*created.error);
  const auto artifactId = created.value->getLastArtifactId();
  facade::notifyHost(GameletMessageType::ADD_PLAYER, artifactId);
  co_await talerisApi->addPlayer(talerisGuestId, artifactId);
  // The roster may have been rebuilt while the identity service answered.
  const PlayerData* player = created.value->playerId ? getPlayerByPlayerId(*created.value->playerId) : nullptr;
  if (!player) co_return ApiResult<PlayerData>::failure(ErrorResponse::local(0, "PlayerNotFound", facade::PLAYER_NOT_FOUND));
  co_return ApiResult<PlayerData>::success(*player);
}

engine::Task<ApiResult<PlayerData>> Corvane::addNewPlayer(std::string playerName) {
  auto self = shared_from_this();
  auto added = co_await addNewPlayer();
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

std::vector<PlayerData> Corvane::getPlayers() {
  auto current = getInstance();
  if (!current) return {};
  try {
    return current->getCorvaneData().players.value_or(std::vector<PlayerData>{});
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<PlayerData> Corvane::getPlayerById(std::string_view playerId) {
  auto current = getInstance();
  if (!current) return std::nullopt;
  try {
    const PlayerData* player = current->getPlayerByPlayerId(playerId);
    return player ? std::optional<PlayerData>(*player) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> Corvane::getActivePlayerActiveMissionId() {
  auto current = getInstance();
  if (!current) return std::nullopt;
  try {
    const PlayerData* active = current->getActivePlayer();
    return active ? active->activeMissionId : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int64_t Corvane::getActivePlayerLevelID() {
  auto current = getInstance();
  if (!current) return 0;
  try {
    auto level = current->getActivePlayerLevelData();
    return level ? level->id.value_or(0) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace corvane
