#include "game/views/framework/widget_content.h"

#include "game/controllers/asset_address_helper.h"
#include "game/controllers/main_controller.h"

namespace corvane::game {

void setText(engine::ui::Text* widget, std::string text) {
  if (widget) widget->text = std::move(text);
}

std::string localized(std::string_view key) { return MainController::getLocalizedText(key); }

void setLocalizedText(engine::ui::Text* widget, std::string_view key) { setText(widget, localized(key)); }

void showSprite(engine::Image* image, std::string_view address) {
  if (image) AssetAddressHelper::AssignSpriteFromAddressable(address, *image);
}

}  // namespace corvane::game
