/*
 * Keeps the latest readings fed in for motion, location and cameras, and works out orientation,
 * service status and current picture from them when asked. Feeding a sensor or the location
 * service also marks it as present. Camera feeds share their frame source, so a new frame shows in
 * playing feeds at once, while a paused feed keeps its own picture and a stopped one has none.
 */
#include "engine/devices/device_services.h"

#include <cmath>

namespace corvane::engine {

DeviceOrientation MotionSensors::orientation() const {
  if (!accelerometer_) return DeviceOrientation::Unknown;
  const float ax = acceleration_[0], ay = acceleration_[1], az = acceleration_[2];
  const float fx = std::fabs(ax), fy = std::fabs(ay), fz = std::fabs(az);
  // Too little pull to tell (free fall or no reading worth the name).
  if (fx + fy + fz < 0.1f) return DeviceOrientation::Unknown;
  // The axis with the strongest pull decides, and its sign picks the side; on a tie z wins over y,
  // and y over x. For example (0, -1, 0) is Portrait and (0, 0, -1) is FaceUp.
  if (fz >= fx && fz >= fy) return az < 0 ? DeviceOrientation::FaceUp : DeviceOrientation::FaceDown;
  if (fy >= fx) return ay < 0 ? DeviceOrientation::Portrait : DeviceOrientation::PortraitUpsideDown;
  return ax < 0 ? DeviceOrientation::LandscapeLeft : DeviceOrientation::LandscapeRight;
}

void MotionSensors::feedAcceleration(Vector3 acceleration) {
  accelerometer_ = true;
  acceleration_ = acceleration;
}

void MotionSensors::feedGyroscope(Vector3 rotationRate, std::optional<Quaternion> attitude) {
  gyroscope_ = true;
  rotationRate_ = rotationRate;
  // Without an attitude the previous one stays, which is the identity rotation until one is fed.
  if (attitude) attitude_ = *attitude;
}

LocationServiceStatus LocationService::status() const {
  // Permission is judged before started_, so a service that was started still reports Initializing
  // or Failed until permission is granted.
  if (permission_ == LocationPermission::Pending) return LocationServiceStatus::Initializing;
  if (permission_ == LocationPermission::Denied) return LocationServiceStatus::Failed;
  return started_ ? LocationServiceStatus::Running : LocationServiceStatus::Stopped;
}

bool LocationService::hasPermission(std::string_view permission) const {
  return permission == FINE_LOCATION && permission_ == LocationPermission::Granted;
}

void LocationService::requestPermission(std::string_view permission) {
  if (permission == FINE_LOCATION) ++permissionRequests_;
}

void LocationService::feed(LocationPermission permission, std::optional<LocationFix> fix, bool enabledByUser) {
  present_ = true;
  permission_ = permission;
  enabledByUser_ = enabledByUser;
  // News without a reading keeps the last fix, so a change of permission alone does not lose it.
  if (fix) lastFix_ = fix;
}

CameraFrames::CameraFrames() : devices_{{"Back camera", false}, {"Front camera", true}} {}

void CameraFrames::setFrame(std::shared_ptr<const Texture2D> frame) {
  frame_ = std::move(frame);
  ++framesFed_;
}

CameraFeed::CameraFeed(std::shared_ptr<CameraFrames> source, std::string deviceName, int requestedWidth,
                       int requestedHeight)
    : source_(std::move(source)),
      deviceName_(std::move(deviceName)),
      requestedWidth_(requestedWidth),
      requestedHeight_(requestedHeight) {}

void CameraFeed::pause() {
  if (state_ != State::Playing) return;
  // Holding the pointer freezes the picture: a later setFrame swaps the source's pointer and
  // leaves this one alone.
  held_ = source_->frame();
  state_ = State::Paused;
}

void CameraFeed::stop() {
  held_.reset();
  state_ = State::Stopped;
}

std::shared_ptr<const Texture2D> CameraFeed::currentFrame() const {
  switch (state_) {
    case State::Playing: return source_->frame();
    case State::Paused: return held_;
    case State::Stopped: break;
  }
  return nullptr;
}

int CameraFeed::width() const {
  auto frame = currentFrame();
  return frame ? frame->width : PLACEHOLDER_SIZE;
}

int CameraFeed::height() const {
  auto frame = currentFrame();
  return frame ? frame->height : PLACEHOLDER_SIZE;
}

}  // namespace corvane::engine
