/*
 * Checks how a CDNAssetManifest picks a bundle for a given time and turns it into a URL, and the
 * text format of CDNHelper's current time. Seasonal windows are tried in list order, with
 * defaultBundle as the fallback.
 */
#include <gtest/gtest.h>

#include "core/corvane_config.h"
#include "core/utility.h"
#include "engine/log.h"

namespace corvane {
namespace {

CDNSeasonalOverride window(const char* start, const char* end, const char* value) { return {start, end, value}; }

TEST(CDNAssetManifest, FirstMatchingWindowWinsBothEndsInclusive) {
  CDNAssetManifest m;
  m.assetSource = "https://cdn/";
  m.defaultBundle = "default";
  // The windows overlap in August: on 15 August both match and the first wins, while on 1
  // September only the second does.
  m.override_ = std::vector<CDNSeasonalOverride>{window("2024-06-01T00:00:00", "2024-08-31T23:59:59", "summer"),
                                                 window("2024-08-01T00:00:00", "2024-12-31T23:59:59", "autumn")};
  struct Case {
    const char* now;
    const char* bundle;
  };
  const Case cases[] = {{"2024-08-15T00:00:00", "summer"}, {"2024-08-31T23:59:59", "summer"},
                        {"2024-09-01T00:00:00", "autumn"}, {"2024-05-31T23:59:59", "default"},
                        {"2024-06-01T00:00:00", "summer"}, {"2025-01-01T00:00:00", "default"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(m.GetCurrentBundle(Utility::stringToTimestamp(c.now)), c.bundle);
  }
}

TEST(CDNAssetManifest, BundleUrlJoinsSourceAndBundle) {
  CDNAssetManifest m;
  m.defaultBundle = "bundles/main";
  m.override_ = std::vector<CDNSeasonalOverride>{};
  // BundleURL is static and returns what AssignURL last stored, so a changed source needs another
  // call. The parts are joined as they are, so the source brings its own slash.
  m.AssignURL();
  EXPECT_EQ(CDNAssetManifest::BundleURL(), "bundles/main");
  m.assetSource = "https://cdn.example/";
  m.AssignURL();
  EXPECT_EQ(CDNAssetManifest::BundleURL(), "https://cdn.example/bundles/main");
}

TEST(CDNAssetManifest, UnreadableWindowIsSkippedWithAWarning) {
  CDNAssetManifest m;
  m.defaultBundle = "default";
  // Placed first, so the good window is reached only if the bad one is skipped.
  m.override_ = std::vector<CDNSeasonalOverride>{window("someday", "2099-01-01", "broken"),
                                                 window("2000-01-01", "2099-01-01", "good")};
  engine::LogCapture log;
  EXPECT_EQ(m.GetCurrentBundle(Utility::stringToTimestamp("2024-01-01")), "good");
  EXPECT_TRUE(log.containsSubstring("broken"));
}

}  // namespace
}  // namespace corvane

#include <regex>

// For example, 15 August 2024 at 09:05:07 gives 08152024_090507.
TEST(CDNHelper, NowDateTimeIsMonthDayYearUnderscoreTime) {
  EXPECT_TRUE(std::regex_match(corvane::CDNHelper::NowDateTime(),
                               std::regex("^[01][0-9][0-3][0-9][0-9]{4}_[0-2][0-9][0-5][0-9][0-5][0-9]$")));
}
