#pragma once
// What happened to the active player since the last look, derived by comparing states before and
// after each refresh or grant, and the configuration's season before and after its refresh. The
// in-memory list is the active player's, newest first; at most 10 entries are stored with the player.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/player_state.h"
#include "core/models/title_data.h"
#include "core/store/corvane_data.h"

namespace corvane::game {

class NotificationController {
 public:
  static constexpr std::size_t STORED_ENTRIES = 10;

  // Creates the list on first use; the main controller reloads it on every player switch
  // (reloadIfInUse).
  static std::vector<NotificationEntry>& getNotificationEntries();
  static void getActivePlayerNotifications();
  static void detectNotificationsOnPlayerState(const PlayerState& playerState,
                                               const std::optional<PlayerState>& oldState);
  // previousSeason: the active season of the configuration in force before the refresh.
  static void detectNotificationsOnTitleData(const std::optional<TitleData>& newTitleData,
                                             const std::optional<ActiveSeason>& previousSeason);
  // A player's first inventory never counts as news here; grants pass firstInventoryIsNews = true
  // to hear about every item they added.
  static std::vector<InventoryItem> getNewInventoryItems(const std::optional<PlayerState>& oldState,
                                                         const PlayerState& newState,
                                                         bool firstInventoryIsNews = false);
  static std::optional<std::string> getEntryType(PVuxCatalogItemClass itemClass, std::string_view itemId);
  static void detectMissionCompletion(const PlayerState& oldState, const PlayerState& newState);
  static void markNotificationsAsSeen();

  // Reloads the list from the active player's stored entries, when the list exists.
  static void reloadIfInUse();
};

}  // namespace corvane::game
