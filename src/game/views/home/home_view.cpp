/*
 * Starts the game's loading from the home screen and then keeps the shown values current.
 * Subscriptions to language, player state, mission and inventory changes redraw the part
 * concerned, while a routine asks for the active player's remote state once a minute. Redraws are
 * nested: the player update ends with the inventory update, which begins with the mission update,
 * so calling the outer one refreshes them all. Routines that need title data and player state poll
 * until both are there, and the welcome routine holds back start-up errors and the first-visit
 * pop-up until the loading screen has gone.
 */
#include "game/views/home/home_view.h"

#include <algorithm>

#include "core/bridge/host_transport.h"
#include "core/bridge/messages.h"
#include "core/scene_controller.h"
#include "engine/json/json.h"
#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/initializer.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/notification_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/blastersync/sync_blaster_view.h"
#include "game/views/framework/error_view.h"
#include "game/views/framework/loading_view.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// No loading view at all counts as not active, so waiting on this ends at once in that case.
bool loadingScreenActive() {
  auto* loading = LoadingView::Instance;
  return loading && loading->isShown();
}

bool configurationAndStatePresent() { return MainController::getTitleData() && MainController::getActivePlayerState(); }

}  // namespace

void HomeView::declareFields() {
  declareWidgets({{"userName", userName},
                  {"points", points},
                  {"playerLevel", playerLevel},
                  {"pointsCounter", pointsCounter},
                  {"tapText", tapText},
                  {"blasterButton", blasterButton},
                  {"missionHeader", missionHeader},
                  {"missionName", missionName},
                  {"labHeader", labHeader},
                  {"elementalName", elementalName},
                  {"lootHeader", lootHeader},
                  {"lootCounter", lootCounter},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"levelProgressImage", levelProgressImage},
                  {"notificationIcon", notificationIcon}});
}

void HomeView::screenStart() {
  declareFields();
  // The frame time is in whole milliseconds: 1000 / 30 gives 33 by integer division.
  engine::Runtime::current().platform().targetFrameMs = 1000 / TARGET_FRAME_RATE;
  // Must come before the subscriptions below, because it clears the watchers of MainController and
  // would drop them if it ran later.
  onGameLoaded();
  // Set before initialize(), so that a failure reported right at the start of loading is not
  // missed.
  Initializer::onLoadingFailed = whileAlive([this](const std::string& message) { showLoadingFailure(message); });
  Initializer::initialize();
  activeTab = TabOption::home;
  // The visibility handler is onVisibility(), subscribed by the base.
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
  // A hidden screen skips the redraw here and in the callbacks below. Nothing is lost, since
  // onVisibility() starts a full update when the screen shows again.
  MainController::subscribeToPlayerStateSync(whileAlive([this](const std::string&) {
    if (isVisible()) updatePlayerDataUI();
  }));
  MainController::subscribeToChangeActiveMissionId(whileAlive([this](const std::string&) {
    if (isVisible()) updateMissionData();
  }));
  // The refresh starts over for the new player, so its next sync comes a full period after the
  // switch. Just the mission is redrawn at once; the other values follow with the state sync
  // callback or the next showing.
  MainController::subscribeToSwitchActivePlayer(whileAlive([this](const std::string&) {
    ++refreshGeneration_;
    if (isVisible()) updateMissionData();
    restartRefresh();
  }));
  InventoryItemController::subscribeToUpdateCompendiumWatchers(whileAlive([this](const std::optional<int64_t>&) {
    if (isVisible()) updateInventoryData();
  }));
  InventoryItemController::subscribeToUpdateSelectedItemWatchers(whileAlive([this](const std::string&) {
    if (isVisible()) updateInventoryData();
  }));
  NotificationController::getNotificationEntries();
  restartRefresh();
  startRoutine(initialLayoutUpdate());
  startRoutine(syncWithHost());
  startRoutine(showWelcome());
}

// The order matters: the error pop-up is told to follow the language after the watchers were
// cleared, so that a subscription it makes survives.
void HomeView::onGameLoaded() {
  GameletMessage message;
  message.type = "ON_GAME_LOADED";
  GameletMessageSender::sendMessage(json::writeIndented(message));
  MainController::clearWatchers();
  if (auto* popup = errorView()) popup->followLanguage();
}

// Raising the number retires the loop started before. The first start runs with generation 1;
// after a player switch has raised the count to 3, that loop wakes, compares 1 with 3 and ends,
// while the new one carries on with 3.
void HomeView::restartRefresh() { startRoutine(refreshEvery(++refreshGeneration_)); }

