#pragma once
// The screens' one way to the core facade: local data, players, following, backend refreshes,
// grants, the selection upload, watcher lists and analytics. It always works on the facade in force
// (Corvane::getInstance()), so a later "INITIAL_LOAD" is followed at once. Backend operations
// answer with a ResultPair; a backend failure becomes the display text of handleError and never an
// exception. Pointers handed out point into the local data and are valid until the next wait.
//
// Without a backend (no facade, or a bare one) nothing is asked and every operation answers at once:
// - a refresh from the backend (the sync*FromRemote calls, the leaderboards, adopting the players the host
//   lists with addExistingPlayerToApp) succeeds with nothing done: there is nothing newer to get;
// - a change (creating, renaming, following, granting) fails with no text: there is no backend
//   answer to put into words;
// - the NFC requests answer an empty NativeResponse, removePlayer only tells the switch watchers,
//   and the fire-and-forget calls do nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/error_response.h"
#include "core/bridge/messages.h"
#include "core/observer.h"
#include "core/store/corvane_data.h"
#include "engine/task.h"
#include "game/controllers/nubra_analytic_sender.h"
#include "game/controllers/result_pair.h"

namespace corvane {
class Corvane;
}

namespace corvane::game {

class MainController {
 public:
  static constexpr std::size_t FOLLOWING_LIMIT = 99;
  static constexpr std::string_view PLAYER_NAME_TAKEN = "A player with that name already exists";

  // ---- Facade and local file --------------------------------------------------------------
  // Makes a bare facade current when there is none yet.
  static void initCorvane();
  static std::shared_ptr<Corvane> getCorvane();
  static void load();
  static void save();

  // ---- Local data (synchronous) -----------------------------------------------------------
  static CorvaneData* getLocalData();
  static const std::vector<PlayerData>& getPlayers();
  // Why the roster could not be built for the guest, while that is so.
  static std::optional<std::string> getRosterFailure();
  static std::optional<std::string> getActivePlayerId();
  static PlayerData* getPlayerById(std::string_view playerId);
  static PlayerData* getActivePlayer();
  static PlayerState* getActivePlayerState();
  static const TitleData* getTitleData();
  static const std::vector<CatalogItem>& getCatalog();
  static std::vector<CatalogItem> getMissionCatalog();
  static int64_t getPlayersLimit();
  static bool isFirstLaunch();
  static void markFirstLaunch();
  static void setActivePlayerId(std::string playerId);
  static void setActivePlayerLocalUpdateTime();
  static std::optional<std::string> getActivePlayerActiveMissionId();
  static CompleteItemPtr getActivePlayerActiveMission();
  static void setActivePlayerActiveMissionId(std::optional<std::string> missionId);
  static std::optional<std::vector<NotificationEntry>> getPlayerNotifications();
  // player is a local player (from the lookups above).
  static void setPlayerNotifications(PlayerData& player, std::vector<NotificationEntry> notifications,
                                     bool hasNewNotifications);
  static void setActivePlayerNotifications(std::vector<NotificationEntry> notifications, bool hasNewNotifications);
  static void setNotificationsAsSeen();
  // Deletes the local file; what is in memory stays.
  static void deleteLocalData();
  static std::string generateNewArtifactId();

  // ---- Players ----------------------------------------------------------------------------
  static engine::Task<ResultPair> addNewPlayer(std::string displayName, std::string avatar);
  static engine::Task<ResultPair> createPlayer(std::string displayName, std::string avatar);
  static void login(std::string artifactId);
  static engine::Task<ResultPair> addExistingPlayerToApp(PlayerData player);
  // playerID is matched against the players' backend id, else against their player id.
  static engine::Task<void> removePlayer(std::string playerID);
  static void switchPlayerById(const PlayerData& player);
  static engine::Task<ResultPair> setPlayerName(PlayerData player, std::string newPlayerName);
  static void setActivePlayerName(std::string newPlayerName);
  static engine::Task<ResultPair> setPlayerAvatar(PlayerData player, std::string newAvatar);
  static void setActivePlayerAvatar(std::string newAvatar);
  static engine::Task<ResultPair> editPlayer(PlayerData player, std::string displayName, std::string avatar);
  static engine::Task<ResultPair> editActivePlayer(std::string displayName, std::string avatar);

