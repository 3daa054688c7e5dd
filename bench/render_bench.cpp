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

namespace {

constexpr const char* kFamilyGuest = "390ebc86-2d55-4100-a272-4184ec1b47ce";
constexpr int kWidth = 1080, kHeight = 1920;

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
  load["talerisId"] = kFamilyGuest;
  return nlohmann::json{{"type", "INITIAL_LOAD"}, {"payload", load.dump()}}.dump();
}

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
    auto load = NativeBridge::getInstance().receiveMessage(initialLoadText(emulator().port()));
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
  std::vector<uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (auto _ : state) {
    if (!game::frame::render(pixels.data(), kWidth, kHeight, kWidth * 4)) state.SkipWithError("render failed");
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
    if (!s.until([] { return Session::node() == "LabStandardLauncher"; })) return state.SkipWithError("the list never opened");
    s.frames(5);
  }
  drawFrames(state);
}

}  // namespace

BENCHMARK(renderHome)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderLabList)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
