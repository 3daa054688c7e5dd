// The C interface's device readings: what a host reports of the phone's sensors, location
// service and cameras.
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "corvane/corvane.h"
#include "engine/devices/png_frame.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/views/device_commands.h"
#include "module/entry_guard.h"

namespace {

// Since isfinite turns away NaN as well as both infinities, one bad component is enough to refuse
// a whole reading.
bool finite(std::initializer_list<double> values) {
  for (double v : values) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

// Gives null while no runtime exists, which the status entry points answer with
// CORVANE_ERROR_NOT_RUNNING. The services belong to the current runtime, so each call fetches the
// pointer afresh instead of keeping it.
corvane::engine::DeviceServices* devices() {
  return corvane::engine::Runtime::exists() ? &corvane::engine::Runtime::current().devices() : nullptr;
}

// Both location entry points end here. The location service is fed after every check has passed,
// so a refused call changes nothing; an empty reading passes on the permission and the user's
// switch without a position.
corvane_status feedLocation(int permission, int enabledByUser, std::optional<corvane::engine::LocationFix> reading) {
  auto* d = devices();
  if (!d) return CORVANE_ERROR_NOT_RUNNING;
  // Relies on GRANTED being the lowest constant and PENDING the highest. A new constant placed
  // between them would pass this check and be mapped to Pending below.
  if (permission < CORVANE_LOCATION_GRANTED || permission > CORVANE_LOCATION_PENDING) return CORVANE_ERROR_BAD_ARGUMENT;
  // The flag crosses the C interface as an int, and a 2 is refused rather than taken as true.
  if (enabledByUser != 0 && enabledByUser != 1) return CORVANE_ERROR_BAD_ARGUMENT;
  const auto value = permission == CORVANE_LOCATION_GRANTED  ? corvane::engine::LocationPermission::Granted
                     : permission == CORVANE_LOCATION_DENIED ? corvane::engine::LocationPermission::Denied
                                                             : corvane::engine::LocationPermission::Pending;
  d->location.feed(value, reading, enabledByUser == 1);
  return CORVANE_OK;
}

}  // namespace

extern "C" {

using corvane::module::guarded;

corvane_status corvane_device_set_acceleration(float x, float y, float z) {
  return guarded("corvane_device_set_acceleration", [=] {
    auto* d = devices();
    if (!d) return CORVANE_ERROR_NOT_RUNNING;
    if (!finite({x, y, z})) return CORVANE_ERROR_BAD_ARGUMENT;
    d->motion.feedAcceleration({x, y, z});
    return CORVANE_OK;
  });
}

// A null attitude means the host reports rates alone; otherwise it must point to at least four
// floats. A non-finite attitude refuses the rates too, because feeding comes after both checks.
corvane_status corvane_device_set_gyroscope(float rate_x, float rate_y, float rate_z, const float* attitude) {
  return guarded("corvane_device_set_gyroscope", [=] {
    auto* d = devices();
    if (!d) return CORVANE_ERROR_NOT_RUNNING;
    if (!finite({rate_x, rate_y, rate_z})) return CORVANE_ERROR_BAD_ARGUMENT;
    std::optional<corvane::engine::Quaternion> q;
    if (attitude) {
      if (!finite({attitude[0], attitude[1], attitude[2], attitude[3]})) return CORVANE_ERROR_BAD_ARGUMENT;
      q = corvane::engine::Quaternion{attitude[0], attitude[1], attitude[2], attitude[3]};
    }
    d->motion.feedGyroscope({rate_x, rate_y, rate_z}, q);
    return CORVANE_OK;
  });
}

corvane_status corvane_device_set_location(int permission, int enabled_by_user) {
  return guarded("corvane_device_set_location",
                 [=] { return feedLocation(permission, enabled_by_user, std::nullopt); });
}

corvane_status corvane_device_set_location_fix(int permission, int enabled_by_user, double latitude, double longitude,
                                               double altitude, float horizontal_accuracy, float vertical_accuracy) {
  return guarded("corvane_device_set_location_fix", [=] {
    // Must precede the clock read below, which needs a current runtime. It also means bad
    // coordinates without a runtime are answered as not running.
    if (!devices()) return CORVANE_ERROR_NOT_RUNNING;
    // The finite check is needed beside the ranges: fabs(NaN) > 90 is false, so NaN would pass
    // them. The limits themselves are allowed: latitude 90 passes, 90.5 does not.
    if (!finite({latitude, longitude, altitude, horizontal_accuracy, vertical_accuracy}) || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 180) {
      return CORVANE_ERROR_BAD_ARGUMENT;
    }
    // The host passes no time, so the fix is stamped on arrival, in seconds. Dividing by 1000.0
    // keeps the fraction: 1500 ms becomes 1.5.
    const double now = static_cast<double>(corvane::engine::Runtime::current().clock().unixMs()) / 1000.0;
    return feedLocation(
        permission, enabled_by_user,
        corvane::engine::LocationFix{latitude, longitude, altitude, horizontal_accuracy, vertical_accuracy, now});
  });
}

corvane_status corvane_device_set_camera_frame(const unsigned char* rgba, int width, int height) {
  return guarded("corvane_device_set_camera_frame", [=] {
    auto* d = devices();
    if (!d) return CORVANE_ERROR_NOT_RUNNING;
    // Zero and negative sides must be refused before the casts below, where -1 would turn into a
    // huge size_t.
    if (!rgba || width <= 0 || height <= 0 || width > corvane::engine::MAX_FRAME_SIDE ||
        height > corvane::engine::MAX_FRAME_SIDE) {
      return CORVANE_ERROR_BAD_ARGUMENT;
    }
    auto frame = std::make_shared<corvane::engine::Texture2D>();
    frame->width = width;
    frame->height = height;
    // Copies the pixels, so the host may reuse its buffer once the call returns. That buffer must
    // hold four bytes a pixel, 24 for a 2 by 3 frame; widening each side first keeps the product
    // out of int arithmetic.
    frame->rgba.assign(reinterpret_cast<const char*>(rgba),
                       static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    d->cameras->setFrame(std::move(frame));
    return CORVANE_OK;
  });
}

const char* corvane_device_run_command(const char* command) {
  // Static so that the returned pointer outlives the call. The next command overwrites the text,
  // so a host that wants to keep it must copy it first.
  static std::string answer;
  // A literal needs no allocation, so this answer can still be returned after running out of
  // memory.
  static const char* const FAILED = "{\"ok\":false,\"error\":\"the module failed to handle the device command\"}";
  return guarded("corvane_device_run_command", FAILED, [command] {
    answer = command && devices() ? corvane::game::answerDeviceCommand(command)
                                  : std::string("{\"ok\":false,\"error\":\"the module is not running\"}");
    return answer.c_str();
  });
}

}  // extern "C"
