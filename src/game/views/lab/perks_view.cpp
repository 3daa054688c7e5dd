/*
 * Shows the player's perks and lets them be activated and deactivated. PerksView::initialLoad
 * reads the perks, lists those not active as cells and, after a short delay, fills the slots from
 * the active ones and the level's limit. Pressing a cell or a filled slot prepares PerkDetailView
 * and navigates to it. Its button hands the choice back to PerksView, which checks the limit,
 * updates InventoryItemController and refreshes the Lab's summary. Two flags span the screens:
 * showingDetail holds back a refill, and showError keeps a refusal until the list is reported
 * visible.
 */
#include "game/views/lab/perks_view.h"

#include <algorithm>
#include <vector>

#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/lab/blaster_element_cell.h"
#include "game/views/lab/lab_main_view.h"
#include "game/views/lab/launcher_detail_common.h"

namespace corvane::game {

namespace {

constexpr uint32_t OPAQUE_WHITE = 0xFFFFFFFFu;
// An icon tinted this way cannot be seen although its object stays active, so Init has to put the
// white tint back.
constexpr uint32_t TRANSPARENT = 0x00000000u;
constexpr double SLOT_UPDATE_DELAY_SECONDS = 0.2;

// Replaces all occurrences: "${level}" with "12" turns "Level ${level}" into "Level 12". The
// search goes on behind the inserted value, so a value containing the placeholder is not expanded
// again. The placeholder must not be empty, as an empty one matches at every position and the loop
// would not end.
std::string replaced(std::string text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string localizedText(const char* key) { return MainController::getLocalizedText(key); }

}  // namespace

// ---- Slot ---------------------------------------------------------------------------------

void PerkSlot::setUpOnce() {
  // Init, SetAsAvailable and SetAsUnavailable all come through here, as any of them may be the
  // first call; the flag keeps the tap route from being added twice.
  if (routed_) return;
  routed_ = true;
  auto objectOf = [](const engine::Component* widget) { return widget ? &widget->gameObject() : nullptr; };
  declareWidget("uiButton", objectOf(uiButton));
  declareWidget("title", objectOf(title));
  declareWidget("icon", objectOf(icon));
  declareWidget("lockIcon", lockIcon);
  declareWidget("checkmarkIcon", checkmarkIcon);
  // The flag is already set, so a button or detector assigned after the first call is not routed
  // any more; both must be in place before it.
  if (!uiButton || !scrollDetector) return;
  // The slot's action of the moment: each Init replaces it, a locked slot has none.
  scrollDetector->routeTapsFrom(*uiButton, [this] {
    if (!onSelection_) return;
    // Runs a copy, because the action may lead to a refill that replaces onSelection_ while it is
    // still executing.
    auto action = onSelection_;
    if (audioSource) audioSource->play();
    action();
  });
}

void PerkSlot::Init(const CompleteItem* currentPerk, engine::GameObject* /*scrollRect*/,
                    std::function<void()> onSelection) {
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(SFX_OPEN, *audioSource, false);
  setUpOnce();
  // An empty action becomes one that does nothing, so hasPressAction stays true and a press still
  // plays the sound; a null action is what marks a locked slot.
  onSelection_ = onSelection ? std::move(onSelection) : [] {};
  std::optional<std::string> thumbnail;
  if (currentPerk) thumbnail = PVuxCompleteItemExtension::getThumbnail(*currentPerk);
  lab::showSprite(icon, thumbnail.value_or(DEFAULT_ICON));
  if (icon) icon->tint = OPAQUE_WHITE;
  lab::setText(title, currentPerk ? currentPerk->getLocalizedName().value_or("") : std::string());
  lab::setShown(lockIcon, false);
  lab::setShown(checkmarkIcon, true);
}

// Leaves the press action alone, so updateActivePerksList calls Init first to replace the action
// of a perk that held the slot before.
void PerkSlot::SetAsAvailable() {
  setUpOnce();
  if (icon) {
    icon->tint = TRANSPARENT;
    AssetAddressHelper::ClearSprite(*icon);
  }
  lab::setText(title, localizedText("lab.perks.msg.perkSlotAvailable"));
  lab::setShown(lockIcon, false);
  lab::setShown(checkmarkIcon, false);
}

void PerkSlot::SetAsUnavailable(int64_t levelRequired) {
  setUpOnce();
  if (icon) icon->tint = TRANSPARENT;
  lab::setText(title,
               replaced(localizedText("lab.perks.msg.perkSlotLocked"), "${level}", std::to_string(levelRequired)));
  lab::setShown(checkmarkIcon, false);
  lab::setShown(lockIcon, true);
  // With no action a tap returns before the sound, and hasPressAction turns false.
  onSelection_ = nullptr;
}

// ---- Perks --------------------------------------------------------------------------------

void PerksView::screenStart() {
  // An assigned labMainView is kept; otherwise the first one found in the scenes is used, and it
  // stays null if there is none.
  if (!labMainView) {
    auto found = engine::Runtime::current().scenes().findComponents<LabMainView>();
    if (!found.empty()) labMainView = found.front();
  }
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"activePerksHeader", activePerksHeader},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground}});
  declareWidget("perksListContainer", perksListContainer);
  declareWidget("perksCell", perksCell);
  declareWidget("scrollRect", scrollRect);
  std::vector<engine::GameObject*> slots;
  for (auto* slot : perkSlots) {
    if (slot) slots.push_back(&slot->gameObject());
  }
  declareWidgetList("perkSlots", slots);

  activeTab = TabOption::home;
  // The template itself must not show up as a perk in the list.
  if (perksCell) perksCell->setActive(false);
  clearRows(perksListContainer);
  refillOnItemChanges([this] { setTexts(); }, [this] { return !isInitialLoad; });
}

