/*
 * Fills and drives the mission screens: the list, a mission's detail, the pop-up for a locked
 * mission and the help text. MissionsView::screenStart subscribes to data changes that refill the
 * list while it is visible, and initialLoad rebuilds its cells. A tapped cell hands its mission to
 * loadMissionDetail, which picks the detail or the pop-up by MissionStatus, fills it through
 * detailInfo and then navigates there. The detail's context button writes the active mission id to
 * MainController, and the list's subscription to that id refreshes the panel on top.
 */
#include "game/views/missions/missions_view.h"

#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/scroll_snap_manager.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// The context button's label for each status a shown mission can have; a locked one has none.
std::string_view actionKeyOf(std::string_view status) {
  if (status == MissionStatus::ACTIVE) return "missions.active.button.abandon";
  if (status == MissionStatus::COMPLETED) return "missions.completed.button.replay";
  // Both unlocked statuses share the accept label; in this file they differ only in the cell's
  // badge and in the viewed mark set by the detail.
  if (status == MissionStatus::UNLOCKED || status == MissionStatus::NEWLY_UNLOCKED) return "missions.new.button.accept";
  // LOCKED ends here, as does a status not listed above; detailInfo turns the empty key into an
  // empty label instead of looking it up.
  return {};
}

// Looks up a localized text and puts a value in its placeholder, for example "num" with "3" for
// the attempts. The result is empty both without title data and when the lookup yields nothing, so
// the label goes blank rather than keeping the previous mission's text.
std::string replaced(std::string_view key, const char* placeholder, const std::string& value) {
  const TitleData* titleData = MainController::getTitleData();
  if (!titleData) return {};
  return titleData->getAppLocalizedText(key, {{placeholder, value}}).value_or("");
}

// Does nothing when the image or the address is absent; the image then keeps the sprite it has.
void showAddress(engine::Image* image, const std::optional<std::string>& address) {
  if (image && address) AssetAddressHelper::AssignSpriteFromAddressable(*address, *image);
}

}  // namespace

// ---- Cell -----------------------------------------------------------------------------------

void Mission::Init(const CompleteItemPtr& currentMission, engine::GameObject* /*scrollRect*/,
                   std::function<void()> onSelected) {
  declareWidget("missionName", missionName ? &missionName->gameObject() : nullptr);
  declareWidget("cellButton", cellButton ? &cellButton->gameObject() : nullptr);
  // onSelected is moved into the detector here, so it must not be used further down.
  if (cellButton && detector) detector->routeTapsFrom(*cellButton, std::move(onSelected));
  // With a null mission the name, overlay, badge and lock stay as the cell was laid out.
  if (currentMission) {
    setText(missionName, currentMission->getLocalizedName().value_or(""));
    const std::string_view status = MissionStatus::getMissionStatus(*currentMission);
    if (status == MissionStatus::LOCKED) {
      if (lockedOverlay) lockedOverlay->setActive(true);
    } else {
      if (lockedOverlay) lockedOverlay->setActive(false);
      if (notification) notification->setNotify(status == MissionStatus::NEWLY_UNLOCKED);
      // Unlocking is one-way for a cell, because its lock is destroyed and not just hidden.
      // Clearing the field keeps a second Init from destroying it again. Showing a locked mission
      // takes a new cell, which initialLoad gets by clearing the rows first.
      if (lockIcon) engine::Runtime::current().scenes().destroy(*lockIcon);
      lockIcon = nullptr;
    }
  }
  // Declared last: a destroyed lock is no field any more.
  declareWidget("lockIcon", lockIcon);
  declareWidget("lockedOverlay", lockedOverlay);
  declareWidget("notification", notification ? &notification->gameObject() : nullptr);
}

// ---- Detail ---------------------------------------------------------------------------------

