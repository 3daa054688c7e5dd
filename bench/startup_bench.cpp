// Start-up of a new device for the guest with six wearables, against the real emulator: from the
// host's "INITIAL_LOAD" to the final save of the rebuilt roster and its leaderboards. Reports the
// HTTP requests made, how many were repeats, how many were in flight at once, and when the
// handling itself was over ("handled_ms", before the frame that ends the measure).
//
// Three loop paces: frames run as soon as the network has news (frame_ms 0, the floor the code
// allows), and 16 ms or 33 ms frames as a host runs them. Between frames the driver waits in the
// loop's network wait, as the host does, so an answer resumes its work when it lands, not at the
// next frame.
#include <benchmark/benchmark.h>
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
#include <optional>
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

constexpr const char* GUEST_WITH_SIX = "693ac472-5133-4109-af35-3ace7303b21f";

void startup(benchmark::State& state) {
  const int frameMs = static_cast<int>(state.range(0));
  const std::string message = initialLoadText(emulator().port(), GUEST_WITH_SIX);
  std::size_t requests = 0, repeats = 0, maxInFlight = 0;
  double handledMs = 0;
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

      const auto sent = std::chrono::steady_clock::now();
      std::optional<std::chrono::steady_clock::time_point> handled;
      auto load = NativeBridge::getInstance().receiveMessage(message);
      auto facade = Corvane::getInstance();
      auto countInFlight = [&] {
        maxInFlight = std::max(maxInFlight,
                               facade->vantle()->transfersInFlight() + facade->talerisApi()->transfersInFlight());
        if (!handled && load.done()) handled = std::chrono::steady_clock::now();
      };
      // A load that ends between frames is over at the next frame, whose turn writes what it saved.
      for (bool endedBetweenFrames = false;;) {
        const auto frameStart = std::chrono::steady_clock::now();
        runtime.runFrame();
        if (endedBetweenFrames || load.done()) break;
        countInFlight();
        if (frameMs == 0) {
          // The next frame follows the first news, or a millisecond without any.
          runtime.loop().waitForActivity(1);
        } else {
          const auto due = frameStart + std::chrono::milliseconds(frameMs);
          for (auto now = std::chrono::steady_clock::now(); now < due; now = std::chrono::steady_clock::now()) {
            runtime.loop().waitForActivity(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
            countInFlight();
          }
        }
        endedBetweenFrames = load.done();
      }
      if (load.failed()) state.SkipWithError("INITIAL_LOAD failed");
      if (!handled) handled = std::chrono::steady_clock::now();
      handledMs += std::chrono::duration<double, std::milli>(*handled - sent).count();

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
  // When the handling itself was over, seen between frames: the rest of the measured time is the
  // wait for the frame whose turn hands what it saved to the writer.
  state.counters["handled_ms"] = benchmark::Counter(handledMs, benchmark::Counter::kAvgIterations);
}

// One backend request through the main loop, as the start-up makes forty of them one after another.
void requestRoundTrip(benchmark::State& state) {
  const auto folder = freshFolder("data");
  engine::PlatformSettings platform;
  platform.persistentDataPath = folder;
  engine::Runtime runtime(platform);
  auto config = nlohmann::json::parse(initialLoadText(emulator().port(), GUEST_WITH_SIX));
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
BENCHMARK(startup)->ArgName("frame_ms")->Arg(0)->Arg(16)->Arg(33)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

// ---- The start-up at 20 ms of latency against its request graph's own lower bound ----------------
//
// Every request of the start-up is answered 20 ms late (the emulator holds each answer back). The
// requests that wait for an answer before they are made form chains; the longest one bounds the
// start-up from below at its length × 20 ms, however concurrent the rest. For a new device and a
// guest with P wearables the chains are:
//   roster:  identity token → wearables list → top boards all-time → daily → seasonal →
//            for each player in roster order: around-player all-time → daily → seasonal →
//            followees all-time → daily → seasonal                      (2 + 3 + 6·P requests)
//   game:    asset bundle check → { catalog | configuration | player states one after the other
//            (a selection upload after a state is not waited for) } → followees one after the other
//                                                                        (1 + P + P requests)
// The benchmark ends with the roster's chain (the "INITIAL_LOAD" is over), which is the longer one.
namespace {

constexpr int INJECTED_LATENCY_MS = 20;
constexpr int WEARABLES_OF_GUEST_WITH_SIX = 6;

int rosterChainDepth(int players) { return 2 + 3 + 6 * players; }
int gameChainDepth(int players) { return 1 + players + players; }

// Every path the start-up asks for: the ones it is known to use and any an earlier run was seen using.
std::map<std::string, bool> startupPaths() {
  std::map<std::string, bool> paths{
      {"/taleris/oidc/connect/token", true},
      {std::string("/taleris/instances/") + GUEST_WITH_SIX + "/games/blaster-demo/wearables", true},
      {"/assets/bundles/default", true}};
  for (const char* operation :
       {"getGameCatalog", "getGameConfiguration", "getPlayerState", "setPlayerData", "getPlayerFollowees", "login",
        "getGeneralLeaderboard", "getGeneralLeaderboardAroundPlayer", "getFolloweesLeaderboard"}) {
    paths[std::string("/vantle/") + operation] = true;
  }
  for (const auto& r : emulator().requests()) paths[r["path"].get<std::string>()] = true;
  return paths;
}

void startupAtLatency(benchmark::State& state) {
  for (const auto& [path, used] : startupPaths()) emulator().stall(path, INJECTED_LATENCY_MS);
  startup(state);
  emulator().clearFailures();
  const int depth = std::max(rosterChainDepth(WEARABLES_OF_GUEST_WITH_SIX),
                             gameChainDepth(WEARABLES_OF_GUEST_WITH_SIX));
  state.counters["chain_depth"] = depth;
  state.counters["lower_bound_ms"] = depth * INJECTED_LATENCY_MS;
}

}  // namespace

BENCHMARK(startupAtLatency)
    ->ArgName("frame_ms")
    ->Arg(0)
    ->Arg(16)
    ->Arg(33)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
