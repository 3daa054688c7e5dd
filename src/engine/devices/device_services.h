#pragma once
// What the platform tells the module about the device itself: motion sensors, the location service
// with its permission, and the cameras. On a phone these come from the operating system; on this
// desktop build the host feeds them (the host pipe's sensor, location and camera commands, or the
// C interface), and a sensor or location service the host has said nothing about does not exist.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::engine {

using Vector3 = std::array<float, 3>;
// x, y, z, w
using Quaternion = std::array<float, 4>;

// A picture in memory: width * height pixels, four bytes each (red, green, blue, alpha), rows top first.
struct Texture2D {
  int width = 0;
  int height = 0;
  std::string rgba;
};

enum class DeviceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

class MotionSensors {
 public:
  bool accelerometerPresent() const { return accelerometer_; }
  // In units of g, in the device's frame (x right, y up the screen, z out of the screen).
  Vector3 acceleration() const { return acceleration_; }
  // Where gravity pulls, judged from the last acceleration like the phone does.
  DeviceOrientation orientation() const;

  bool gyroscopePresent() const { return gyroscope_; }
  bool gyroscopeEnabled = false;
  Quaternion attitude() const { return attitude_; }
  // Radians per second around each axis.
  Vector3 rotationRate() const { return rotationRate_; }
  // The part of the acceleration due to gravity; with only the host's readings to go by, the
  // device is taken to be at rest, so gravity is the last acceleration and the user adds nothing.
  Vector3 gravity() const { return acceleration_; }
  Vector3 userAcceleration() const { return {0.f, 0.f, 0.f}; }

  void feedAcceleration(Vector3 acceleration);
  void feedGyroscope(Vector3 rotationRate, std::optional<Quaternion> attitude);

 private:
  bool accelerometer_ = false;
  bool gyroscope_ = false;
  Vector3 acceleration_{0.f, 0.f, 0.f};
  Vector3 rotationRate_{0.f, 0.f, 0.f};
  Quaternion attitude_{0.f, 0.f, 0.f, 1.f};
};

enum class LocationPermission { Granted, Denied, Pending };
enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };

struct LocationFix {
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;
  float horizontalAccuracy = 0.f;
  float verticalAccuracy = 0.f;
  // Unix seconds of the reading.
  double timestamp = 0.0;
};

class LocationService {
 public:
  static constexpr std::string_view FINE_LOCATION = "android.permission.ACCESS_FINE_LOCATION";

  // The device has a location service at all.
  bool present() const { return present_; }
  bool isEnabledByUser() const { return enabledByUser_; }
  // While the permission dialog is open the service is initializing; a refused permission is a
  // failure; otherwise it runs once started.
  LocationServiceStatus status() const;
  void start() { started_ = true; }
  void stop() { started_ = false; }
  std::optional<LocationFix> lastData() const { return lastFix_; }

  bool hasPermission(std::string_view permission) const;
  void requestPermission(std::string_view permission);
  int permissionRequests() const { return permissionRequests_; }

  // The platform's news: the permission as it now stands, a reading if there is one, and whether
  // the user has location turned on.
  void feed(LocationPermission permission, std::optional<LocationFix> fix, bool enabledByUser);

 private:
  bool present_ = false;
  bool enabledByUser_ = true;
  bool started_ = false;
  LocationPermission permission_ = LocationPermission::Pending;
  std::optional<LocationFix> lastFix_;
  int permissionRequests_ = 0;
};

struct CameraDevice {
  std::string name;
  bool isFrontFacing = false;
};

// The frames the cameras see. Every camera of this build shows the same picture: the last one fed.
class CameraFrames {
 public:
  CameraFrames();
  const std::vector<CameraDevice>& devices() const { return devices_; }
  void setDevices(std::vector<CameraDevice> devices) { devices_ = std::move(devices); }
  void setFrame(std::shared_ptr<const Texture2D> frame);
  std::shared_ptr<const Texture2D> frame() const { return frame_; }
  uint64_t framesFed() const { return framesFed_; }

 private:
  std::vector<CameraDevice> devices_;
  std::shared_ptr<const Texture2D> frame_;
  uint64_t framesFed_ = 0;
};

// A camera's video feed: what it shows while playing, the last picture while paused, nothing
// once stopped.
class CameraFeed {
 public:
  // A feed without frames yet reports this size, as phones do before the camera delivers.
  static constexpr int PLACEHOLDER_SIZE = 16;

  CameraFeed(std::shared_ptr<CameraFrames> source, std::string deviceName, int requestedWidth, int requestedHeight);

  const std::string& deviceName() const { return deviceName_; }
  int requestedWidth() const { return requestedWidth_; }
  int requestedHeight() const { return requestedHeight_; }
  void play() { state_ = State::Playing; }
  void pause();
  void stop();
  bool isPlaying() const { return state_ == State::Playing; }
  std::shared_ptr<const Texture2D> currentFrame() const;
  int width() const;
  int height() const;
  bool videoVerticallyMirrored() const { return false; }
  float videoRotationAngle() const { return 0.f; }

 private:
  enum class State { Stopped, Playing, Paused };
  std::shared_ptr<CameraFrames> source_;
  std::string deviceName_;
  int requestedWidth_;
  int requestedHeight_;
  State state_ = State::Stopped;
  std::shared_ptr<const Texture2D> held_;
};

struct DeviceServices {
  // The screen the camera feeds are requested at.
  int screenWidth = 1080;
  int screenHeight = 1920;
  MotionSensors motion;
  LocationService location;
  std::shared_ptr<CameraFrames> cameras = std::make_shared<CameraFrames>();
};

}  // namespace corvane::engine
