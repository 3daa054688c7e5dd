/*
 * Runs the list of players who can be synced to a blaster, and the time window in which their
 * marks stay. A row press or the automatic sync ends in startNFCScan, and syncOne then builds the
 * data, waits for the host and records the player's display name in alreadySyncedPlayers. The
 * first success in a window starts runCountdown, which clears names and marks when time is up.
 * Names and sync time are also kept through MainController, so a later start can pick the window
 * up again. countdown has to be set before startTimer, because the routine takes its end time from
 * it.
 */
#include "game/views/blastersync/sync_blaster_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/bridge/host_transport.h"
#include "core/bridge/messages.h"
#include "core/utility.h"
#include "engine/json/json.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// Gives an empty text for a missing player, state or name, so callers can pass the active player's
// pointer unchecked.
std::string displayNameOf(const PlayerData* player) {
  return player && player->state ? player->state->displayName.value_or("") : std::string();
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The absolute value keeps the age positive when the clock was set back: a sync stamped 1000 and
// read at 900 counts as 100 old, not -100.
int64_t elapsedSinceLastSync() {
  return std::llabs(MainController::getLastBlasterSyncTime() - Utility::nowTimestamp());
}

}  // namespace

SyncBlasterView* SyncBlasterView::instance = nullptr;
bool SyncBlasterView::autoSyncWhenPlaced = false;

// ---- Row ------------------------------------------------------------------------------------

void SyncCell::init(const PlayerData& player, bool isPlayerSynced, engine::GameObject* /*scrollRect*/,
                    std::function<void()> onPressed) {
  // Taps go through the scroll detector rather than straight to the button; without either of the
  // two the row does not react.
  if (cellButton && scrollDetector) scrollDetector->routeTapsFrom(*cellButton, std::move(onPressed));
  if (avatarForeground)
    AssetAddressHelper::AssignSpriteFromAddressable(PlayerController::getPlayerAvatarForegroundIcon(&player),
                                                    *avatarForeground);
  if (avatarBackground)
    AssetAddressHelper::AssignSpriteFromAddressable(PlayerController::getPlayerAvatarBackgroundIcon(&player),
                                                    *avatarBackground);
  setText(userName, displayNameOf(&player));
  // A row keeps one of its two marks: the blaster once synced, the sync button until then.
  auto& scenes = engine::Runtime::current().scenes();
  // A reference to the pointer, so that the reset below reaches the member itself and
  // declareWidget is handed null instead of a destroyed object. The removed mark cannot come back
  // in this row, which is why a change of status rebuilds the rows.
  engine::GameObject*& gone = isPlayerSynced ? syncButton : blasterButton;
  if (gone) scenes.destroy(*gone);
  gone = nullptr;
  declareWidget("cellButton", cellButton ? &cellButton->gameObject() : nullptr);
  declareWidget("avatarForeground", avatarForeground ? &avatarForeground->gameObject() : nullptr);
  declareWidget("avatarBackground", avatarBackground ? &avatarBackground->gameObject() : nullptr);
  declareWidget("userName", userName ? &userName->gameObject() : nullptr);
  declareWidget("syncButton", syncButton);
  declareWidget("blasterButton", blasterButton);
}

// ---- List -----------------------------------------------------------------------------------

void SyncBlasterView::screenStart() {
  instance = this;
  declareWidgets({{"header", header}, {"closeText", closeText}, {"countdownText", countdownText}});
  declareWidget("listContainer", listContainer);
  declareWidget("playerCell", playerCell);
  declareWidget("addPlayerCell", addPlayerCell);
  declareWidget("scrollRect", scrollRect);
  // The cell placed in the scene stays hidden; the visible rows come from makeCell.
  if (playerCell) playerCell->setActive(false);
  clearRows(listContainer);
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
  refillOnPlayerChanges([this] { initialLoad(); });
  if (!MainController::getTitleData()) {
    // The texts and a stored window follow once the configuration is there.
    startRoutine(afterTitleData([this] { setTexts(); }));
    return;
  }
  setTexts();
  const auto stored = MainController::getLastBlasterSyncedPlayers();
  if (!stored.empty()) {
    alreadySyncedPlayers = stored;
    const int64_t elapsed = elapsedSinceLastSync();
    const int64_t ttl = syncTTL();
    // With a TTL of 900 and an age of 300 the window goes on with 600 seconds. A window that ran
    // out meanwhile gets 0.01, so the ordinary end in runCountdown clears the names and the stored
    // list a moment later.
    countdown = elapsed < ttl ? static_cast<float>(ttl - elapsed) : 0.01f;
    startTimer();
  }
}

void SyncBlasterView::onDestroy() {
  // The check leaves the pointer alone if another list has registered itself in the meantime.
  if (instance == this) instance = nullptr;
  GameViewScript::onDestroy();
}