void PerksView::setTexts() {
  lab::setLocalizedText(header, "lab.perks.header.perks");
  lab::setLocalizedText(headerSubtitle, "lab.perks.header.description");
  lab::setLocalizedText(activePerksHeader, "lab.perks.header.activePerk");
}

void PerksView::initialLoad() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  perks = InventoryItemController::getPerks();
  activePerks = InventoryItemController::getSelectedPerks();
  const TitleData* titleData = MainController::getTitleData();
  // Without title data the limit is 0, so slots that hold no active perk show as locked.
  maxAvailablePerks = titleData ? titleData->getMaxAllowedPerksPerLevel(PlayerController::getActivePlayerLevelID()) : 0;
  // The first fill has no rows of its own to remove; later ones clear the list, or the cells would
  // pile up.
  if (isInitialLoad) isInitialLoad = false;
  else clearRows(perksListContainer);
  updatePerksList();
}

void PerksView::updatePerksList() {
  // Compares ids, not pointers: with A, B and C known and B active, A and C remain. Null entries
  // go too, which lets the loop below dereference each perk unchecked.
  std::erase_if(perks, [this](const CompleteItemPtr& perk) {
    return !perk || std::any_of(activePerks.begin(), activePerks.end(), [&](const CompleteItemPtr& active) {
      return active && active->getId() == perk->getId();
    });
  });
  if (perksListContainer && makeCell) {
    for (const auto& perk : perks) {
      BlasterElementCell& cell = makeCell(*perksListContainer);
      // The press action keeps its own pointer to the perk, since the perks list is replaced by
      // the next fill.
      cell.Init(
          *perk, scrollRect, [this, perk] { loadPerkDetail(perk); }, activePerks, BlasterElementCell::SFX_OPEN);
    }
  }
  startRoutine(slotsAfterDelay());
}

engine::Task<void> PerksView::slotsAfterDelay() {
  // The slots read activePerks after the wait, so a refill in the meantime shows its newer choice.
  co_await engine::waitSeconds(SLOT_UPDATE_DELAY_SECONDS);
  updateActivePerksList();
}

void PerksView::updateActivePerksList() {
  const TitleData* titleData = MainController::getTitleData();
  for (std::size_t i = 0; i < perkSlots.size(); ++i) {
    PerkSlot* slot = perkSlots[i];
    if (!slot) continue;
    // Checked before the limit, so an active perk keeps its slot even when the level allows fewer.
    // With two active perks and a limit of three, slots 0 and 1 show perks, slot 2 is free and
    // slot 3 is locked.
    if (i < activePerks.size() && activePerks[i]) {
      CompleteItemPtr perk = activePerks[i];
      slot->Init(perk.get(), scrollRect, [this, perk] { loadPerkDetail(perk); });
    } else if (static_cast<int64_t>(i) < maxAvailablePerks) {
      slot->Init(nullptr, scrollRect, [] {});
      slot->SetAsAvailable();
    } else {
      // The index counts from 0, so slot 3 asks for the lowest level that allows 4 perks.
      const int64_t level = titleData ? titleData->getMinimumLevelForMaxAllowedPerks(static_cast<int64_t>(i) + 1) : 0;
      slot->SetAsUnavailable(level);
    }
  }
}

void PerksView::loadPerkDetail(const CompleteItemPtr& perk) {
  if (!perk) return;
  // Filled before the navigation, so the detail's visibility listener is in place when the screen
  // becomes visible.
  if (perkDetailView) perkDetailView->detailInfo(*perk);
  navigateToView(DETAIL_NODE);
  // Set after the navigation, so an IsHiding raised during that call does not clear it.
  showingDetail = true;
}

