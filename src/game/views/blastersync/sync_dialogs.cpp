/*
 * Drives the three screens around a blaster sync: the question after a time-out, the directions
 * and the wait screen. On the question and the wait screen a choice is first stored in a member,
 * and onVisibility acts on it once the screen reports Hidden, so the next screen opens after this
 * one has gone. The stored choice is used up at that point, and closing without one leads nowhere.
 * The wait screen goes on to the Lab or to adding a player, either through the player settings
 * screen or directly here.
 */
#include "game/views/blastersync/sync_dialogs.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/controllers/main_controller.h"
#include "game/views/blastersync/sync_blaster_view.h"
#include "game/views/framework/views_controller.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

// Empty until it is set from elsewhere, so openPlayerSettings tests it before calling; calling an
// empty std::function throws.
std::function<bool()> SyncBlasterHangView::preparePlayerCreation;

// ---- Time-out question ------------------------------------------------------------------------

void SyncBlasterWaitView::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"noText", noText}, {"haveBlasterText", haveBlasterText}});
  // The list is placed before this screen can be reached (a time-out comes from its sync).
  blasterView = SyncBlasterView::instance;
  localizeWith([this] {
    setText(header, localized("blaster.sync.header.timeout"));
    setText(text, localized("blaster.sync.txt.timeout"));
    setText(noText, localized("blaster.sync.button.no"));
    setText(haveBlasterText, localized("blaster.sync.button.haveBlaster"));
  });
}

// Looks the list up again in case it did not exist yet when this screen started.
void SyncBlasterWaitView::startSync() {
  if (!blasterView) blasterView = SyncBlasterView::instance;
  if (blasterView) blasterView->startAutoSync();
}

// The flag is the reverse of the argument: false lets the directions open once this screen is
// hidden, true keeps them away.
void SyncBlasterWaitView::userHasBlaster(bool showPopUp) { isPopUpAllowed = !showPopUp; }

void SyncBlasterWaitView::onVisibility(engine::ui::VisibilityState state) {
  if (state != engine::ui::VisibilityState::Hidden || !isPopUpAllowed) return;
  // Reset before navigating, so that a later hide does not open the directions again.
  isPopUpAllowed = false;
  navigateToView(DIRECTIONS_NODE);
}

// ---- How to sync ------------------------------------------------------------------------------

void SyncBlasterHelpView::screenStart() {
  declareWidgets({{"text", text}, {"closeText", closeText}});
  localizeWith([this] {
    setText(text, localized("blaster.sync.msg.howTo"));
    setText(closeText, localized("all.misc.button.close"));
    startRoutine(ForceUpdateLayouts());
  });
}

// ---- Wait screen ------------------------------------------------------------------------------

void SyncBlasterHangView::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"addPlayerText", addPlayerText}, {"labText", labText}});
  localizeWith([this] {
    setText(header, localized("blaster.wait.header.wait"));
    setText(text, localized("blaster.wait.txt.wait.up"));
    setText(addPlayerText, localized("home.player.button.addPlayer"));
    setText(labText, localized("lab.main.header.lab"));
  });
}

// Only notes the destination; the navigation follows in onVisibility.
void SyncBlasterHangView::editPlayer(bool editPlayer) {
  bottomDestination = editPlayer ? LAB_NODE : PLAYER_SETTINGS_NODE;
}

void SyncBlasterHangView::onVisibility(engine::ui::VisibilityState state) {
  if (state != engine::ui::VisibilityState::Hidden || bottomDestination.empty()) return;
  const std::string destination = std::move(bottomDestination);
  // A moved-from string has no guaranteed content, so it is cleared explicitly; an empty
  // destination is what marks that no choice was made.
  bottomDestination.clear();
  if (destination != PLAYER_SETTINGS_NODE) {
    navigateToView(destination);
    return;
  }
  auto* controller = viewsController();
  if (controller && controller->hasScreenFor(destination)) {
    navigateToView(destination);
    startRoutine(openPlayerSettings());
    return;
  }
  // Without the player settings screen the player is still added, here, and the list shows it.
  startRoutine(addPlayerHere());
}

// Tries the hook at once and then again after each delay, until it returns true or
// SETTINGS_WAIT_MS has passed. The retries are needed because the node has only just been opened
// and its screens may still be missing.
engine::Task<void> SyncBlasterHangView::openPlayerSettings() {
  auto& clock = engine::Runtime::current().clock();
  const int64_t until = clock.monotonicMs() + SETTINGS_WAIT_MS;
  while (!(preparePlayerCreation && preparePlayerCreation())) {
    if (clock.monotonicMs() >= until) {
      engine::log::warning("The player settings screen was not ready to create a player");
      co_return;
    }
    co_await engine::delay(200);
  }
}

engine::Task<void> SyncBlasterHangView::addPlayerHere() {
  const int64_t limit = MainController::getPlayersLimit();
  // A limit of zero or less counts as no limit. With a limit of 4, a fourth player can still be
  // added, but a fifth gets the error.
  if (limit > 0 && static_cast<int64_t>(MainController::getPlayers().size()) >= limit) {
    showErrorPopup(localized("options.main.error.maxPlayers"));
    co_return;
  }
  const ResultPair result = co_await MainController::addNewPlayer("", "");
  if (!result.success) {
    showErrorPopup(result.message);
    co_return;
  }
  navigateToView(SyncBlasterView::NODE);
}

}  // namespace corvane::game
