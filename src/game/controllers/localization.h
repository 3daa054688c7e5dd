#pragma once
// The language in force and locale matching. Screen texts come from the game configuration in its
// own locale ("en-US" when it names none); item texts are always "en-US". The device's language
// only decides which of several localized records a screen picks (getLocaleItemFromList).
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corvane::game {

// Anything that answers with a locale such as "es-ES".
class ILanguageObject {
 public:
  virtual ~ILanguageObject() = default;
  virtual std::optional<std::string> getLocale() const = 0;
};

namespace detail {
template <class T>
std::optional<std::string> localeOf(const T& item) {
  if constexpr (requires { item.getLocale(); }) {
    return std::optional<std::string>(item.getLocale());
  } else {
    return item.locale;
  }
}
template <class T>
const T* firstWithLocalePrefix(const std::vector<T>& items, std::string_view prefix) {
  for (const auto& item : items) {
    auto locale = localeOf(item);
    if (locale && std::string_view(*locale).starts_with(prefix)) return &item;
  }
  return nullptr;
}
}  // namespace detail

struct Language {
  static constexpr std::string_view DEFAULT_LANGUAGE_CODE = "en";

  // The device's language as the platform reports it ("fr-FR").
  static std::string getApplicationSystemLanguage();
  // That language as a locale tag with "-" between its parts; "en" when the device reports none.
  static std::string getApplicationLocaleIdentifier();
  // The lower-case language part of the tag ("fr").
  static std::string getApplicationLanguageCode();

  // The first item in the device's language, else the first English one, else none.
  template <class T>
  static const T* getLocaleItemFromList(const std::vector<T>& items) {
    if (const T* match = detail::firstWithLocalePrefix(items, getApplicationLanguageCode())) return match;
    return detail::firstWithLocalePrefix(items, DEFAULT_LANGUAGE_CODE);
  }
};

struct Localization {
  template <class T>
  static const T* getTextByLanguageCode(const std::vector<T>& items, std::string_view languageCode) {
    return detail::firstWithLocalePrefix(items, languageCode);
  }
  template <class T>
  static const T* getTextByLanguageCode(const std::vector<T>& items) {
    return Language::getLocaleItemFromList(items);
  }

  // The locale of the configuration in force, "en-US" without one.
  static std::string currentLocale();
  // A screen text by key in that locale; empty when the key has no text.
  static std::string getText(std::string_view key);
};

}  // namespace corvane::game
