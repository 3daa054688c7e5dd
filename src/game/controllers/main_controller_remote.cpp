// MainController: backend refreshes, leaderboards, grants, the selection upload, the host NFC and
// the last blaster sync.
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "core/corvane.h"
#include "core/utility.h"
#include "engine/log.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/main_controller_detail.h"
#include "game/controllers/notification_controller.h"
#include "game/controllers/player_controller.h"

namespace corvane::game {

using namespace main_controller_detail;

namespace {

// Refreshes and grants of one player may overlap (the start-up's refresh of all players and the
// home screen's periodic one). Each answer is compared with the state it replaces, not with the one
// its request started from: the first answer takes the news, a later one finds them known. The
// entry of a player (by artifact id) lives while one of its exchanges is under way.
class StateExchange {
 public:
  explicit StateExchange(const PlayerData& player) : key_(player.getArtifactId().value_or("")) {
    auto [at, fresh] = exchanges().try_emplace(key_);
    if (fresh) {
      const PlayerData* local = MainController::findLocalPlayer(player);
      at->second.stored = local ? local->state : player.state;
    }
    ++at->second.running;
  }
  ~StateExchange() {
    auto at = exchanges().find(key_);
    if (at != exchanges().end() && --at->second.running == 0) exchanges().erase(at);
  }
  StateExchange(const StateExchange&) = delete;
  StateExchange& operator=(const StateExchange&) = delete;

  // The state an answer replaces, remembering the one that replaced it for the next answer.
  std::optional<PlayerState> replace(const PlayerData& player, const PlayerState& answered) {
    auto& entry = exchanges()[key_];
    std::optional<PlayerState> replaced = std::move(entry.stored);
    const PlayerData* local = MainController::findLocalPlayer(player);
    entry.stored = local && local->state ? *local->state : answered;
    return replaced;
  }

