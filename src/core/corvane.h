#pragma once
// The core facade: the one object through which the game reaches configuration, local data, the two
// backend clients, the host bridge and the device services. There is one current facade per
// process; each "INITIAL_LOAD" builds a new one and the previous one is not torn down.
//
// Sections of class Corvane:
//   Facade and local file          initialize, getInstance, load/save/reset of the local data.
//   Host messages and NFC          the host's requests (INativeMessageManager), NFC pass-through,
//                                  watchers of configuration, catalog, player and leaderboards.
//   Roster and identity            rebuilding the roster for a guest, adding, removing, lookups.
//   Remote player operations       name, avatar, data, grants and following, by artifact id.
//   Synchronisation                configuration, catalog, states and followees into the local data.
//   Leaderboards                   fetches, and synchronisations into the caches.
//   Device services                motion, GPS, cameras, QR codes.
//   State                          accessors of the parts: clients, local data, configuration,
//                                  devices, watcher lists; the last roster failure.
//   (private)                      the data itself, and what the operations share between calls
//                                  (facade::Internals in core/facade_support.h).
// "No backend" is reported one way (NotAvailableError, below).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/api/vantle.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane_config.h"
#include "core/observer.h"
#include "engine/async_mutex.h"
#include "engine/task.h"

namespace corvane {

class Persistence;
class AnalyticsTracker;
class TalerisAPI;
class AccelerometerEntity;
class GyroscopeEntity;
class GPSEntity;
class QRWriter;
class DeviceCameraEntity;
class QRTimedReader;
enum class GPSStatus;
enum class CamType;
namespace engine {
struct Texture2D;
struct LocationFix;
}  // namespace engine
namespace engine::ui {
class RawImage;
class AspectRatioFitter;
}  // namespace engine::ui
namespace facade {
struct Internals;
}

// Raised when the configuration lacks a section the facade cannot be built without.
class ConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by operations that need a client, the store or a device entity on a bare facade.
// "No backend" is checked by facade::requireBackend and reported one way, with the text
// "<operation> is not available without a player backend configuration":
// - an exchange with the backend or the host (every Task operation) fails its task with it, so the
//   caller meets it at its wait like any other failure;
// - save() and reset() log it as a warning and return: a bare facade has no file, and an empty
//   record must never be written over the real one;
// - motion queries read as a device without sensors; the GPS says "GPS can't be accessed by
//   configuration" (it is the configuration that leaves it off, with or without a backend).
class NotAvailableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Corvane : public INativeMessageManager, public std::enable_shared_from_this<Corvane> {
 public:
  // ---- Facade and local file ---------------------------------------------------------------
  // Builds a facade and makes it current; throws ConfigurationError before anything changes.
  static std::shared_ptr<Corvane> initialize(const CorvaneConfig& config);
  static void deinit();
  static std::shared_ptr<Corvane> getInstance();
  // The current facade's game configuration (loading the local data first); absent without one.
  static std::optional<TitleData> getTitleData();
  // The process-wide analytics tracker, created on first use (core/analytics_tracker.h).
  static AnalyticsTracker& getAnalyticsTracker();

  ~Corvane() override;
  Corvane(const Corvane&) = delete;
  Corvane& operator=(const Corvane&) = delete;

  // False for the bare facade built without a player backend section.
  bool isFull() const { return vantle_ != nullptr; }

