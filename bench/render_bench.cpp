// Drawing one frame of the screens at the reference phone size (1080 x 1920), against the 33 ms a
// frame may take: the home screen, and the Lab's launcher list with its rows, as the demo's family
// guest sees them once the start-up is over. The screens are reached the way the host pipe reaches
// them, from one start-up against the real emulator shared by both measures.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_emulator.h"
#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "engine/assets/asset_system.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui/flow.h"
#include "game/game_scenes.h"
#include "game/views/frame.h"
#include "game/views/screen_probe.h"

using namespace corvane;
using bench::emulator;
using bench::freshFolder;
using bench::initialLoadText;

namespace {

constexpr const char* FAMILY_GUEST = "390ebc86-2d55-4100-a272-4184ec1b47ce";
constexpr int WIDTH = 1080, HEIGHT = 1920;

// One running module, past its start-up, that both measures draw from.
class Session {
 public:
  Session() : folder_(freshFolder("data")) {
    engine::AssetSystem::instance().setRoot(std::filesystem::path(CORVANE_SOURCE_DIR) / "assets");
    engine::PlatformSettings platform;
    platform.persistentDataPath = folder_;
    runtime_ = std::make_unique<engine::Runtime>(platform);
    HostTransport::setSink([](std::string_view) {});
    game::loadStartScene(runtime_->scenes());
    runtime_->runFrame();
    auto load = NativeBridge::getInstance().receiveMessage(initialLoadText(emulator().port(), FAMILY_GUEST));
    if (!until([&] { return node() == "MainFirstTime"; })) throw std::runtime_error("the home screen never came");
    command(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})");
    frames(5);
  }
  ~Session() {
    runtime_.reset();
    Corvane::deinit();
    NativeBridge::getInstance().reset();
    HostTransport::setSink({});
    std::filesystem::remove_all(folder_);
  }

  std::string command(const std::string& json) { return game::answerScreenCommand(json); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->runFrame();
  }
  template <class F>
  bool until(F condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime_->runFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  static std::string node() {
    auto* flow = engine::ui::FlowGraph::active();
    return flow ? flow->currentNode() : "";
  }

 private:
  std::filesystem::path folder_;
  engine::LogCapture quiet_;
  std::unique_ptr<engine::Runtime> runtime_;
};

Session& session() {
  static Session instance;
  return instance;
}

void drawFrames(benchmark::State& state) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
  for (auto _ : state) {
    if (!game::frame::render(pixels.data(), WIDTH, HEIGHT, WIDTH * 4)) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["frame_budget_ms"] = 33;
}

void renderHome(benchmark::State& state) {
  if (Session::node() != "Main" && !session().until([] { return Session::node() == "Main"; })) {
    state.SkipWithError("not on the home screen");
    return;
  }
  drawFrames(state);
}

void renderLabList(benchmark::State& state) {
  auto& s = session();
  if (Session::node() != "LabStandardLauncher") {
    s.command(R"({"cmd":"tap","path":"HomeView/LabButton"})");
    if (!s.until([] { return Session::node() == "Lab"; })) return state.SkipWithError("the Lab never opened");
    s.frames(5);
    s.command(R"({"cmd":"tap","path":"LabMainView.standardButton"})");
    s.frames(2);
    s.command(R"({"cmd":"tap","path":"LabMainView.specButton"})");
    if (!s.until([] { return Session::node() == "LabStandardLauncher"; }))
      return state.SkipWithError("the list never opened");
    s.frames(5);
  }
  drawFrames(state);
}

}  // namespace

BENCHMARK(renderHome)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderLabList)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
