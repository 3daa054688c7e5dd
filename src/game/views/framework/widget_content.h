#pragma once
// What screens put into their widgets: texts (by key from the game configuration, empty when the
// key has none) and art by address. A widget the layout did not set is left alone.
#include <string>
#include <string_view>

#include "engine/assets/asset_targets.h"
#include "engine/ui/widgets.h"

namespace corvane::game {

void setText(engine::ui::Text* widget, std::string text);
std::string localized(std::string_view key);
void setLocalizedText(engine::ui::Text* widget, std::string_view key);
void showSprite(engine::Image* image, std::string_view address);
// Capitals for headers and names: ASCII and the accented Latin letters of the shipped locales
// ("Histórico" → "HISTÓRICO"); any other character is kept as it is, whole.
std::string upperCase(std::string text);

}  // namespace corvane::game
