/*
 * Reads motion and location through the runtime's device services and draws texts as QR images.
 * The sensor getters keep no readings: each call asks the device again and falls back to a fixed
 * value when the sensor is absent. Location is stateful: start runs as a coroutine, the first
 * successful one only initializes, and a further start sets the service running. Its waits can
 * outlast the entity, so members are touched after a wait only once the entity is known to exist.
 */
#include "core/devices/device_entities.h"

#include <qrencode.h>

#include "engine/main_loop.h"
#include "engine/runtime.h"

namespace corvane {
namespace {

engine::DeviceServices& device() { return engine::Runtime::current().devices(); }

}  // namespace

AccelerometerEntity::AccelerometerEntity() = default;

bool AccelerometerEntity::supported() const { return device().motion.accelerometerPresent(); }

Vector3 AccelerometerEntity::getDirection() const {
  if (!supported()) return {0.f, 0.f, 0.f};
  const auto& motion = device().motion;
  const auto [ax, ay, az] = motion.acceleration();
  switch (motion.orientation()) {
    // Lying flat swaps the y and z axes, with a sign that depends on which side is up. Face up, a
    // reading of (0, 0.2, -1) becomes (0, -1, 0.2).
    case engine::DeviceOrientation::FaceDown: return {ax, az, -ay};
    case engine::DeviceOrientation::FaceUp: return {ax, az, ay};
    default: return {ax, ay, -az};
  }
}

GyroscopeEntity::GyroscopeEntity() {
  auto& motion = device().motion;
  // The gyroscope is switched on only if the device reports one at construction.
  if (motion.gyroscopePresent()) motion.gyroscopeEnabled = true;
}

bool GyroscopeEntity::supported() const { return device().motion.gyroscopePresent(); }

Quaternion GyroscopeEntity::getRotation() const {
  if (!supported()) return rotation;
  const auto [x, y, z, w] = device().motion.attitude();
  const auto [rx, ry, rz, rw] = rotation;
  // The quaternion product, whose operand order matters. With the fixed rotation (0, 0, 1, 0) it
  // reduces to (y, -x, w, -z), so an identity attitude (0, 0, 0, 1) gives (0, 0, 1, 0).
  return {w * rx + x * rw + y * rz - z * ry, w * ry + y * rw + z * rx - x * rz, w * rz + z * rw + x * ry - y * rx,
          w * rw - x * rx - y * ry - z * rz};
}

Vector3 GyroscopeEntity::getGravity() const { return supported() ? device().motion.gravity() : Vector3{0.f, 0.f, 0.f}; }
Vector3 GyroscopeEntity::getAcceleration() const {
  return supported() ? device().motion.userAcceleration() : Vector3{0.f, 0.f, 0.f};
}
Vector3 GyroscopeEntity::getRotationRate() const {
  return supported() ? device().motion.rotationRate() : Vector3{0.f, 0.f, 0.f};
}

const char* gpsStatusName(GPSStatus status) {
  switch (status) {
    case GPSStatus::notStarted: return "notStarted";
    case GPSStatus::notSupported: return "notSupported";
    case GPSStatus::notEnabled: return "notEnabled";
    case GPSStatus::awaitingPermissions: return "awaitingPermissions";
    case GPSStatus::running: return "running";
    case GPSStatus::stopped: return "stopped";
    case GPSStatus::timedout: return "timedout";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "notStarted";
}

engine::Task<void> GPSEntity::start() {
  // A failed initialization leaves the flag false, so the next start goes through it again.
  if (!isInitialized) {
    co_await startGPS();
    co_return;
  }
  auto& location = device().location;
  if (location.status() == engine::LocationServiceStatus::Stopped) {
    location.start();
    status = GPSStatus::running;
  }
}

engine::Task<void> GPSEntity::startGPS() {
  // Taken before the first wait, since the coroutine's own copy stays readable after the entity is
  // destroyed.
  std::weak_ptr<const int> life = alive_;
  auto& location = device().location;
  // Without a location service there is nothing to initialize, and a service the device reports
  // later must still get its initialization: the entity stays uninitialized.
  if (!location.present()) {
    status = GPSStatus::notSupported;
    co_return;
  }
  if (!location.isEnabledByUser()) {
    // This does not end the attempt: after one second the loop below still checks the service.
    status = GPSStatus::notEnabled;
    co_await engine::waitSeconds(1);
    if (life.expired()) co_return;
  }
  int waitsLeft = permissionTimeout;
  // The service is looked up again on every pass rather than held across a wait. At one second a
  // pass, 20 passes give up after about 20 seconds.
  while (device().location.status() == engine::LocationServiceStatus::Initializing && waitsLeft > 0) {
    auto& service = device().location;
    if (!service.hasPermission(engine::LocationService::FINE_LOCATION)) {
      service.requestPermission(engine::LocationService::FINE_LOCATION);
    }
    status = GPSStatus::awaitingPermissions;
    co_await engine::waitSeconds(1);
    if (life.expired()) co_return;
    --waitsLeft;
  }
  // Out of waits while still initializing, or refused.
  const auto ended = device().location.status();
  if (ended == engine::LocationServiceStatus::Initializing || ended == engine::LocationServiceStatus::Failed) {
    status = GPSStatus::timedout;
    co_return;
  }
  enabled = true;
  isInitialized = true;
}

void GPSEntity::stop() {
  auto& location = device().location;
  // In any other service state the call leaves both the service and the status as they were.
  if (location.status() == engine::LocationServiceStatus::Running) {
    location.stop();
    status = GPSStatus::stopped;
  }
}

std::optional<LocationFix> GPSEntity::getCurrentLocation() const { return device().location.lastData(); }

QRWriter::Image QRWriter::getQRTexture(const std::string& value, int height, int width) const {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  // Four 0xff bytes per pixel make an opaque white image, so only dark modules need drawing and a
  // failed encoding returns a blank picture.
  image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, '\xff');
  // Passing the length lets the text hold zero bytes, and version 0 lets libqrencode choose the
  // symbol size. The result is null for empty text or text too long for a symbol; otherwise
  // QRcode_free releases it.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(value.size()), reinterpret_cast<const unsigned char*>(value.data()), 0,
                        QR_ECLEVEL_L),
      &QRcode_free);
  if (!code) return image;
  // A quiet zone of four modules on every side, which readers need to find the code.
  const int modules = code->width;
  const int span = modules + 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Maps a pixel to its module, multiplying first to keep precision. For 21 modules the span
      // is 29: in a 290-pixel width, x = 39 gives -1, still margin, and x = 40 gives module 0.
      int mx = x * span / width - 4;
      int my = y * span / height - 4;
      if (mx < 0 || my < 0 || mx >= modules || my >= modules) continue;
      // The lowest bit of a libqrencode module holds its colour; the other bits describe its role.
      bool dark = code->data[my * modules + mx] & 1;
      if (dark) {
        auto* px = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        px[0] = px[1] = px[2] = 0;
      }
    }
  }
  return image;
}

}  // namespace corvane