// Yields 0 until the configuration is loaded.
int64_t SyncBlasterView::syncTTL() const {
  const TitleData* titleData = MainController::getTitleData();
  return titleData ? titleData->getArtifactSyncTTL() : 0;
}

void SyncBlasterView::setTexts() {
  setText(header, localized("blaster.sync.header.syncBlaster"));
  setText(closeText, localized("all.misc.button.close"));
  // A running window keeps its time: the texts follow the language, the window the stored sync.
  if (!timerIsRunning) countdown = static_cast<float>(syncTTL());
  showCountdown();
}

void SyncBlasterView::onVisibility(engine::ui::VisibilityState state) {
  if (state != engine::ui::VisibilityState::IsShowing) return;
  initialLoad();
  if (MainController::isFirstLaunch()) MainController::considerSendInitialInteractionAnalytic("SYNC");
}

// The first load skips clearing because screenStart has already emptied the container; later loads
// replace the rows. The automatic sync is taken up in that first load alone, and its flag is reset
// before navigating so that it runs once.
void SyncBlasterView::initialLoad() {
  players = MainController::getPlayers();
  if (isInitialLoad) {
    isInitialLoad = false;
    if (autoSyncWhenPlaced) {
      autoSyncWhenPlaced = false;
      backNavigation();
      startRoutine(autoSyncNextFrame());
    }
  } else {
    clearRows(listContainer);
  }
  buildRows();
}

void SyncBlasterView::refreshListStatus() {
  clearRows(listContainer);
  buildRows();
}

void SyncBlasterView::buildRows() {
  if (!listContainer || !makeCell) return;
  const auto activeId = MainController::getActivePlayerId();
  for (const auto& player : players) {
    SyncCell& cell = makeCell(*listContainer);
    // Marks go by display name, so players with the same name share one.
    const bool synced = holds(alreadySyncedPlayers, displayNameOf(&player));
    const bool isActive = player.state && player.state->playerId && activeId && *player.state->playerId == *activeId;
    // The row keeps its own copy of the player, since the players vector is replaced on each load.
    // isActive is likewise fixed here and stays as it was until the rows are rebuilt.
    cell.init(player, synced, scrollRect, [this, player, isActive] { startNFCScan(player, isActive); });
  }
}

// More than a query: inside the window it also sets countdown to the time left and makes sure the
// timer runs. With a TTL of 900, an age of 300 sets 600 and returns false, while 901 returns true
// and leaves the timer alone. If the timer is already running, runCountdown notices the new value
// and moves its end.
bool SyncBlasterView::isSyncAllowed() {
  const int64_t elapsed = elapsedSinceLastSync();
  const int64_t ttl = syncTTL();
  if (elapsed < ttl) {
    countdown = static_cast<float>(ttl - elapsed);
    startTimer();
  }
  return elapsed > ttl;
}

void SyncBlasterView::startAutoSync() {
  initialLoad();
  alreadySyncedPlayers = MainController::getLastBlasterSyncedPlayers();
  const PlayerData* active = MainController::getActivePlayer();
  if (!active) {
    engine::log::warning("There is no active player to sync to a blaster");
    return;
  }
  // isSyncAllowed stands first so that its effect on the timer happens whether or not the name is
  // found. An active player who is already synced in the running window is shown the list instead
  // of a new scan.
  if (!isSyncAllowed() && holds(alreadySyncedPlayers, displayNameOf(active))) {
    navigateToView(NODE);
    return;
  }
  alreadySyncedPlayers.clear();
  startNFCScan(*active, true);
}

void SyncBlasterView::startNFCScan(const PlayerData& selectedPlayer, bool useActivePlayer) {
  // The host's NFC service serves one tag at a time: a second press waits for the first write.
  if (syncing_) {
    engine::log::info("A blaster sync is already waiting for the host; the press was ignored");
    return;
  }
  startRoutine(syncOne(selectedPlayer, useActivePlayer));
}

