#pragma once
// The core facade: the one object through which the game reaches configuration, local data, the two
// backend clients, the host bridge and the device services. There is one current facade per
// process; each "INITIAL_LOAD" builds a new one and the previous one is not torn down.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/bridge/native_bridge.h"
#include "core/corvane_config.h"
#include "core/observer.h"
#include "engine/task.h"

namespace corvane {

struct CorvaneData;
struct TitleData;
struct CatalogItem;
struct PlayerData;
struct LeaderboardTypeSet;
class Persistence;
class Vantle;
class TalerisAPI;
class AccelerometerEntity;
class GyroscopeEntity;
class GPSEntity;
class QRWriter;

// Raised when the configuration lacks a section the facade cannot be built without.
class ConfigurationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by operations that need a client, the store or a device entity on a bare facade.
class NotAvailableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Corvane : public INativeMessageManager, public std::enable_shared_from_this<Corvane> {
 public:
  // Builds a facade and makes it current; throws ConfigurationError before anything changes.
  static std::shared_ptr<Corvane> initialize(const CorvaneConfig& config);
  static void deinit();
  static std::shared_ptr<Corvane> getInstance();
  // The current facade's game configuration (loading the local data first); absent without one.
  static std::optional<TitleData> getTitleData();

  ~Corvane() override;
  Corvane(const Corvane&) = delete;
  Corvane& operator=(const Corvane&) = delete;

  // False for the bare facade built without a player backend section.
  bool isFull() const { return vantle != nullptr; }

  // Local data.
  CorvaneData load(bool forceUpdate);
  CorvaneData& getCorvaneData();
  void save();
  void reset();
  const std::string& getTalerisGuestId() const { return talerisGuestId; }

  // INativeMessageManager
  engine::Task<void> receiveTalerisId(std::string talerisGuestId) override;
  void openScene(const std::string& sceneName) override;
  engine::Task<void> initialLoad(InitialLoad initialLoad) override;

  // NFC pass-through: the payload goes out unchanged; callers read the answer's status and type.
  engine::Task<NativeResponse> readNFC(std::string payload);
  engine::Task<NativeResponse> writeNFC(std::string payload);
  engine::Task<std::string> readStringFromNFC(std::string payload);

  void subscribeToUpdatedTitleData(WatcherCallback<TitleData> watcher) { updatedTitleDataWatchers.add(std::move(watcher)); }
  void subscribeToUpdatedCatalog(WatcherCallback<std::vector<CatalogItem>> watcher) {
    updatedCatalogWatchers.add(std::move(watcher));
  }
  void subscribeToUpdatedPlayer(WatcherCallback<PlayerData> watcher) { updatedPlayerWatchers.add(std::move(watcher)); }
  void subscribeToUpdatedLeaderboard(WatcherCallback<LeaderboardTypeSet> watcher) {
    updatedLeaderboardsWatchers.add(std::move(watcher));
  }

  void initializeLeaderboardsIfNeeded();

  // Roster lookups.
  PlayerData* getActivePlayer();
  void setActivePlayer(const PlayerData& player);

  std::string talerisGuestId;
  std::unique_ptr<CorvaneData> corvaneData;
  std::unique_ptr<Persistence> persistence;
  std::shared_ptr<Vantle> vantle;
  std::shared_ptr<TalerisAPI> talerisApi;
  std::optional<CDNAssetManifest> cdn;
  NativeBridge* nativeBridge = nullptr;
  std::optional<LeaderboardConfig> leaderboardConfig;
  std::unique_ptr<AccelerometerEntity> accelerometer;
  std::unique_ptr<GyroscopeEntity> gyroscope;
  std::unique_ptr<GPSEntity> gps;
  std::unique_ptr<QRWriter> qrWriter;
  WatcherList<TitleData> updatedTitleDataWatchers;
  WatcherList<std::vector<CatalogItem>> updatedCatalogWatchers;
  WatcherList<PlayerData> updatedPlayerWatchers;
  WatcherList<LeaderboardTypeSet> updatedLeaderboardsWatchers;

 private:
  explicit Corvane(const CorvaneConfig& config);
  static void validate(const CorvaneConfig& config);
  void requireFull(const char* operation) const;
};

}  // namespace corvane
