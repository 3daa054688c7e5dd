#pragma once
// The real backend emulator as a child process on a free port, seeded from the demo content pack
// into a fresh database, with its admin API: the log of requests it saw and failure injection.
#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"

namespace corvane::testing {

inline constexpr const char* kDemoVantleToken = "demo-vantle-token";
inline constexpr const char* kDemoTalerisCredential = "demo-taleris-credential";

// Demo guests by number of wearables.
inline constexpr const char* kGuestWithNone = "ac1f90eb-b5d1-40d5-a759-78e82409cb45";
inline constexpr const char* kGuestWithOne = "72930be2-a0d0-47ca-a67d-884adb843fe9";
inline constexpr const char* kGuestWithThree = "390ebc86-2d55-4100-a272-4184ec1b47ce";
inline constexpr const char* kGuestWithSix = "693ac472-5133-4109-af35-3ace7303b21f";

struct LoggedRequest {
  std::optional<std::string> method;
  std::optional<std::string> path;
  std::optional<std::string> body;
  std::optional<int32_t> status;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("method", &LoggedRequest::method), json::field("path", &LoggedRequest::path),
                           json::field("body", &LoggedRequest::body),
                           json::field("status", &LoggedRequest::status, json::kLenient));
  }
  std::string name() const { return path.value_or(""); }
};

class EmulatorHarness {
 public:
  explicit EmulatorHarness(const std::filesystem::path& folder)
      : process_(CORVANE_EMULATOR_PATH, {"--port", "0", "--db", (folder / "emulator.db").string(), "--content",
                                         std::string(CORVANE_SOURCE_DIR) + "/content/demo"}) {
    auto line = process_.readLine(std::chrono::seconds(20));
    const std::string marker = "http://127.0.0.1:";
    auto at = line ? line->find(marker) : std::string::npos;
    if (at == std::string::npos) throw std::runtime_error("the emulator did not start: " + process_.stderrText());
    port_ = std::stoi(line->substr(at + marker.size()));
  }

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string vantleBaseURL() const { return base() + "/vantle/{0}"; }
  std::string talerisBaseURL() const { return base() + "/taleris/{0}"; }

  std::vector<LoggedRequest> requests() const {
    return json::read<std::vector<LoggedRequest>>(call("GET", "/_admin/requests"));
  }
  std::vector<std::string> requestPaths() const {
    std::vector<std::string> paths;
    for (const auto& r : requests()) paths.push_back(r.name());
    return paths;
  }
  void clearRequests() const { call("DELETE", "/_admin/requests"); }
  // The next `count` requests to the path fail with the status.
  void fail(const std::string& path, int count, int status = 500) const {
    call("POST", "/_admin/fail",
         R"({"path":")" + path + R"(","count":)" + std::to_string(count) + R"(,"status":)" + std::to_string(status) + "}");
  }
  // A player backend operation as any client would make it, for preparing backend state.
  std::string vantle(const std::string& operation, const std::string& body) const {
    return call("POST", "/vantle/" + operation, body, "Authorization: Bearer " + std::string(kDemoVantleToken));
  }

 private:
  static size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }

  std::string call(const char* method, const std::string& path, const std::string& body = "",
                   const std::string& header = "") const {
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("no curl handle");
    std::string answer;
    const std::string url = base() + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!header.empty()) headers = curl_slist_append(headers, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    if (std::string(method) == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &EmulatorHarness::collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK || status != 200) {
      throw std::runtime_error(std::string(method) + " " + path + " failed: " + std::to_string(status) + " " + answer);
    }
    return answer;
  }

  ChildProcess process_;
  int port_ = 0;
};

}  // namespace corvane::testing
