/*
 * Starts the emulator as a child process, learns its port from the line it prints, and then talks
 * to it over HTTP. The Emulator constructor forks and blocks until that line arrives, so an object
 * that exists has a known port. The control methods all go through admin(), which makes one
 * blocking request and throws on failure. The destructor stops the process and deletes its
 * database folder. initialLoadText() takes the port and writes it into the start-up message.
 */
#pragma once
// What the benchmarks that run the whole module share: a backend emulator of their own, started
// once per program on a free port of 127.0.0.1, and the demo's start-up text for it.
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>

namespace corvane::bench {

// The random suffix keeps runs under the same tag apart. The caller owns the folder and has to
// remove it.
inline std::filesystem::path freshFolder(const std::string& tag) {
  std::random_device rd;
  auto path = std::filesystem::temp_directory_path() / ("corvane-bench-" + tag + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path);
  return path;
}

class Emulator {
 public:
  // Serves the given content folder (the demo's when none is given).
  explicit Emulator(std::filesystem::path contentFolder = std::filesystem::path(CORVANE_SOURCE_DIR) / "content" /
                                                          "demo")
      : folder_(freshFolder("emulator")) {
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
      const std::string content = contentFolder.string();
      execl(CORVANE_EMULATOR_PATH, CORVANE_EMULATOR_PATH, "--port", "0", "--db", db.c_str(), "--content",
            content.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit skips the exit handlers and static destructors copied
      // from the parent, and the closed pipe then ends the parent's read.
      _exit(127);
    }
    // The parent has to drop its own write end, or a child that dies early would never give end of
    // file and the loop below would wait out its timeout.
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
    // Waits for the process to end before its folder goes, since the database inside is open until
    // then.
    waitpid(pid_, &status, 0);
    std::filesystem::remove_all(folder_);
  }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  nlohmann::json requests() const { return nlohmann::json::parse(admin("GET", "/_admin/requests")); }
  void clearRequests() const { admin("DELETE", "/_admin/requests"); }
  // Holds back every answer to the path by `ms` milliseconds until clearFailures().
  void stall(const std::string& path, int ms) const {
    admin("POST", "/_admin/fail", nlohmann::json{{"path", path}, {"count", 1000000}, {"stall_ms", ms}}.dump());
  }
  void clearFailures() const { admin("DELETE", "/_admin/fail"); }

  // One of the emulator's own controls; its answer, or an exception unless it is a 200.
  std::string admin(const char* method, const std::string& path, const std::string& jsonBody = "") const {
    CURL* curl = curl_easy_init();
    if (!curl) throw std::runtime_error("curl");
    std::string answer;
    const std::string url = base() + path;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer to the body, so jsonBody must outlive the perform call.
    // CURLOPT_CUSTOMREQUEST still decides the verb.
    if (!jsonBody.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, jsonBody.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Emulator::collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    const CURLcode done = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // Checked after the cleanup, so that throwing leaks neither the handle nor the header list.
    if (done != CURLE_OK || status != 200) throw std::runtime_error(std::string(method) + " " + path + " failed");
    return answer;
  }

 private:
  static size_t collect(char* data, size_t size, size_t count, void* out) {
    // Called once per received chunk; returning less than the full size would make libcurl abort
    // the transfer.
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  }

  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

inline Emulator& emulator() {
  static Emulator instance;
  return instance;
}

inline std::string initialLoadText(int port, const std::string& guest) {
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/examples/initial-load.json");
  std::string payload((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto load = nlohmann::json::parse(payload);
  std::string text = load.dump();
  // Ends because the digits put in can never form the placeholder again.
  for (std::size_t at; (at = text.find("@PORT@")) != std::string::npos;) text.replace(at, 6, std::to_string(port));
  load = nlohmann::json::parse(text);
  load["talerisId"] = guest;
  // The payload is dumped on its own first, so it travels as a JSON string inside the outer
  // message, not as a nested object.
  return nlohmann::json{{"type", "INITIAL_LOAD"}, {"payload", load.dump()}}.dump();
}

}  // namespace corvane::bench
