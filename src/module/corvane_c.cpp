/*
 * Gives a C host its way into the engine: settings, start and stop, frames and time, messages,
 * log, rendering and pointer input. Work is done inside guarded, which gets the entry's name and,
 * where the result is not a status, the value to answer with on failure. One runtime and one clock
 * exist at a time; corvane_start makes them, corvane_stop drops them, and a null pointer means not
 * running. The message and log sinks do not depend on the runtime and can be set before the start.
 */
#include "corvane/corvane.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane_version.h"
#include "core/store/file_io.h"
#include "engine/assets/asset_system.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/game_scenes.h"
#include "game/views/frame.h"
#include "game/views/screen_probe.h"
#include "module/entry_guard.h"

namespace {

// Null whenever the module is stopped, which is what the entries test. The static inside the
// function is created on first use, not when the library loads.
std::unique_ptr<corvane::engine::Runtime>& runtime() {
  static std::unique_ptr<corvane::engine::Runtime> r;
  return r;
}

// Without its art the screens have nothing to show; say so once, plainly, before anything waits.
void reportMissingArt() {
  auto& assets = corvane::engine::AssetSystem::instance();
  if (assets.rootFound()) return;
  std::string looked;
  for (const auto& candidate : corvane::engine::AssetSystem::defaultRootCandidates()) {
    // The separator goes in front of all but the first path, so two candidates read "a, b".
    looked += (looked.empty() ? "" : ", ") + candidate.string();
  }
  corvane::engine::log::error("No art folder found (looked for manifest.json in " + looked +
                              "); set CORVANE_ASSETS_DIR to the folder that holds the art");
}

// The runtime's clock: the system's, moved on by whatever the host skipped.
std::unique_ptr<corvane::engine::SkippingClock>& loopClock() {
  static std::unique_ptr<corvane::engine::SkippingClock> c;
  return c;
}

// At 16 ms a frame, about 62 frames fit in a second.
constexpr int DEFAULT_FRAME_MS = 16;

// The log sink hands the engine's level over as it is.
static_assert(static_cast<int>(corvane::engine::LogLevel::Error) == CORVANE_LOG_ERROR);
static_assert(static_cast<int>(corvane::engine::LogLevel::Warning) == CORVANE_LOG_WARNING);
static_assert(static_cast<int>(corvane::engine::LogLevel::Info) == CORVANE_LOG_INFO);

}  // namespace

// The handle behind the C interface's settings: owned copies of what the setters were given.
struct corvane_settings {
  // The three texts start empty and corvane_start refuses settings in which one still is; only the
  // frame time has a usable default.
  std::string dataDir;
  std::string deviceId;
  std::string language;
  int frameMs = DEFAULT_FRAME_MS;
};

using corvane::module::guarded;

namespace {

// The text settings: each takes a non-empty text.
corvane_status setText(const char* entry, corvane_settings* settings, const char* value,
                       std::string corvane_settings::*field) {
  // The member pointer selects which text to write, so the three setters share one check. A
  // refused value leaves the earlier one in place.
  return guarded(entry, [&] {
    if (!settings || !value || !*value) return CORVANE_ERROR_BAD_ARGUMENT;
    settings->*field = value;
    return CORVANE_OK;
  });
}

}  // namespace

