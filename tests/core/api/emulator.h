#pragma once
// Runs the real backend emulator for client tests: a fresh database seeded from the emulator's
// test fixtures, its port read from the first line it prints, and its admin API for checking what
// the client sent and for injecting failures.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/json/json.h"
#include "test_server.h"

namespace corvane::apitest {

inline constexpr const char* kVantleToken = "demo-vantle-token";
inline constexpr const char* kTalerisCredential = "demo-taleris-credential";

// One entry of the emulator's request log; secret headers appear only as flags.
struct LoggedRequest {
  std::optional<std::string> method;
  std::optional<std::string> path;
  std::optional<std::string> body;
  std::optional<int32_t> status;
  std::optional<bool> dropped;
  std::optional<std::vector<std::string>> headerNames;
  std::optional<OrderedMap<std::string>> headers;
  std::optional<bool> authorizationPresent;
  std::optional<bool> authorizationValid;
  std::optional<bool> sessionTokenPresent;
  std::optional<bool> sessionTokenValid;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("method", &LoggedRequest::method), json::field("path", &LoggedRequest::path),
        json::field("body", &LoggedRequest::body), json::field("status", &LoggedRequest::status),
        json::field("dropped", &LoggedRequest::dropped), json::field("headerNames", &LoggedRequest::headerNames),
        json::field("headers", &LoggedRequest::headers),
        json::field("authorizationPresent", &LoggedRequest::authorizationPresent),
        json::field("authorizationValid", &LoggedRequest::authorizationValid),
        json::field("sessionTokenPresent", &LoggedRequest::sessionTokenPresent),
        json::field("sessionTokenValid", &LoggedRequest::sessionTokenValid));
  }
  std::optional<std::string> header(const std::string& name) const {
    if (!headers) return std::nullopt;
    for (const auto& [k, v] : *headers) {
      if (k.size() == name.size() && strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    }
    return std::nullopt;
  }
  bool hasHeader(const std::string& name) const {
    if (!headerNames) return false;
    for (const auto& n : *headerNames) {
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
    }
    return false;
  }
};

class Emulator {
 public:
  Emulator() {
    dir_ = std::filesystem::temp_directory_path() /
           ("corvane-api-emulator-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
    std::string db = (dir_ / "emulator.db").string();
    std::string content = std::string(CORVANE_SOURCE_DIR) + "/tests/tools/emulator/fixtures/content";
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      int devnull = ::open("/dev/null", O_WRONLY);
      ::dup2(devnull, STDERR_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      ::execl(CORVANE_EMULATOR_PATH, CORVANE_EMULATOR_PATH, "--port", "0", "--db", db.c_str(), "--content",
              content.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    stdout_ = out[0];
    port_ = readPort();
  }
  ~Emulator() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (stdout_ >= 0) ::close(stdout_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string vantleBaseURL() const { return base() + "/vantle/{0}"; }
  std::string talerisBaseURL() const { return base() + "/taleris/{0}"; }

  std::vector<LoggedRequest> requests() const {
    auto res = admin().Get("/_admin/requests");
    if (!res || res->status != 200) throw std::runtime_error("request log unavailable");
    return json::read<std::vector<LoggedRequest>>(res->body);
  }
  void clearRequests() const { admin().Delete("/_admin/requests"); }
  // The next `count` requests to `path` answer `status`, with `rawBody` as the answer's text when
  // given (or, with drop, no answer at all).
  void fail(const std::string& path, int count, int status, std::optional<std::string> rawBody = std::nullopt,
            bool drop = false) const {
    std::string body = R"({"path":)" + json::writeCompact(path) + R"(,"count":)" + std::to_string(count);
    if (drop) {
      body += R"(,"drop":true})";
    } else {
      body += R"(,"status":)" + std::to_string(status);
      if (rawBody) body += R"(,"body":)" + json::writeCompact(*rawBody);
      body += "}";
    }
    auto res = admin().Post("/_admin/fail", body, "application/json");
    if (!res || res->status != 200) throw std::runtime_error("failure injection refused");
  }
  void clearFailures() const { admin().Delete("/_admin/fail"); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  httplib::Client admin() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(std::chrono::seconds(10));
    return c;
  }
  int readPort() {
    const std::string prefix = "corvane-emulator listening on http://127.0.0.1:";
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (line.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) throw std::runtime_error("the emulator did not announce its port");
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[256];
      ssize_t n = ::read(stdout_, buffer, sizeof buffer);
      if (n <= 0) throw std::runtime_error("the emulator ended before announcing its port");
      line.append(buffer, static_cast<std::size_t>(n));
    }
    line = line.substr(0, line.find('\n'));
    if (line.rfind(prefix, 0) != 0) throw std::runtime_error("unexpected first line: " + line);
    return std::stoi(line.substr(prefix.size()));
  }

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int stdout_ = -1;
  int port_ = 0;
};

}  // namespace corvane::apitest
