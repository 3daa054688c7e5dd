/*
 * Picks the asset bundle for a given time and joins it to the asset source as a URL. AssignURL
 * stores that URL in one string shared by all manifests, so a window that opens or closes later
 * has no effect until it is called again.
 */
#include "core/corvane_config.h"
#include "core/utility.h"
#include "engine/log.h"

namespace corvane {

std::string& CDNAssetManifest::BundleURL() {
  static std::string url;
  return url;
}

std::string CDNAssetManifest::GetCurrentBundle(int64_t now) const {
  if (override_) {
    for (const auto& entry : *override_) {
      try {
        int64_t start = Utility::stringToTimestamp(entry.start.value_or(""));
        int64_t end = Utility::stringToTimestamp(entry.end.value_or(""));
        // Both ends are inclusive and the first match wins: with windows 100 to 200 and 150 to
        // 300, time 200 takes the first entry's value.
        if (start <= now && now <= end) return entry.value.value_or("");
      } catch (const DateParseError&) {
        // One unreadable window must not cost the module its asset bundle.
        engine::log::warning("Seasonal override skipped, unreadable date: start \"" + entry.start.value_or("") +
                             "\", end \"" + entry.end.value_or("") + "\", value \"" + entry.value.value_or("") + "\"");
      }
    }
  }
  return defaultBundle.value_or("");
}

std::string CDNAssetManifest::GetCurrentBundle() const { return GetCurrentBundle(Utility::nowTimestamp()); }

void CDNAssetManifest::AssignURL() const { BundleURL() = assetSource.value_or("") + GetCurrentBundle(); }

}  // namespace corvane

#include <ctime>

namespace corvane {

std::string CDNHelper::NowDateTime() {
  std::time_t now = static_cast<std::time_t>(Utility::nowTimestamp());
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  // 2:07:09 pm on 5 March 2024 gives 03052024_140709.
  std::strftime(buf, sizeof buf, "%m%d%Y_%H%M%S", &local);
  return buf;
}

}  // namespace corvane
