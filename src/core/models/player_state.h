/*
 * Records for a player and a followed player, with the avatar helpers both rely on. PlayerState
 * answers queries by searching its lists on demand, so there is no index to keep in step when a
 * list changes. Its pointer results lead into those lists and hold only while the list is left
 * unchanged. PlayerState exposes avatar ids, whereas FolloweeData exposes full art addresses made
 * from them.
 */
#pragma once
// A player's server-side state as the player backend returns it, and a followed player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/models/item.h"
#include "core/models/key_value_data.h"
#include "engine/json/record.h"

namespace corvane {

// title_data.h reaches this header through leaderboard.h, so it is declared here instead of
// included.
struct TitleData;

// Serves both PlayerState::statistics and PlayerState::currencies.
struct StatisticKeyValue {
  std::optional<std::string> id;
  std::optional<int64_t> amount;
  // Absence carries meaning: getStatisticVersion returns -1 for a statistic without a version but
  // 0 for a missing statistic. The field entry accordingly lacks the NotOptional flag that amount
  // has.
  std::optional<int64_t> version;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &StatisticKeyValue::id),
                           json::field("amount", &StatisticKeyValue::amount, json::Lenient | json::NotOptional),
                           json::field("version", &StatisticKeyValue::version, json::Lenient));
  }
};

// pulled and updated are integers while remoteUpdated is text, so they cannot be compared without
// a conversion.
struct SyncControl {
  std::optional<int64_t> pulled;
  std::optional<int64_t> updated;
  std::optional<std::string> remoteUpdated;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("pulled", &SyncControl::pulled, json::Lenient | json::NotOptional),
                           json::field("updated", &SyncControl::updated, json::Lenient | json::NotOptional),
                           json::field("remoteUpdated", &SyncControl::remoteUpdated));
  }
};

struct PlayerStateMetadata {
  std::optional<std::string> gameId;
  std::optional<std::string> publisherId;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("gameId", &PlayerStateMetadata::gameId),
                           json::field("publisherId", &PlayerStateMetadata::publisherId));
  }
};

// Avatar art addresses from a four-character avatar code (foreground id, then background id); any
// other code falls back to the configuration's first avatar of the kind, else the bare prefix.
namespace avatar {
// AvatarData::getIcon spells out the same two prefixes as literals in title_data.cpp; change them
// together or the addresses stop matching.
inline constexpr std::string_view FOREGROUND_PREFIX = "Avatars/Foreground/";
inline constexpr std::string_view BACKGROUND_PREFIX = "Avatars/Background/";
// Two ids of two characters. The split point 2 is written separately in avatarId, so a new length
// needs a change there too.
inline constexpr std::size_t EXPECTED_LENGTH = 4;
// Gives nullopt when the code has the wrong length and there is no configuration, no foreground
// avatar in it, or no id on the first one.
std::optional<std::string> foregroundId(const std::optional<std::string>& code, const TitleData* titleData);
std::optional<std::string> backgroundId(const std::optional<std::string>& code, const TitleData* titleData);
// Unlike the id functions this has no empty result: without an id it returns the prefix alone, so
// a caller who must know whether art exists should ask foregroundId.
std::string foregroundAddress(const std::optional<std::string>& code, const TitleData* titleData);
std::string backgroundAddress(const std::optional<std::string>& code, const TitleData* titleData);
}  // namespace avatar

// Built either by the default constructor, with the lists absent, or from a player id, with an
// empty inventory. Code that reads the lists must cope with both forms.
struct PlayerState {
  std::optional<std::string> displayName;
  // Holds the avatar code, not an address, and is passed as it is to the avatar helpers.
  std::optional<std::string> avatarURL;
  std::optional<std::vector<StatisticKeyValue>> statistics;
  std::optional<std::vector<InventoryItem>> inventoryItems;
  std::optional<int32_t> gameProviderObjectVersion;
  // A separate value from playerId, stored under the key "_id".
  std::optional<std::string> ID;
  std::optional<std::string> playerId;
  // Oldest first; the last one is the player's current artifact.
  std::optional<std::vector<std::string>> artifactIds;
  std::optional<SyncControl> syncControl;
  std::optional<std::vector<KeyValueData>> playerData;
  std::optional<std::vector<std::string>> tags;
  // Not searched by getStatistic, which looks in statistics alone, although the elements have the
  // same type.
  std::optional<std::vector<StatisticKeyValue>> currencies;
  std::optional<PlayerStateMetadata> metadata;

  // These names are compared exactly with StatisticKeyValue::id, so a difference in case makes the
  // getters below return 0.
  static constexpr std::string_view TOTAL_POINTS_STAT = "total_points";
  static constexpr std::string_view BEST_POINTS_STAT = "best_points";
  static constexpr std::string_view LAST_POINTS_STAT = "last_points";

