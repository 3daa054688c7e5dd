/*
 * Fills a launcher's detail screen and keeps its skin carousel, the skin marks and the action
 * button in step. detailInfo sets the texts, binds the action and calls loadSkins, which builds
 * one panel per skin and then moves to the remembered one after a short wait. The snap manager
 * reports a centred panel to SelectSkin, which marks the skin through activateSkin and updates the
 * panels' feedback. skins and skinButtons share their indexes with the carousel's pages, so the
 * three are rebuilt together. screenStart has to run first, as it finds the snap manager and hooks
 * up the callbacks.
 */
#include "game/views/lab/standard_launcher_detail_view.h"

#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/views/framework/scroll_snap_manager.h"
#include "game/views/lab/launcher_detail_common.h"
#include "game/views/lab/skin_button.h"
#include "game/views/lab/standard_launchers_view.h"

namespace corvane::game {

void StandardLauncherDetailView::screenStart() {
  declareWidgets({{"header", header},
                  {"launcherName", launcherName},
                  {"description", description},
                  {"skinsHeader", skinsHeader},
                  {"actionText", actionText},
                  {"cancelText", cancelText},
                  {"icon", icon},
                  {"skinsScrollBar", skinsScrollBar},
                  {"actionButton", actionButton}});
  declareWidget("skinsCell", skinsCell);
  if (skinsCell) skinsCell->setActive(false);

  audioSource = actionButton ? actionButton->gameObject().getComponent<engine::AudioSource>() : nullptr;
  if (actionButton) actions_.attachTo(*actionButton);
  if (skinsScrollBar) {
    auto& carouselObject = skinsScrollBar->gameObject();
    snapManager_ = carouselObject.getComponent<ScrollSnapManager>();
    if (!snapManager_) snapManager_ = &carouselObject.addComponent<ScrollSnapManager>();
    if (!snapManager_->carousel) snapManager_->carousel = skinsScrollBar;
    snapManager_->onPanelCentered([this](std::size_t page, std::size_t previous) { SelectSkin(page, previous); });
  }
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
  // A selection change refreshes only selectedSkins; skins and the panels stay as loadSkins built
  // them.
  InventoryItemController::subscribeToUpdateSelectedItemWatchers(
      whileAlive([this](const std::string&) { selectedSkins = selectedSkinsOf(skins); }));
  startRoutine(afterTitleData([this] { setTexts(); }));
}

void StandardLauncherDetailView::setTexts() {
  lab::setLocalizedText(header, "lab.standard.header.standard");
  lab::setLocalizedText(skinsHeader, "lab.skin.header.select");
  lab::setLocalizedText(cancelText, "all.misc.button.cancel");
}

// The first category of the first skin stands for the whole list. An empty list, a null first skin
// or missing categories give an empty result.
CompleteItemList StandardLauncherDetailView::selectedSkinsOf(const CompleteItemList& skins) {
  if (skins.empty() || !skins.front()) return {};
  const auto& custom = skins.front()->catalog().customData;
  if (!custom || !custom->categories || custom->categories->empty()) return {};
  return InventoryItemController::getSelectedSkinsByCategory(custom->categories->front());
}

void StandardLauncherDetailView::detailInfo(const CompleteItem& launcher) {
  lab::prepareLauncherDetail(*this, audioSource, actions_, launcher, launcherName, description, icon);
  const std::string id = launcher.getId();
  if (launcher.isEarned()) {
    lab::setLocalizedText(actionText, launcher.selected ? lab::CURRENT_KEY : lab::SET_DEFAULT_KEY);
    // Bound for the current launcher too, so that pressing it still confirms and goes back. The id
    // is copied because the launcher reference may not outlive this call.
    actions_.bind([this, id] { updateLauncherStatus(id); });
  } else {
    lab::setLocalizedText(actionText, lab::LOCKED_KEY);
  }
  loadSkins(launcher);
  startRoutine(ForceUpdateLayouts());
}

void StandardLauncherDetailView::loadSkins(const CompleteItem& launcher) {
  skins = InventoryItemController::getSkinsForLauncher(launcher);
  selectedSkins = selectedSkinsOf(skins);
  if (snapManager_ && skinsScrollBar) {
    // skins already holds the new launcher's list here, so a centring event from the old pages
    // would otherwise mark a skin of the new launcher by an old index.
    clearingPanels_ = true;
    while (skinsScrollBar->pages() > 0) snapManager_->removeFromBack();
    clearingPanels_ = false;
  }
  skinButtons.clear();
  std::size_t remembered = 0;
  if (snapManager_ && skinsScrollBar && makeSkinPanel) {
    engine::GameObject& content = skinsScrollBar->content ? *skinsScrollBar->content : skinsScrollBar->gameObject();
    // A null skin gets a panel too, which keeps page, skin and button indexes equal. If skins 1
    // and 3 are both selected, remembered ends at 3; if none is, it stays 0.
    for (std::size_t i = 0; i < skins.size(); ++i) {
      SkinButton& panel = makeSkinPanel(content);
      snapManager_->addToBack(panel.gameObject());
      panel.Init(skins[i]);
      skinButtons.push_back(&panel);
      if (skins[i] && skins[i]->selected) remembered = i;
    }
  }
  startRoutine(selectSkinPanel(remembered));
}

engine::Task<void> StandardLauncherDetailView::selectSkinPanel(std::size_t panelIndex) {
  co_await engine::waitSeconds(0.1);
  if (!skinsScrollBar) co_return;
  if (skinsScrollBar->page() == panelIndex) {
    // The carousel already rests on this page, so only the feedback is shown; the bounds check
    // covers a launcher without panels.
    if (panelIndex < skinButtons.size()) skinButtons[panelIndex]->ShowSelectionFeedback();
  } else {
    skinsScrollBar->goTo(panelIndex);
  }
}

void StandardLauncherDetailView::SelectSkin(std::size_t skinSelected, std::size_t /*previous*/) {
  if (clearingPanels_ || skinSelected >= skins.size()) return;
  // A locked skin is not marked but still gets its name and highlight below.
  activateSkin(skins[skinSelected]);
  for (std::size_t i = 0; i < skinButtons.size(); ++i) {
    if (i == skinSelected) skinButtons[i]->ShowSelectionFeedback();
    else skinButtons[i]->HideSelectionFeedback();
  }
}

void StandardLauncherDetailView::activateSkin(const CompleteItemPtr& skin) {
  if (!skin || !skin->isEarned()) return;
  const std::string id = skin->getId();
  if (!skin->viewed) InventoryItemController::markItemAsViewed(id);
  // Each mark reaches this screen's own watcher, which replaces the list being walked.
  const CompleteItemList previous = selectedSkins;
  for (const auto& selected : previous) {
    if (selected) InventoryItemController::markItemAsUnselected(selected->getId());
  }
  InventoryItemController::markItemAsSelected(id);
}

void StandardLauncherDetailView::updateLauncherStatus(const std::string& launcherId) {
  const std::size_t page = skinsScrollBar ? skinsScrollBar->page() : 0;
  // With no skins, page 0 fails the bounds check and the launcher is activated without a lock
  // test.
  if (page < skins.size() && skins[page] && !skins[page]->isEarned()) {
    showErrorPopup(LOCKED_SKIN_MESSAGE);
    return;
  }
  CompleteItemPtr launcher = InventoryItemController::getItemById(launcherId);
  if (standardLaunchersView && launcher) standardLaunchersView->activateLauncher(*launcher);
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(SFX_CONFIRMATION, *audioSource, true);
  backNavigation();
}

}  // namespace corvane::game
