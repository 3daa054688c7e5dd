/*
 * Runs the list of elementals and the detail of a single one. When the list starts to show it
 * rebuilds its cells from InventoryItemController, unless showingDetail says a detail was opened
 * from it. A tapped cell fills the detail view and then navigates to it; the detail's action calls
 * back into activateElemental(), which changes the selection and updates the Lab's main view. The
 * selection is synced when the list has hidden or the app pauses while it is visible.
 */
#include "game/views/lab/elementals_view.h"

#include <cctype>

#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/widget_content.h"
#include "game/views/lab/blaster_element_cell.h"
#include "game/views/lab/lab_main_view.h"
#include "game/views/lab/launcher_detail_common.h"
#include "game/views/lab/single_choice_list.h"

namespace corvane::game {

namespace {

// An elemental of no known type sounds like any other item of the Lab.
const char* cellSound(const CompleteItem& elemental) {
  const char* sound = lab::elementalSound(elemental);
  return sound ? sound : BlasterElementCell::SFX_OPEN;
}

// The fallback differs from cellSound(): choosing an elemental of no known type confirms, whereas
// tapping its cell opens.
const char* activationSound(const CompleteItem& elemental) {
  const char* sound = lab::elementalSound(elemental);
  return sound ? sound : "SFX/Confirmation";
}

}  // namespace

void ElementalsView::screenStart() {
  // A pointer set beforehand is kept. Otherwise the first LabMainView in the loaded scenes is
  // taken, and with none the choice still works but no main view is updated.
  if (!labMainView) {
    auto found = engine::Runtime::current().scenes().findComponents<LabMainView>();
    if (!found.empty()) labMainView = found.front();
  }
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground}});
  declareWidget("listContainer", listContainer);
  declareWidget("elementalCell", elementalCell);
  declareWidget("scrollRect", scrollRect);

  activeTab = TabOption::home;
  if (elementalCell) elementalCell->setActive(false);
  clearRows(listContainer);
  // The second function tells whether the list has been loaded once; it is false until the first
  // initialLoad().
  refillOnItemChanges([this] { setTexts(); }, [this] { return !isInitialLoad; });
}

void ElementalsView::setTexts() {
  lab::setLocalizedText(header, "lab.elemental.header.elementals");
  lab::setLocalizedText(headerSubtitle, "lab.elemental.header.description");
}

void ElementalsView::initialLoad() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  elementals = InventoryItemController::getElementals();
  selectedElementals = InventoryItemController::getSelectedElementals();
  // The flag is cleared even if the container or makeCell is missing, so it records that the data
  // was loaded, not that cells exist.
  if (isInitialLoad) isInitialLoad = false;
  else clearRows(listContainer);
  if (!listContainer || !makeCell) return;
  for (const auto& elemental : elementals) {
    if (!elemental) continue;
    BlasterElementCell& cell = makeCell(*listContainer);
    cell.Init(
        *elemental, scrollRect, [this, elemental] { loadElementalDetail(elemental); }, selectedElementals,
        cellSound(*elemental));
  }
}

void ElementalsView::loadElementalDetail(const CompleteItemPtr& elemental) {
  if (!elemental) return;
  // Filled before navigating, so the detail already has its content when it opens.
  if (elementalDetailView) elementalDetailView->detailInfo(*elemental);
  navigateToView(DETAIL_NODE);
  // Set after the navigation, because an IsHiding reported during that call would reset it. While
  // it is true, the next IsShowing keeps the existing cells.
  showingDetail = true;
}

void ElementalsView::onVisibility(engine::ui::VisibilityState state) {
  using engine::ui::VisibilityState;
  switch (state) {
    case VisibilityState::IsShowing:
      setBottomActiveOption();
      if (!showingDetail) initialLoad();
      break;
    case VisibilityState::IsHiding: showingDetail = false; break;
    case VisibilityState::Hidden:
      // Without a single load there was no list to choose from, so nothing is synced.
      if (!isInitialLoad) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
      break;
    case VisibilityState::Visible: break;
  }
}

void ElementalsView::onApplicationPause(bool paused) {
  if (paused && isVisible()) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
}

void ElementalsView::activateElemental(const CompleteItem& elemental) {
  lab::makeOnlySelected(elemental, selectedElementals, InventoryItemController::getSelectedElementals());
  if (labMainView) labMainView->updateCurrentElemental();
}

// Takes the pointer by value: the coroutine's frame then holds its own copy across the wait, where
// a reference could outlive its target.
engine::Task<void> ElementalsView::quickActivateElemental(CompleteItemPtr elemental) {
  co_await engine::waitSeconds(0.01);
  if (elemental) activateElemental(*elemental);
}

// ---- Detail -------------------------------------------------------------------------------

void ElementalDetailView::screenStart() {
  declareWidgets({{"elementalName", elementalName},
                  {"description", description},
                  {"actionText", actionText},
                  {"cancelText", cancelText},
                  {"icon", icon},
                  {"actionButton", actionButton}});
  // The activation sound plays from the button's own object. Without a button or an audio source
  // on it, activating still works but is silent.
  audioSource = actionButton ? actionButton->gameObject().getComponent<engine::AudioSource>() : nullptr;
  if (actionButton) actions_.attachTo(*actionButton);
  localizeWith([this] { setTexts(); });
}

void ElementalDetailView::setTexts() { lab::setLocalizedText(cancelText, "all.misc.button.cancel"); }

void ElementalDetailView::detailInfo(const CompleteItem& elemental) {
  // The last activation's sound stays loaded here: only a new activation replaces it.
  lab::prepareLauncherDetail(*this, nullptr, actions_, elemental, elementalName, description, icon);
  // Written after the shared preparation, which is given the same widget, so that the upper-case
  // name is the one that stays.
  lab::setText(elementalName, upperCase(elemental.getLocalizedName().value_or("")));
  // An elemental that is already selected only gets the label for the current one; no action is
  // bound for it here.
  if (elemental.selected) {
    lab::setLocalizedText(actionText, lab::CURRENT_KEY);
  } else {
    lab::setLocalizedText(actionText, lab::SET_DEFAULT_KEY);
    const std::string id = elemental.getId();
    actions_.bind([this, id] { updateElementalStatus(id); });
  }
  startRoutine(ForceUpdateLayouts());
}

void ElementalDetailView::updateElementalStatus(const std::string& elementalId) {
  // Looked up again by id at the tap, so the action works on the controller's item of that moment;
  // an unknown id changes nothing.
  CompleteItemPtr elemental = InventoryItemController::getItemById(elementalId);
  if (!elemental) return;
  const std::string sound = activationSound(*elemental);
  if (elementalsView) elementalsView->activateElemental(*elemental);
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(sound, *audioSource, true);
}

}  // namespace corvane::game
