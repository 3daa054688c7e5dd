/*
 * Lists the known players as rows where a tap switches the active player or, in removal mode,
 * picks one to remove. Each time a list is shown it reads the players afresh from MainController,
 * clears the old rows and makes one cell per player with its own tap callback. Follow-up screens
 * open only once the current one reports Hidden, so the choice waits in fields until then:
 * bottomDestination and performEditing on the main screen, removePlayer and navigateToDelete on
 * the removal list. Waiting coroutines and row callbacks test a lifetime token before they touch
 * their view.
 */
#include "game/views/switchplayer/switch_player_views.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/main_loop.h"
#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/views_controller.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

std::string displayNameOf(const PlayerData& player) {
  return player.state ? player.state->displayName.value_or("") : std::string();
}

// A player without a state and a state without an id both give an empty string, so callers must
// not take two empty ids for a match.
std::string stateIdOf(const PlayerData& player) {
  return player.state ? player.state->playerId.value_or("") : std::string();
}

void showArt(engine::Image* image, const std::string& address) {
  if (image && !address.empty()) AssetAddressHelper::AssignSpriteFromAddressable(address, *image);
}

// Takes the pointer by reference so the caller's own field becomes null, even when the object had
// already been destroyed.
void destroyObject(engine::GameObject*& object) {
  if (object && !object->destroyed()) engine::Runtime::current().scenes().destroy(*object);
  object = nullptr;
}

template <class C>
C* firstInScene() {
  auto found = engine::Runtime::current().scenes().findComponents<C>();
  return found.empty() ? nullptr : found.front();
}

}  // namespace

// ---- Row ------------------------------------------------------------------------------------

void SwitchPlayerCell::init(const PlayerData& player, bool active, bool synced, std::function<void()> onTap) {
  // A row lacking either part is still drawn, but its onTap is never hooked up.
  if (toggle && scrollDetector) {
    // The local copy lets the listener capture the detector alone, not the cell.
    ScrollDetector* detector = scrollDetector;
    // A toggle's press is the whole tap: it arms the detector and releases it at once, so a drag
    // of the list in between (which the detector hears of) still cancels it.
    toggle->addPressedListener([detector, onTap = std::move(onTap)] {
      detector->pointerDown();
      detector->onTouch(onTap);
      detector->pointerUp();
    });
  }
  showArt(avatarForeground, PlayerController::getPlayerAvatarForegroundIcon(&player));
  showArt(avatarBackground, PlayerController::getPlayerAvatarBackgroundIcon(&player));
  setText(userName, displayNameOf(player));
  // A row keeps one of its two marks: the blaster for a player synced in the running window.
  if (synced) {
    destroyObject(buttonRightGrey);
  } else {
    destroyObject(buttonRight);
  }
  if (active) {
    if (face) face->tint = SwitchPlayer::ACTIVE_TINT;
    if (firstChild) firstChild->setActive(false);
  }
  // Declared after the marks are settled: destroyObject has nulled the dropped one, so it is
  // declared as null and not as a dangling pointer.
  declareWidget("toggle", toggle ? &toggle->gameObject() : nullptr);
  declareWidget("avatarForeground", avatarForeground ? &avatarForeground->gameObject() : nullptr);
  declareWidget("avatarBackground", avatarBackground ? &avatarBackground->gameObject() : nullptr);
  declareWidget("userName", userName ? &userName->gameObject() : nullptr);
  declareWidget("buttonRight", buttonRight);
  declareWidget("buttonRightGrey", buttonRightGrey);
}

// ---- List -----------------------------------------------------------------------------------

void SwitchPlayer::declareList() {
  declareWidget("listContainer", listContainer);
  declareWidget("scrollRect", scrollRect);
  // The template only lends its shape to the rows.
  if (playerCell) playerCell->setActive(false);
}

// Looks the group up on the container and adds one on first use, so repeated loads share a single
// group. Null only when there is no container.
engine::ui::ToggleGroup* SwitchPlayer::toggleGroup() const {
  if (!listContainer) return nullptr;
  auto* group = listContainer->getComponent<engine::ui::ToggleGroup>();
  return group ? group : &listContainer->addComponent<engine::ui::ToggleGroup>();
}

void SwitchPlayer::initialLoad() {
  players = MainController::getPlayers();
  if (isInitialLoad) {
    isInitialLoad = false;
  }
  // The rows of an earlier load go at once either way: a list never shows a player twice.
  clearRows(listContainer);
  updateList();
}

