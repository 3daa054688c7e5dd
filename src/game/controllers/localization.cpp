/*
 * Turns the platform's language setting into a tag and a language code, each with a default when
 * nothing usable is left, and takes the game's own locale and texts from the main controller.
 */
#include "game/controllers/localization.h"

#include <algorithm>
#include <cctype>

#include "core/models/title_data.h"
#include "engine/runtime.h"
#include "game/controllers/main_controller.h"

namespace corvane::game {

std::string Language::getApplicationSystemLanguage() {
  return engine::Runtime::exists() ? engine::Runtime::current().platform().systemLanguage : std::string();
}

std::string Language::getApplicationLocaleIdentifier() {
  std::string tag = getApplicationSystemLanguage();
  std::replace(tag.begin(), tag.end(), '_', '-');
  // POSIX forms carry an encoding or modifier ("fr_FR.UTF-8@euro"): not part of the tag.
  tag = tag.substr(0, tag.find_first_of(".@"));
  return tag.empty() ? std::string(DEFAULT_LANGUAGE_CODE) : tag;
}

std::string Language::getApplicationLanguageCode() {
  std::string tag = getApplicationLocaleIdentifier();
  // Without a hyphen find gives npos and the whole tag is kept: "EN" ends as "en", while
  // "de_DE.UTF-8" arrives as "de-DE" and ends as "de".
  std::string code = tag.substr(0, tag.find('-'));
  std::transform(code.begin(), code.end(), code.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return code.empty() ? std::string(DEFAULT_LANGUAGE_CODE) : code;
}

// Follows the loaded configuration, not the device language; the default holds until there is one.
std::string Localization::currentLocale() {
  const TitleData* titleData = MainController::getTitleData();
  return titleData ? titleData->currentLocale() : std::string(DEFAULT_LOCALE);
}

std::string Localization::getText(std::string_view key) { return MainController::getLocalizedText(key); }

}  // namespace corvane::game