extern "C" {

const char* corvane_version(void) {
  return guarded("corvane_version", CORVANE_VERSION_STRING, [] { return corvane::moduleVersion(); });
}

corvane_settings* corvane_settings_new(void) {
  // The caller owns the handle and gives it back through corvane_settings_free. A failed
  // allocation gives null.
  return guarded("corvane_settings_new", static_cast<corvane_settings*>(nullptr), [] { return new corvane_settings; });
}

void corvane_settings_free(corvane_settings* settings) {
  guarded("corvane_settings_free", CORVANE_OK, [settings] {
    // Deleting null does nothing, so a null handle is accepted.
    delete settings;
    return CORVANE_OK;
  });
}

corvane_status corvane_settings_set_data_dir(corvane_settings* settings, const char* data_dir) {
  return setText("corvane_settings_set_data_dir", settings, data_dir, &corvane_settings::dataDir);
}

corvane_status corvane_settings_set_device_id(corvane_settings* settings, const char* device_id) {
  return setText("corvane_settings_set_device_id", settings, device_id, &corvane_settings::deviceId);
}

corvane_status corvane_settings_set_language(corvane_settings* settings, const char* language) {
  return setText("corvane_settings_set_language", settings, language, &corvane_settings::language);
}

corvane_status corvane_settings_set_frame_ms(corvane_settings* settings, int frame_ms) {
  return guarded("corvane_settings_set_frame_ms", [&] {
    if (!settings || frame_ms <= 0) return CORVANE_ERROR_BAD_ARGUMENT;
    settings->frameMs = frame_ms;
    return CORVANE_OK;
  });
}

corvane_status corvane_start(const corvane_settings* settings) {
  return guarded("corvane_start", [settings] {
    // A second start is refused and the running module is left alone.
    if (runtime()) return CORVANE_ERROR_ALREADY_RUNNING;
    if (!settings || settings->dataDir.empty() || settings->deviceId.empty() || settings->language.empty()) {
      return CORVANE_ERROR_BAD_ARGUMENT;
    }
    corvane::engine::PlatformSettings platform;
    platform.persistentDataPath = settings->dataDir;
    platform.deviceUniqueIdentifier = settings->deviceId;
    platform.systemLanguage = settings->language;
    platform.targetFrameMs = settings->frameMs;
    try {
      corvane::createPrivateFolders(platform.persistentDataPath);
    } catch (const std::exception&) {
      // The first save names the folder and the cause in the log.
    }
    // A start that fails half-way leaves nothing running, so that the host may try again.
    struct Undo {
      // Set only after the first frame has run, so an exception or early exit before that point
      // makes the destructor clear everything.
      bool started = false;
      ~Undo() {
        if (started) return;
        // The runtime was given a plain pointer to the clock, so it has to go before the clock
        // does.
        runtime().reset();
        loopClock().reset();
      }
    } undo;
    // The clock must exist first, since the runtime's constructor takes its address.
    loopClock() = std::make_unique<corvane::engine::SkippingClock>();
    runtime() = std::make_unique<corvane::engine::Runtime>(platform, loopClock().get());
    // Host texts posted with corvane_message_send reach the game through this handler. It is set
    // before the start scene is loaded.
    runtime()->loop().setHostTextHandler(
        [](const std::string& text) { corvane::NativeListener::processMessageFromNative(text); });
    reportMissingArt();
#ifdef CORVANE_TEST_SEAM
    // Present only in builds with the test seam: a throw here, with runtime and clock already
    // made, exercises the Undo path.
    corvane::module::throwIfArmedMidway();
#endif
    corvane::game::loadStartScene(runtime()->scenes());
    // The start scene's objects start before the host can say anything, as on a phone, where the
    // host sends "INITIAL_LOAD" only once the module is up.
    runtime()->runFrame();
    undo.started = true;
    return CORVANE_OK;
  });
}

corvane_status corvane_stop(void) {
  return guarded("corvane_stop", [] {
    if (!runtime()) return CORVANE_ERROR_NOT_RUNNING;
    // The runtime goes even when the bridge fails to let go, so that the host can start again.
    struct Release {
      ~Release() {
        runtime().reset();
        loopClock().reset();
      }
    } release;
    // The bridge is reset while the runtime still exists; Release drops the runtime afterwards,
    // when the body is left by return or by exception.
    corvane::NativeBridge::getInstance().reset();
    return CORVANE_OK;
  });
}

corvane_status corvane_message_set_sink(corvane_message_sink sink, void* context) {
  return guarded("corvane_message_set_sink", [sink, context] {
    // A null sink takes the current one away, and the context is then ignored.
    if (!sink) {
      corvane::HostTransport::setSink({});
      return CORVANE_OK;
    }
    corvane::HostTransport::setSink([sink, context](std::string_view text) {
      // A string_view need not end in a zero byte, so the C callback gets a terminated copy. That
      // copy lives only during the call, so the host must copy what it wants to keep. The context
      // is handed back untouched and has to stay valid while the sink is set.
      std::string copy(text);
      sink(copy.c_str(), context);
    });
    return CORVANE_OK;
  });
}

corvane_status corvane_log_set_sink(corvane_log_sink sink, void* context) {
  return guarded("corvane_log_set_sink", [sink, context] {
    if (!sink) {
      corvane::engine::log::setSink({});
      return CORVANE_OK;
    }
    corvane::engine::log::setSink([sink, context](corvane::engine::LogLevel level, std::string_view text) {
      std::string copy(text);
      // The plain cast relies on the static_asserts above, which tie the two sets of levels
      // together.
      sink(static_cast<corvane_log_level>(level), copy.c_str(), context);
    });
    return CORVANE_OK;
  });
}

corvane_status corvane_message_send(const char* text) {
  return guarded("corvane_message_send", [text] {
    // Checked before the running state, so a null text is a bad argument even when the module is
    // stopped.
    if (!text) return CORVANE_ERROR_BAD_ARGUMENT;
    if (!runtime()) {
      corvane::engine::log::warning("host text dropped: the module is not running (send it after corvane_start)");
      return CORVANE_ERROR_NOT_RUNNING;
    }
    // The text is only posted to the loop here; the handler set in corvane_start processes it.
    runtime()->loop().postHostText(text);
    return CORVANE_OK;
  });
}

// The three void entries forward to their status-returning counterparts and drop the result, so a
// caller who needs to notice failure uses those.
void corvane_set_host_sink(corvane_sink sink, void* context) { (void)corvane_message_set_sink(sink, context); }

void corvane_process_message_from_native(const char* text) { (void)corvane_message_send(text); }

void corvane_run_frame(void) { (void)corvane_loop_run_frame(); }

corvane_status corvane_loop_run_frame(void) {
  return guarded("corvane_loop_run_frame", [] {
    if (!runtime()) return CORVANE_ERROR_NOT_RUNNING;
    runtime()->runFrame();
    return CORVANE_OK;
  });
}

corvane_status corvane_loop_wait(int max_ms) {
  return guarded("corvane_loop_wait", [max_ms] {
    if (!runtime()) return CORVANE_ERROR_NOT_RUNNING;
    // Zero is accepted; only a negative wait is refused.
    if (max_ms < 0) return CORVANE_ERROR_BAD_ARGUMENT;
    runtime()->loop().waitForActivity(max_ms);
    return CORVANE_OK;
  });
}

corvane_status corvane_loop_skip_time(long long ms) {
  return guarded("corvane_loop_skip_time", [ms] {
    // The clock is made and dropped together with the runtime, so testing it answers the same
    // question. Refusing negative values below keeps time from being moved backwards.
    if (!loopClock()) return CORVANE_ERROR_NOT_RUNNING;
    if (ms < 0) return CORVANE_ERROR_BAD_ARGUMENT;
    loopClock()->skip(ms);
    return CORVANE_OK;
  });
}

corvane_status corvane_screen_render(unsigned char* buffer, int width, int height, int stride) {
  return guarded("corvane_screen_render", [=] {
    if (!runtime()) return CORVANE_ERROR_NOT_RUNNING;
    // The stride is in bytes at four per pixel. Dividing it avoids the overflow that width * 4
    // could have: for a width of 100, a stride of 400 passes, while 399 / 4 = 99 is refused.
    if (!buffer || width <= 0 || height <= 0 || stride / 4 < width) return CORVANE_ERROR_BAD_ARGUMENT;
    return corvane::game::frame::render(buffer, width, height, stride) ? CORVANE_OK : CORVANE_ERROR_BAD_ARGUMENT;
  });
}

corvane_status corvane_pointer_send(int phase, float x, float y, int* reached) {
  using corvane::engine::render::PointerPhase;
  // Cleared before anything can fail, so the host reads 0 after every error too.
  if (reached) *reached = 0;
  return guarded("corvane_pointer_send", [=] {
    if (!runtime()) return CORVANE_ERROR_NOT_RUNNING;
    PointerPhase which;
    if (phase == CORVANE_POINTER_PRESS) which = PointerPhase::Press;
    else if (phase == CORVANE_POINTER_MOVE) which = PointerPhase::Move;
    else if (phase == CORVANE_POINTER_RELEASE) which = PointerPhase::Release;
    else return CORVANE_ERROR_BAD_ARGUMENT;
    // A pointer that meets no object is still a success: the status is OK and reached stays 0.
    const bool hit = corvane::game::frame::pointer(which, x, y).object != nullptr;
    if (reached) *reached = hit ? 1 : 0;
    return CORVANE_OK;
  });
}

const char* corvane_screen_run_command(const char* command) {
  // Static, so that the returned pointer outlives the call. The next command overwrites it, so the
  // host must copy the answer before then.
  static std::string answer;
  // A literal, so the failure answer needs no allocation and does not depend on the static string.
  static const char* const FAILED = "{\"ok\":false,\"error\":\"the screen failed to handle the command\"}";
  return guarded("corvane_screen_run_command", FAILED, [command] {
    answer = command && runtime() ? corvane::game::answerScreenCommand(command)
                                  : std::string("{\"ok\":false,\"error\":\"the module is not running\"}");
    return answer.c_str();
  });
}

}  // extern "C"
