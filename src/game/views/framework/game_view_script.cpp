/*
 * Runs the set-up that screens share: start() ties the object's view to visibilityChanged(), hooks
 * press analytics to the controls under the screen and then hands over to screenStart().
 * Visibility changes go through visibilityChanged(), which tracks the view enter before the
 * screen's own onVisibility() runs. The localize and refill helpers subscribe to the controllers'
 * lists through whileAlive, so a watcher that outlives its screen does nothing, and they start a
 * routine that sets the texts once the title data is there.
 */
#include "game/views/framework/game_view_script.h"

#include <stdexcept>

#include "engine/runtime.h"
#include "engine/ui/flow.h"
#include "engine/ui/widgets.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/controllers/routine_runner.h"
#include "game/views/framework/error_view.h"
#include "game/views/framework/views_controller.h"

namespace corvane::game {

namespace {

// The controls a screen reports: those under a screen nested in it (a board page of a carousel)
// are reported by that screen alone.
void collectControls(const engine::GameObject& object, std::vector<engine::ui::Selectable*>& found, bool top) {
  if (object.destroyed()) return;
  // The starting object carries a GameViewScript itself, so without top the walk would end before
  // it found anything.
  if (!top && object.getComponent<GameViewScript>()) return;
  for (auto& component : object.components()) {
    if (auto* c = dynamic_cast<engine::ui::Selectable*>(component.get())) found.push_back(c);
  }
  for (auto& child : object.children()) collectControls(*child, found, false);
}

// Searches depth first, the object itself before its children, and skips destroyed branches; the
// first match wins.
engine::GameObject* findByName(const engine::GameObject& object, const std::string& name) {
  if (object.destroyed()) return nullptr;
  if (object.name() == name) return const_cast<engine::GameObject*>(&object);
  for (auto& child : object.children()) {
    if (auto* found = findByName(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

void GameViewScript::showActivePlayerAvatar(engine::Image* foreground, engine::Image* background) {
  if (foreground)
    AssetAddressHelper::AssignSpriteFromAddressable(PlayerController::getActivePlayerAvatarForegroundIcon(),
                                                    *foreground);
  if (background)
    AssetAddressHelper::AssignSpriteFromAddressable(PlayerController::getActivePlayerAvatarBackgroundIcon(),
                                                    *background);
}

void GameViewScript::clearRows(engine::GameObject* container) {
  if (!container) return;
  auto& scenes = engine::Runtime::current().scenes();
  for (auto& child : container->children()) {
    // Destroyed rows stay among the children until the end of the turn, so a second clear in the
    // same turn meets them again and passes over them.
    if (!child->destroyed()) scenes.destroy(*child);
  }
}

ViewsController* GameViewScript::viewsController() { return ViewsController::instance; }
ErrorView* GameViewScript::errorView() { return ErrorView::instance(); }

// Final, so that a screen cannot drop this set-up; its own start goes in screenStart().
void GameViewScript::start() {
  // The shared runner is made (or found again) before any screen routine needs it.
  RoutineRunner::instance();
  view_ = gameObject().getComponent<engine::ui::View>();
  // Without a View component the screen gets no visibility calls and isVisible() stays false.
  if (view_) view_->addVisibilityListener([this](engine::ui::VisibilityState state) { visibilityChanged(state); });
  const std::string screenName = gameObject().name();
  std::vector<engine::ui::Selectable*> controls;
  collectControls(gameObject(), controls, true);
  for (auto* control : controls) {
    // Input fields are selectable too, but they are left out of the press reports.
    if (dynamic_cast<engine::ui::InputField*>(control)) continue;
    const std::string controlName = control->gameObject().name();
    // Both names are copied into the listener as they are now. The scan runs once, before
    // screenStart(), so controls that a screen creates there or later get no listener from it.
    control->addPressedListener(
        [controlName, screenName] { MainController::sendButtonPressedAnalytic(controlName, screenName); });
  }
  screenStart();
  // A group placed by a command between two turns is shown before its screens start: they hear
  // the showing now rather than never.
  if (view_ && !view_->isHidden()) {
    // A view that is already Visible is replayed as IsShowing and then Visible, the order a screen
    // would have heard; one that is still showing or hiding passes on just that state.
    const auto state = view_->state();
    if (state == engine::ui::VisibilityState::Visible) visibilityChanged(engine::ui::VisibilityState::IsShowing);
    visibilityChanged(state);
  }
}

void GameViewScript::visibilityChanged(engine::ui::VisibilityState state) {
  switch (state) {
    // Only Visible counts as an enter, so the replay in start() tracks one enter and not two.
    case engine::ui::VisibilityState::Visible: trackViewEnter(); break;
    case engine::ui::VisibilityState::Hidden:
    case engine::ui::VisibilityState::IsShowing:
    case engine::ui::VisibilityState::IsHiding: break;
    // An unlisted state throws before onVisibility() can see it.
    default: throw std::logic_error("No implementation for " + std::string(engine::ui::visibilityName(state)));
  }
  onVisibility(state);
}

void GameViewScript::onDestroy() {}

void GameViewScript::navigateToView(const std::string& viewID) {
  if (auto* controller = viewsController()) controller->NavigateToView(viewID);
}

void GameViewScript::backNavigation() { engine::ui::FlowGraph::fireGlobalBack(); }

void GameViewScript::showErrorPopup(const std::string& errorMessage) {
  // The message is set before the navigation, so the pop-up opens with the new text; with no
  // pop-up registered the navigation is still requested.
  if (auto* popup = errorView()) popup->showError(errorMessage);
  navigateToView(ERROR_NODE);
}

void GameViewScript::setBottomActiveOption() {
  // A screen without a tab of its own leaves the footer as it was.
  if (!activeTab) return;
  for (auto* root : engine::Runtime::current().scenes().rootObjects()) {
    if (auto* footer = findByName(*root, FOOTER_OBJECT_NAME)) {
      for (auto& component : footer->components()) {
        // The tab bar is found by its interface, so the footer's concrete class need not be known
        // here.
        if (auto* bar = dynamic_cast<TabSelector*>(component.get())) bar->setActiveOption(*activeTab);
      }
      return;
    }
  }
}

// Checks before it waits, so title data that is already there causes no delay. It is static and
// does not guard a screen that apply captures.
engine::Task<void> GameViewScript::afterTitleData(std::function<void()> apply) {
  while (!MainController::getTitleData()) co_await engine::delay(200);
  apply();
}

void GameViewScript::localizeWith(std::function<void()> setTexts) {
  // The watcher takes a copy of setTexts before the next line moves it into the routine; in the
  // other order the watcher would hold a moved-from function.
  MainController::subscribeToChangeActiveLanguage(whileAlive([setTexts](const std::string&) { setTexts(); }));
  startRoutine(afterTitleData(std::move(setTexts)));
}

void GameViewScript::refillOnPlayerChanges(std::function<void()> fill) {
  // A change that arrives while the screen is hidden is dropped here, not kept for later.
  auto ifVisible = whileAlive([this, fill](const std::string&) {
    if (isVisible()) fill();
  });
  MainController::subscribeToSwitchActivePlayer(ifVisible);
  MainController::subscribeToPlayerStateSync(ifVisible);
}

void GameViewScript::refillOnItemChanges(std::function<void()> setTexts, std::function<bool()> filled) {
  auto refillIfVisible = whileAlive([this](const std::string&) {
    if (isVisible()) initialLoad();
  });
  MainController::subscribeToSwitchActivePlayer(refillIfVisible);
  // A language change does not ask for visibility: a hidden list that was filled is loaded again,
  // so it does not keep rows in the old language.
  MainController::subscribeToChangeActiveLanguage(whileAlive([this, setTexts, filled](const std::string&) {
    setTexts();
    if (filled()) initialLoad();
  }));
  InventoryItemController::subscribeToUpdateViewedItemWatchers(refillIfVisible);
  InventoryItemController::subscribeToUpdateSelectedItemWatchers(refillIfVisible);
  // Moved last, since the language watcher above needs its own copy.
  startRoutine(afterTitleData(std::move(setTexts)));
}

void GameViewScript::declareWidgets(std::initializer_list<std::pair<const char*, const engine::Component*>> widgets) {
  for (const auto& [name, widget] : widgets) declareWidget(name, widget ? &widget->gameObject() : nullptr);
}

engine::Task<void> GameViewScript::ForceUpdateLayouts() {
  // Layout is computed by the host's renderer; here the rebuild is only the wait for the frame's end.
  co_await engine::endOfFrame();
}

}  // namespace corvane::game
