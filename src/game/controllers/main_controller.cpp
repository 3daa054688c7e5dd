/*
 * Reads and changes the local record, turns backend errors into display texts, and feeds the
 * watcher lists and the analytics sender. Lookups go through getLocalData() and keep no copy, so a
 * missing facade ends in null, an empty list or a default. Changes edit the record in place and
 * save it, except for the time stamp helper, which leaves saving to its caller. The lists and the
 * sender live in one State object, built on the first use of state().
 */
#include "game/controllers/main_controller.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "core/corvane.h"
#include "core/utility.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller_detail.h"
#include "game/controllers/notification_controller.h"

namespace corvane::game {
namespace main_controller_detail {

// The first call runs the State constructor, which adds the built-in followers and fills the
// ModelContext hooks. The object then lives until the program ends.
State& state() {
  static State s;
  return s;
}

// A coroutine that holds the returned shared_ptr keeps its facade alive over a wait, even if
// another one becomes current meanwhile.
std::shared_ptr<Corvane> remote() {
  auto facade = Corvane::getInstance();
  return facade && facade->isFull() ? facade : nullptr;
}

std::string textOf(const std::optional<std::string>& value) { return value.value_or(""); }

// Watchers receive a missing value as an empty string.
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

}  // namespace main_controller_detail

using namespace main_controller_detail;

// ---- Facade and local file ----------------------------------------------------------------

void MainController::initCorvane() {
  if (!Corvane::getInstance()) Corvane::initialize(CorvaneConfig{});
}

// The lookups below leave a missing facade missing; this is the call that creates one.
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
  // The local shared_ptr ends with this call, so the address is good only while the current
  // instance still holds this facade.
  auto facade = Corvane::getInstance();
  return facade ? &facade->getCorvaneData() : nullptr;
}

// The static empty list lets callers bind a reference in either case. A reference to the real list
// is not a snapshot: it shows later changes.
const std::vector<PlayerData>& MainController::getPlayers() {
  static const std::vector<PlayerData> none;
  CorvaneData* data = getLocalData();
  return data && data->players ? *data->players : none;
}

std::optional<std::string> MainController::getActivePlayerId() {
  CorvaneData* data = getLocalData();
  return data ? data->activePlayerId : std::nullopt;
}

// A player without a state or a player id cannot match, and the first of several equal ids wins.
PlayerData* MainController::getPlayerById(std::string_view playerId) {
  CorvaneData* data = getLocalData();
  if (!data || !data->players) return nullptr;
  for (auto& player : *data->players) {
    if (player.state && player.state->playerId && *player.state->playerId == playerId) return &player;
  }
  return nullptr;
}

// Null when no id is stored, and also when the stored id names no local player, which
// setActivePlayerId() does not check.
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
    // With entries of class mission, unknown, mission the answer is empty, although the first
    // mission was already collected.
    auto cls = itemClassFromString(item.itemClass.value_or(""));
    // One entry of an unknown class makes the whole catalog suspect.
    if (!cls) return {};
    if (*cls == PVuxCatalogItemClass::mission) missions.push_back(item);
  }
  return missions;
}

int64_t MainController::getPlayersLimit() {
  const TitleData* titleData = getTitleData();
  // Without title data the limit is 0, so a check such as count < limit refuses even the first
  // player.
  return titleData ? titleData->getMaxPlayersPerDevice() : 0;
}

bool MainController::isFirstLaunch() {
  CorvaneData* data = getLocalData();
  // Without local data this is false, so a missing record does not pass for a first launch.
  return data && !data->firstLaunchMark;
}

void MainController::markFirstLaunch() {
  CorvaneData* data = getLocalData();
  if (!data) return;
  data->firstLaunchMark = true;
  save();
}

// Only stores the id; the switch watchers are told by switchTo().
void MainController::setActivePlayerId(std::string playerId) {
  CorvaneData* data = getLocalData();
  if (!data) return;
  data->activePlayerId = std::move(playerId);
  save();
}

// Does not save. setActivePlayerActiveMissionId() stamps first and saves after, so one write
// covers both the mission and the time.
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
  // Choosing the same mission again ends here, with no new time stamp, no write and no watcher
  // call.
  if (active->activeMissionId == missionId) return;
  active->activeMissionId = missionId;
  setActivePlayerLocalUpdateTime();
  save();
  // Told last, so a watcher that reads the record back finds the new mission. Going from "m1" to
  // none sends an empty string.
  notify(state().changeActiveMissionIdWatchers, missionId);
}

// nullopt means no active player or nothing stored yet, while an empty list was stored as such.
// The caller gets a copy, so edits have to come back through setActivePlayerNotifications().
std::optional<std::vector<NotificationEntry>> MainController::getPlayerNotifications() {
  PlayerData* active = getActivePlayer();
  if (!active || !active->notificationsData) return std::nullopt;
  return active->notificationsData->notifications;
}