void MissionDetailView::screenStart() {
  declareWidgets({{"missionHeaderImage", missionHeaderImage},
                  {"missionName", missionName},
                  {"missionDescription", missionDescription},
                  {"rewardDescription", rewardDescription},
                  {"missionAttemps", missionAttemps},
                  {"missionCompletions", missionCompletions},
                  {"missionAction", missionAction},
                  {"scrollView", scrollView},
                  {"contextButton", contextButton},
                  {"closeText", closeText}});
  declareWidget("pageIndicator", pageIndicator);
  localizeWith([this] { setText(closeText, localized("all.misc.button.close")); });
  declareWidget("missionIcon", missionIcon);
  if (missionIcon) missionIcon->setActive(false);
  if (scrollView) {
    auto& carouselObject = scrollView->gameObject();
    // A snap manager already on the carousel object is reused, and its carousel is set only if
    // empty, so a layout that wired its own keeps it.
    snapManager_ = carouselObject.getComponent<ScrollSnapManager>();
    if (!snapManager_) snapManager_ = &carouselObject.addComponent<ScrollSnapManager>();
    if (!snapManager_->carousel) snapManager_->carousel = scrollView;
    snapManager_->onPanelCentered([this](std::size_t page, std::size_t previous) {
      markPage(page, true);
      // Moving from page 0 to page 1 marks dot 1 and unmarks dot 0. If both numbers are equal,
      // unmarking would undo the mark just set.
      if (previous != page) markPage(previous, false);
    });
  }
  // One listener for the screen's life; each fill names the mission it acts on.
  if (contextButton) {
    contextButton->addClickListener([this] {
      if (contextAction_) contextAction_();
    });
  }
}

// Finds the dot of a zero-based page by counting active children only. With two inactive dots left
// over and one new dot behind them, page 0 is the third child. A page beyond the active dots
// changes nothing.
void MissionDetailView::markPage(std::size_t page, bool selected) {
  if (!pageIndicator) return;
  // Children removed for the previous mission stay until the end of the turn, inactive.
  std::size_t index = 0;
  for (const auto& child : pageIndicator->children()) {
    if (!child->activeSelf()) continue;
    if (index++ != page) continue;
    if (auto* mark = child->find(SELECTED_MARK)) mark->setActive(selected);
    return;
  }
}

// Refills the whole screen and can run again for another mission. Old pages and dots go first,
// since the new dot's mark and the indicator's visibility are worked out from the page count.
void MissionDetailView::detailInfo(const CompleteItem& mission) {
  // An own copy, because the visibility listener below captures it and may run after the caller's
  // mission is gone.
  const std::string id = mission.getId();
  const std::string_view status = MissionStatus::getMissionStatus(mission);
  // The detail takes its visibility over: every listener goes, the base screen's included.
  if (auto* view = viewComponent()) view->removeVisibilityListeners();

  // The loop ends only because removeFromBack lowers pages() on each pass.
  if (snapManager_ && scrollView) {
    while (scrollView->pages() > 0) snapManager_->removeFromBack();
  }
  auto& scenes = engine::Runtime::current().scenes();
  if (pageIndicator) {
    for (const auto& child : pageIndicator->children()) {
      // Switched off at once so that markPage numbers only the new dots while the old ones wait
      // for their destruction.
      child->setActive(false);
      scenes.destroy(*child);
    }
  }
  showAddress(missionHeaderImage, PVuxCompleteItemExtension::getSecondaryImage(mission));
  if (snapManager_ && scrollView && makeIconPanel) {
    engine::GameObject& content = scrollView->content ? *scrollView->content : scrollView->gameObject();
    engine::GameObject& panel = makeIconPanel(content);
    // The panel has to be added before its dot is made: the dot compares the last index, pages() -
    // 1, with the current page. With one panel that is index 0.
    snapManager_->addToBack(panel);
    if (auto* image = panel.find("Image"))
      showAddress(image->getComponent<engine::Image>(), PVuxCompleteItemExtension::getIcon(mission));
    if (pageIndicator && makePageDot) {
      engine::GameObject& dot = makePageDot(*pageIndicator);
      if (auto* mark = dot.find(SELECTED_MARK)) mark->setActive(scrollView->pages() - 1 == scrollView->page());
    }
  }
  // Pagination shows from two pages up; a carousel emptied above gets at most one panel, and 1 > 1
  // hides the indicator.
  if (pageIndicator && scrollView) pageIndicator->setActive(scrollView->pages() > 1);

  // The counters are read only for a mission with an inventory item; otherwise both texts show
  // "0".
  const bool counted = mission.inventoryItem != nullptr;
  const std::string attempts = counted ? std::to_string(mission.getTimesAttempted()) : "0";
  const std::string completions = counted ? std::to_string(mission.getTimesSucceeded()) : "0";
  setText(missionName, mission.getLocalizedName().value_or(""));
  setText(missionDescription, mission.getLocalizedDetail().value_or(""));
  setText(rewardDescription, replaced("all.misc.pop.reward", "reward", mission.getLocalizedRewardInfo().value_or("")));
  setText(missionAttemps, replaced("missions.all.pop.attempts", "num", attempts));
  setText(missionCompletions, replaced("missions.all.pop.completions", "num", completions));

  // Kept beyond this call because performMissionContextAction decides by it. The press therefore
  // acts on the status the label was chosen for, not on one that changed meanwhile.
  currentStatus = std::string(status);
  // The list sends locked missions to the pop-up; this hides the button if one is passed here
  // directly.
  if (contextButton) contextButton->gameObject().setActive(status != MissionStatus::LOCKED);
  const std::string_view actionKey = actionKeyOf(status);
  setText(missionAction, actionKey.empty() ? std::string() : localized(actionKey));
  if (status == MissionStatus::NEWLY_UNLOCKED) {
    if (auto* view = viewComponent()) {
      // The mission counts as viewed once the screen is Visible, not when it is filled. The item
      // is fetched anew by id, so one already viewed is not marked again. The next fill removes
      // this listener along with the others, so it does not act for an earlier mission.
      view->addVisibilityListener(whileAlive([id](engine::ui::VisibilityState state) {
        if (state != engine::ui::VisibilityState::Visible) return;
        auto item = InventoryItemController::getItemById(id);
        if (item && item->isEarned() && !item->viewed) InventoryItemController::markItemAsViewed(id);
      }));
    }
  }
  // The mission is copied: the compendium may be rebuilt before the button is pressed.
  contextAction_ = [this, shown = mission] { performMissionContextAction(shown); };
  startRoutine(ForceUpdateLayouts());
}

