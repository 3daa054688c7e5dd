#pragma once
// The motion and location services the facade owns, over what the platform reports
// (engine/devices/device_services.h). A sensor the device does not have reads as zero.
#include <memory>
#include <optional>
#include <string>

#include "engine/devices/device_services.h"
#include "engine/task.h"

namespace corvane {

using Vector3 = engine::Vector3;
using Quaternion = engine::Quaternion;
using LocationFix = engine::LocationFix;

class AccelerometerEntity {
 public:
  AccelerometerEntity();
  // Asked of the device each time: on this build a sensor appears with its first reading.
  bool supported() const;
  // The acceleration turned into the game's axes for the way the device lies.
  Vector3 getDirection() const;
};

class GyroscopeEntity {
 public:
  GyroscopeEntity();
  static constexpr Quaternion rotation{0.f, 0.f, 1.f, 0.f};
  bool supported() const;
  // attitude * rotation, or rotation itself without a gyroscope.
  Quaternion getRotation() const;
  Vector3 getGravity() const;
  Vector3 getAcceleration() const;
  Vector3 getRotationRate() const;
};

enum class GPSStatus {
  notStarted = 0,
  notSupported = 1,
  notEnabled = 2,
  awaitingPermissions = 3,
  running = 4,
  stopped = 5,
  timedout = 6
};

const char* gpsStatusName(GPSStatus status);

class GPSEntity {
 public:
  // One-second waits for the location service to leave its initializing state.
  static constexpr int permissionTimeout = 20;
  bool enabled = false;
  bool isInitialized = false;
  GPSStatus status = GPSStatus::notStarted;

  // The first start initializes; once initialized, a start starts the location service.
  engine::Task<void> start();
  void stop();
  std::optional<LocationFix> getCurrentLocation() const;

 private:
  engine::Task<void> startGPS();
  // Waits that outlive this entity (a replaced facade goes away) end at their next step.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// QR images of a text, for showing a player's artifact id.
class QRWriter {
 public:
  using Image = engine::Texture2D;
  Image getQRTexture(const std::string& value, int height, int width) const;
};

}  // namespace corvane