  // Keys equal the member names except for ID, which uses "_id". Renaming a key changes the stored
  // form, while renaming a member only needs its pointer updated.
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("displayName", &PlayerState::displayName), json::field("avatarURL", &PlayerState::avatarURL),
        json::field("statistics", &PlayerState::statistics),
        json::field("inventoryItems", &PlayerState::inventoryItems),
        json::field("gameProviderObjectVersion", &PlayerState::gameProviderObjectVersion,
                    json::Lenient | json::NotOptional),
        json::field("_id", &PlayerState::ID), json::field("playerId", &PlayerState::playerId),
        json::field("artifactIds", &PlayerState::artifactIds), json::field("syncControl", &PlayerState::syncControl),
        json::field("playerData", &PlayerState::playerData), json::field("tags", &PlayerState::tags),
        json::field("currencies", &PlayerState::currencies), json::field("metadata", &PlayerState::metadata));
  }

  // Everything absent: the form a parse starts from.
  PlayerState() = default;
  // A player not yet answered by the backend: an empty inventory, and the artifact when given.
  PlayerState(std::string playerId, std::optional<std::string> artifactID);
  // displayName and avatarURL have the same type, so swapping the two arguments compiles without a
  // message.
  PlayerState(std::string playerId, std::optional<std::string> displayName, std::optional<std::string> avatarURL,
              std::optional<std::string> artifactID);

  // "amount" of the first statistic so named; 0 when there is none.
  int64_t getStatisticValue(std::string_view statisticName) const;
  // Low 32 bits of the first such statistic's "version"; -1 without a version; 0 without the statistic.
  int32_t getStatisticVersion(std::string_view statisticName) const;
  // Searched again on each call, so it reflects changes to statistics at once.
  // ProgressView::current() uses this value to find the active player's level.
  int64_t getTotalPoints() const { return getStatisticValue(TOTAL_POINTS_STAT); }
  int64_t getBestPoints() const { return getStatisticValue(BEST_POINTS_STAT); }
  int64_t getLastPoints() const { return getStatisticValue(LAST_POINTS_STAT); }
  // Follows getStatisticVersion: 0 when the statistic is missing, -1 when it is there without a
  // version.
  int32_t getLastPointsVersion() const { return getStatisticVersion(LAST_POINTS_STAT); }
  // Takes the end of artifactIds, so new ids have to be appended; nullopt when the list is absent
  // or empty.
  std::optional<std::string> getLastArtifactId() const;
  // The pointer leads into statistics; replacing or growing that list makes it dangle. Null when
  // nothing matches.
  const StatisticKeyValue* getStatistic(std::string_view statisticName) const;
  // First entry with exactly this key, or null; entries without a key are passed over.
  const KeyValueData* getPlayerDataByKey(std::string_view key) const;

  // Without an argument the configuration in force (ModelContext) supplies the fallback avatars.
  std::optional<std::string> getAvatarForegroundID() const;
  std::optional<std::string> getAvatarBackgroundID() const;
  // A null titleData only takes away the fallback: a four-character code still resolves, and other
  // codes give nullopt.
  std::optional<std::string> getAvatarForegroundID(const TitleData* titleData) const;
  std::optional<std::string> getAvatarBackgroundID(const TitleData* titleData) const;
};

// The member and its key are spelled avatarUrl here, but avatarURL in PlayerState and
// LeaderboardEntry.
struct FolloweeProfile {
  std::optional<std::string> avatarUrl;
  std::optional<std::string> displayName;
  std::optional<std::string> playerId;
  std::optional<std::string> publisherId;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("avatarUrl", &FolloweeProfile::avatarUrl),
                           json::field("displayName", &FolloweeProfile::displayName),
                           json::field("playerId", &FolloweeProfile::playerId),
                           json::field("publisherId", &FolloweeProfile::publisherId));
  }
};

// Name and player id exist both here and inside profile, as independent values. The avatar code
// exists only in profile.
struct FolloweeData {
  std::optional<std::string> displayName;
  std::optional<std::string> playerId;
  std::optional<FolloweeProfile> profile;

  static constexpr std::size_t EXPECTED_AVATAR_LENGHT = avatar::EXPECTED_LENGTH;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("displayName", &FolloweeData::displayName),
                           json::field("playerId", &FolloweeData::playerId),
                           json::field("profile", &FolloweeData::profile));
  }

  // Returns the full address, prefix included, unlike PlayerState's getters, which return the bare
  // id.
  std::string getAvatarForeground() const;
  std::string getAvatarBackground() const;
  // Accepts null, in which case a missing or wrongly sized code yields the prefix alone.
  std::string getAvatarForeground(const TitleData* titleData) const;
  std::string getAvatarBackground(const TitleData* titleData) const;
};

}  // namespace corvane