// Takes the player by value because the coroutine outlives the caller's reference while it waits
// for the host. syncing_ has to be reset on each way out, or startNFCScan would ignore later
// presses.
engine::Task<void> SyncBlasterView::syncOne(PlayerData selectedPlayer, bool useActivePlayer) {
  syncing_ = true;
  const PlayerData* active = MainController::getActivePlayer();
  playerToSync = displayNameOf(useActivePlayer ? active : &selectedPlayer);
  std::string blasterData;
  try {
    blasterData = useActivePlayer ? PlayerController::generateBlasterData()
                                  : PlayerController::generateBlasterData(selectedPlayer);
  } catch (const std::exception& e) {
    engine::log::warning(std::string("No blaster data to sync: ") + e.what());
    playerToSync.clear();
    syncing_ = false;
    co_return;
  }
  const ResultPair result = co_await PlayerController::syncBlaster(selectedPlayer, blasterData);
  syncing_ = false;
  if (!result.success) {
    playerToSync.clear();
    // A time-out leads on to the question screen; other failures end here without a message to the
    // player.
    if (result.message == TIMEOUT_MESSAGE) navigateToView(QUESTION_NODE);
    co_return;
  }
  if (MainController::getPlayers().size() > 1 && !isVisible()) navigateToView(NODE);
  players = MainController::getPlayers();
  // The player list may have changed during the wait, so the name is looked up again before it
  // gets a mark.
  const bool listed = std::any_of(players.begin(), players.end(),
                                  [this](const PlayerData& player) { return displayNameOf(&player) == playerToSync; });
  if (listed) {
    if (!holds(alreadySyncedPlayers, playerToSync)) alreadySyncedPlayers.push_back(playerToSync);
    refreshListStatus();
    // Later successes join the running window: they neither extend it nor change the stored sync
    // time.
    if (!timerIsRunning) {
      countdown = static_cast<float>(syncTTL());
      startTimer();
      MainController::setBlasterSyncTime();
    }
  }
  MainController::setBlasterSyncPlayers(alreadySyncedPlayers);
  const PlayerData* reported = useActivePlayer ? MainController::getActivePlayer() : &selectedPlayer;
  MainController::sendBlasterAnalytic(blasterData, reported ? reported->getArtifactId() : std::nullopt);
}

// Does nothing while a window runs. The raised generation number makes a routine from an earlier
// window stop at its next check.
void SyncBlasterView::startTimer() {
  if (timerIsRunning) return;
  timerIsRunning = true;
  // A routine rather than the frame update: the window runs on while the list is not shown.
  startRoutine(runCountdown(++timerGeneration_));
}

// For example, a countdown of 15 started at 100000 ms ends at 115000, and a frame at 103500 shows
// 11.5 left.
engine::Task<void> SyncBlasterView::runCountdown(uint64_t generation) {
  auto& clock = engine::Runtime::current().clock();
  // Measured against the window's end rather than summed frame by frame: frames that come late
  // or not at all (a paused app) take nothing from the window.
  int64_t endsAtMs = clock.monotonicMs() + static_cast<int64_t>(countdown * 1000.0f);
  float lastSet = countdown;
  while (generation == timerGeneration_) {
    co_await engine::nextFrame();
    if (generation != timerGeneration_) co_return;
    const int64_t now = clock.monotonicMs();
    // The window test may have set the time left anew.
    if (countdown != lastSet) endsAtMs = now + static_cast<int64_t>(countdown * 1000.0f);
    countdown = static_cast<float>(endsAtMs - now) / 1000.0f;
    lastSet = countdown;
    if (countdown <= 0) {
      countdown = 0;
      alreadySyncedPlayers.clear();
      MainController::setBlasterSyncPlayers({});
      // A hidden list needs no rebuild here, because onVisibility loads it afresh when it is next
      // shown.
      if (isVisible()) refreshListStatus();
      timerIsRunning = false;
      ++timerGeneration_;
      // Comes after timerIsRunning is cleared, so the text is emptied rather than left at 0:00.
      showCountdown();
      co_return;
    }
    showCountdown();
  }
}

// Rounds up, so 0.2 seconds still reads as 1 and the display does not reach zero before the window
// ends.
int64_t SyncBlasterView::secondsLeft() const {
  return timerIsRunning ? static_cast<int64_t>(std::ceil(std::max(0.0f, countdown))) : 0;
}

void SyncBlasterView::showCountdown() {
  if (!countdownText) return;
  if (!timerIsRunning) {
    setText(countdownText, "");
    return;
  }
  const int64_t left = secondsLeft();
  const std::string seconds = std::to_string(left % 60);
  // Pads the seconds to two digits: 125 becomes 2:05.
  setText(countdownText, std::to_string(left / 60) + ":" + (seconds.size() < 2 ? "0" : "") + seconds);
}

// startAutoSync calls initialLoad itself, so waiting a frame keeps it from running inside the
// initialLoad that scheduled it.
engine::Task<void> SyncBlasterView::autoSyncNextFrame() {
  co_await engine::nextFrame();
  startAutoSync();
}

void SyncBlasterView::addNewPlayer() { startRoutine(addPlayerTask()); }

engine::Task<void> SyncBlasterView::addPlayerTask() {
  const ResultPair result = co_await MainController::addNewPlayer("", "");
  if (result.success) initialLoad();
  else showErrorPopup(result.message);
}

void SyncBlasterView::quitGamelet() {
  GameletMessage message;
  message.type = GameletMessageType::QUIT_GAMELET;
  GameletMessageSender::sendMessage(json::writeIndented(message));
}

}  // namespace corvane::game
