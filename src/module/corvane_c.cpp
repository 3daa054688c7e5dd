#include "corvane/corvane.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/store/file_io.h"
#include "engine/assets/asset_system.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/game_scenes.h"
#include "game/views/frame.h"
#include "game/views/screen_probe.h"

namespace {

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

}  // namespace

extern "C" {

int corvane_start(const corvane_settings* settings) {
  if (runtime() || !settings || !settings->data_dir || !settings->device_id || !settings->language) return -1;
  corvane::engine::PlatformSettings platform;
  platform.persistentDataPath = settings->data_dir;
  platform.deviceUniqueIdentifier = settings->device_id;
  platform.systemLanguage = settings->language;
  platform.targetFrameMs = settings->frame_ms > 0 ? settings->frame_ms : 16;
  try {
    corvane::store::createPrivateFolders(platform.persistentDataPath);
  } catch (const std::exception&) {
    // The first save names the folder and the cause in the log.
  }
  loopClock() = std::make_unique<corvane::engine::SkippingClock>();
  runtime() = std::make_unique<corvane::engine::Runtime>(platform, loopClock().get());
  runtime()->loop().setHostTextHandler(
      [](const std::string& text) { corvane::NativeListener::processMessageFromNative(text); });
  reportMissingArt();
  corvane::game::loadStartScene(runtime()->scenes());
  // The start scene's objects start before the host can say anything, as on a phone, where the
  // host sends "INITIAL_LOAD" only once the module is up.
  runtime()->runFrame();
  return 0;
}

void corvane_stop(void) {
  if (!runtime()) return;
  corvane::NativeBridge::getInstance().reset();
  runtime().reset();
  loopClock().reset();
}

void corvane_set_host_sink(corvane_sink sink, void* context) {
  if (!sink) {
    corvane::HostTransport::setSink({});
    return;
  }
  corvane::HostTransport::setSink([sink, context](std::string_view text) {
    std::string copy(text);
    sink(copy.c_str(), context);
  });
}

void corvane_set_log_sink(corvane_log_sink sink, void* context) {
  if (!sink) {
    corvane::engine::log::setSink({});
    return;
  }
  corvane::engine::log::setSink([sink, context](corvane::engine::LogLevel level, std::string_view text) {
    std::string copy(text);
    sink(static_cast<int>(level), copy.c_str(), context);
  });
}

void corvane_process_message_from_native(const char* text) {
  if (!runtime() || !text) return;
  runtime()->loop().postHostText(text);
}

void corvane_run_frame(void) {
  if (runtime()) runtime()->runFrame();
}

int corvane_loop_wait(int max_ms) {
  if (!runtime()) return -1;
  runtime()->loop().waitForActivity(max_ms);
  return 0;
}

int corvane_render(unsigned char* buffer, int width, int height, int stride) {
  if (!runtime() || !buffer || width <= 0 || height <= 0 || stride < width * 4) return -1;
  return corvane::game::frame::render(buffer, width, height, stride) ? 0 : -1;
}

int corvane_pointer(int phase, float x, float y) {
  using corvane::engine::render::PointerPhase;
  if (!runtime()) return -1;
  PointerPhase which;
  if (phase == CORVANE_POINTER_PRESS) which = PointerPhase::Press;
  else if (phase == CORVANE_POINTER_MOVE) which = PointerPhase::Move;
  else if (phase == CORVANE_POINTER_RELEASE) which = PointerPhase::Release;
  else return -1;
  try {
    return corvane::game::frame::pointer(which, x, y).object ? 1 : 0;
  } catch (const std::exception& e) {
    // A button's own handler failed under the press; the host still gets its answer.
    corvane::engine::log::error(std::string("pointer event failed: ") + e.what());
    return 0;
  }
}

void corvane_skip_time(long long ms) {
  if (loopClock()) loopClock()->skip(ms);
}

const char* corvane_screen_command(const char* command) {
  static std::string answer;
  try {
    answer = command && runtime() ? corvane::game::answerScreenCommand(command)
                                  : std::string("{\"ok\":false,\"error\":\"the module is not running\"}");
  } catch (const std::exception& e) {
    // A screen's own handler failed under the command; the command still gets its answer.
    corvane::engine::log::error(std::string("screen command failed: ") + e.what());
    answer = "{\"ok\":false,\"error\":\"the screen failed to handle the command\"}";
  }
  return answer.c_str();
}

}  // extern "C"
