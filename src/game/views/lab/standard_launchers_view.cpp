/*
 * Fills the launcher list, opens the detail that suits a launcher, and carries out the choice of a
 * new standard launcher. screenStart empties the container, and initialLoad builds the cells when
 * the view starts showing, unless a detail is open. A cell's callback leads to loadLauncherDetail.
 * activateLauncher swaps the marks and then updates the lab's main view. isInitialLoad and
 * showingDetail decide when cells are cleared or rebuilt and when the selection is synced.
 */
#include "game/views/lab/standard_launchers_view.h"

#include <algorithm>

#include "engine/runtime.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/lab/blaster_element_cell.h"
#include "game/views/lab/lab_main_view.h"
#include "game/views/lab/lab_widgets.h"
#include "game/views/lab/standard_launcher_detail_view.h"
#include "game/views/lab/standard_launcher_no_skin_detail_view.h"

namespace corvane::game {

namespace {

void destroyChildren(engine::GameObject* container) {
  if (!container) return;
  auto& scenes = engine::Runtime::current().scenes();
  // Children already destroyed but still listed are skipped, so none is destroyed twice.
  for (auto& child : container->children()) {
    if (!child->destroyed()) scenes.destroy(*child);
  }
}

}  // namespace

void StandardLaunchersView::screenStart() {
  if (!labMainView) {
    auto found = engine::Runtime::current().scenes().findComponents<LabMainView>();
    if (!found.empty()) labMainView = found.front();
  }
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground}});
  declareWidget("listContainer", listContainer);
  declareWidget("launcherCell", launcherCell);
  declareWidget("scrollRect", scrollRect);

  activeTab = TabOption::home;
  if (launcherCell) launcherCell->setActive(false);
  destroyChildren(listContainer);
  // The second callback turns true after the first initialLoad.
  refillOnItemChanges([this] { setTexts(); }, [this] { return !isInitialLoad; });
}

void StandardLaunchersView::setTexts() {
  lab::setLocalizedText(header, "lab.standard.header.standard");
  lab::setLocalizedText(headerSubtitle, "lab.standard.header.description");
}

void StandardLaunchersView::initialLoad() {
  lab::showSprite(avatarForeground, PlayerController::getActivePlayerAvatarForegroundIcon());
  lab::showSprite(avatarBackground, PlayerController::getActivePlayerAvatarBackgroundIcon());
  launchers = InventoryItemController::getStandardLaunchers();
  selectedLaunchers = InventoryItemController::getSelectedStandardLaunchers();
  // screenStart has already emptied the container, so the first fill has no cells to clear. The
  // flag drops even when no cells can be made below.
  if (isInitialLoad) isInitialLoad = false;
  else destroyChildren(listContainer);
  if (!listContainer || !makeCell) return;
  for (const auto& launcher : launchers) {
    if (!launcher) continue;
    BlasterElementCell& cell = makeCell(*listContainer);
    // Each callback holds its own copy of the item pointer, since a refill replaces launchers.
    cell.Init(
        *launcher, scrollRect, [this, launcher] { loadLauncherDetail(launcher); }, selectedLaunchers,
        BlasterElementCell::SFX_OPEN);
  }
}

void StandardLaunchersView::loadLauncherDetail(const CompleteItemPtr& launcher) {
  if (!launcher) return;
  // A launcher with at least one skin gets the carousel detail; either detail is filled before the
  // navigation to it.
  if (!InventoryItemController::getSkinsForLauncher(*launcher).empty()) {
    if (standardLauncherDetailView) standardLauncherDetailView->detailInfo(*launcher);
    navigateToView(SKIN_DETAIL_NODE);
  } else {
    if (standardLauncherNoSkinDetailView) standardLauncherNoSkinDetailView->detailInfo(*launcher);
    navigateToView(NO_SKIN_DETAIL_NODE);
  }
  // Set after the navigation, so an IsHiding raised inside that call cannot leave the flag
  // cleared.
  showingDetail = true;
}

void StandardLaunchersView::onVisibility(engine::ui::VisibilityState state) {
  using engine::ui::VisibilityState;
  switch (state) {
    case VisibilityState::IsShowing:
      setBottomActiveOption();
      if (!showingDetail) initialLoad();
      break;
    case VisibilityState::IsHiding: showingDetail = false; break;
    case VisibilityState::Hidden:
      if (isInitialLoad) break;
      // A list hidden behind its detail is not being left: the flag is cleared and the sync waits
      // for a later Hidden.
      if (showingDetail) showingDetail = false;
      else PlayerController::syncActivePlayerSelectedItemsIfNeeded();
      break;
    case VisibilityState::Visible: break;
  }
}

void StandardLaunchersView::onApplicationPause(bool paused) {
  if (paused && isVisible()) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
}

void StandardLaunchersView::activateLauncher(const CompleteItem& launcher) {
  const std::string id = launcher.getId();
  if (!launcher.viewed) InventoryItemController::markItemAsViewed(id);
  // A detail opened from a notification comes before any fill of this list, and the list may
  // have missed changes while hidden: what is selected now is what must be unselected. Each mark
  // can refill the list, so the walk goes over a copy.
  CompleteItemList previous = selectedLaunchers;
  for (const auto& selected : InventoryItemController::getSelectedStandardLaunchers()) {
    if (!selected) continue;
    const bool listed = std::any_of(previous.begin(), previous.end(), [&](const CompleteItemPtr& item) {
      return item && item->getId() == selected->getId();
    });
    if (!listed) previous.push_back(selected);
  }
  // The new launcher may be in this walk itself, so it is selected only afterwards. With cached
  // {A}, current {B} and B chosen, A and B are unselected and B is selected again.
  for (const auto& selected : previous) {
    if (selected) InventoryItemController::markItemAsUnselected(selected->getId());
  }
  InventoryItemController::markItemAsSelected(id);
  if (labMainView) labMainView->updateCurrentStandardLauncher();
}

// The pointer is taken by value so that the coroutine keeps its own copy across the wait.
engine::Task<void> StandardLaunchersView::quickActivateLauncher(CompleteItemPtr launcher) {
  co_await engine::waitSeconds(0.01);
  if (launcher) activateLauncher(*launcher);
}

}  // namespace corvane::game