 private:
  struct Entry {
    int running = 0;
    std::optional<PlayerState> stored;
  };
  static std::map<std::string, Entry>& exchanges() {
    static std::map<std::string, Entry> running;
    return running;
  }
  std::string key_;
};

}  // namespace

// ---- Backend refresh ----------------------------------------------------------------------

// ---- Leaderboards -------------------------------------------------------------------------

const LeaderboardTypeSet* MainController::getLeaderboards() {
  CorvaneData* data = getLocalData();
  return data && data->leaderboards ? &*data->leaderboards : nullptr;
}

namespace {

using SyncTop = engine::Task<void> (Corvane::*)(bool);
using SyncPlayerBoard = engine::Task<void> (Corvane::*)(const PlayerData&, bool);

// The top list first, then the active player's followees and around lists. The active player is
// looked up again after every wait: a switch meanwhile refreshes the player now active.
engine::Task<void> refreshActiveBoards(SyncTop top, SyncPlayerBoard followees, SyncPlayerBoard around) {
  auto facade = remote();
  if (!facade) co_return;
  co_await ((*facade).*top)(true);
  for (SyncPlayerBoard board : {followees, around}) {
    const PlayerData* active = MainController::getActivePlayer();
    if (!active) co_return;
    const PlayerData player = *active;
    co_await ((*facade).*board)(player, true);
  }
}

engine::Task<void> refreshIfActiveState(engine::Task<void> (*refresh)(std::string)) {
  const PlayerState* state = MainController::getActivePlayerState();
  if (!state) return engine::completed();
  return refresh(state->getLastArtifactId().value_or(""));
}

}  // namespace

engine::Task<void> MainController::getAllTimeLeaderboards(std::string /*artifactId*/) {
  return refreshActiveBoards(&Corvane::syncAllTimeTopLeaderboard, &Corvane::syncAllTimeFolloweesLeaderboard,
                             &Corvane::syncAllTimePlayerAroundLeaderboard);
}
engine::Task<void> MainController::getDailyLeaderboards(std::string /*artifactId*/) {
  return refreshActiveBoards(&Corvane::syncDailyTopLeaderboard, &Corvane::syncDailyFolloweesLeaderboard,
                             &Corvane::syncDailyPlayerAroundLeaderboard);
}
engine::Task<void> MainController::getSeasonLeaderboards(std::string /*artifactId*/) {
  return refreshActiveBoards(&Corvane::syncSeasonalTopLeaderboard, &Corvane::syncSeasonalFolloweesLeaderboard,
                             &Corvane::syncSeasonalPlayerAroundLeaderboard);
}

engine::Task<void> MainController::getActiveAllTimeLeaderboards() {
  return refreshIfActiveState(getAllTimeLeaderboards);
}
engine::Task<void> MainController::getActiveDailyLeaderboards() { return refreshIfActiveState(getDailyLeaderboards); }
engine::Task<void> MainController::getActiveSeasonLeaderboards() { return refreshIfActiveState(getSeasonLeaderboards); }

engine::Task<ResultPair> MainController::syncTitleDataFromRemote() {
  auto facade = remote();
  if (!facade) co_return ResultPair::ok();
  const TitleData* inForce = getTitleData();
  std::optional<ActiveSeason> previousSeason = inForce ? inForce->activeSeason : std::nullopt;
  auto [titleData, error] = co_await facade->syncGameConfigurationFromRemote(true);
  if (error) co_return ResultPair::failed(handleError(error));
  if (titleData) {
    NotificationController::detectNotificationsOnTitleData(titleData, previousSeason);
    setActiveLanguage(titleData->locale.value_or(std::string(DEFAULT_LOCALE)));
  }
  co_return ResultPair::ok();
}

engine::Task<ResultPair> MainController::syncGameCatalogDataFromRemote() {
  auto facade = remote();
  if (!facade) co_return ResultPair::ok();
  auto [catalog, error] = co_await facade->syncGameCatalogFromRemote(true);
  if (error) co_return ResultPair::failed(handleError(error));
  InventoryItemController::updateItemDictionary();
  co_return ResultPair::ok();
}

namespace {

struct StateRefresh {
  ResultPair result;
  // The backend has no player for the artifact (a wearable whose player is not made yet).
  bool unknownToBackend = false;
};

engine::Task<StateRefresh> refreshPlayerState(PlayerData player, bool detectNotifications) {
  auto facade = remote();
  if (!facade) co_return StateRefresh{ResultPair::ok()};
  StateExchange exchange(player);
  auto [response, error] = co_await facade->syncPlayerState(player, true);
  if (!response || !response->state) {
    co_return StateRefresh{ResultPair::failed(MainController::handleError(error)), error && error->httpCode == 404};
  }
  const std::optional<PlayerState> oldState = exchange.replace(player, *response->state);
  PlayerData* local = MainController::findLocalPlayer(player);
  // The state in hand is the one a switch would fetch again: the player becomes active with it.
  if (!MainController::getActivePlayer() && local) switchTo(*local, false);
  auto activeId = MainController::getActivePlayerId();
  if (detectNotifications && oldState && oldState->playerId && oldState->playerId == activeId) {
    NotificationController::detectNotificationsOnPlayerState(*response->state, oldState);
  }
  local = MainController::findLocalPlayer(player);
  if (local) PlayerController::syncSelectedItemsIfNeeded(*local);
  notify(state().playerStateSyncWatchers, player.id);
  co_return StateRefresh{ResultPair::ok()};
}

}  // namespace

engine::Task<ResultPair> MainController::syncPlayerStateFromRemote(PlayerData player, bool detectNotifications) {
  StateRefresh refreshed = co_await refreshPlayerState(std::move(player), detectNotifications);
  co_return std::move(refreshed.result);
}

void MainController::syncPlayerStateFromRemote(std::string playerId) {
  if (PlayerData* player = getPlayerById(playerId)) engine::detach(syncPlayerStateFromRemote(*player, true));
}

void MainController::syncActivePlayerStateFromRemote() {
  if (PlayerData* active = getActivePlayer()) engine::detach(syncPlayerStateFromRemote(*active, true));
}

engine::Task<ResultPair> MainController::syncAllPlayersStateFromRemote() {
  return syncPlayersStateFromRemote(getPlayers());
}

engine::Task<ResultPair> MainController::syncPlayersStateFromRemote(std::vector<PlayerData> players) {
  // One player's failure does not keep the others from their refresh; the first one is reported.
  // A wearable whose player the backend has not made yet has nothing to refresh: that is no failure.
  std::optional<ResultPair> failure;
  for (auto& player : players) {
    try {
      StateRefresh refreshed = co_await refreshPlayerState(player, true);
      if (!refreshed.result.success && !refreshed.unknownToBackend && !failure) failure = std::move(refreshed.result);
    } catch (const std::exception& e) {
      engine::log::warning(std::string("Refreshing a player failed: ") + e.what());
      if (!failure) failure = ResultPair::failed();
    }
    GameletMessage notice;
    notice.type = GameletMessageType::ADD_PLAYER;
    notice.payload = player.state ? player.state->getLastArtifactId() : std::nullopt;
    try {
      NativeBridge::getInstance().sendMessage(notice);
    } catch (const std::exception& e) {
      engine::log::warning(std::string("The host was not told about a player: ") + e.what());
    }
  }
  co_return failure.value_or(ResultPair::ok());
}

engine::Task<ResultPair> MainController::grantItems(std::vector<ItemData> items, PlayerData player) {
  auto facade = remote();
  if (!facade || !player.state) co_return ResultPair::failed();
  // The grant's own items are those its answer adds to the state it was asked for; the news are
  // what the answer adds to the state it replaces.
  const std::optional<PlayerState> askedFor = player.state;
  StateExchange exchange(player);
  auto [newState, error] = co_await facade->grantItemsToPlayerByArtifactId(player, items);
  if (!newState) co_return ResultPair::failed(handleError(error));
  const std::optional<PlayerState> oldState = exchange.replace(player, *newState);
  NotificationController::detectNotificationsOnPlayerState(*newState, oldState);
  std::string ids;
  for (const auto& item : NotificationController::getNewInventoryItems(askedFor, *newState, true)) {
    if (!ids.empty()) ids += ",";
    ids += textOf(item.id);
  }
  InventoryItemController::updateItemDictionary();
  co_return ResultPair::ok(std::move(ids));
}

engine::Task<ResultPair> MainController::grantItemsToPlayer(PlayerData player, std::vector<ItemData> itemIDs) {
  return grantItems(std::move(itemIDs), std::move(player));
}

engine::Task<void> MainController::syncSelectedItemsToRemote(PlayerData player, std::vector<KeyValueData> items) {
  auto facade = remote();
  if (!facade) co_return;
  auto [uploaded, error] = co_await facade->setPlayerDataByArtifactId(player, std::move(items));
  notify(state().playerStateSyncWatchers, player.id);
  if (error) {
    // The next state refresh reconciles again; retrying here would hammer a failing backend.
    engine::log::warning("The Lab selection was not uploaded: " + handleError(error));
    co_return;
  }
  if (PlayerData* local = findLocalPlayer(player)) PlayerController::syncSelectedItemsIfNeeded(*local, false);
}

void MainController::syncSelectedItemsFromRemote(const PlayerData& player, int64_t updateTime,
                                                 std::vector<std::string> items,
                                                 std::optional<std::string> activeMission) {
  auto playerId = stateIdOf(player);
  PlayerData* local = playerId ? getPlayerById(*playerId) : nullptr;
  if (!local) return;
  local->selectedItemIds = std::move(items);
  local->lastLocalUpdateTime = updateTime;
  local->activeMissionId = std::move(activeMission);
  save();
  InventoryItemController::updateItemDictionary();
}

// ---- Host NFC and the last blaster sync ---------------------------------------------------

engine::Task<NativeResponse> MainController::writeNFC(std::string payload) {
  auto facade = remote();
  if (!facade) return engine::completed(NativeResponse{});
  return facade->writeNFC(std::move(payload));
}

engine::Task<NativeResponse> MainController::readNFC(std::string payload) {
  auto facade = remote();
  if (!facade) return engine::completed(NativeResponse{});
  return facade->readNFC(std::move(payload));
}

int64_t MainController::getLastBlasterSyncTime() {
  CorvaneData* data = getLocalData();
  return data && data->lastHardwareSyncTime ? data->lastHardwareSyncTime->syncTime.value_or(0) : 0;
}

std::vector<std::string> MainController::getLastBlasterSyncedPlayers() {
  CorvaneData* data = getLocalData();
  if (!data || !data->lastHardwareSyncTime || !data->lastHardwareSyncTime->syncedPlayers) return {};
  return *data->lastHardwareSyncTime->syncedPlayers;
}

void MainController::setBlasterSyncTime() {
  CorvaneData* data = getLocalData();
  if (!data) return;
  if (!data->lastHardwareSyncTime) data->lastHardwareSyncTime = HardwareSyncUpdates{};
  data->lastHardwareSyncTime->syncTime = Utility::nowTimestamp();
  save();
}

void MainController::setBlasterSyncPlayers(std::vector<std::string> syncedPlayers) {
  CorvaneData* data = getLocalData();
  if (!data) return;
  if (data->lastHardwareSyncTime && !syncedPlayers.empty()) {
    data->lastHardwareSyncTime->syncedPlayers = std::move(syncedPlayers);
  } else {
    data->lastHardwareSyncTime = HardwareSyncUpdates{};
  }
  save();
}

}  // namespace corvane::game