void PerksView::activatePerk(const CompleteItem& perk) {
  // Taken before any mark: a mark refills this screen, which may drop the item.
  const std::string id = perk.getId();
  const bool viewed = perk.viewed;
  // The limit is judged on the player's perks and level of now, not on this screen's last fill:
  // a detail opened from a notification comes before any fill, and a hidden screen misses a
  // player switch.
  const TitleData* titleData = MainController::getTitleData();
  maxAvailablePerks = titleData ? titleData->getMaxAllowedPerksPerLevel(PlayerController::getActivePlayerLevelID()) : 0;
  // Strictly less, as the new perk needs a place itself: with a limit of 2, one selected perk
  // leaves room and two do not.
  const bool room = static_cast<int64_t>(InventoryItemController::getSelectedPerks().size()) < maxAvailablePerks;
  // Comes before the refusal, so a perk counts as viewed even when there is no room for it.
  if (!viewed) InventoryItemController::markItemAsViewed(id);
  if (!room) {
    // Reported when this screen shows again; at once when the detail did not come from it.
    if (isVisible()) showError = true;
    else showErrorPopup(refusal());
    return;
  }
  InventoryItemController::markItemAsSelected(id);
  // Follows the mark, because the summary reads the selected perks again.
  if (labMainView) labMainView->updateCurrentPerks();
}

// Uses the limit that activatePerk has just refreshed, not the one of the last fill.
std::string PerksView::refusal() const {
  return replaced(localizedText("lab.perks.error.deselect"), "${num}", std::to_string(maxAvailablePerks));
}

void PerksView::deactivatePerk(const CompleteItem& perk) {
  InventoryItemController::markItemAsUnselected(perk.getId());
  if (labMainView) labMainView->updateCurrentPerks();
}

// Takes the pointer by value, since the coroutine goes on after the caller's argument may be gone.
engine::Task<void> PerksView::quickActivatePerk(CompleteItemPtr perk) {
  co_await engine::waitSeconds(0.01);
  if (perk) activatePerk(*perk);
}

engine::Task<void> PerksView::quickDeactivatePerk(CompleteItemPtr perk) {
  co_await engine::waitSeconds(0.01);
  if (perk) deactivatePerk(*perk);
}

void PerksView::onVisibility(engine::ui::VisibilityState state) {
  using engine::ui::VisibilityState;
  switch (state) {
    case VisibilityState::IsShowing:
      setBottomActiveOption();
      if (!showingDetail) initialLoad();
      break;
    case VisibilityState::Visible:
      if (showError) {
        // Cleared before the popup, so one refusal is reported once.
        showError = false;
        showErrorPopup(refusal());
      }
      break;
    case VisibilityState::IsHiding: showingDetail = false; break;
    case VisibilityState::Hidden:
      // A screen that was never filled has no choice to reconcile.
      if (!isInitialLoad) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
      break;
  }
}

void PerksView::onApplicationPause(bool paused) {
  // A pause need not be followed by Hidden, so the visible screen syncs here; a hidden one did so
  // when it left.
  if (paused && isVisible()) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
}

// ---- Detail -------------------------------------------------------------------------------

void PerkDetailView::screenStart() {
  declareWidgets({{"perkName", perkName},
                  {"description", description},
                  {"actionText", actionText},
                  {"cancelText", cancelText},
                  {"icon", icon},
                  {"actionButton", actionButton}});
  declareWidget("cancelButtonObject", cancelButtonObject);
  audioSource = actionButton ? actionButton->gameObject().getComponent<engine::AudioSource>() : nullptr;
  if (actionButton) actions_.attachTo(*actionButton);
  localizeWith([this] { setTexts(); });
}

void PerkDetailView::setTexts() { lab::setLocalizedText(cancelText, "all.misc.button.cancel"); }

void PerkDetailView::detailInfo(const CompleteItem& perk) {
  // Comes first because it clears the actions bound for the previous perk. The null audio source
  // leaves the clip on the button untouched.
  lab::prepareLauncherDetail(*this, nullptr, actions_, perk, perkName, description, icon);
  locked_ = !perk.isEarned();
  lab::setShown(cancelButtonObject, !locked_);
  const std::string id = perk.getId();
  // A locked perk gets no action, and with the cancel button hidden the one button left reads as
  // close.
  if (locked_) {
    lab::setLocalizedText(actionText, "all.misc.button.close");
  } else if (perk.selected) {
    lab::setLocalizedText(actionText, "lab.perks.button.deactivate");
    // Binds the id rather than the perk, whose reference may no longer be valid when the button is
    // pressed.
    actions_.bind([this, id] { deactivatePerk(id); });
  } else {
    lab::setLocalizedText(actionText, "lab.perks.button.activate");
    actions_.bind([this, id] { activatePerk(id); });
  }
  startRoutine(ForceUpdateLayouts());
}

void PerkDetailView::activatePerk(const std::string& perkId) {
  // Looks the item up at the press, so its viewed mark is current; an id that no longer resolves
  // activates nothing.
  CompleteItemPtr perk = InventoryItemController::getItemById(perkId);
  if (perksView && perk) perksView->activatePerk(*perk);
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(SFX_CONFIRMATION, *audioSource, true);
}

void PerkDetailView::deactivatePerk(const std::string& perkId) {
  CompleteItemPtr perk = InventoryItemController::getItemById(perkId);
  if (perksView && perk) perksView->deactivatePerk(*perk);
}

}  // namespace corvane::game
