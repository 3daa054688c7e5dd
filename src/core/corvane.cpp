#include "core/corvane.h"

#include "core/analytics_tracker.h"
#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "core/devices/device_entities.h"
#include "core/facade_support.h"
#include "core/scene_controller.h"
#include "core/store/corvane_data.h"
#include "core/store/persistence.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane {
namespace {
std::shared_ptr<Corvane>& currentFacade() {
  static std::shared_ptr<Corvane> facade;
  return facade;
}
// The newest full facade, whatever is current (the start scene's bare facade, or none after deinit).
uint64_t& newestFullGeneration() {
  static uint64_t generation = 0;
  return generation;
}
std::weak_ptr<Corvane>& newestFull() {
  static std::weak_ptr<Corvane> facade;
  return facade;
}
}  // namespace

void Corvane::validate(const CorvaneConfig& config) {
  if (!config.vantle) return;
  if (!config.persistence) throw ConfigurationError("Configuration is missing the \"persistence\" section");
  if (!config.gameAssets) throw ConfigurationError("Configuration is missing the \"gameAssets\" section");
  if (!config.gameAssets->override_) throw ConfigurationError("Configuration is missing \"gameAssets.override\"");
  if (!config.hardwareAccess) throw ConfigurationError("Configuration is missing the \"hardwareAccess\" section");
}

Corvane::Corvane(const CorvaneConfig& config) {
  if (!config.vantle) return;
  vantle_ = std::make_shared<Vantle>(*config.vantle);
  try {
    persistence_ = std::make_unique<Persistence>(*config.persistence);
  } catch (const std::invalid_argument& e) {
    throw ConfigurationError(std::string("Configuration has no usable \"persistence\" section: ") + e.what());
  }
  talerisApi_ = std::make_shared<TalerisAPI>(config.talerisApi.value_or(TalerisAPIConfig{}));
  cdn_ = config.gameAssets;
  cdn_->AssignURL();
  nativeBridge_ = &NativeBridge::getInstance();
  leaderboardConfig_ = config.leaderboard;
  accelerometer_ = std::make_unique<AccelerometerEntity>();
  gyroscope_ = std::make_unique<GyroscopeEntity>();
  if (config.hardwareAccess->GPS.value_or(false)) {
    gps_ = std::make_unique<GPSEntity>();
    engine::detach(gps_->start());
  }
  qrWriter_ = std::make_unique<QRWriter>();
}

Corvane::~Corvane() = default;

std::shared_ptr<Corvane> Corvane::initialize(const CorvaneConfig& config) {
  validate(config);
  std::shared_ptr<Corvane> facade(new Corvane(config));
  if (facade->isFull()) {
    // The facade being replaced asked for its saves while it was the newest: they reach the disk
    // before the new facade can read the file.
    if (auto previous = newestFull().lock()) previous->writePendingSave();
    facade->generation_ = ++newestFullGeneration();
    newestFull() = facade;
    facade->vantle_->setSessionTokenLookup(
        [weak = std::weak_ptr<Corvane>(facade)](const std::string& playerId) -> std::optional<std::string> {
          auto self = weak.lock();
          if (!self || !self->corvaneData_ || !self->corvaneData_->players) return std::nullopt;
          for (const auto& player : *self->corvaneData_->players) {
            if (player.state && player.state->playerId == playerId) return player.sessionToken;
          }
          return std::nullopt;
        });
    NativeBridge::getInstance().setManager(facade);
  }
  currentFacade() = facade;
  return facade;
}

AnalyticsTracker& Corvane::getAnalyticsTracker() { return corvane::getAnalyticsTracker(); }

void Corvane::deinit() { currentFacade().reset(); }

std::shared_ptr<Corvane> Corvane::getInstance() { return currentFacade(); }

std::optional<TitleData> Corvane::getTitleData() {
  auto facade = currentFacade();
  if (!facade) return std::nullopt;
  return facade->getCorvaneData().titleData;
}

namespace {
// What the file holds, or a new empty record when there is no file or nothing readable in it.
CorvaneData readOrEmpty(Persistence* persistence) {
  std::optional<CorvaneData> loaded;
  if (persistence) loaded = persistence->load();
  return loaded ? std::move(*loaded) : CorvaneData{};
}
}  // namespace

CorvaneData& Corvane::reloadFromFile() {
  // A read of the file sees every save asked for before it, as if each had been written at once.
  writePendingSave();
  corvaneData_ = std::make_unique<CorvaneData>(readOrEmpty(persistence_.get()));
  return *corvaneData_;
}