  // Local data. Reading the file first writes a save still asked for, so a read sees it.
  CorvaneData load(bool forceUpdate);
  CorvaneData& getCorvaneData();
  // load(true) without handing back a copy of the whole record.
  CorvaneData& reloadFromFile();
  // Asks for the whole record to be written at the end of this main-loop turn (of the next one
  // when asked between turns): the saves of one turn make one write, whose text is made then and
  // goes to the disk on the store's writer thread. A facade replaced by a later
  // full one no longer writes (its saves are skipped with an info line), so an operation it still
  // has in flight cannot overwrite the new guest's file.
  void save();
  // Hands what save() asked for to the writer thread now, if anything is still unwritten.
  void writePendingSave();
  // While a hold is kept, save() only notes that the record changed; when the last hold goes, one
  // write at that turn's end takes every change. For start-up refreshes, whose answers arrive turn
  // by turn: what they bring can be fetched again, so until then the file keeps what it had. Changes
  // only this device knows use saveLocalChange(), which is written at the turn's end regardless.
  class SaveHold {
   public:
    explicit SaveHold(std::shared_ptr<Corvane> facade);
    ~SaveHold();
    SaveHold(SaveHold&& other) noexcept = default;
    SaveHold& operator=(SaveHold&&) = delete;
    SaveHold(const SaveHold&) = delete;
    SaveHold& operator=(const SaveHold&) = delete;

   private:
    std::shared_ptr<Corvane> facade_;
  };
  SaveHold holdSaves() { return SaveHold(shared_from_this()); }
  void saveLocalChange();
  // Deletes the file now; a save asked for before is dropped, as it would have come first.
  void reset();
  // True once a later full facade has been built.
  bool isReplaced() const;
  const std::string& getTalerisGuestId() const { return talerisGuestId_; }

  // ---- Host messages and NFC ----------------------------------------------------------------
  // INativeMessageManager
  engine::Task<void> receiveTalerisId(std::string talerisGuestId) override;
  void openScene(const std::string& sceneName) override;
  engine::Task<void> initialLoad(InitialLoad initialLoad) override;

  // NFC pass-through: the payload goes out unchanged; callers read the answer's status and type.
  engine::Task<NativeResponse> readNFC(std::string payload);
  engine::Task<NativeResponse> writeNFC(std::string payload);
  engine::Task<std::string> readStringFromNFC(std::string payload);

  void subscribeToUpdatedTitleData(WatcherCallback<TitleData> watcher) {
    updatedTitleDataWatchers_.add(std::move(watcher));
  }
  void subscribeToUpdatedCatalog(WatcherCallback<std::vector<CatalogItem>> watcher) {
    updatedCatalogWatchers_.add(std::move(watcher));
  }
  void subscribeToUpdatedPlayer(WatcherCallback<PlayerData> watcher) { updatedPlayerWatchers_.add(std::move(watcher)); }
  void subscribeToUpdatedLeaderboard(WatcherCallback<LeaderboardTypeSet> watcher) {
    updatedLeaderboardsWatchers_.add(std::move(watcher));
  }

  // ---- Roster and identity -------------------------------------------------------------------
  // Operations that take a PlayerData or PlayerState read what they need from it when called; the
  // argument need not outlive the call. Pointers returned by the lookups point into the roster and
  // are invalidated by any wait (the roster can be rebuilt meanwhile): re-resolve after each.

  engine::Task<void> initializePlayers(std::string talerisGuestId);
  engine::Task<void> setLocalPlayersByArtifactIds(std::vector<std::string> artifactIds);

  engine::Task<ApiResult<PlayerCreatedResponse>> createPlayer(std::string artifactId);
  engine::Task<ApiResult<PlayerCreatedResponse>> createPlayer();
  engine::Task<ApiResult<PlayerState>> createAndGetPlayerState(bool forceSave);
  engine::Task<void> login(std::string artifactId, bool forceSave);
  engine::Task<ApiResult<std::vector<PlayerState>>> checkPlayerExistance(std::string displayName);
  engine::Task<ApiResult<std::vector<PlayerState>>> getPlayersStateByName(std::string displayName);
  engine::Task<ApiResult<std::vector<PlayerState>>> getPlayersStateByName(const PlayerState& playerState);
  engine::Task<ApiResult<std::vector<PlayerState>>> getPlayersStateByName(const PlayerData& player);
  engine::Task<ApiResult<PlayerStateResponse>> getPlayerStateByPlayerId(std::string playerId);
  engine::Task<ApiResult<PlayerStateResponse>> getPlayerStateByPlayerId(const PlayerState& playerState);
  engine::Task<ApiResult<PlayerStateResponse>> getPlayerStateByPlayerId(const PlayerData& player);