// Clears the active mission id when the shown status was ACTIVE and otherwise sets this mission's
// id. Accepting and replaying are thus the same operation, and only the button's label tells them
// apart.
void MissionDetailView::performMissionContextAction(const CompleteItem& mission) {
  if (currentStatus == MissionStatus::ACTIVE) MainController::setActivePlayerActiveMissionId(std::nullopt);
  else MainController::setActivePlayerActiveMissionId(mission.getId());
}

// ---- Locked pop-up --------------------------------------------------------------------------

void SecretMissionView::screenStart() {
  declareWidgets({{"missionName", missionName}, {"missionDescription", missionDescription}, {"closeText", closeText}});
  localizeWith([this] { setText(closeText, localized("all.misc.button.close")); });
}

void SecretMissionView::detailInfo(const CompleteItem& mission) {
  setText(missionName, mission.getLocalizedName().value_or(""));
  setText(missionDescription, mission.getLocalizedDetail().value_or(""));
}

// ---- List -----------------------------------------------------------------------------------

void MissionsView::screenStart() {
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"activeMissionHeader", activeMissionHeader},
                  {"activeMissionName", activeMissionName},
                  {"activeMissionDescription", activeMissionDescription},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground}});
  declareWidget("listContainer", listContainer);
  declareWidget("missionCell", missionCell);
  declareWidget("scrollRect", scrollRect);
  activeTab = TabOption::home;
  if (missionCell) missionCell->setActive(false);
  // Empties the container of rows that came with the layout, because the first initialLoad skips
  // clearing.
  clearRows(listContainer);
  // The visibility handler is onVisibility(), subscribed by the base.
  auto refillIfVisible = whileAlive([this](const auto&) {
    // A hidden list ignores the change; the IsShowing case of onVisibility reloads it unless
    // showingDetail is set.
    if (isVisible()) initialLoad();
  });
  MainController::subscribeToSwitchActivePlayer(refillIfVisible);
  MainController::subscribeToChangeActiveMissionId(whileAlive([this](const std::string&) {
    if (isVisible()) loadActiveMission();
  }));
  InventoryItemController::subscribeToUpdateCompendiumWatchers(refillIfVisible);
  InventoryItemController::subscribeToUpdateViewedItemWatchers(refillIfVisible);
  InventoryItemController::subscribeToUpdateSelectedItemWatchers(refillIfVisible);
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) {
    setTexts();
    // Before the first load only the titles change, so a language switch does not build a list
    // that has not been shown yet.
    if (!isInitialLoad) initialLoad();
  }));
  startRoutine(afterTitleData([this] { setTexts(); }));
}

