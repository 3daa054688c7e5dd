/*
 * Shows one launcher's detail and offers the action that fits its state: close when locked,
 * nothing to bind when current, choose when earned but not current. detailInfo sets the state and
 * binds the action; a press comes back through updateLauncherStatus, which hands the launcher to
 * the list view.
 */
#include "game/views/lab/standard_launcher_no_skin_detail_view.h"

#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/views/lab/launcher_detail_common.h"
#include "game/views/lab/standard_launchers_view.h"

namespace corvane::game {

void StandardLauncherNoSkinDetailView::screenStart() {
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

void StandardLauncherNoSkinDetailView::setTexts() {
  lab::setLocalizedText(header, "lab.standard.header.standard");
  lab::setLocalizedText(cancelText, "all.misc.button.cancel");
}

void StandardLauncherNoSkinDetailView::detailInfo(const CompleteItem& launcher) {
  lab::prepareLauncherDetail(*this, audioSource, actions_, launcher, launcherName, description, icon);
  launcherLocked_ = !launcher.isEarned();
  // Cancel is hidden for a locked launcher, whose action button already closes the detail.
  lab::setShown(cancelObject, !launcherLocked_);
  if (launcherLocked_) {
    lab::setLocalizedText(actionText, "all.misc.button.close");
  } else if (launcher.selected) {
    lab::setLocalizedText(actionText, lab::CURRENT_KEY);
  } else {
    lab::setLocalizedText(actionText, lab::SET_DEFAULT_KEY);
    const std::string id = launcher.getId();
    // The only state that binds an action here. The id is captured by value because the launcher
    // reference may be gone by the time of the press.
    actions_.bind([this, id] { updateLauncherStatus(id); });
  }
  startRoutine(ForceUpdateLayouts());
}

void StandardLauncherNoSkinDetailView::updateLauncherStatus(const std::string& launcherId) {
  // Looked up at the press instead of being kept from detailInfo. If the lookup gives nothing, the
  // selection stays as it is and the sound still plays.
  CompleteItemPtr launcher = InventoryItemController::getItemById(launcherId);
  if (standardLaunchersView && launcher) standardLaunchersView->activateLauncher(*launcher);
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(SFX_CONFIRMATION, *audioSource, true);
}

}  // namespace corvane::game
