// Host texts into a running module: any bytes, any number of texts per frame, answers to the
// module's pending host requests among them. Pieces of the input are separated by 0x1E; an empty
// piece runs one frame, any other is posted as one host text, with every "@ID@" replaced by the
// correlation id of a request still waiting for its answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge/host_transport.h"
#include "core/bridge/messages.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "core/corvane_initializer.h"
#include "core/scene_controller.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "fuzz_support.h"

using namespace corvane;

namespace {

constexpr const char* START_SCENE = "CorvaneStartScene";
constexpr int MAX_FRAMES = 64;

std::filesystem::path& dataFolder() {
  static std::filesystem::path folder;
  return folder;
}

void registerScenes(engine::SceneManager& scenes) {
  // The start scene as the module builds it; the other scenes are empty, enough to be opened.
  scenes.registerScene(START_SCENE, [](engine::SceneManager& s) {
    s.createObject("SceneController").addComponent<SceneController>();
    auto& initializer = s.createObject("CorvaneInitializer");
    initializer.addComponent<engine::AudioListener>();
    initializer.addComponent<CorvaneInitializer>();
    s.createObject("NativeListener").addComponent<NativeListener>();
  });
  scenes.registerScene("PVuxMainScene", [](engine::SceneManager&) {});
}

std::string withPendingId(std::string text) {
  const auto pending = NativeBridge::getInstance().pendingIds();
  const std::string id = pending.empty() ? "none" : pending.front();
  for (auto at = text.find("@ID@"); at != std::string::npos; at = text.find("@ID@", at + id.size())) {
    text.replace(at, 4, id);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::keepOffTheNetwork();
  fuzzing::quietConsole();
  dataFolder() = fuzzing::scratchFolder("host-texts");
  HostTransport::setSink([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::error_code ec;
  std::filesystem::remove_all(dataFolder(), ec);
  std::filesystem::create_directories(dataFolder(), ec);
  NativeBridge::getInstance().reset();
  Corvane::deinit();
  {
    engine::ManualClock clock;
    engine::Runtime runtime(engine::PlatformSettings{dataFolder(), "fuzz-device", "en-US", 16}, &clock);
    runtime.loop().setHostTextHandler([](const std::string& text) { NativeListener::processMessageFromNative(text); });
    registerScenes(runtime.scenes());
    runtime.scenes().activate(engine::SceneLoadResult{START_SCENE, true});
    runtime.runFrame();

    // Two requests wait for the host's answer before the first text arrives.
    std::vector<engine::Task<NativeResponse>> requests;
    requests.push_back(
        NativeBridge::getInstance().sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "{}")));
    requests.push_back(
        NativeBridge::getInstance().sendMessageAsync(GameletMessage(GameletMessageType::NFC_WRITE, "{}")));

    int frames = 0;
    auto frame = [&] {
      clock.advance(16);
      runtime.runFrame();
      ++frames;
    };
    fuzzing::eachPiece(std::string_view(reinterpret_cast<const char*>(data), size), '\x1e',
                       [&](std::string_view piece) {
                         if (frames >= MAX_FRAMES) return;
                         if (piece.empty()) {
                           frame();
                         } else {
                           runtime.loop().postHostText(withPendingId(std::string(piece)));
                         }
                       });
    for (int i = 0; i < 4; ++i) frame();
    // A request whose answer came completes with it; the others stay pending with their id.
    std::size_t pending = 0;
    for (auto& request : requests) pending += request.done() ? 0 : 1;
    if (NativeBridge::getInstance().pendingCount() < pending) {
      std::fprintf(stderr, "a request waits for an answer, but its id is no longer known\n");
      std::abort();
    }
    Corvane::deinit();
    NativeBridge::getInstance().reset();
  }
  return 0;
}