  engine::Task<ApiResult<PlayerData>> addNewPlayer();
  engine::Task<ApiResult<PlayerData>> addNewPlayer(std::string playerName);
  engine::Task<ApiResult<PlayerStateResponse>> addExistingPlayer(std::string artifactId);
  engine::Task<ApiResult<PlayerStateResponse>> addExistingPlayer(const PlayerData& player);
  engine::Task<void> removePlayer(const PlayerData& player);

  // Immediate; each loads the local data first when none is held.
  void setActivePlayer(const PlayerData& player);
  PlayerData* getActivePlayer();
  PlayerState* getActivePlayerState();
  int getPlayerIndexByPlayerId(std::string_view playerId);
  int getPlayerIndexByArtifactId(std::string_view artifactId);
  PlayerData* getPlayerByPlayerId(std::string_view playerId);
  PlayerData* getPlayerByArtifactId(std::string_view artifactId);
  InventoryItemCompendium getPlayerItemCompendium(const PlayerData& player);
  std::optional<InventoryItemCompendium> getActivePlayerItemCompendium();
  std::optional<Level> getActivePlayerLevelData();
  std::optional<Level> getPlayerLevelData(const PlayerState& state);

  // On the current facade; they never fail (a fallback answer is logged with its reason) and return copies.
  static std::vector<PlayerData> getPlayers();
  static std::optional<PlayerData> getPlayerById(std::string_view playerId);
  static std::optional<std::string> getActivePlayerActiveMissionId();
  static int64_t getActivePlayerLevelID();

  // ---- Remote player operations -------------------------------------------------------------
  // Each by artifact id, by player state (its last artifact id; "Player has not Artifact Id" when
  // it has none, before any request) and by player (its state).

  engine::Task<ApiResult<PlayerState>> setPlayerNameByArtifactId(std::string artifactId,
                                                                 std::optional<std::string> newPlayerName);
  engine::Task<ApiResult<PlayerState>> setPlayerNameByArtifactId(const PlayerState& playerState,
                                                                 std::optional<std::string> newPlayerName);
  engine::Task<ApiResult<PlayerState>> setPlayerNameByArtifactId(const PlayerData& player,
                                                                 std::optional<std::string> newPlayerName);
  engine::Task<ApiResult<PlayerState>> setPlayerAvatarByArtifactId(std::string artifactId,
                                                                   std::optional<std::string> newAvatar);
  engine::Task<ApiResult<PlayerState>> setPlayerAvatarByArtifactId(const PlayerState& playerState,
                                                                   std::optional<std::string> newAvatar);
  engine::Task<ApiResult<PlayerState>> setPlayerAvatarByArtifactId(const PlayerData& player,
                                                                   std::optional<std::string> newAvatar);
  engine::Task<ApiResult<PlayerState>> setPlayerDataByArtifactId(std::string artifactId,
                                                                 std::vector<KeyValueData> data);
  engine::Task<ApiResult<PlayerState>> setPlayerDataByArtifactId(const PlayerState& playerState,
                                                                 std::vector<KeyValueData> data);
  // Also stores the returned state on the local player and saves.
  engine::Task<ApiResult<PlayerState>> setPlayerDataByArtifactId(const PlayerData& player,
                                                                 std::vector<KeyValueData> data);
  engine::Task<ApiResult<PlayerState>> grantItemsToPlayerByArtifactId(std::string artifactId,
                                                                      std::vector<ItemData> items);
  // The state and player forms also store the returned state on the local player (no save).
  engine::Task<ApiResult<PlayerState>> grantItemsToPlayerByArtifactId(const PlayerState& playerState,
                                                                      std::vector<ItemData> items);
  engine::Task<ApiResult<PlayerState>> grantItemsToPlayerByArtifactId(const PlayerData& player,
                                                                      std::vector<ItemData> items);
  engine::Task<ApiResult<PlayerState>> grantItemToPlayerByArtifactId(const PlayerData& player, ItemData item);
  engine::Task<ApiResult<std::vector<FolloweeData>>> getPlayerFolloweesByArtifactId(std::string artifactId);
  engine::Task<ApiResult<std::vector<FolloweeData>>> getPlayerFolloweesByArtifactId(const PlayerState& playerState);
  engine::Task<ApiResult<std::vector<FolloweeData>>> getPlayerFolloweesByArtifactId(const PlayerData& player);
  engine::Task<ApiResult<std::vector<FolloweeData>>> followPlayerByArtifactId(std::string artifactId,
                                                                              std::string followeePlayerId);
  engine::Task<ApiResult<std::vector<FolloweeData>>> followPlayerByArtifactId(const PlayerState& playerState,
                                                                              std::string followeePlayerId);
  engine::Task<ApiResult<std::vector<FolloweeData>>> followPlayerByArtifactId(const PlayerData& player,
                                                                              std::string followeePlayerId);
  engine::Task<ApiResult<std::vector<FolloweeData>>> unfollowPlayerByArtifactId(std::string artifactId,
                                                                                std::string followeePlayerId);
  engine::Task<ApiResult<std::vector<FolloweeData>>> unfollowPlayerByArtifactId(const PlayerState& playerState,
                                                                                std::string followeePlayerId);
  engine::Task<ApiResult<std::vector<FolloweeData>>> unfollowPlayerByArtifactId(const PlayerData& player,
                                                                                std::string followeePlayerId);

