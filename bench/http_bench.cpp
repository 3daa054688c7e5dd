// Per-request overhead of the HTTP request layer against the backend emulator on loopback.
//
// Each benchmark drives the real main loop: start the request(s), then run frames until every one
// has completed; between frames the loop sleeps in the client's network wait (as an engine idles
// until its next frame), so waiting costs no CPU.
//
// Method for the CPU figure: the emulator runs as a separate process, so this process does nothing
// but the module's side of the exchanges: the main-loop turns, the request layer, libcurl, the
// socket calls and reading the answer into records. Its CPU time (all threads, user and system,
// from getrusage) over the timed iterations divided by the number of requests is the layer's own
// cost per request. Waiting sleeps in poll and costs nothing.
//
//   BM_Sequential     one request at a time                       requests/s, CPU per request
//   BM_Concurrent50   50 requests in flight at once through one main loop, over at most
//                     `connections` connections; its time per batch divided by BM_Sequential's
//                     time per request is the cost of the batch compared with a single request.
// Each runs against the emulator (server:0) and against a minimal reference responder in a child
// process (server:1), which answers at once in one write: the difference is the server's share.
// With 20 ms between each request and its answer, as over a real network, through the reference
// responder (server:2) and through the emulator's stall rule (server:3): there
// BM_Concurrent50/connections:<default> divided by BM_Sequential is what fifty requests at once
// cost against one, which shows whether they really overlap.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_emulator.h"
#include "core/api/vantle.h"
#include "engine/runtime.h"

namespace {

using namespace corvane;

struct CpuTimes {
  double user = 0;
  double system = 0;
};

CpuTimes processCpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

bench::Emulator& emulator() {
  static bench::Emulator process(std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/tools/emulator/fixtures/content");
  return process;
}

// A minimal HTTP/1.1 responder in a child process: every request gets the same small leaderboard
// answer in one write, on kept-alive connections with TCP_NODELAY. It shows the layer's cost apart
// from any one server's habits. With a latency, each answer leaves that long after its request
// arrived, as over a real network, which shows whether requests in flight really overlap.
class ReferenceResponder {
 public:
  explicit ReferenceResponder(int latencyMs = 0) : latencyMs_(latencyMs) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 1024) != 0) {
      throw std::runtime_error("reference responder: cannot listen");
    }
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    base_ = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    pid_ = ::fork();
    if (pid_ == 0) {
      serve(listener, latencyMs_);
      ::_exit(0);
    }
    ::close(listener);
  }
  ~ReferenceResponder() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  const std::string& base() const { return base_; }

 private:
  [[noreturn]] static void serve(int listener, int latencyMs) {
    using Clock = std::chrono::steady_clock;
    struct Due {
      Clock::time_point at;
      int fd;
    };
    std::deque<Due> due;  // answers leave in arrival order, each latencyMs after its request
    const std::string body =
        R"([{"avatarURL":"0102","displayName":"Alpha","playerId":"P-ALPHA","position":1,"statistics":["total_points"],"value":500},)"
        R"({"avatarURL":"0102","displayName":"Bravo","playerId":"P-BRAVO","position":2,"statistics":["total_points"],"value":300}])";
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    std::vector<std::string> pending{""};
    for (;;) {
      int waitMs = -1;
      if (!due.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due.front().at - Clock::now()).count();
        waitMs = static_cast<int>(std::max<long>(0, left));
      }
      ::poll(fds.data(), fds.size(), waitMs);
      while (!due.empty() && due.front().at <= Clock::now()) {
        (void)!::write(due.front().fd, answer.data(), answer.size());
        due.pop_front();
      }
      for (std::size_t i = fds.size(); i-- > 1;) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[8192];
        ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          ::close(fds[i].fd);
          fds.erase(fds.begin() + static_cast<long>(i));
          pending.erase(pending.begin() + static_cast<long>(i));
          continue;
        }
        std::string& in = pending[i];
        in.append(buffer, static_cast<std::size_t>(n));
        for (;;) {
          auto end = in.find("\r\n\r\n");
          if (end == std::string::npos) break;
          std::size_t length = 0;
          std::string head = in.substr(0, end);
          for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (auto at = head.find("content-length:"); at != std::string::npos) {
            length = std::stoul(head.substr(at + 15));
          }
          if (in.size() < end + 4 + length) break;
          in.erase(0, end + 4 + length);
          if (latencyMs > 0) {
            due.push_back({Clock::now() + std::chrono::milliseconds(latencyMs), fds[i].fd});
          } else {
            (void)!::write(fds[i].fd, answer.data(), answer.size());
          }
        }
      }
      if (fds[0].revents & POLLIN) {
        int c = ::accept(listener, nullptr, nullptr);
        if (c >= 0) {
          int yes = 1;
          ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
          fds.push_back({c, POLLIN, 0});
          pending.emplace_back();
        }
      }
    }
  }

  int latencyMs_ = 0;
  pid_t pid_ = -1;
  std::string base_;
};

ReferenceResponder& reference() {
  static ReferenceResponder responder;
  return responder;
}

constexpr int NETWORK_LATENCY_MS = 20;
ReferenceResponder& distantReference() {
  static ReferenceResponder responder(NETWORK_LATENCY_MS);
  return responder;
}

enum Server : int64_t { Emulator = 0, Reference = 1, DistantReference = 2, DistantEmulator = 3 };

constexpr const char* BENCH_PATH = "/vantle/getGeneralLeaderboard";