engine::Task<void> HomeView::refreshEvery(uint64_t generation) {
  while (true) {
    co_await engine::delay(REFRESH_PERIOD_MS);
    // Checked after the wait, as the generation can change during it. A retired loop may stay
    // suspended for up to 60 seconds but syncs nothing when it wakes.
    if (generation != refreshGeneration_) co_return;
    refreshActivePlayerState();
  }
}

void HomeView::refreshActivePlayerState() {
  // Counts the requests made, whether or not the sync succeeds.
  ++refreshCount_;
  MainController::syncActivePlayerStateFromRemote();
}

void HomeView::onVisibility(engine::ui::VisibilityState state) {
  // Acts as the screen begins to show, so the values are being refreshed before it is fully
  // visible.
  if (state != engine::ui::VisibilityState::IsShowing) return;
  startRoutine(initialLayoutUpdate());
  setBottomActiveOption();
  if (notificationIcon) {
    auto* player = MainController::getActivePlayer();
    // No active player or no notification data turns the badge off.
    notificationIcon->setNotify(player && player->notificationsData && player->notificationsData->hasNewNotifications);
  }
}

// Checks every 200 ms with no upper limit, so a caller must not await this where loading could
// fail for good. With the data already present it goes on without waiting.
engine::Task<void> HomeView::initialLayoutUpdate() {
  while (!configurationAndStatePresent()) co_await engine::delay(200);
  setTexts();
  updatePlayerDataUI();
}

// Waits in the same way but leaves the fixed labels alone, as new player data does not change
// them.
engine::Task<void> HomeView::syncWithHost() {
  while (!configurationAndStatePresent()) co_await engine::delay(200);
  updatePlayerDataUI();
}

engine::Task<void> HomeView::showWelcome() {
  // The loading screen opens on the start's first waits; give it the turn to do so.
  co_await engine::nextFrame();
  while (loadingScreenActive()) co_await engine::nextFrame();
  // Set before the stored failure is read, with no wait in between: a failure reported earlier is
  // picked up just below, and a later one goes straight to the pop-up.
  welcomeDone_ = true;
  if (pendingLoadingFailure_) {
    // The first visit is offered at the next start, once loading has worked.
    showErrorPopup(*pendingLoadingFailure_);
    // Cleared after the call, because the message passed to it lives inside this optional.
    pendingLoadingFailure_.reset();
    co_return;
  }
  if (MainController::isFirstLaunch()) navigateToView("MainFirstTime");
}

void HomeView::showLoadingFailure(const std::string& message) {
  if (!welcomeDone_) {
    // One message is kept, so a second failure during loading replaces the first.
    pendingLoadingFailure_ = message;
    return;
  }
  showErrorPopup(message);
}

// Covers the fixed labels. The greeting and the mission and elemental names are localized too, but
// they depend on player data and are set in the update methods.
void HomeView::setTexts() {
  setText(tapText, localized("blaster.sync.txt.tap"));
  setText(blasterButton, localized("blaster.sync.header.syncBlaster"));
  setText(missionHeader, localized("missions.main.header.missions"));
  setText(labHeader, localized("lab.main.header.lab"));
  setText(lootHeader, localized("loot.all.header.loot"));
}

// Can run before the data has arrived: without state the points are blank, and without title data
// the greeting is.
void HomeView::updatePlayerDataUI() {
  const PlayerState* state = MainController::getActivePlayerState();
  const TitleData* titleData = MainController::getTitleData();
  std::string name = state ? state->displayName.value_or("") : std::string();
  // A player the module created for a guest has no name until one is chosen; greet it by the
  // stem that chosen names start from rather than with a gap ("Hi, !").
  if (state && name.empty() && titleData) {
    // The prefixes are taken from the en-US list whatever language is active, and a missing or
    // empty list leaves the name empty.
    if (const auto* prefixes = titleData->getLocalizedPlayerNamePrefixes("en-US"); prefixes && !prefixes->empty()) {
      name = prefixes->front();
    }
  }
  setText(userName, titleData
                        ? titleData->getAppLocalizedText("home.main.header.hello", {{"playerId", name}}).value_or("")
                        : std::string());
  setText(points, state ? std::to_string(state->getTotalPoints()) : std::string());
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  setText(playerLevel, std::to_string(PlayerController::getActivePlayerLevelID()));
  // Past the last level there is no threshold to reach: "N / 0" would read as a goal of zero.
  const auto [pointsNow, nextThreshold] = PlayerController::getPointsCounter();
  setText(pointsCounter, nextThreshold > 0 ? PlayerController::getCurrentPointsProgress() : std::to_string(pointsNow));
  if (levelProgressImage) levelProgressImage->fillAmount = PlayerController::getActivePlayerLevelProgress();
  updateInventoryData();
}