  // ---- Synchronisation ----------------------------------------------------------------------
  engine::Task<ApiResult<TitleData>> getGameConfiguration(bool forceSave);
  engine::Task<ApiResult<std::vector<CatalogItem>>> getGameCatalog(bool forceSave);
  engine::Task<ApiResult<TitleData>> syncGameConfigurationFromRemote(bool forceSave);
  engine::Task<ApiResult<std::vector<CatalogItem>>> syncGameCatalogFromRemote(bool forceSave);

  engine::Task<ApiResult<PlayerStateResponse>> syncPlayerStateByIndex(int index, bool forceSave);
  // "Player not found!" when no local player has the id.
  engine::Task<void> syncPlayerStateByPlayerId(std::string playerId, bool forceSave);
  engine::Task<ApiResult<PlayerStateResponse>> syncPlayerStateByArtifactId(std::string artifactId, bool forceSave);
  // Never raises: any failure gives (absent, absent).
  engine::Task<ApiResult<PlayerStateResponse>> syncPlayerState(const PlayerData& player, bool forceSave);
  engine::Task<void> syncPlayersStates(bool forceSave);

  void updatePlayerFolloweesLocally(int index, std::vector<FolloweeData> followees, bool forceSave);
  void updatePlayerFolloweesLocally(const PlayerData& player, std::vector<FolloweeData> followees, bool forceSave);
  engine::Task<ApiResult<std::vector<FolloweeData>>> syncPlayerFolloweesByIndex(int index, bool forceSave);
  engine::Task<ApiResult<std::vector<FolloweeData>>> syncPlayerFolloweesByPlayerId(std::string playerId,
                                                                                   bool forceSave);
  engine::Task<ApiResult<std::vector<FolloweeData>>> syncPlayerFolloweesByArtifactId(std::string artifactId,
                                                                                     bool forceSave);
  engine::Task<ApiResult<std::vector<FolloweeData>>> syncPlayerFollowees(const PlayerData& player, bool forceSave);
  engine::Task<void> syncPlayersFollowees(bool forceSave);