// Holds back every answer of the emulator to the benchmark's path by ms milliseconds while it
// lives; the emulator is shared with the other benchmarks, which must not see the rule.
class EmulatorLatency {
 public:
  explicit EmulatorLatency(int ms) { emulator().stall(BENCH_PATH, ms); }
  ~EmulatorLatency() {
    try {
      emulator().clearFailures();
    } catch (const std::exception&) {
      // A destructor cannot fail; should the rule stay, the emulator's later figures show the stall.
    }
  }
  EmulatorLatency(const EmulatorLatency&) = delete;
  EmulatorLatency& operator=(const EmulatorLatency&) = delete;
};

std::shared_ptr<Vantle> makeClient(int64_t server) {
  VantleConfig config;
  config.authToken = "demo-vantle-token";
  const std::string& base = server == Emulator || server == DistantEmulator ? emulator().base()
                            : server == Reference                           ? reference().base()
                                                                            : distantReference().base();
  config.baseURL = base + "/vantle/{0}";
  config.resort = "bench";
  config.park = "bench";
  config.land = "bench";
  config.publisherPrefix = "bench";
  return std::make_shared<Vantle>(config);
}

template <class T>
void runUntilDone(engine::Runtime& runtime, const engine::Task<T>& task, API& /*client*/) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!task.done()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("a request did not complete");
    runtime.runFrame();
    // As a host's frame driver waits: answers that land resume their requests at once.
    if (!task.done()) runtime.loop().waitForActivity(10);
  }
}

// A small real answer: the top of a board, read into leaderboard records.
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> oneRequest(Vantle& client) {
  return client.getTopLeaderboard("total_points");
}

void runBatch(benchmark::State& state, int inFlight, int64_t server, long maxConnectionsPerHost) {
  engine::Runtime runtime{engine::PlatformSettings{}};
  std::optional<EmulatorLatency> latency;
  if (server == DistantEmulator) latency.emplace(NETWORK_LATENCY_MS);
  auto client = makeClient(server);
  client->setMaxConnectionsPerHost(maxConnectionsPerHost);
  // Warm up: open the connections the batch will reuse.
  for (int i = 0; i < 2; ++i) {
    std::vector<engine::Task<ApiResult<std::vector<LeaderboardEntry>>>> tasks;
    for (int k = 0; k < inFlight; ++k) tasks.push_back(oneRequest(*client));
    runUntilDone(runtime, engine::whenAll(tasks), *client);
  }

  int64_t requests = 0;
  int64_t failures = 0;
  uint64_t framesStart = runtime.loop().frameCount();
  CpuTimes cpuStart = processCpu();
  for (auto _ : state) {
    std::vector<engine::Task<ApiResult<std::vector<LeaderboardEntry>>>> tasks;
    tasks.reserve(static_cast<std::size_t>(inFlight));
    for (int k = 0; k < inFlight; ++k) tasks.push_back(oneRequest(*client));
    auto all = engine::whenAll(tasks);
    runUntilDone(runtime, all, *client);
    for (const auto& t : tasks) {
      if (!t.result().value) ++failures;
    }
    requests += inFlight;
  }
  CpuTimes cpuEnd = processCpu();
  auto perRequestUs = [&](double seconds) { return benchmark::Counter(seconds * 1e6 / static_cast<double>(requests)); };
  state.SetItemsProcessed(requests);
  state.counters["cpu_us_per_req"] = perRequestUs(cpuEnd.user - cpuStart.user + cpuEnd.system - cpuStart.system);
  // User time is the layer, libcurl and the JSON reading; system time is mostly the loopback TCP
  // stack, which on one machine also does part of the server's receiving work.
  state.counters["user_us_per_req"] = perRequestUs(cpuEnd.user - cpuStart.user);
  state.counters["sys_us_per_req"] = perRequestUs(cpuEnd.system - cpuStart.system);
  state.counters["frames_per_batch"] = benchmark::Counter(
      static_cast<double>(runtime.loop().frameCount() - framesStart) / static_cast<double>(state.iterations()));
  state.counters["failures"] = benchmark::Counter(static_cast<double>(failures));
}

// Arguments: the server (0 the emulator, 1 the reference responder, 2 the reference responder
// 20 ms away, 3 the emulator 20 ms away) and the connections per host
// (the client's default, or one per request in flight).
void BM_Sequential(benchmark::State& state) { runBatch(state, 1, state.range(0), static_cast<long>(state.range(1))); }
void BM_Concurrent50(benchmark::State& state) {
  runBatch(state, 50, state.range(0), static_cast<long>(state.range(1)));
}

constexpr int64_t DEFAULT_CONNECTIONS = HttpTransport::DEFAULT_MAX_CONNECTIONS_PER_HOST;

BENCHMARK(BM_Sequential)
    ->ArgNames({"server", "connections"})
    ->Args({Emulator, DEFAULT_CONNECTIONS})
    ->Args({Reference, DEFAULT_CONNECTIONS})
    ->Args({DistantReference, DEFAULT_CONNECTIONS})
    ->Args({DistantEmulator, DEFAULT_CONNECTIONS})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Concurrent50)
    ->ArgNames({"server", "connections"})
    ->Args({Emulator, DEFAULT_CONNECTIONS})
    ->Args({Emulator, 50})
    ->Args({Reference, DEFAULT_CONNECTIONS})
    ->Args({Reference, 50})
    ->Args({DistantReference, DEFAULT_CONNECTIONS})
    ->Args({DistantReference, 50})
    ->Args({DistantEmulator, DEFAULT_CONNECTIONS})
    ->Args({DistantEmulator, 50})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
