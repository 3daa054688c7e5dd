/*
 * Runs the ultimate blaster list and its detail as a pair. The list rebuilds its cells from the
 * controller when it starts showing without an open detail, and a cell leads through
 * loadBlasterDetail to detailInfo. The detail binds its button only for a blaster that is earned
 * and not current; the press goes through updateBlasterStatus back to the list's activateBlaster,
 * which swaps the marks and updates the lab's main view. The two views hold plain pointers to each
 * other and skip the step when one is null.
 */
#include "game/views/lab/ultimate_blasters_view.h"

#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/lab/blaster_element_cell.h"
#include "game/views/lab/lab_main_view.h"
#include "game/views/lab/launcher_detail_common.h"
#include "game/views/lab/single_choice_list.h"

namespace corvane::game {

void UltimateBlastersView::screenStart() {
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
  // Clears the container before the first fill, which is why initialLoad skips the clearing that
  // time.
  clearRows(listContainer);
  refillOnItemChanges([this] { setTexts(); }, [this] { return !isInitialLoad; });
}

void UltimateBlastersView::setTexts() {
  lab::setLocalizedText(header, "lab.ultimate.header.ultimate");
  lab::setLocalizedText(headerSubtitle, "lab.ultimate.header.description");
}

void UltimateBlastersView::initialLoad() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  blasters = InventoryItemController::getUltimateBlasters();
  selectedBlasters = InventoryItemController::getSelectedUltimateBlasters();
  if (isInitialLoad) isInitialLoad = false;
  else clearRows(listContainer);
  // Both lists are already refreshed here, so activateBlaster has them even when no cells can be
  // made.
  if (!listContainer || !makeCell) return;
  for (const auto& blaster : blasters) {
    if (!blaster) continue;
    BlasterElementCell& cell = makeCell(*listContainer);
    cell.Init(
        *blaster, scrollRect, [this, blaster] { loadBlasterDetail(blaster); }, selectedBlasters,
        BlasterElementCell::SFX_OPEN);
  }
}

void UltimateBlastersView::loadBlasterDetail(const CompleteItemPtr& blaster) {
  if (!blaster) return;
  // Filled before the navigation, so the detail has its content when it comes up.
  if (ultimateBlasterDetailView) ultimateBlasterDetailView->detailInfo(*blaster);
  navigateToView(DETAIL_NODE);
  showingDetail = true;
}

void UltimateBlastersView::onVisibility(engine::ui::VisibilityState state) {
  using engine::ui::VisibilityState;
  switch (state) {
    case VisibilityState::IsShowing:
      setBottomActiveOption();
      if (!showingDetail) initialLoad();
      break;
    case VisibilityState::IsHiding: showingDetail = false; break;
    case VisibilityState::Hidden:
      // Nothing is synced from here until the list has been filled once.
      if (!isInitialLoad) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
      break;
    case VisibilityState::Visible: break;
  }
}

void UltimateBlastersView::onApplicationPause(bool paused) {
  if (paused && isVisible()) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
}

void UltimateBlastersView::activateBlaster(const CompleteItem& blaster) {
  // selectedBlasters is passed as a copy, so a refill set off by a mark can replace the member
  // while the walk goes on.
  lab::makeOnlySelected(blaster, selectedBlasters, InventoryItemController::getSelectedUltimateBlasters());
  if (labMainView) labMainView->updateCurrentUltimateBlaster();
}

engine::Task<void> UltimateBlastersView::quickActivateBlaster(CompleteItemPtr blaster) {
  // The blaster pointer is a by-value parameter, so the coroutine still holds it after this wait.
  co_await engine::waitSeconds(0.01);
  if (blaster) activateBlaster(*blaster);
}

// ---- Detail -------------------------------------------------------------------------------

void UltimateBlasterDetailView::screenStart() {
  declareWidgets({{"header", header},
                  {"launcherName", launcherName},
                  {"description", description},
                  {"actionText", actionText},
                  {"cancelText", cancelText},
                  {"icon", icon},
                  {"actionButton", actionButton}});
  declareWidget("cancelObject", cancelObject);
  audioSource = actionButton ? actionButton->gameObject().getComponent<engine::AudioSource>() : nullptr;
  if (actionButton) actions_.attachTo(*actionButton);
  localizeWith([this] { setTexts(); });
}

void UltimateBlasterDetailView::setTexts() {
  lab::setLocalizedText(header, "lab.ultimate.header.ultimate");
  lab::setLocalizedText(cancelText, "all.misc.button.cancel");
}

void UltimateBlasterDetailView::detailInfo(const CompleteItem& blaster) {
  lab::prepareLauncherDetail(*this, audioSource, actions_, blaster, launcherName, description, icon);
  // Also read by actionCloses(), so it is set again for each blaster shown.
  locked_ = !blaster.isEarned();
  lab::setShown(cancelObject, !locked_);
  if (locked_) {
    lab::setLocalizedText(actionText, "all.misc.button.close");
  } else if (blaster.selected) {
    lab::setLocalizedText(actionText, lab::CURRENT_KEY);
  } else {
    lab::setLocalizedText(actionText, lab::SET_DEFAULT_KEY);
    const std::string id = blaster.getId();
    // Locked and current blasters reach no bind here. The id is copied, as the reference may be
    // gone when the button is pressed.
    actions_.bind([this, id] { updateBlasterStatus(id); });
  }
  startRoutine(ForceUpdateLayouts());
}

void UltimateBlasterDetailView::updateBlasterStatus(const std::string& blasterId) {
  CompleteItemPtr blaster = InventoryItemController::getItemById(blasterId);
  // A failed lookup or a missing list view skips the choice, but the sound still plays if there is
  // an audio source.
  if (ultimateBlastersView && blaster) ultimateBlastersView->activateBlaster(*blaster);
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(SFX_CONFIRMATION, *audioSource, true);
}

}  // namespace corvane::game
