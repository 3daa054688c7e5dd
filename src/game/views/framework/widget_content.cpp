/*
 * Small helpers through which screens fill text and image widgets, with texts looked up by key and
 * art by address; a null widget is skipped.
 */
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

// Works on UTF-8 bytes and keeps the length. "ó" is C3 B3 and becomes C3 93, 0x20 lower. "ÿ" (C3
// BF) falls outside the range because its capital is not in this block.
std::string upperCase(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte >= 'a' && byte <= 'z') text[i] = static_cast<char>(byte - 'a' + 'A');
    } else if (byte == 0xC3 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // U+00E0..U+00FE to U+00C0..U+00DE, but for the division sign.
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7) text[i + 1] = static_cast<char>(next - 0x20);
      ++i;
    }
  }
  return text;
}

}  // namespace corvane::game
