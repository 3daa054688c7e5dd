#include "game/controllers/main_controller.h"

#include <algorithm>
#include <exception>
#include <map>
#include <optional>
#include <string>

#include "core/corvane.h"
#include "core/models/model_context.h"
#include "core/utility.h"
#include "engine/log.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/notification_controller.h"
#include "game/controllers/player_controller.h"

namespace corvane::game {
namespace {

struct State {
  WatcherList<std::string> switchActivePlayerWatchers;
  WatcherList<std::string> changeActiveMissionIdWatchers;
  WatcherList<std::string> playerStateSyncWatchers;
  WatcherList<std::string> changeActiveLanguageWatchers;
  std::unique_ptr<NubraAnalyticSender> nubraAnalyticSender;

  // The compendium and the notification list follow the active player through these lists. They
  // are the first watchers of the lists from the start and again after every clearWatchers, so
  // screens that redraw on a switch already read the new player's items.
  void followActivePlayer() {
    WatcherCallback<std::string> rebuildCompendium = [](const std::string&) { InventoryItemController::rebuildIfInUse(); };
    switchActivePlayerWatchers.add(rebuildCompendium);
    playerStateSyncWatchers.add(rebuildCompendium);
    switchActivePlayerWatchers.add([](const std::string&) { NotificationController::reloadIfInUse(); });
  }

