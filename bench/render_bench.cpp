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

#include "bench_module.h"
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

namespace {

constexpr int WIDTH = 1080, HEIGHT = 1920;

// One running module, past its start-up, that both measures draw from.
class Session : public bench::ModuleSession {
 public:
  Session() : ModuleSession(emulator().port()) {}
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
