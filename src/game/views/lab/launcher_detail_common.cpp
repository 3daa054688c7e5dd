/*
 * Gives a detail screen its common start: old press actions and sound clip go, the item's texts
 * and icon come in. Callers must bind their own action afterwards, since the old ones are cleared
 * here.
 */
#include "game/views/lab/launcher_detail_common.h"

#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"

namespace corvane::game::lab {

void prepareLauncherDetail(GameViewScript& screen, engine::AudioSource* audioSource, BoundActions& actions,
                           const CompleteItem& launcher, engine::ui::Text* launcherName, engine::ui::Text* description,
                           engine::Image* icon) {
  if (audioSource) audioSource->clip.reset();
  if (auto* view = screen.gameObject().getComponent<engine::ui::View>()) {
    // The base screen's handler goes too: from here on the detail reacts to visibility only this way.
    view->removeVisibilityListeners();
    // The listener outlives the launcher reference, so it keeps the id and looks the item up when
    // the screen becomes visible.
    const std::string id = launcher.getId();
    view->addVisibilityListener([id](engine::ui::VisibilityState state) {
      if (state != engine::ui::VisibilityState::Visible) return;
      CompleteItemPtr current = InventoryItemController::getItemById(id);
      if (current && current->isEarned() && !current->viewed) InventoryItemController::markItemAsViewed(id);
    });
  }
  actions.removeAll();
  setText(launcherName, launcher.getLocalizedName().value_or(""));
  setText(description, launcher.getLocalizedDetail().value_or(""));
  // Without an icon address the picture already in place stays.
  if (auto address = PVuxCompleteItemExtension::getIcon(launcher)) showSprite(icon, *address);
}

}  // namespace corvane::game::lab
