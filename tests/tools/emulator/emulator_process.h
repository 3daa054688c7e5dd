#pragma once

// Starts the real corvane-emulator binary and talks to it over HTTP on 127.0.0.1.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace corvane::emulator::testing {

using json = nlohmann::ordered_json;

inline constexpr const char* VANTLE_TOKEN = "demo-vantle-token";
inline constexpr const char* TALERIS_CREDENTIAL = "demo-taleris-credential";

std::filesystem::path fixtureContent();

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Finished {
  int exitCode = -1;  // -1 when the process did not end in time or ended by a signal
  std::string out;
  std::string err;
};

// Runs the emulator with `args` until it ends on its own (bounded by `limit`).
Finished runToEnd(const std::vector<std::string>& args, std::chrono::milliseconds limit);

class EmulatorProcess {
 public:
  // Starts the emulator and waits (bounded) for its "listening" line; throws when it fails.
  EmulatorProcess(const std::vector<std::string>& args, const std::filesystem::path& stderrFile);
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;
  ~EmulatorProcess();

  int port() const { return port_; }
  const std::string& firstLine() const { return firstLine_; }
  // Sends `signal` and waits (bounded) for the exit; the exit code, -1 when none came.
  int stop(int signal);
  std::string stderrText() const;

 private:
  pid_t pid_ = -1;
  int stdoutFd_ = -1;
  int port_ = 0;
  std::string firstLine_;
  std::filesystem::path stderrFile_;
};

struct Reply {
  bool answered = false;  // false when the connection ended without an HTTP answer
  int status = 0;
  std::string body;
  json parsed;  // the body as JSON, discarded when it is not JSON

  bool hasErrorShape() const;
};

class Http {
 public:
  explicit Http(int port) : port_(port) {}

  Reply get(const std::string& path, const httplib::Headers& headers = {}) const;
  Reply post(const std::string& path, const std::string& body, const std::string& contentType,
             const httplib::Headers& headers = {}) const;
  Reply del(const std::string& path) const;

  // A player backend call as the module makes it: JSON body and the default bearer token.
  Reply vantle(const std::string& operation, const json& body, httplib::Headers extra = {}) const;
  Reply vantleRaw(const std::string& operation, const std::string& body, httplib::Headers headers) const;
  // A fresh identity access token obtained with the default client credential.
  std::string identityToken() const;
  Reply identityGet(const std::string& path, const std::string& token) const;
  Reply identityPost(const std::string& path, const json& body, const std::string& token) const;
  Reply admin(const std::string& path, const json& body) const;

 private:
  httplib::Client client() const;
  int port_;
};

}  // namespace corvane::emulator::testing
