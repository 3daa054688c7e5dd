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

#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/game_scenes.h"

using namespace corvane;

namespace {

constexpr const char* kGuestWithSix = "693ac472-5133-4109-af35-3ace7303b21f";

std::filesystem::path freshFolder(const std::string& tag) {
  std::random_device rd;
  auto path = std::filesystem::temp_directory_path() / ("corvane-bench-" + tag + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path);
  return path;
}

class Emulator {
 public:
  Emulator() : folder_(freshFolder("emulator")) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, STDERR_FILENO);
      close(out[0]);
      close(out[1]);
      const std::string db = (folder_ / "emulator.db").string();
      const std::string content = std::string(CORVANE_SOURCE_DIR) + "/content/demo";
      execl(CORVANE_EMULATOR_PATH, CORVANE_EMULATOR_PATH, "--port", "0", "--db", db.c_str(), "--content",
            content.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    pollfd fd{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&fd, 1, 20000) > 0 && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    auto at = line.find("127.0.0.1:");
    if (at == std::string::npos) throw std::runtime_error("the emulator did not start");
    port_ = std::stoi(line.substr(at + 10));
  }
  ~Emulator() {
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    std::filesystem::remove_all(folder_);
  }
  int port() const { return port_; }

  nlohmann::json requests() const { return nlohmann::json::parse(call("GET", "/_admin/requests")); }
  void clearRequests() const { call("DELETE", "/_admin/requests"); }

 private:
  static size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }
  std::string call(const char* method, const std::string& path) const {
    CURL* curl = curl_easy_init();
    std::string answer;
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Emulator::collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return answer;
  }

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

Emulator& emulator() {
  static Emulator instance;
  return instance;
}

std::string initialLoadText(int port) {
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/examples/initial-load.json");
  std::string payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto load = nlohmann::json::parse(payload);
  std::string text = load.dump();
  for (std::size_t at; (at = text.find("@PORT@")) != std::string::npos;) text.replace(at, 6, std::to_string(port));
  load = nlohmann::json::parse(text);
  load["talerisId"] = kGuestWithSix;
  return nlohmann::json{{"type", "INITIAL_LOAD"}, {"payload", load.dump()}}.dump();
}

void startup(benchmark::State& state) {
  const int frameMs = static_cast<int>(state.range(0));
  const std::string message = initialLoadText(emulator().port());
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
        maxInFlight = std::max(maxInFlight, facade->vantle->transfersInFlight() + facade->talerisApi->transfersInFlight());
        if (frameMs == 0) {
          facade->vantle->waitForNetwork(std::chrono::milliseconds(1));
          facade->talerisApi->waitForNetwork(std::chrono::milliseconds(1));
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
  auto config = nlohmann::json::parse(initialLoadText(emulator().port()));
  auto load = json::read<InitialLoad>(config["payload"].get<std::string>());
  auto facade = Corvane::initialize(*load.corvaneConfig);
  for (auto _ : state) {
    auto fetch = facade->getTopLeaderboard("total_points");
    while (!fetch.done()) {
      runtime.runFrame();
      if (!fetch.done()) facade->vantle->waitForNetwork(std::chrono::milliseconds(1));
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