  engine::Task<ApiResult<std::vector<FolloweeData>>> syncFollowPlayerToRemote(const PlayerData& player,
                                                                              std::string followeePlayerId,
                                                                              bool forceSave);
  engine::Task<ApiResult<std::vector<FolloweeData>>> syncFollowPlayerByNameToRemote(const PlayerData& player,
                                                                                    std::string displayName,
                                                                                    bool forceSave);
  engine::Task<ApiResult<std::vector<FolloweeData>>> syncUnfollowPlayerToRemote(const PlayerData& player,
                                                                                std::string followeePlayerId,
                                                                                bool forceSave);
  engine::Task<ApiResult<PlayerState>> syncPlayerNameToRemote(const PlayerData& player, std::string newPlayerName,
                                                              bool forceSave);
  engine::Task<ApiResult<PlayerState>> syncPlayerAvatarToRemote(const PlayerData& player, std::string newAvatar,
                                                                bool forceSave);
  engine::Task<void> syncPlayers(bool forceSave);
  engine::Task<ApiResult<json::Raw>> sendNubraAnalytic(std::optional<std::string> artifactId,
                                                       json::OrderedMap<std::string> customValues);

  // ---- Leaderboards -------------------------------------------------------------------------
  // Fetches: the backend's pair unchanged; no cache is touched.
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getTopLeaderboard(std::string statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getPlayerAroundLeaderboard(std::string artifactId,
                                                                                    std::string statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getPlayerAroundLeaderboard(const PlayerState& playerState,
                                                                                    std::string statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getPlayerAroundLeaderboard(const PlayerData& player,
                                                                                    std::string statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getFolloweesLeaderboard(std::string artifactId,
                                                                                 std::string statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getFolloweesLeaderboard(const PlayerState& playerState,
                                                                                 std::string statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getFolloweesLeaderboard(const PlayerData& player,
                                                                                 std::string statisticName);
  engine::Task<ApiResult<LeaderboardTimeframeSet>> getAllLeaderboards(std::string artifactId,
                                                                      std::string statisticName);
  engine::Task<ApiResult<LeaderboardTimeframeSet>> getAllLeaderboards(const PlayerState& playerState,
                                                                      std::string statisticName);
  engine::Task<ApiResult<LeaderboardTimeframeSet>> getAllLeaderboards(const PlayerData& player,
                                                                      std::string statisticName);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getAllTimeTopLeaderboard();
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getDailyTopLeaderboard();
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getSeasonalTopLeaderboard();
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getAllTimePlayerAroundLeaderboard(const PlayerData& player);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getDailyPlayerAroundLeaderboard(const PlayerData& player);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getSeasonalPlayerAroundLeaderboard(const PlayerData& player);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getAllTimeFolloweesLeaderboard(const PlayerData& player);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getDailyFolloweesLeaderboard(const PlayerData& player);
  engine::Task<ApiResult<std::vector<LeaderboardEntry>>> getSeasonalFolloweesLeaderboard(const PlayerData& player);
  engine::Task<ApiResult<LeaderboardTimeframeSet>> getAllTimeLeaderboards(const PlayerData& player);
  engine::Task<ApiResult<LeaderboardTimeframeSet>> getDailyLeaderboards(const PlayerData& player);
  engine::Task<ApiResult<LeaderboardTimeframeSet>> getSeasonLeaderboards(const PlayerData& player);

  // Synchronisations into the caches. A ByIndex form with an index outside the roster, and a
  // player form for a player not on the roster, fetch nothing and change nothing.
  engine::Task<void> syncAllTimeTopLeaderboard(bool forceSave);
  engine::Task<void> syncDailyTopLeaderboard(bool forceSave);
  engine::Task<void> syncSeasonalTopLeaderboard(bool forceSave);
  engine::Task<void> syncTopLeaderboards(bool forceSave);
  engine::Task<void> syncAllTimePlayerAroundLeaderboardByIndex(int index, bool forceSave);
  engine::Task<void> syncDailyPlayerAroundLeaderboardByIndex(int index, bool forceSave);
  engine::Task<void> syncSeasonalPlayerAroundLeaderboardByIndex(int index, bool forceSave);
  engine::Task<void> syncPlayerAroundLeaderboardsByIndex(int index, bool forceSave);
  engine::Task<void> syncAllTimeFolloweesLeaderboardByIndex(int index, bool forceSave);
  engine::Task<void> syncDailyFolloweesLeaderboardByIndex(int index, bool forceSave);
  engine::Task<void> syncSeasonalFolloweesLeaderboardByIndex(int index, bool forceSave);
  engine::Task<void> syncFolloweesLeaderboardsByIndex(int index, bool forceSave);
  engine::Task<void> syncAllTimePlayerAroundLeaderboard(const PlayerData& player, bool forceSave);
  engine::Task<void> syncDailyPlayerAroundLeaderboard(const PlayerData& player, bool forceSave);
  engine::Task<void> syncSeasonalPlayerAroundLeaderboard(const PlayerData& player, bool forceSave);
  engine::Task<void> syncPlayerAroundLeaderboards(const PlayerData& player, bool forceSave);
  engine::Task<void> syncAllTimeFolloweesLeaderboard(const PlayerData& player, bool forceSave);
  engine::Task<void> syncDailyFolloweesLeaderboard(const PlayerData& player, bool forceSave);
  engine::Task<void> syncSeasonalFolloweesLeaderboard(const PlayerData& player, bool forceSave);
  engine::Task<void> syncFolloweesLeaderboards(const PlayerData& player, bool forceSave);
  engine::Task<void> syncAllLeaderboards(bool forceSave);
  void initializeLeaderboardsIfNeeded();

  // ---- Device services ---------------------------------------------------------------------
  // Motion queries on a bare facade read as a device without sensors.
  bool isAccelerometerSupported() const;
  std::array<float, 3> getDeviceCurrentDirection() const;
  bool isGyroscopeSupported() const;
  std::array<float, 4> getDeviceLocalRotation() const;
  std::array<float, 3> getGravity() const;
  std::array<float, 3> getCurrentAcceleration() const;
  std::array<float, 3> getCurrentRotationRate() const;
  // NotAvailableError "GPS can't be accessed by configuration" when the configuration did not enable GPS.
  GPSEntity& getGPS() const;
  bool isGPSEnabled() const;
  GPSStatus getGPSStatus() const;
  std::optional<engine::LocationFix> getCurrentLocation() const;
  engine::Task<void> startGPS();
  void stopGPS();
  // Cameras and readers belong to the screen that asks for them.
  std::shared_ptr<DeviceCameraEntity> createDeviceCameraEntity(engine::ui::RawImage* background,
                                                               engine::ui::AspectRatioFitter* fit, CamType type) const;
  std::shared_ptr<QRTimedReader> createQRReader(std::shared_ptr<DeviceCameraEntity> deviceCameraEntity) const;
  std::shared_ptr<QRTimedReader> createQRReader(engine::ui::RawImage* background, engine::ui::AspectRatioFitter* fit,
                                                CamType type) const;
  engine::Texture2D getQRTexture(const std::string& value, int height, int width) const;

  // ---- State -------------------------------------------------------------------------------
  // A bare facade has none of the parts below but its watcher lists. The local data is absent
  // until first used (getCorvaneData() loads it); dropping it makes the next use read the file.
  const std::string& talerisGuestId() const { return talerisGuestId_; }
  std::string& talerisGuestId() { return talerisGuestId_; }
  const CorvaneData* corvaneData() const { return corvaneData_.get(); }
  std::unique_ptr<CorvaneData>& corvaneData() { return corvaneData_; }
  const Persistence* persistence() const { return persistence_.get(); }
  std::unique_ptr<Persistence>& persistence() { return persistence_; }
  const Vantle* vantle() const { return vantle_.get(); }
  Vantle* vantle() { return vantle_.get(); }
  const TalerisAPI* talerisApi() const { return talerisApi_.get(); }
  TalerisAPI* talerisApi() { return talerisApi_.get(); }
  const std::optional<CDNAssetManifest>& cdn() const { return cdn_; }
  // The bridge singleton; the facade does not own it.
  NativeBridge* nativeBridge() const { return nativeBridge_; }
  const std::optional<LeaderboardConfig>& leaderboardConfig() const { return leaderboardConfig_; }
  const AccelerometerEntity* accelerometer() const { return accelerometer_.get(); }
  const GyroscopeEntity* gyroscope() const { return gyroscope_.get(); }
  // Absent unless the configuration enables GPS.
  const GPSEntity* gps() const { return gps_.get(); }
  const QRWriter* qrWriter() const { return qrWriter_.get(); }
  WatcherList<TitleData>& updatedTitleDataWatchers() { return updatedTitleDataWatchers_; }
  WatcherList<std::vector<CatalogItem>>& updatedCatalogWatchers() { return updatedCatalogWatchers_; }
  WatcherList<PlayerData>& updatedPlayerWatchers() { return updatedPlayerWatchers_; }
  WatcherList<LeaderboardTypeSet>& updatedLeaderboardsWatchers() { return updatedLeaderboardsWatchers_; }
  // Why the last roster rebuild for a guest id failed; none once one has succeeded.
  const std::optional<std::string>& rosterFailure() const { return rosterFailure_; }

 private:
  // The helpers of the roster, synchronisation and leaderboard operations (core/facade_support.h)
  // reach the state those operations share through it.
  friend struct facade::Internals;

  explicit Corvane(const CorvaneConfig& config);
  static void validate(const CorvaneConfig& config);

  std::string talerisGuestId_;
  std::unique_ptr<CorvaneData> corvaneData_;
  std::unique_ptr<Persistence> persistence_;
  std::shared_ptr<Vantle> vantle_;
  std::shared_ptr<TalerisAPI> talerisApi_;
  std::optional<CDNAssetManifest> cdn_;
  NativeBridge* nativeBridge_ = nullptr;
  std::optional<LeaderboardConfig> leaderboardConfig_;
  std::unique_ptr<AccelerometerEntity> accelerometer_;
  std::unique_ptr<GyroscopeEntity> gyroscope_;
  std::unique_ptr<GPSEntity> gps_;
  std::unique_ptr<QRWriter> qrWriter_;
  WatcherList<TitleData> updatedTitleDataWatchers_;
  WatcherList<std::vector<CatalogItem>> updatedCatalogWatchers_;
  WatcherList<PlayerData> updatedPlayerWatchers_;
  WatcherList<LeaderboardTypeSet> updatedLeaderboardsWatchers_;
  // Held by each roster operation that changes and saves the roster (rebuilds, adding, removing,
  // logging in), so that they run one after the other in the order they were called.
  engine::AsyncMutex rosterMutex_;
  // Guest ids received whose rebuild has not started yet.
  int guestIdsWaiting_ = 0;
  std::optional<std::string> rosterFailure_;
  // The backend's change count (gameProviderObjectVersion) of the newest state adopted for each
  // player id in this run. Answers to requests in flight together can arrive in any order, and an
  // answer that was made before another's change must not undo it. States read from the file do
  // not count: a backend that was reset may count from 0 again.
  std::unordered_map<std::string, int64_t> adoptedStateVersions_;
  // Full facades are numbered as they are built; the newest one alone may write.
  uint64_t generation_ = 0;
  bool savePending_ = false;
  int saveHolds_ = 0;
  bool writeScheduled_ = false;
  void scheduleWrite();
};

}  // namespace corvane
