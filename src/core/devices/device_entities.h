#pragma once
// Device services the facade owns. This desktop build has no motion sensors and no location
// service, so the entities report themselves unsupported instead of inventing readings.
#include <array>
#include <string>

#include "engine/task.h"

namespace corvane {

using Vector3 = std::array<float, 3>;
using Quaternion = std::array<float, 4>;

class AccelerometerEntity {
 public:
  AccelerometerEntity();
  bool supported = false;
  Vector3 getDirection() const { return {0.f, 0.f, 0.f}; }
};

class GyroscopeEntity {
 public:
  GyroscopeEntity();
  bool supported = false;
  static constexpr Quaternion rotation{0.f, 0.f, 1.f, 0.f};
  Vector3 getGravity() const { return {0.f, 0.f, 0.f}; }
  Vector3 getAcceleration() const { return {0.f, 0.f, 0.f}; }
  Vector3 getRotationRate() const { return {0.f, 0.f, 0.f}; }
};

enum class GPSStatus { notStarted = 0, notSupported = 1, notEnabled = 2, awaitingPermissions = 3, running = 4, stopped = 5, timedout = 6 };

class GPSEntity {
 public:
  static constexpr int permissionTimeout = 20;
  bool enabled = false;
  bool isInitialized = false;
  GPSStatus status = GPSStatus::notStarted;
  // Without a location service the start ends at once as not supported.
  engine::Task<void> start();
  void stop();
};

// QR images of a text, for showing a player's artifact id.
class QRWriter {
 public:
  struct Image {
    int width = 0;
    int height = 0;
    std::string rgba;  // width * height * 4 bytes
  };
  Image getQRTexture(const std::string& value, int height, int width) const;
};

}  // namespace corvane
