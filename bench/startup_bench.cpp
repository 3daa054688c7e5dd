// Start-up of a new device for the guest with six wearables, against the real emulator: from the
// host's "INITIAL_LOAD" to the final save of the rebuilt roster and its leaderboards. Reports the
// HTTP requests made, how many were repeats, and how many were in flight at once.
//
// Two loop paces: frames run as soon as the network has news (the floor the code allows), and
// 16 ms frames as the host runs them, where every sequential request costs at least one frame.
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
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_emulator.h"
#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/game_scenes.h"

using namespace corvane;
using bench::emulator;
using bench::freshFolder;
using bench::initialLoadText;

namespace {

constexpr const char* kGuestWithSix = "693ac472-5133-4109-af35-3ace7303b21f";

void startup(benchmark::State& state) {
  const int frameMs = static_cast<int>(state.range(0));
  const std::string message = initialLoadText(emulator().port(), kGuestWithSix);
  std::size_t requests = 0, repeats = 0, maxInFlight = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto folder = freshFolder("data");
    emulator().clearRequests();
    {
      engine::PlatformSettings platform;
      platform.persistentDataPath = folder;
      engine::Runtime runtime(platform);
      engine::LogCapture quiet;
      HostTransport::setSink([](std::string_view) {});
      game::loadStartScene(runtime.scenes());
      runtime.runFrame();
      runtime.runFrame();
      state.ResumeTiming();

      auto load = NativeBridge::getInstance().receiveMessage(message);
      auto facade = Corvane::getInstance();
      while (!load.done()) {
        const auto frameStart = std::chrono::steady_clock::now();
        runtime.runFrame();
        if (load.done()) break;
        maxInFlight = std::max(maxInFlight, facade->vantle()->transfersInFlight() + facade->talerisApi()->transfersInFlight());
        if (frameMs == 0) {
          facade->vantle()->waitForNetwork(std::chrono::milliseconds(1));
          facade->talerisApi()->waitForNetwork(std::chrono::milliseconds(1));
        } else {
          std::this_thread::sleep_until(frameStart + std::chrono::milliseconds(frameMs));
        }
      }
      if (load.failed()) state.SkipWithError("INITIAL_LOAD failed");

      state.PauseTiming();
      facade.reset();
      Corvane::deinit();
      NativeBridge::getInstance().reset();
      HostTransport::setSink({});
    }
    auto seen = emulator().requests();
    std::map<std::string, int> counts;
    for (const auto& r : seen) ++counts[r["path"].get<std::string>() + " " + r["body"].get<std::string>()];
    requests = seen.size();
    repeats = 0;
    for (const auto& [key, n] : counts) repeats += static_cast<std::size_t>(n - 1);
    std::filesystem::remove_all(folder);
    state.ResumeTiming();
  }
  state.counters["requests"] = static_cast<double>(requests);
  state.counters["repeated"] = static_cast<double>(repeats);
  state.counters["max_in_flight"] = static_cast<double>(maxInFlight);
}

// One backend request through the main loop, as the start-up makes forty of them one after another.
void requestRoundTrip(benchmark::State& state) {
  const auto folder = freshFolder("data");
  engine::PlatformSettings platform;
  platform.persistentDataPath = folder;
  engine::Runtime runtime(platform);
  auto config = nlohmann::json::parse(initialLoadText(emulator().port(), kGuestWithSix));
  auto load = json::read<InitialLoad>(config["payload"].get<std::string>());
  auto facade = Corvane::initialize(*load.corvaneConfig);
  for (auto _ : state) {
    auto fetch = facade->getTopLeaderboard("total_points");
    while (!fetch.done()) {
      runtime.runFrame();
      if (!fetch.done()) facade->vantle()->waitForNetwork(std::chrono::milliseconds(1));
    }
  }
  facade.reset();
  Corvane::deinit();
  NativeBridge::getInstance().reset();
  std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(requestRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(startup)->ArgName("frame_ms")->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