// Only appends rows, so the caller has to clear the container first, as initialLoad does.
void SwitchPlayer::updateList() {
  if (!listContainer || !makeCell) return;
  auto* group = toggleGroup();
  if (group) {
    // Walks a copy, because taking a toggle out of its group can change the group's own list
    // during the loop. Toggles from an earlier load thus leave before the new rows join.
    for (auto* toggle : std::vector<engine::ui::Toggle*>(group->toggles())) toggle->setGroup(nullptr);
  }
  const std::string activeId = MainController::getActivePlayerId().value_or("");
  const auto synced = MainController::getLastBlasterSyncedPlayers();
  for (const auto& player : players) {
    SwitchPlayerCell& cell = makeCell(*listContainer);
    // Without the emptiness test, a missing active id would equal the empty id of a player with no
    // state, and that row would be marked active.
    const bool active = !activeId.empty() && stateIdOf(player) == activeId;
    // The synced list is matched by display name, unlike the active player, who is matched by id.
    const bool isSynced = std::find(synced.begin(), synced.end(), displayNameOf(player)) != synced.end();
    if (cell.toggle) {
      cell.toggle->setOn(active);
      cell.toggle->setGroup(group);
    }
    auto life = lifetime();
    // The player is captured by value, so the callback does not depend on the players vector,
    // which the next load replaces.
    cell.init(player, active, isSynced, [this, life, player] {
      if (life.expired()) return;
      MainController::switchPlayerById(player);
      backNavigation();
    });
  }
}

// ---- Switch-player main screen -------------------------------------------------------------

