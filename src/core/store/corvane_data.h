#pragma once
// The records the module keeps between launches: the whole local data (`CorvaneData`) with its
// players, their notification lists and the last blaster synchronisation; and the grant request
// entry `ItemData`. Key order is the file's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/models/catalog.h"
#include "core/models/key_value_data.h"
#include "core/models/leaderboard.h"
#include "core/models/player_state.h"
#include "core/models/title_data.h"
#include "engine/json/record.h"

namespace corvane {

struct NotificationEntryType {
  static constexpr std::string_view NEW_SCORE = "new_score";
  static constexpr std::string_view NEW_ALL_BEST_TIME = "new_all_best_time";
  static constexpr std::string_view LEVEL_UP = "level_up";
  static constexpr std::string_view NEW_SPECIAL_EVENT = "new_special_event";
  static constexpr std::string_view ITEM_UNLOCKED = "item_unlocked";
  static constexpr std::string_view MISSION_UNLOCKED = "mission_unlocked";
  static constexpr std::string_view MISSION_COMPLETED = "mission_completed";
  static constexpr std::string_view LOOT_COLLECTED = "loot_collected";
  static constexpr std::string_view TROPHY_EARNED = "trophy_earned";
  static constexpr std::string_view STANDARD_EARNED = "standard_unlocked";
  static constexpr std::string_view ULTIMATE_EARNED = "ultimate_unlocked";
  static constexpr std::string_view PERK_EARNED = "perk_unlocked";
  static constexpr std::string_view NEW_PERK_SLOT_AVAILABLE = "new_perk_slot_available";
};

struct NotificationEntry {
  std::optional<std::string> type;
  std::optional<std::string> description;
  // Unix milliseconds when the entry was made.
  int64_t timestamp = 0;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("type", &NotificationEntry::type),
                           json::field("description", &NotificationEntry::description),
                           json::field("timestamp", &NotificationEntry::timestamp));
  }

  NotificationEntry() = default;
  // Stamped with the engine clock's time now.
  NotificationEntry(std::string type, std::string description);
};

struct NotificationsData {
  bool hasNewNotifications = false;
  std::optional<std::vector<NotificationEntry>> notifications;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("hasNewNotifications", &NotificationsData::hasNewNotifications),
                           json::field("notifications", &NotificationsData::notifications));
  }

  NotificationsData() = default;
  NotificationsData(bool hasNewNotifications, std::vector<NotificationEntry> notifications)
      : hasNewNotifications(hasNewNotifications), notifications(std::move(notifications)) {}
};

struct HardwareSyncUpdates {
  // Unix seconds of the last loadout write to the blaster.
  std::optional<int64_t> syncTime;
  std::optional<std::vector<std::string>> syncedPlayers;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("syncTime", &HardwareSyncUpdates::syncTime),
                           json::field("syncedPlayers", &HardwareSyncUpdates::syncedPlayers));
  }
};

// One item to grant; sent to the backend, never stored.
struct ItemData {
  std::optional<std::string> id;
  int32_t count = 0;
  std::optional<std::vector<KeyValueData>> customData;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &ItemData::id), json::field("count", &ItemData::count),
                           json::field("customData", &ItemData::customData));
  }
};

struct PlayerData {
  // The backend id from player creation; absent for players built from an artifact id alone.
  std::optional<std::string> id;
  std::optional<PlayerState> state;
  bool isDirty = false;
  std::optional<std::string> activeMissionId;
  std::optional<std::vector<std::string>> viewedItemIds;
  std::optional<LeaderboardTypeSet> onlyFollowedLeaderboards;
  std::optional<LeaderboardTypeSet> playerAroundLeaderboards;
  std::optional<std::vector<std::string>> selectedItemIds;
  std::optional<std::vector<FolloweeData>> followees;
  std::optional<NotificationsData> notificationsData;
  // Lives in the credential store on disk; the data file never carries it.
  std::optional<std::string> sessionToken;
  // Unix milliseconds of the last local change of the Lab selection or active mission; 0 when never.
  int64_t lastLocalUpdateTime = 0;

  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("id", &PlayerData::id), json::field("state", &PlayerData::state),
        json::field("isDirty", &PlayerData::isDirty), json::field("activeMissionId", &PlayerData::activeMissionId),
        json::field("viewedItemIds", &PlayerData::viewedItemIds),
        json::field("onlyFollowedLeaderboards", &PlayerData::onlyFollowedLeaderboards),
        json::field("playerAroundLeaderboards", &PlayerData::playerAroundLeaderboards),
        json::field("selectedItemIds", &PlayerData::selectedItemIds), json::field("followees", &PlayerData::followees),
        json::field("notificationsData", &PlayerData::notificationsData),
        json::field("sessionToken", &PlayerData::sessionToken),
        json::field("lastLocalUpdateTime", &PlayerData::lastLocalUpdateTime));
  }

  PlayerData() = default;
  // A player known only by an artifact id, under a temporary player id until the backend's state
  // replaces it.
  PlayerData(std::optional<std::string> sessionToken, std::optional<std::string> artifactID);
  // A player just created in the backend.
  PlayerData(std::string id, std::optional<std::string> sessionToken, std::optional<std::string> artifactID);
  PlayerData(std::string id, std::optional<std::string> displayName, std::optional<std::string> avatarURL,
             std::optional<std::string> sessionToken, std::optional<std::string> artifactID);

  // Decimal text of a uniform draw in [0, 99999999) from one process-wide generator seeded once
  // by the system; call again when the id is already taken on the device.
  static std::string drawTemporaryPlayerId();

  // Exact comparison against state.artifactIds; false without a state or a list.
  bool containsArtifactID(std::string_view artifactID) const;
  // The last of state.artifactIds: the player's current artifact.
  std::optional<std::string> getArtifactId() const;
};

// A wearable change at the identity service that has not been confirmed yet: sent again at the
// next roster rebuild until the service accepts it.
struct PendingWearable {
  std::optional<std::string> talerisGuestId;
  std::optional<std::string> artifactId;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("talerisGuestId", &PendingWearable::talerisGuestId),
                           json::field("artifactId", &PendingWearable::artifactId));
  }
};

struct CorvaneData {
  // Roster order; the first is the default active player.
  std::optional<std::vector<PlayerData>> players;
  std::optional<std::string> activePlayerId;
  std::optional<TitleData> titleData;
  std::optional<std::vector<CatalogItem>> catalog;
  bool firstLaunchMark = false;
  std::optional<LeaderboardTypeSet> leaderboards;
  std::optional<HardwareSyncUpdates> lastHardwareSyncTime;
  // Artifacts of players on the device not yet assigned to their guest, and artifacts of removed
  // players not yet unassigned; absent when there are none (and in files of earlier versions).
  std::optional<std::vector<PendingWearable>> pendingAssignments;
  std::optional<std::vector<PendingWearable>> pendingUnassignments;

  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("players", &CorvaneData::players), json::field("activePlayerId", &CorvaneData::activePlayerId),
        json::field("titleData", &CorvaneData::titleData), json::field("catalog", &CorvaneData::catalog),
        json::field("firstLaunchMark", &CorvaneData::firstLaunchMark),
        json::field("leaderboards", &CorvaneData::leaderboards),
        json::field("lastHardwareSyncTime", &CorvaneData::lastHardwareSyncTime),
        json::field("pendingAssignments", &CorvaneData::pendingAssignments),
        json::field("pendingUnassignments", &CorvaneData::pendingUnassignments));
  }
};

}  // namespace corvane
