/*
 * Gives the host's start-up JSON a typed shape. InitialLoad is the outer record and nests
 * CorvaneConfig, whose sections are records of their own, down to the list of seasonal overrides.
 * Each of these records carries a jsonFields() table that ties JSON keys to members. The asset
 * manifest also has behaviour: it picks a bundle path for a moment in time and publishes the
 * resulting URL in one string shared by the whole process.
 */
#pragma once
// The configuration the host hands over in "INITIAL_LOAD". Every field starts absent; there are no
// defaults. Credentials in it stay in memory only.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/json/record.h"

namespace corvane {

struct PersistenceConfig {
  std::optional<std::string> dataFile;
  // The key string, not the member name, is what must match the host's JSON, so a member can be
  // renamed freely but a key cannot. A new member also needs its entry here, or it has no key.
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("LOCAL_DATA_FILE", &PersistenceConfig::dataFile));
  }
};

struct VantleConfig {
  std::optional<std::string> authToken;
  std::optional<std::string> baseURL;
  std::optional<std::string> resort;
  std::optional<std::string> park;
  std::optional<std::string> land;
  std::optional<std::string> publisherPrefix;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("VANTLE_AUTH_BEARER_TOKEN", &VantleConfig::authToken),
                           json::field("VANTLE_BASE_URL", &VantleConfig::baseURL),
                           json::field("VANTLE_PARAMETER_RESORT", &VantleConfig::resort),
                           json::field("VANTLE_PARAMETER_PARK", &VantleConfig::park),
                           json::field("VANTLE_PARAMETER_LAND", &VantleConfig::land),
                           json::field("VANTLE_PARAMETER_PUBLISHER_PREFIX", &VantleConfig::publisherPrefix));
  }
};

struct TalerisAPIConfig {
  std::optional<std::string> authToken;
  std::optional<std::string> baseURL;
  std::optional<std::string> gameID;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("TALERIS_AUTH_BEARER_TOKEN", &TalerisAPIConfig::authToken),
                           json::field("TALERIS_BASE_URL", &TalerisAPIConfig::baseURL),
                           json::field("TALERIS_GAME_ID", &TalerisAPIConfig::gameID));
  }
};

// Each id can be missing on its own, so having this section does not mean that all three boards
// are configured.
struct LeaderboardConfig {
  std::optional<std::string> allTimeID;
  std::optional<std::string> dailyID;
  std::optional<std::string> seasonalID;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("ALL_TIME_LEADERBOARD_ID", &LeaderboardConfig::allTimeID),
                           json::field("DAILY_LEADERBOARD_ID", &LeaderboardConfig::dailyID),
                           json::field("SEASONAL_LEADERBOARD_ID", &LeaderboardConfig::seasonalID));
  }
};

struct HardwareAccessConfig {
  // Has three states: absent, false and true. Testing the optional itself only tells whether the
  // key was given; one that holds false still tests as true.
  std::optional<bool> GPS;
  static constexpr auto jsonFields() { return std::make_tuple(json::field("GPS", &HardwareAccessConfig::GPS)); }
};

// The dates stay as text here and are interpreted only when a bundle is chosen, so a bad date
// costs that one override and not the whole configuration.
struct CDNSeasonalOverride {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::string> value;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("start", &CDNSeasonalOverride::start),
                           json::field("end", &CDNSeasonalOverride::end),
                           json::field("value", &CDNSeasonalOverride::value));
  }
};

// The remote asset bundle: the default path, or the first seasonal override whose window holds now.
struct CDNAssetManifest {
  std::optional<std::string> assetSource;
  std::optional<std::string> defaultBundle;
  // List order matters: if two windows both cover the present moment, the earlier entry wins. The
  // trailing underscore sets the member apart from the C++ specifier; the JSON key has none.
  std::optional<std::vector<CDNSeasonalOverride>> override_;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("asset_source", &CDNAssetManifest::assetSource),
                           json::field("default", &CDNAssetManifest::defaultBundle),
                           json::field("override", &CDNAssetManifest::override_));
  }

  // The bundle path in force at nowSeconds (Unix time); overrides with unreadable dates are skipped.
  std::string GetCurrentBundle(int64_t nowSeconds) const;
  std::string GetCurrentBundle() const;
  // Sets the process-wide BundleURL to assetSource followed by the current bundle.
  void AssignURL() const;
  // Returns a reference to the shared string, so a later AssignURL() on any manifest changes what
  // a holder of it sees. Copy it to keep a value.
  static std::string& BundleURL();
};

// Without the player backend section the facade is built bare, and Corvane::isFull() is false.
struct CorvaneConfig {
  std::optional<PersistenceConfig> persistence;
  std::optional<VantleConfig> vantle;
  std::optional<CDNAssetManifest> gameAssets;
  std::optional<TalerisAPIConfig> talerisApi;
  std::optional<LeaderboardConfig> leaderboard;
  std::optional<HardwareAccessConfig> hardwareAccess;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("persistence", &CorvaneConfig::persistence), json::field("vantle", &CorvaneConfig::vantle),
        json::field("gameAssets", &CorvaneConfig::gameAssets), json::field("talerisApi", &CorvaneConfig::talerisApi),
        json::field("leaderboard", &CorvaneConfig::leaderboard),
        json::field("hardwareAccess", &CorvaneConfig::hardwareAccess));
  }
};

// For example, {"corvaneConfig":{"hardwareAccess":{"GPS":true}}} fills only that path; sceneName,
// talerisId and the other sections stay absent.
struct InitialLoad {
  std::optional<CorvaneConfig> corvaneConfig;
  std::optional<std::string> sceneName;
  std::optional<std::string> talerisId;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("corvaneConfig", &InitialLoad::corvaneConfig),
                           json::field("sceneName", &InitialLoad::sceneName),
                           json::field("talerisId", &InitialLoad::talerisId));
  }
};

}  // namespace corvane

namespace corvane {

// The month comes first, so these strings do not sort by time across years: "12312024_235959"
// sorts after "01012025_000000", one second later.
struct CDNHelper {
  // The device's local time as "MMddyyyy_HHmmss".
  static std::string NowDateTime();
};

}  // namespace corvane