void HomeView::updateInventoryData() {
  updateMissionData();
  auto elementals = InventoryItemController::getSelectedElementals();
  // Two cases that look alike: nothing selected shows the "none selected" text, while a selected
  // elemental without a localized name leaves the field blank.
  setText(elementalName, !elementals.empty() && elementals.front() ? elementals.front()->getLocalizedName().value_or("")
                                                                   : localized("lab.all.txt.noneSelected"));
  auto loots = InventoryItemController::getLoots();
  // A null item is not counted as earned but still counts in the total: one earned, one unearned
  // and one null item give "1 / 3".
  const auto earned = std::count_if(loots.begin(), loots.end(),
                                    [](const CompleteItemPtr& item) { return item && item->isEarned(); });
  setText(lootCounter, setCounter(earned, static_cast<int64_t>(loots.size())));
}

void HomeView::updateMissionData() {
  auto mission = MainController::getActivePlayerActiveMission();
  setText(missionName, mission ? mission->getLocalizedName().value_or("") : localized("missions.selected.txt.none"));
}

std::string HomeView::setCounter(int64_t unlocked, int64_t total) {
  return std::to_string(unlocked) + " / " + std::to_string(total);
}

void HomeView::quitGamelet() {
  if (SceneController::instance) SceneController::instance->exit(false);
}

void HomeView::blasterAutosync() {
  // The view's instance is looked up on use and then kept, since it may not have been placed when
  // this screen started.
  if (!blasterView) blasterView = SyncBlasterView::instance;
  if (blasterView) {
    blasterView->startAutoSync();
    return;
  }
  // The flag is set before navigating, so that it is already in place when the sync view is
  // created.
  SyncBlasterView::autoSyncWhenPlaced = true;
  navigateToView(SyncBlasterView::NODE);
}

// Brings the app's players in line with the artifact IDs in the list. With players holding a1 and
// b1 and the list {a1, c1}, the first is synced and logged in, the second is removed and c1 is
// added. The list is taken by value because the coroutine still reads it after its waits.
engine::Task<void> HomeView::getPlayerIDsFromRemote(std::vector<std::string> playerIDs, bool resetData) {
  // Loading is started without being awaited; the loop below waits for the loading screen instead.
  if (resetData) engine::detach(Initializer::initialDataLoading());
  while (loadingScreenActive()) co_await engine::delay(100);
  // Works on a copy, because the awaited calls below can change the controller's own list while
  // this one is being walked.
  const std::vector<PlayerData> players = MainController::getPlayers();
  // With no players on either side, a player with empty details is created so that the home screen
  // has someone to show.
  if (players.empty() && playerIDs.empty()) {
    ResultPair result = co_await MainController::addNewPlayer("", "");
    if (result.success) updatePlayerDataUI();
    else showErrorPopup(result.message);
    co_return;
  }
  auto holds = [](const PlayerData& player, const std::string& artifactId) {
    return player.containsArtifactID(artifactId);
  };
  for (const auto& player : players) {
    bool kept = std::any_of(playerIDs.begin(), playerIDs.end(),
                            [&](const std::string& id) { return holds(player, id); });
    if (kept) {
      co_await MainController::syncPlayerStateFromRemote(player, true);
      // The copy was taken before the sync, so the player is looked up again to read the artifact
      // ID from fresh state. The old copy serves if the lookup finds nothing.
      auto* local = MainController::findLocalPlayer(player);
      const PlayerData& current = local ? *local : player;
      auto artifactId = current.state ? current.state->getLastArtifactId() : std::nullopt;
      if (artifactId) MainController::login(*artifactId);
    } else {
      // Falls back from the player's own ID to the one in its state, and to an empty string if
      // neither is set.
      co_await MainController::removePlayer(
          player.id.value_or(player.state ? player.state->playerId.value_or("") : ""));
    }
  }
  for (const auto& id : playerIDs) {
    // Compared with the copy from before the removals. This holds because a player with a listed
    // ID is among those kept above.
    bool known = std::any_of(players.begin(), players.end(),
                             [&](const PlayerData& player) { return holds(player, id); });
    if (known) continue;
    PlayerData player{std::optional<std::string>(), std::optional<std::string>(id)};
    co_await MainController::addExistingPlayerToApp(std::move(player));
  }
  startRoutine(syncWithHost());
}

}  // namespace corvane::game