void SwitchPlayerMainView::screenStart() {
  declareWidgets({{"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"welcomeText", welcomeText},
                  {"subheaderText", subheaderText},
                  {"addPlayerText", addPlayerText},
                  {"editText", editText}});
  declareList();
  clearRows(listContainer);
  MainController::subscribeToChangeActiveLanguage(
      whileAlive([this](const std::string&) { startRoutine(textSetUp()); }));
  // Serves both subscriptions below and ignores their argument. Changes outside IsShowing can be
  // skipped, since the next showing runs textSetUp again.
  auto inShowing = whileAlive([this](const std::string&) {
    auto* shown = viewComponent();
    if (shown && shown->state() == engine::ui::VisibilityState::IsShowing) updatePlayerName();
  });
  MainController::subscribeToSwitchActivePlayer(inShowing);
  MainController::subscribeToPlayerStateSync(inShowing);
  startRoutine(textSetUp());
}

// Polls every 200 ms until both the title data and the active player's state exist. The view may
// go away during a wait, hence the second lifetime test before any member is used.
engine::Task<void> SwitchPlayerMainView::textSetUp() {
  auto life = lifetime();
  while (!life.expired() && (!MainController::getTitleData() || !MainController::getActivePlayerState())) {
    co_await engine::delay(200);
  }
  if (life.expired()) co_return;
  setTexts();
  updatePlayerName();
}

void SwitchPlayerMainView::setTexts() {
  setLocalizedText(subheaderText, "all.switch.txt.switch");
  setLocalizedText(addPlayerText, "home.player.button.addPlayer");
  setLocalizedText(editText, "home.player.button.editPlayer");
}

void SwitchPlayerMainView::updatePlayerName() {
  std::string greeting = localized("all.switch.header.welcome");
  const PlayerState* state = MainController::getActivePlayerState();
  const std::string name = state ? state->displayName.value_or("") : std::string();
  const std::string placeholder = "${playerId}";
  // The search resumes behind the inserted name, so a name that itself contains the placeholder is
  // not expanded again. With "Hi ${playerId}!" and "Ann", the match at 3 is replaced and the next
  // search starts at 6.
  for (auto at = greeting.find(placeholder); at != std::string::npos;
       at = greeting.find(placeholder, at + name.size())) {
    greeting.replace(at, placeholder.size(), name);
  }
  setText(welcomeText, greeting);
  showActivePlayerAvatar(avatarForeground, avatarBackground);
}

// Only records the request; onVisibility acts on it once this screen is Hidden.
void SwitchPlayerMainView::editPlayer(bool editPlayer) {
  performEditing = editPlayer;
  bottomDestination = ConfigurePlayerView::NODE;
}

void SwitchPlayerMainView::onVisibility(engine::ui::VisibilityState state) {
  if (state == engine::ui::VisibilityState::IsShowing) {
    initialLoad();
    startRoutine(textSetUp());
    return;
  }
  // An empty destination means an ordinary close, with nothing to open afterwards.
  if (state != engine::ui::VisibilityState::Hidden || bottomDestination.empty()) return;
  const auto count = static_cast<int64_t>(MainController::getPlayers().size());
  // Adding needs a free place, editing does not: with a limit of 8, seven players allow an
  // addition, while eight allow only an edit.
  if (count < MainController::getPlayersLimit() || performEditing) {
    navigateToView(bottomDestination);
    startRoutine(setUpPlayerSettings(performEditing));
  } else {
    showErrorPopup(localized("options.main.error.maxPlayers"));
    bottomDestination.clear();
  }
}

engine::Task<void> SwitchPlayerMainView::setUpPlayerSettings(bool editing) {
  auto life = lifetime();
  // The options group may still be loading: its screens are looked for frame by frame.
  while (!life.expired()) {
    // A screen already found is kept, so later frames look only for the missing one.
    if (!optionsView) optionsView = firstInScene<OptionsMainView>();
    if (!playerView) playerView = firstInScene<ConfigurePlayerView>();
    if (optionsView && playerView) break;
    co_await engine::nextFrame();
  }
  if (life.expired()) co_return;
  // Both pointers are set here, as the loop ends only with both found or with the view gone.
  optionsView->suspendNavigationUpdate = true;
  if (editing) {
    playerView->editExistingPlayer();
  } else {
    playerView->initialLoad();
  }
  // Clears the request so that the next Hidden does not navigate again.
  bottomDestination.clear();
}

// ---- Switch list with removal ---------------------------------------------------------------

void SwitchPlayerView::screenStart() {
  declareWidgets({{"header", header}, {"closeText", closeText}});
  declareList();
  if (removeCell) removeCell->setActive(false);
  clearRows(listContainer);
  localizeWith([this] { setTexts(); });
  startRoutine(findDeleteView());
}

engine::Task<void> SwitchPlayerView::findDeleteView() {
  auto life = lifetime();
  while (!life.expired() && !deleteView) {
    deleteView = firstInScene<UnfollowPlayerView>();
    if (!deleteView) co_await engine::delay(200);
  }
}

// The header depends on removePlayer, so this has to run again after that flag changes.
void SwitchPlayerView::setTexts() {
  setLocalizedText(header, removePlayer ? "options.removePlayer.header.selectPlayer" : "all.switch.header.switch");
  setLocalizedText(closeText, "all.misc.button.close");
}

// Sets the mode before the texts and rows that depend on it. If the screen is not yet visible,
// showing it builds the list once more, which is harmless because the rows are cleared first.
void SwitchPlayerView::deletePlayer() {
  removePlayer = true;
  navigateToDelete = false;
  setTexts();
  buildRemovalList();
  if (!isVisible()) navigateToView(NODE);
}

void SwitchPlayerView::buildRemovalList() {
  clearRows(listContainer);
  if (!listContainer || !makeRemoveCell) return;
  players = MainController::getPlayers();
  for (const auto& player : players) {
    FolloweeCell& cell = makeRemoveCell(*listContainer);
    auto life = lifetime();
    cell.init(player, scrollRect, [this, life, player] {
      if (life.expired()) return;
      // Set before backNavigation, since the Hidden handler reads it to decide whether the
      // confirmation opens.
      navigateToDelete = true;
      // A tap can come before the search for the confirmation has next looked.
      if (!deleteView) deleteView = firstInScene<UnfollowPlayerView>();
      if (deleteView) deleteView->playerDetail(player);
      backNavigation();
    });
  }
}

void SwitchPlayerView::onVisibility(engine::ui::VisibilityState state) {
  if (state == engine::ui::VisibilityState::IsShowing) {
    // Opened for a removal, the list stays the removal list.
    if (removePlayer) {
      buildRemovalList();
    } else {
      initialLoad();
    }
    setTexts();
    return;
  }
  if (state != engine::ui::VisibilityState::Hidden) return;
  // Worked out before both flags are reset. Closing without a tap leaves navigateToDelete false,
  // so no confirmation opens and the next ordinary showing is a switch list again.
  const bool confirm = removePlayer && navigateToDelete;
  removePlayer = false;
  navigateToDelete = false;
  if (confirm) navigateToView(UnfollowPlayerView::NODE);
}

}  // namespace corvane::game