void MissionsView::setTexts() {
  setText(header, localized("missions.main.header.missions"));
  setText(headerSubtitle, localized("missions.main.header.description"));
  setText(activeMissionHeader, localized("missions.active.header.current"));
}

// Runs for each refill, not just the first. It replaces the missions and makes the rows anew, then
// updates the active mission panel, so a row never has to change its mission.
void MissionsView::initialLoad() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  missions = InventoryItemController::getMissions();
  if (isInitialLoad) isInitialLoad = false;
  else clearRows(listContainer);
  if (listContainer && makeCell) {
    for (const auto& mission : missions) {
      if (!mission) continue;
      Mission& cell = makeCell(*listContainer);
      // The mission is captured by value, so the row keeps its own handle when the next load
      // replaces the missions vector.
      cell.Init(mission, scrollRect, [this, mission] { loadMissionDetail(mission); });
    }
  }
  loadActiveMission();
}

void MissionsView::loadActiveMission() {
  if (auto mission = MainController::getActivePlayerActiveMission()) {
    setText(activeMissionName, mission->getLocalizedName().value_or(""));
    setText(activeMissionDescription, mission->getLocalizedDetail().value_or(""));
  } else {
    // Both texts are written here too, or the former mission's description would stay under the
    // "none" message.
    setText(activeMissionName, localized("missions.active.msg.none"));
    setText(activeMissionDescription, "");
  }
}

// Fills the target view before navigating to it. For the detail this order matters: detailInfo
// adds the listener that waits for Visible, which has to be in place before the screen appears.
void MissionsView::loadMissionDetail(const CompleteItemPtr& mission) {
  if (!mission) return;
  if (MissionStatus::getMissionStatus(*mission) == MissionStatus::LOCKED) {
    if (secretView) secretView->detailInfo(*mission);
    navigateToView(SecretMissionView::NODE);
  } else {
    if (detailView) detailView->detailInfo(*mission);
    navigateToView(MissionDetailView::NODE);
  }
  // Set after the navigation because IsHiding clears the flag; set earlier, it would be lost if
  // that event arrives during navigateToView, and Hidden could not tell a detail from leaving the
  // list.
  showingDetail = true;
}

void MissionsView::onVisibility(engine::ui::VisibilityState state) {
  using engine::ui::VisibilityState;
  switch (state) {
    case VisibilityState::IsShowing:
      setBottomActiveOption();
      if (!showingDetail) initialLoad();
      break;
    case VisibilityState::IsHiding: showingDetail = false; break;
    case VisibilityState::Hidden:
      // A list that was never loaded has nothing to sync.
      if (isInitialLoad) break;
      // Giving way to a detail only uses up the flag; leaving the list any other way syncs the
      // selected items.
      if (showingDetail) showingDetail = false;
      else PlayerController::syncActivePlayerSelectedItemsIfNeeded();
      break;
    case VisibilityState::Visible: break;
  }
}

void MissionsView::onApplicationPause(bool paused) {
  // A paused application may be ended without the list reaching Hidden, so the sync is also done
  // here.
  if (paused && isVisible()) PlayerController::syncActivePlayerSelectedItemsIfNeeded();
}

// ---- Help -----------------------------------------------------------------------------------

void MissionHelpView::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] {
    setText(header, localized("all.misc.header.help"));
    setText(text, localized("missions.main.msg.help"));
    setText(closeText, localized("all.misc.button.close"));
    // Runs after the three texts are set, so that the layout is computed from their new lengths.
    startRoutine(ForceUpdateLayouts());
  });
}

}  // namespace corvane::game