  State() {
    followActivePlayer();
    // Item queries (earned, current state, mission status) read the game state through these.
    auto& context = ModelContext::current();
    context.titleData = [] { return MainController::getTitleData(); };
    context.activePlayerState = []() -> const PlayerState* { return MainController::getActivePlayerState(); };
    context.activeMissionId = [] { return MainController::getActivePlayerActiveMissionId(); };
  }
};

State& state() {
  static State s;
  return s;
}

// The facade that can reach the backend: a bare facade answers like none at all, so screens get a
// result pair instead of an error about missing clients.
std::shared_ptr<Corvane> remote() {
  auto facade = Corvane::getInstance();
  return facade && facade->isFull() ? facade : nullptr;
}

std::string textOf(const std::optional<std::string>& value) { return value.value_or(""); }

void notify(const WatcherList<std::string>& watchers, const std::optional<std::string>& value) {
  Observer::callWatchers(textOf(value), watchers);
}

std::optional<std::string> stateIdOf(const PlayerData& player) {
  return player.state ? player.state->playerId : std::nullopt;
}

std::optional<std::string> activeArtifactId() {
  const PlayerData* active = MainController::getActivePlayer();
  return active ? active->getArtifactId() : std::nullopt;
}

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

// ---- Facade and local file ----------------------------------------------------------------

void MainController::initCorvane() {
  if (!Corvane::getInstance()) Corvane::initialize(CorvaneConfig{});
}

std::shared_ptr<Corvane> MainController::getCorvane() {
  initCorvane();
  return Corvane::getInstance();
}

void MainController::load() {
  // This module is the file's only writer and saves every change, so a record in memory is never
  // older than the file: reading the file again would only drop what operations still under way
  // (the roster's start-up among them) have not saved yet. The file is read when nothing is held.
  if (auto facade = Corvane::getInstance()) facade->getCorvaneData();
}

void MainController::save() {
  if (auto facade = Corvane::getInstance()) facade->save();
}

// ---- Local data ---------------------------------------------------------------------------

CorvaneData* MainController::getLocalData() {
  auto facade = Corvane::getInstance();
  return facade ? &facade->getCorvaneData() : nullptr;
}

const std::vector<PlayerData>& MainController::getPlayers() {
  static const std::vector<PlayerData> none;
  CorvaneData* data = getLocalData();
  return data && data->players ? *data->players : none;
}

std::optional<std::string> MainController::getActivePlayerId() {
  CorvaneData* data = getLocalData();
  return data ? data->activePlayerId : std::nullopt;
}

PlayerData* MainController::getPlayerById(std::string_view playerId) {
  CorvaneData* data = getLocalData();
  if (!data || !data->players) return nullptr;
  for (auto& player : *data->players) {
    if (player.state && player.state->playerId && *player.state->playerId == playerId) return &player;
  }
  return nullptr;
}

PlayerData* MainController::getActivePlayer() {
  auto id = getActivePlayerId();
  return id ? getPlayerById(*id) : nullptr;
}

PlayerState* MainController::getActivePlayerState() {
  PlayerData* active = getActivePlayer();
  return active && active->state ? &*active->state : nullptr;
}

const TitleData* MainController::getTitleData() {
  CorvaneData* data = getLocalData();
  return data && data->titleData ? &*data->titleData : nullptr;
}

const std::vector<CatalogItem>& MainController::getCatalog() {
  static const std::vector<CatalogItem> none;
  CorvaneData* data = getLocalData();
  return data && data->catalog ? *data->catalog : none;
}

std::vector<CatalogItem> MainController::getMissionCatalog() {
  std::vector<CatalogItem> missions;
  for (const auto& item : getCatalog()) {
    auto cls = itemClassFromString(item.itemClass.value_or(""));
    // One entry of an unknown class makes the whole catalog suspect.
    if (!cls) return {};
    if (*cls == PVuxCatalogItemClass::mission) missions.push_back(item);
  }
  return missions;
}

int64_t MainController::getPlayersLimit() {
  const TitleData* titleData = getTitleData();
  return titleData ? titleData->getMaxPlayersPerDevice() : 0;
}

bool MainController::isFirstLaunch() {
  CorvaneData* data = getLocalData();
  return data && !data->firstLaunchMark;
}

void MainController::markFirstLaunch() {
  CorvaneData* data = getLocalData();
  if (!data) return;
  data->firstLaunchMark = true;
  save();
}

void MainController::setActivePlayerId(std::string playerId) {
  CorvaneData* data = getLocalData();
  if (!data) return;
  data->activePlayerId = std::move(playerId);
  save();
}

void MainController::setActivePlayerLocalUpdateTime() {
  if (PlayerData* active = getActivePlayer()) active->lastLocalUpdateTime = Utility::nowMilliseconds();
}

std::optional<std::string> MainController::getActivePlayerActiveMissionId() {
  PlayerData* active = getActivePlayer();
  return active ? active->activeMissionId : std::nullopt;
}

CompleteItemPtr MainController::getActivePlayerActiveMission() {
  auto id = getActivePlayerActiveMissionId();
  return id ? InventoryItemController::getItemById(*id) : nullptr;
}

void MainController::setActivePlayerActiveMissionId(std::optional<std::string> missionId) {
  PlayerData* active = getActivePlayer();
  if (!active) throw std::logic_error("Changing the active mission needs an active player");
  if (active->activeMissionId == missionId) return;
  active->activeMissionId = missionId;
  setActivePlayerLocalUpdateTime();
  save();
  notify(state().changeActiveMissionIdWatchers, missionId);
}

std::optional<std::vector<NotificationEntry>> MainController::getPlayerNotifications() {
  PlayerData* active = getActivePlayer();
  if (!active || !active->notificationsData) return std::nullopt;
  return active->notificationsData->notifications;
}

void MainController::setPlayerNotifications(PlayerData& player, std::vector<NotificationEntry> notifications,
                                            bool hasNewNotifications) {
  player.notificationsData = NotificationsData(hasNewNotifications, std::move(notifications));
  save();
}

void MainController::setActivePlayerNotifications(std::vector<NotificationEntry> notifications, bool hasNewNotifications) {
  if (PlayerData* active = getActivePlayer()) setPlayerNotifications(*active, std::move(notifications), hasNewNotifications);
}

void MainController::setNotificationsAsSeen() {
  PlayerData* active = getActivePlayer();
  if (!active || !active->notificationsData) return;
  active->notificationsData->hasNewNotifications = false;
  save();
}

void MainController::deleteLocalData() {
  if (auto facade = Corvane::getInstance()) facade->reset();
}

std::optional<std::string> MainController::getRosterFailure() {
  auto facade = remote();
  return facade ? facade->rosterFailure : std::nullopt;
}

std::string MainController::generateNewArtifactId() { return Utility::getRandomValue(); }

PlayerData* MainController::findLocalPlayer(const PlayerData& player) {
  auto facade = Corvane::getInstance();
  if (!facade) return nullptr;
  if (auto artifactId = player.getArtifactId()) {
    if (PlayerData* found = facade->getPlayerByArtifactId(*artifactId)) return found;
  }
  if (auto playerId = stateIdOf(player)) return getPlayerById(*playerId);
  return nullptr;
}

std::string MainController::getLocalizedText(std::string_view key) {
  const TitleData* titleData = getTitleData();
  return titleData ? titleData->getAppLocalizedText(key).value_or("") : std::string();
}

// ---- Errors -------------------------------------------------------------------------------

std::string MainController::handleError(const std::optional<ErrorResponse>& error) {
  if (!error) return getLocalizedText("status.timeout");
  if (error->error && error->error->code) {
    std::string text = getLocalizedText("error." + std::to_string(*error->error->code));
    return text.empty() ? textOf(error->error->message) : text;
  }
  if (error->status && error->status->code) {
    return getLocalizedText("status." + std::to_string(*error->status->code));
  }
  return getLocalizedText("status.timeout");
}

// ---- Players ------------------------------------------------------------------------------

engine::Task<ResultPair> MainController::addNewPlayer(std::string displayName, std::string avatar) {
  return createPlayer(std::move(displayName), std::move(avatar));
}

engine::Task<ResultPair> MainController::createPlayer(std::string displayName, std::string avatar) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  if (!displayName.empty()) {
    auto [matches, error] = co_await facade->checkPlayerExistance(displayName);
    if (error) co_return ResultPair::failed(handleError(error));
    if (matches && !matches->empty()) co_return ResultPair::failed(std::string(PLAYER_NAME_TAKEN));
  }
  auto [created, error] = co_await facade->addNewPlayer();
  if (error || !created) co_return ResultPair::failed(handleError(error));
  PlayerData* local = findLocalPlayer(*created);
  switchPlayerById(local ? *local : *created);
  if (PlayerData* active = getActivePlayer()) {
    // Its outcome does not decide the creation: a failure here is only logged.
    try {
      co_await syncFolloweesFromRemote(*active);
    } catch (const std::exception& e) {
      engine::log::warning(std::string("Refreshing the new player's followees failed: ") + e.what());
    }
  }
  if (PlayerData* active = getActivePlayer()) {
    PlayerController::syncSelectedItemsIfNeeded(*active);
    getNubraAnalyticSender().sendPlayerAddedAnalytic(active->getArtifactId());
  }
  if (displayName.empty() && avatar.empty()) co_return ResultPair::ok();
  // Whichever of the two was given is applied; the other keeps the new player's current value.
  const PlayerState* current = getActivePlayerState();
  std::string name = !displayName.empty() ? displayName : (current ? textOf(current->displayName) : std::string());
  std::string picture = !avatar.empty() ? avatar : (current ? textOf(current->avatarURL) : std::string());
  co_return co_await editActivePlayer(std::move(name), std::move(picture));
}

void MainController::login(std::string artifactId) {
  if (auto facade = remote()) engine::detach(facade->login(std::move(artifactId), true));
}

engine::Task<ResultPair> MainController::addExistingPlayerToApp(PlayerData player) {
  auto facade = remote();
  if (!facade) co_return ResultPair::ok();
  auto artifactId = player.state ? player.state->getLastArtifactId() : std::nullopt;
  auto [response, error] = co_await facade->addExistingPlayer(textOf(artifactId));
  if (error) co_return ResultPair::failed(handleError(error));
  PlayerData* local = findLocalPlayer(player);
  PlayerController::syncSelectedItemsIfNeeded(local ? *local : player);
  const PlayerData& told = local ? *local : player;
  notify(state().playerStateSyncWatchers, stateIdOf(told));
  co_return ResultPair::ok();
}

engine::Task<void> MainController::removePlayer(std::string playerID) {
  try {
    const auto& players = getPlayers();
    const PlayerData* found = nullptr;
    for (const auto& player : players) {
      if (player.id == playerID) {
        found = &player;
        break;
      }
    }
    // Players built from a wearable alone have no backend id: their player id names them.
    if (!found) found = getPlayerById(playerID);
    if (auto facade = remote()) {
      if (!found) throw std::runtime_error("Player not found!");
      PlayerData removed = *found;
      co_await facade->removePlayer(removed);
      getNubraAnalyticSender().sendPlayerDeletedAnalytic(playerID);
    }
    notify(state().switchActivePlayerWatchers, getActivePlayerId());
  } catch (const std::exception& e) {
    engine::log::warning(std::string("Removing a player failed: ") + e.what());
  }
}

namespace {

// A switch refreshes the state of the player it makes active, unless that state has just arrived.
void switchTo(const PlayerData& player, bool refreshState) {
  auto facade = Corvane::getInstance();
  if (!facade) return;
  facade->setActivePlayer(player);
  if (refreshState) MainController::syncActivePlayerStateFromRemote();
  notify(state().switchActivePlayerWatchers, stateIdOf(player));
}

}  // namespace

void MainController::switchPlayerById(const PlayerData& player) { switchTo(player, true); }

engine::Task<ResultPair> MainController::setPlayerName(PlayerData player, std::string newPlayerName) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  auto [changed, error] = co_await facade->syncPlayerNameToRemote(player, newPlayerName, true);
  notify(state().playerStateSyncWatchers, newPlayerName);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

void MainController::setActivePlayerName(std::string newPlayerName) {
  if (PlayerData* active = getActivePlayer()) engine::detach(setPlayerName(*active, std::move(newPlayerName)));
}

engine::Task<ResultPair> MainController::setPlayerAvatar(PlayerData player, std::string newAvatar) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  auto [changed, error] = co_await facade->syncPlayerAvatarToRemote(player, newAvatar, true);
  notify(state().playerStateSyncWatchers, newAvatar);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

void MainController::setActivePlayerAvatar(std::string newAvatar) {
  if (PlayerData* active = getActivePlayer()) engine::detach(setPlayerAvatar(*active, std::move(newAvatar)));
}

engine::Task<ResultPair> MainController::editPlayer(PlayerData player, std::string displayName, std::string avatar) {
  const std::optional<std::string> currentName = player.state ? player.state->displayName : std::nullopt;
  const std::optional<std::string> currentAvatar = player.state ? player.state->avatarURL : std::nullopt;
  if (displayName != textOf(currentName)) {
    // A name is one player's only: renaming to another's is refused as creating with it is, or
    // following by that name would find two.
    if (auto facade = remote(); facade && !displayName.empty()) {
      auto [matches, error] = co_await facade->checkPlayerExistance(displayName);
      if (error) co_return ResultPair::failed(handleError(error));
      const std::optional<std::string> self = player.state ? player.state->playerId : std::nullopt;
      for (const auto& match : matches.value_or(std::vector<PlayerState>{})) {
        if (!self || match.playerId != self) co_return ResultPair::failed(std::string(PLAYER_NAME_TAKEN));
      }
    }
    auto renamed = co_await setPlayerName(player, displayName);
    if (!renamed.success) co_return renamed;
    notify(state().playerStateSyncWatchers, stateIdOf(player));
  }
  if (avatar != textOf(currentAvatar)) {
    PlayerData* local = findLocalPlayer(player);
    auto changed = co_await setPlayerAvatar(local ? *local : player, avatar);
    if (!changed.success) co_return changed;
    notify(state().playerStateSyncWatchers, stateIdOf(player));
  }
  co_return ResultPair::ok();
}

engine::Task<ResultPair> MainController::editActivePlayer(std::string displayName, std::string avatar) {
  PlayerData* active = getActivePlayer();
  if (!active) return engine::completed(ResultPair::failed());
  return editPlayer(*active, std::move(displayName), std::move(avatar));
}

// ---- Following ----------------------------------------------------------------------------

namespace {
bool followingLimitReached() {
  const PlayerData* active = MainController::getActivePlayer();
  return active && active->followees && active->followees->size() >= MainController::FOLLOWING_LIMIT;
}
}  // namespace

engine::Task<ResultPair> MainController::addFolloweeForActivePlayer(std::string followeePlayerId) {
  if (followingLimitReached()) co_return ResultPair::failed(getLocalizedText("rank.main.pop.followingMax"));
  auto facade = remote();
  PlayerData* active = getActivePlayer();
  if (!facade || !active) co_return ResultPair::failed();
  auto [followees, error] = co_await facade->syncFollowPlayerToRemote(*active, followeePlayerId, true);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

engine::Task<ResultPair> MainController::addFolloweeByNameForActivePlayer(std::string displayName) {
  auto facade = remote();
  if (!facade || followingLimitReached()) co_return ResultPair::failed(getLocalizedText("rank.main.pop.followingMax"));
  PlayerData* active = getActivePlayer();
  if (!active) co_return ResultPair::failed();
  auto [followees, error] = co_await facade->syncFollowPlayerByNameToRemote(*active, displayName, true);
  if (error) co_return ResultPair::failed(handleError(error));
  if (followees && !followees->empty()) co_return ResultPair::ok();
  co_return ResultPair::failed(getLocalizedText("options.followOtherPlayers.pop.notFound"));
}

engine::Task<ResultPair> MainController::removeFolloweeForActivePlayer(std::string followeePlayerId) {
  auto facade = remote();
  PlayerData* active = getActivePlayer();
  if (!facade || !active) co_return ResultPair::failed();
  auto [followees, error] = co_await facade->syncUnfollowPlayerToRemote(*active, followeePlayerId, true);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

engine::Task<ResultPair> MainController::syncFolloweesFromRemote(PlayerData player) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  auto [followees, error] = co_await facade->syncPlayerFollowees(player, true);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

void MainController::syncActivePlayerFolloweesFromRemote() {
  auto facade = remote();
  PlayerData* active = getActivePlayer();
  if (facade && active) engine::detach(facade->syncPlayerFollowees(*active, true));
}

engine::Task<void> MainController::syncAllPlayersFolloweesFromRemote() {
  std::vector<PlayerData> players = getPlayers();
  for (auto& player : players) {
    try {
      co_await syncFolloweesFromRemote(player);
    } catch (const std::exception& e) {
      engine::log::warning(std::string("Refreshing followees failed: ") + e.what());
    }
  }
}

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

engine::Task<void> MainController::getActiveAllTimeLeaderboards() { return refreshIfActiveState(getAllTimeLeaderboards); }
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
  std::vector<PlayerData> players = getPlayers();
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

// ---- Watchers -----------------------------------------------------------------------------

void MainController::subscribeToSwitchActivePlayer(WatcherCallback<std::string> watcher) {
  state().switchActivePlayerWatchers.add(std::move(watcher));
}
void MainController::subscribeToChangeActiveMissionId(WatcherCallback<std::string> watcher) {
  state().changeActiveMissionIdWatchers.add(std::move(watcher));
}
void MainController::subscribeToPlayerStateSync(WatcherCallback<std::string> watcher) {
  state().playerStateSyncWatchers.add(std::move(watcher));
}
void MainController::subscribeToChangeActiveLanguage(WatcherCallback<std::string> watcher) {
  state().changeActiveLanguageWatchers.add(std::move(watcher));
}

void MainController::setActiveLanguage(std::string languageCode) {
  Observer::callWatchers(languageCode, state().changeActiveLanguageWatchers);
  Observer::callWatchers(std::string(), state().playerStateSyncWatchers);
}

void MainController::clearWatchers() {
  auto& s = state();
  s.switchActivePlayerWatchers.clear();
  s.changeActiveLanguageWatchers.clear();
  s.changeActiveMissionIdWatchers.clear();
  s.playerStateSyncWatchers.clear();
  InventoryItemController::clearWatchers();
  s.followActivePlayer();
  // The player may have changed while nobody was following.
  InventoryItemController::rebuildIfInUse();
  NotificationController::reloadIfInUse();
}

// ---- Analytics ----------------------------------------------------------------------------

NubraAnalyticSender& MainController::getNubraAnalyticSender() {
  auto& s = state();
  if (!s.nubraAnalyticSender) s.nubraAnalyticSender = std::make_unique<NubraAnalyticSender>(&Corvane::getInstance);
  return *s.nubraAnalyticSender;
}

void MainController::considerSendInitialInteractionAnalytic(std::string_view interaction) {
  getNubraAnalyticSender().considerSendInitialInteractionAnalytic(interaction, activeArtifactId());
}

void MainController::considerSendAfterSyncInteractionAnalytic(std::string_view result) {
  getNubraAnalyticSender().considerSendAfterSyncInteractionAnalytic(activeArtifactId(), result);
}

void MainController::sendBlasterAnalytic(std::string_view tagData, const std::optional<std::string>& artifactId) {
  getNubraAnalyticSender().sendBlasterAnalytic(tagData, artifactId);
}

void MainController::sendScanAnalytic() { getNubraAnalyticSender().sendOutdoorLootAnalytic(activeArtifactId()); }

void MainController::sendOutdoorLootScanAnalytic(std::string_view scannedValue) {
  getNubraAnalyticSender().sendOutdoorLootScanAnalytic(scannedValue, activeArtifactId());
}

void MainController::sendViewEnterAnalytic(std::string_view view) {
  getNubraAnalyticSender().sendViewEnterAnalytic(view, activeArtifactId());
}

void MainController::sendButtonPressedAnalytic(std::string_view button, std::string_view view) {
  getNubraAnalyticSender().sendButtonPressedAnalytic(button, view, activeArtifactId());
}

}  // namespace corvane::game