CorvaneData Corvane::load(bool forceUpdate) {
  if (forceUpdate) return reloadFromFile();
  writePendingSave();
  return readOrEmpty(persistence_.get());
}

CorvaneData& Corvane::getCorvaneData() {
  if (!corvaneData_) reloadFromFile();
  return *corvaneData_;
}

bool Corvane::isReplaced() const { return generation_ != 0 && generation_ != newestFullGeneration(); }

void Corvane::save() {
  // A bare facade has no file; an empty record must never be written over the real one.
  if (!persistence_) {
    engine::log::warning(facade::notAvailable("save"));
    return;
  }
  if (isReplaced()) {
    engine::log::info("save skipped: this facade has been replaced by a later INITIAL_LOAD");
    return;
  }
  if (saveHolds_ > 0) {
    savePending_ = true;
    return;
  }
  scheduleWrite();
}

void Corvane::saveLocalChange() {
  if (saveHolds_ == 0 || !persistence_ || isReplaced()) {
    save();
    return;
  }
  scheduleWrite();
}

void Corvane::scheduleWrite() {
  if (writeScheduled_) return;
  savePending_ = true;
  if (!engine::Runtime::exists()) {
    writePendingSave();
    return;
  }
  writeScheduled_ = true;
  // Held until the write: a save asked for is written even if the facade is let go meanwhile.
  engine::Runtime::current().loop().addTurnEndWrite([self = shared_from_this()] {
    self->writeScheduled_ = false;
    self->writePendingSave();
  });
}

Corvane::SaveHold::SaveHold(std::shared_ptr<Corvane> facade) : facade_(std::move(facade)) {
  if (facade_) ++facade_->saveHolds_;
}

Corvane::SaveHold::~SaveHold() {
  if (!facade_) return;
  if (--facade_->saveHolds_ == 0 && facade_->savePending_) facade_->save();
}

void Corvane::writePendingSave() {
  if (!savePending_) return;
  savePending_ = false;
  if (isReplaced()) {
    engine::log::info("save skipped: this facade has been replaced by a later INITIAL_LOAD");
    return;
  }
  try {
    // The text is made now; the disk is the writer thread's (a failure is logged when it is seen).
    persistence_->saveInBackground(getCorvaneData());
  } catch (const std::exception& e) {
    // Whoever asked for the save has moved on; the failure is reported as any failed write is.
    engine::log::error("error saving data to: " + persistence_->path().string());
    engine::log::error(std::string("error: ") + e.what());
  }
}

void Corvane::reset() {
  if (!persistence_) {
    engine::log::warning(facade::notAvailable("reset"));
    return;
  }
  if (isReplaced()) {
    engine::log::info("reset skipped: this facade has been replaced by a later INITIAL_LOAD");
    return;
  }
  savePending_ = false;
  persistence_->deleteFile();
}

void Corvane::openScene(const std::string& sceneName) {
  if (!SceneController::instance) throw NotAvailableError("No scene controller to open " + sceneName);
  SceneController::instance->openScene(sceneName);
}

engine::Task<void> Corvane::initialLoad(InitialLoad initialLoad) {
  auto self = shared_from_this();
  co_await receiveTalerisId(initialLoad.talerisId.value_or(""));
  if (cdn_) cdn_->AssignURL();
  openScene(initialLoad.sceneName.value_or(""));
}

engine::Task<NativeResponse> Corvane::readNFC(std::string payload) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "readNFC");
  co_return co_await nativeBridge_->sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, std::move(payload)));
}

engine::Task<NativeResponse> Corvane::writeNFC(std::string payload) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "writeNFC");
  co_return co_await nativeBridge_->sendMessageAsync(GameletMessage(GameletMessageType::NFC_WRITE, std::move(payload)));
}

engine::Task<std::string> Corvane::readStringFromNFC(std::string payload) {
  auto self = shared_from_this();
  auto response = co_await readNFC(std::move(payload));
  co_return response.payload.value_or("");
}

void Corvane::initializeLeaderboardsIfNeeded() {
  auto& data = getCorvaneData();
  if (!data.leaderboards) data.leaderboards = LeaderboardTypeSet{};
  if (auto* active = getActivePlayer()) {
    if (!active->playerAroundLeaderboards) active->playerAroundLeaderboards = LeaderboardTypeSet{};
    if (!active->onlyFollowedLeaderboards) active->onlyFollowedLeaderboards = LeaderboardTypeSet{};
  }
}

}  // namespace corvane