void MainController::setPlayerNotifications(PlayerData& player, std::vector<NotificationEntry> notifications,
                                            bool hasNewNotifications) {
  // List and flag are replaced together. save() writes the facade's own record, so a detached copy
  // of a player would change without being stored.
  player.notificationsData = NotificationsData(hasNewNotifications, std::move(notifications));
  save();
}

void MainController::setActivePlayerNotifications(std::vector<NotificationEntry> notifications,
                                                  bool hasNewNotifications) {
  if (PlayerData* active = getActivePlayer())
    setPlayerNotifications(*active, std::move(notifications), hasNewNotifications);
}

void MainController::setNotificationsAsSeen() {
  PlayerData* active = getActivePlayer();
  if (!active || !active->notificationsData) return;
  // Only the flag is cleared; the entries stay in the list.
  active->notificationsData->hasNewNotifications = false;
  save();
}

void MainController::deleteLocalData() {
  if (auto facade = Corvane::getInstance()) facade->reset();
}

std::optional<std::string> MainController::getRosterFailure() {
  auto facade = remote();
  return facade ? facade->rosterFailure() : std::nullopt;
}

std::string MainController::generateNewArtifactId() { return Utility::getRandomValue(); }

PlayerData* MainController::findLocalPlayer(const PlayerData& player) {
  auto facade = Corvane::getInstance();
  if (!facade) return nullptr;
  if (auto artifactId = player.getArtifactId()) {
    if (PlayerData* found = facade->getPlayerByArtifactId(*artifactId)) return found;
  }
  // An artifact unknown here does not end the search. A copy with artifact "a1" and player id "p1"
  // still finds p1 when no local player has "a1" any more.
  if (auto playerId = stateIdOf(player)) return getPlayerById(*playerId);
  return nullptr;
}

std::string MainController::getLocalizedText(std::string_view key) {
  const TitleData* titleData = getTitleData();
  return titleData ? titleData->getAppLocalizedText(key).value_or("") : std::string();
}

// ---- Errors -------------------------------------------------------------------------------

std::string MainController::handleError(const std::optional<ErrorResponse>& error) {
  // No error object counts as no answer at all. createPlayer() relies on this when a call brings
  // neither a player nor an error.
  if (!error) return getLocalizedText("status.timeout");
  // The error's own code goes before the status code. Code 1001 looks up "error.1001"; if that key
  // has no text, the backend's message is used, or an empty string without one.
  if (error->error && error->error->code) {
    std::string text = getLocalizedText("error." + std::to_string(*error->error->code));
    return text.empty() ? textOf(error->error->message) : text;
  }
  // Reached when the error part has no code. Status 503 looks up "status.503", and here a key
  // without text gives an empty string.
  if (error->status && error->status->code) {
    return getLocalizedText("status." + std::to_string(*error->status->code));
  }
  return getLocalizedText("status.timeout");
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
  // The sync list gets an empty string instead of a player id. The compendium rebuild is its first
  // watcher, so screens behind it redraw from rebuilt items.
  Observer::callWatchers(std::string(), state().playerStateSyncWatchers);
}

void MainController::clearWatchers() {
  auto& s = state();
  s.switchActivePlayerWatchers.clear();
  s.changeActiveLanguageWatchers.clear();
  s.changeActiveMissionIdWatchers.clear();
  s.playerStateSyncWatchers.clear();
  InventoryItemController::clearWatchers();
  // Has to follow the clears, which would remove these followers again, and to run before screens
  // subscribe anew, so that the followers stay first in their lists.
  s.followActivePlayer();
  // The player may have changed while nobody was following.
  InventoryItemController::rebuildIfInUse();
  NotificationController::reloadIfInUse();
}

// ---- Analytics ----------------------------------------------------------------------------

NubraAnalyticSender& MainController::getNubraAnalyticSender() {
  auto& s = state();
  // The sender is given the address of getInstance instead of a facade, so one sender can serve
  // whichever facade is current later.
  if (!s.nubraAnalyticSender) s.nubraAnalyticSender = std::make_unique<NubraAnalyticSender>(&Corvane::getInstance);
  return *s.nubraAnalyticSender;
}

void MainController::considerSendInitialInteractionAnalytic(std::string_view interaction) {
  getNubraAnalyticSender().considerSendInitialInteractionAnalytic(interaction, activeArtifactId());
}

void MainController::considerSendAfterSyncInteractionAnalytic(std::string_view result) {
  getNubraAnalyticSender().considerSendAfterSyncInteractionAnalytic(activeArtifactId(), result);
}

// The caller names the artifact here; the other senders in this group use the active player's.
void MainController::sendBlasterAnalytic(std::string_view tagData, const std::optional<std::string>& artifactId) {
  getNubraAnalyticSender().sendBlasterAnalytic(tagData, artifactId);
}

// Sent as the outdoor loot event without a value; sendOutdoorLootScanAnalytic() carries the
// scanned one.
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