  // ---- Following --------------------------------------------------------------------------
  static engine::Task<ResultPair> addFolloweeForActivePlayer(std::string followeePlayerId);
  static engine::Task<ResultPair> addFolloweeByNameForActivePlayer(std::string displayName);
  static engine::Task<ResultPair> removeFolloweeForActivePlayer(std::string followeePlayerId);
  static engine::Task<ResultPair> syncFolloweesFromRemote(PlayerData player);
  static void syncActivePlayerFolloweesFromRemote();
  static engine::Task<void> syncAllPlayersFolloweesFromRemote();
  // The same for the given players only, one after the other.
  static engine::Task<void> syncPlayersFolloweesFromRemote(std::vector<PlayerData> players);

  // ---- Leaderboards -----------------------------------------------------------------------
  // The device's top lists; null without local data.
  static const LeaderboardTypeSet* getLeaderboards();
  // Refresh the timeframe's top list and the active player's followees and around lists, saving
  // after each; without an active player state they complete at once and ask nothing.
  static engine::Task<void> getActiveAllTimeLeaderboards();
  static engine::Task<void> getActiveDailyLeaderboards();
  static engine::Task<void> getActiveSeasonLeaderboards();
  // The same refresh; artifactId is the active player's current artifact, which the caches of
  // the active player are kept for.
  static engine::Task<void> getAllTimeLeaderboards(std::string artifactId);
  static engine::Task<void> getDailyLeaderboards(std::string artifactId);
  static engine::Task<void> getSeasonLeaderboards(std::string artifactId);

  // ---- Backend refresh --------------------------------------------------------------------
  static engine::Task<ResultPair> syncTitleDataFromRemote();
  static engine::Task<ResultPair> syncGameCatalogDataFromRemote();
  static engine::Task<ResultPair> syncPlayerStateFromRemote(PlayerData player, bool detectNotifications);
  static void syncPlayerStateFromRemote(std::string playerId);
  static void syncActivePlayerStateFromRemote();
  // Every local player in turn; fails with the first failure when any refresh failed.
  static engine::Task<ResultPair> syncAllPlayersStateFromRemote();
  // The same for the given players only, each announced to the host as it is refreshed.
  static engine::Task<ResultPair> syncPlayersStateFromRemote(std::vector<PlayerData> players);
  static engine::Task<ResultPair> grantItems(std::vector<ItemData> items, PlayerData player);
  static engine::Task<ResultPair> grantItemsToPlayer(PlayerData player, std::vector<ItemData> itemIDs);
  // Fire and forget; the task is handed back for callers that want to know when it is over.
  static engine::Task<void> syncSelectedItemsToRemote(PlayerData player, std::vector<KeyValueData> items);
  static void syncSelectedItemsFromRemote(const PlayerData& player, int64_t updateTime, std::vector<std::string> items,
                                          std::optional<std::string> activeMission);

  // ---- Host NFC and the last blaster sync -------------------------------------------------
  static engine::Task<NativeResponse> writeNFC(std::string payload);
  static engine::Task<NativeResponse> readNFC(std::string payload);
  static int64_t getLastBlasterSyncTime();
  static std::vector<std::string> getLastBlasterSyncedPlayers();
  static void setBlasterSyncTime();
  static void setBlasterSyncPlayers(std::vector<std::string> syncedPlayers);

  // ---- Watchers ---------------------------------------------------------------------------
  static void subscribeToSwitchActivePlayer(WatcherCallback<std::string> watcher);
  static void subscribeToChangeActiveMissionId(WatcherCallback<std::string> watcher);
  static void subscribeToPlayerStateSync(WatcherCallback<std::string> watcher);
  static void subscribeToChangeActiveLanguage(WatcherCallback<std::string> watcher);
  static void setActiveLanguage(std::string languageCode);
  // Empties the four lists and the item controller's. The compendium and the notification list
  // keep following the active player: their watchers are put back first.
  static void clearWatchers();

  static std::string handleError(const std::optional<ErrorResponse>& error);

  // ---- Analytics (always for the active player) ------------------------------------------
  static NubraAnalyticSender& getNubraAnalyticSender();
  static void considerSendInitialInteractionAnalytic(std::string_view interaction);
  static void considerSendAfterSyncInteractionAnalytic(std::string_view result);
  static void sendBlasterAnalytic(std::string_view tagData, const std::optional<std::string>& artifactId);
  static void sendScanAnalytic();
  static void sendOutdoorLootScanAnalytic(std::string_view scannedValue);
  static void sendViewEnterAnalytic(std::string_view view);
  static void sendButtonPressedAnalytic(std::string_view button, std::string_view view);

  // The local player a copy was taken from: by its current artifact, else by its player id.
  static PlayerData* findLocalPlayer(const PlayerData& player);
  // The localized text of a key in the configuration in force; empty without one.
  static std::string getLocalizedText(std::string_view key);
};

}  // namespace corvane::game
