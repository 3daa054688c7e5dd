// The C interface's device readings: what a host reports of the phone's sensors, location
// service and cameras.
#include <cmath>
#include <memory>
#include <string>

#include "corvane/corvane.h"
#include "engine/devices/png_frame.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/views/device_commands.h"

namespace {

bool finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

corvane::engine::DeviceServices* devices() {
  return corvane::engine::Runtime::exists() ? &corvane::engine::Runtime::current().devices() : nullptr;
}

}  // namespace

extern "C" {

int corvane_set_acceleration(float x, float y, float z) {
  auto* d = devices();
  if (!d || !finite({x, y, z})) return -1;
  d->motion.feedAcceleration({x, y, z});
  return 0;
}

int corvane_set_gyroscope(float rate_x, float rate_y, float rate_z, const float* attitude) {
  auto* d = devices();
  if (!d || !finite({rate_x, rate_y, rate_z})) return -1;
  std::optional<corvane::engine::Quaternion> q;
  if (attitude) {
    if (!finite({attitude[0], attitude[1], attitude[2], attitude[3]})) return -1;
    q = corvane::engine::Quaternion{attitude[0], attitude[1], attitude[2], attitude[3]};
  }
  d->motion.feedGyroscope({rate_x, rate_y, rate_z}, q);
  return 0;
}

int corvane_set_location(int permission, int enabled_by_user, const corvane_location_fix* fix) {
  auto* d = devices();
  if (!d || permission < CORVANE_LOCATION_GRANTED || permission > CORVANE_LOCATION_PENDING) return -1;
  if (enabled_by_user != 0 && enabled_by_user != 1) return -1;
  std::optional<corvane::engine::LocationFix> reading;
  if (fix) {
    if (!finite({fix->latitude, fix->longitude, fix->altitude, fix->horizontal_accuracy, fix->vertical_accuracy}) ||
        std::fabs(fix->latitude) > 90 || std::fabs(fix->longitude) > 180) {
      return -1;
    }
    reading = corvane::engine::LocationFix{fix->latitude,
                                           fix->longitude,
                                           fix->altitude,
                                           fix->horizontal_accuracy,
                                           fix->vertical_accuracy,
                                           static_cast<double>(corvane::engine::Runtime::current().clock().unixMs()) / 1000.0};
  }
  const auto value = permission == CORVANE_LOCATION_GRANTED  ? corvane::engine::LocationPermission::Granted
                     : permission == CORVANE_LOCATION_DENIED ? corvane::engine::LocationPermission::Denied
                                                             : corvane::engine::LocationPermission::Pending;
  d->location.feed(value, reading, enabled_by_user == 1);
  return 0;
}

int corvane_set_camera_frame(const unsigned char* rgba, int width, int height) {
  auto* d = devices();
  if (!d || !rgba || width <= 0 || height <= 0 || width > corvane::engine::MAX_FRAME_SIDE ||
      height > corvane::engine::MAX_FRAME_SIDE) {
    return -1;
  }
  auto frame = std::make_shared<corvane::engine::Texture2D>();
  frame->width = width;
  frame->height = height;
  frame->rgba.assign(reinterpret_cast<const char*>(rgba), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  d->cameras->setFrame(std::move(frame));
  return 0;
}

const char* corvane_device_command(const char* command) {
  static std::string answer;
  try {
    answer = command && devices() ? corvane::game::answerDeviceCommand(command)
                                  : std::string("{\"ok\":false,\"error\":\"the module is not running\"}");
  } catch (const std::exception& e) {
    corvane::engine::log::error(std::string("device command failed: ") + e.what());
    answer = "{\"ok\":false,\"error\":\"the module failed to handle the device command\"}";
  }
  return answer.c_str();
}

}  // extern "C"
