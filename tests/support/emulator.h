#pragma once
// The real backend emulator as a child process on a free port with a fresh database seeded from a
// content folder, and its admin API: the log of requests it saw, failure injection, and plain
// backend calls for preparing state. Header-only: binaries that include it link libcurl already.
#include <curl/curl.h>
#include <signal.h>
#include <strings.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"

namespace corvane::testing {

inline constexpr const char* DEMO_VANTLE_TOKEN = "demo-vantle-token";
inline constexpr const char* DEMO_TALERIS_CREDENTIAL = "demo-taleris-credential";

inline std::filesystem::path demoContent() { return std::filesystem::path(CORVANE_SOURCE_DIR) / "content/demo"; }
inline std::filesystem::path fixtureContent() {
  return std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/tools/emulator/fixtures/content";
}

// One entry of the emulator's request log; secret headers appear only as flags.
struct LoggedRequest {
  std::optional<std::string> method;
  std::optional<std::string> path;
  std::optional<std::string> body;
  std::optional<int32_t> status;
  std::optional<bool> dropped;
  std::optional<std::vector<std::string>> headerNames;
  std::optional<json::OrderedMap<std::string>> headers;
  std::optional<bool> authorizationPresent;
  std::optional<bool> authorizationValid;
  std::optional<bool> sessionTokenPresent;
  std::optional<bool> sessionTokenValid;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("method", &LoggedRequest::method), json::field("path", &LoggedRequest::path),
        json::field("body", &LoggedRequest::body), json::field("status", &LoggedRequest::status, json::Lenient),
        json::field("dropped", &LoggedRequest::dropped), json::field("headerNames", &LoggedRequest::headerNames),
        json::field("headers", &LoggedRequest::headers),
        json::field("authorizationPresent", &LoggedRequest::authorizationPresent),
        json::field("authorizationValid", &LoggedRequest::authorizationValid),
        json::field("sessionTokenPresent", &LoggedRequest::sessionTokenPresent),
        json::field("sessionTokenValid", &LoggedRequest::sessionTokenValid));
  }
  std::string name() const { return path.value_or(""); }
  std::optional<std::string> header(const std::string& wanted) const {
    if (!headers) return std::nullopt;
    for (const auto& [k, v] : *headers) {
      if (strcasecmp(k.c_str(), wanted.c_str()) == 0) return v;
    }
    return std::nullopt;
  }
  bool hasHeader(const std::string& wanted) const {
    if (!headerNames) return false;
    for (const auto& n : *headerNames) {
      if (strcasecmp(n.c_str(), wanted.c_str()) == 0) return true;
    }
    return false;
  }
};

class EmulatorProcess {
 public:
  // Keeps its database in `folder` (a fresh temporary one when none is given).
  explicit EmulatorProcess(const std::filesystem::path& content = demoContent(),
                           std::optional<std::filesystem::path> folder = std::nullopt)
      : ownFolder_(folder ? nullptr : new TempDir()),
        process_(CORVANE_EMULATOR_PATH,
                 {"--port", "0", "--db", ((folder ? *folder : ownFolder_->path()) / "emulator.db").string(),
                  "--content", content.string()}) {
    auto line = process_.readLine(std::chrono::seconds(20));
    const std::string marker = "corvane-emulator listening on http://127.0.0.1:";
    if (!line || line->rfind(marker, 0) != 0)
      throw std::runtime_error("the emulator did not start: " + process_.stderrText());
    port_ = std::stoi(line->substr(marker.size()));
  }
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  int port() const { return port_; }
  // Stops the emulator (SIGSTOP) until resumed: requests reach it and get no answer meanwhile, as
  // with a stalled server.
  void pause() { process_.signal(SIGSTOP); }
  void resume() { process_.signal(SIGCONT); }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string vantleBaseUrl() const { return base() + "/vantle/{0}"; }
  std::string talerisBaseUrl() const { return base() + "/taleris/{0}"; }

  std::vector<LoggedRequest> requests() const {
    return json::read<std::vector<LoggedRequest>>(call("GET", "/_admin/requests"));
  }
  std::vector<std::string> requestPaths() const {
    std::vector<std::string> paths;
    for (const auto& r : requests()) paths.push_back(r.name());
    return paths;
  }
  void clearRequests() const { call("DELETE", "/_admin/requests"); }
  // The next `count` requests to `path` answer `status`, with `rawBody` as the answer's text when
  // given, or (drop) get no answer at all.
  void fail(const std::string& path, int count, int status = 500, std::optional<std::string> rawBody = std::nullopt,
            bool drop = false) const {
    std::string body = R"({"path":)" + json::writeCompact(path) + R"(,"count":)" + std::to_string(count);
    if (drop) {
      body += R"(,"drop":true})";
    } else {
      body += R"(,"status":)" + std::to_string(status);
      if (rawBody) body += R"(,"body":)" + json::writeCompact(*rawBody);
      body += "}";
    }
    call("POST", "/_admin/fail", body);
  }
  void clearFailures() const { call("DELETE", "/_admin/fail"); }
  // A player backend operation as any client would make it, for preparing backend state.
  std::string vantle(const std::string& operation, const std::string& body) const {
    return call("POST", "/vantle/" + operation, body, "Authorization: Bearer " + std::string(DEMO_VANTLE_TOKEN));
  }
  struct Reply {
    long status = 0;  // 0 when no answer came
    std::string body;
  };
  // Any call, whatever its answer.
  Reply request(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& header = "") const {
    Reply reply;
    CURL* curl = curl_easy_init();
    if (!curl) return reply;
    const std::string url = base() + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!header.empty()) headers = curl_slist_append(headers, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &EmulatorProcess::collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
  }
  // Any call; throws unless the answer is 200.
  std::string call(const std::string& method, const std::string& path, const std::string& body = "",
                   const std::string& header = "") const {
    Reply reply = request(method, path, body, header);
    if (reply.status != 200) {
      throw std::runtime_error(method + " " + path + " failed: " + std::to_string(reply.status) + " " + reply.body);
    }
    return reply.body;
  }

 private:
  static size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }

  std::unique_ptr<TempDir> ownFolder_;
  ChildProcess process_;
  int port_ = 0;
};

}  // namespace corvane::testing
