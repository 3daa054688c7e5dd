#pragma once
// One running module for the benchmarks that measure its screens: started as a phone starts it,
// with the demo's family guest handed over by the host, past the loading screen and the
// first-launch view, driven through the host pipe's screen commands. One at a time per process.
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_emulator.h"
#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "engine/assets/asset_system.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui/flow.h"
#include "game/game_scenes.h"
#include "game/views/framework/loading_view.h"
#include "game/views/screen_probe.h"

namespace corvane::bench {

inline constexpr const char* FAMILY_GUEST = "390ebc86-2d55-4100-a272-4184ec1b47ce";

class ModuleSession {
 public:
  explicit ModuleSession(int emulatorPort) : folder_(freshFolder("data")) {
    engine::AssetSystem::instance().setRoot(std::filesystem::path(CORVANE_SOURCE_DIR) / "assets");
    engine::PlatformSettings platform;
    platform.persistentDataPath = folder_;
    runtime_ = std::make_unique<engine::Runtime>(platform);
    HostTransport::setSink([](std::string_view) {});
    game::loadStartScene(runtime_->scenes());
    runtime_->runFrame();
    engine::detach(NativeBridge::getInstance().receiveMessage(initialLoadText(emulatorPort, FAMILY_GUEST)));
    if (!until([] { return node() == "MainFirstTime" && loadingDone(); })) {
      throw std::runtime_error("the home screen never came");
    }
    command(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})");
    frames(5);
  }
  virtual ~ModuleSession() {
    runtime_.reset();
    Corvane::deinit();
    NativeBridge::getInstance().reset();
    HostTransport::setSink({});
    std::filesystem::remove_all(folder_);
  }
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  std::string command(const std::string& json) { return game::answerScreenCommand(json); }
  void frame() { runtime_->runFrame(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->runFrame();
  }
  // Runs turns until the condition holds; false after two minutes without it.
  template <class F>
  bool until(F condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime_->runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static std::string node() {
    auto* flow = engine::ui::FlowGraph::active();
    return flow ? flow->currentNode() : "";
  }
  static bool loadingDone() {
    auto* loading = game::LoadingView::Instance;
    return loading && !loading->isInitialLoading && !loading->isShown();
  }

 protected:
  engine::Runtime& runtime() const { return *runtime_; }

 private:
  std::filesystem::path folder_;
  engine::LogCapture quiet_;
  std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace corvane::bench
