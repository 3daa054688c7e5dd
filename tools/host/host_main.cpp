// corvane-host: plays the native host app on a desktop. It runs the module's main loop and
// exchanges the host's texts over standard input and standard output (see docs/host-pipe.md).
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "corvane/corvane.h"
#include "tools/host/pipe_protocol.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void writeToHost(const char* text, void*) {
  std::string line = corvane::host::encodeTextLine(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// The data folder will hold the players' data and session tokens: only its user may enter the
// folders made for it, whatever the umask.
void createPrivateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::exists(folder, ec)) return;
  createPrivateFolders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) == 0) ::chmod(folder.c_str(), 0700);
}

std::string deviceIdFor(const std::filesystem::path& dataDir) {
  auto file = dataDir / ".device-id";
  {
    std::ifstream in(file);
    std::string id;
    if (in && std::getline(in, id) && !id.empty()) return id;
  }
  std::string id = corvane::host::newDeviceId();
  createPrivateFolders(dataDir);
  std::ofstream(file) << id << '\n';
  return id;
}

// Reads whatever standard input holds right now, without blocking; false once it has ended.
bool readAvailable(std::string& pending, std::deque<std::string>& lines) {
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  while (poll(&fd, 1, 0) > 0) {
    if (!(fd.revents & (POLLIN | POLLHUP))) break;
    char buf[65536];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      if (!pending.empty()) lines.push_back(std::move(pending));
      pending.clear();
      return false;
    }
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t pos;
    while ((pos = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, pos));
      pending.erase(0, pos + 1);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"corvane-host: runs the module with standard input and output as the host app"};
  std::string dataDir = "./corvane-data";
  std::optional<std::string> deviceId;
  std::string language = "en-US";
  std::string frameMsText = "16";
  std::string lingerMsText = "2000";
  app.add_option("--data-dir", dataDir, "the app's persistent data folder");
  app.add_option("--device-id", deviceId, "the device's stable unique identifier");
  app.add_option("--language", language, "the system language (a locale tag)");
  app.add_option("--frame-ms", frameMsText, "period of one main-loop turn, in milliseconds");
  app.add_option("--linger-ms", lingerMsText, "how long the loop runs on after standard input ends");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stderr);
    return 0;
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    for (auto& c : message) {
      if (c == '\n') c = ' ';
    }
    std::fprintf(stderr, "corvane-host: %s\n", message.c_str());
    return 2;
  }
  auto frameMs = corvane::host::parseWholeNumber(frameMsText);
  auto lingerMs = corvane::host::parseWholeNumber(lingerMsText);
  const char* badOption = nullptr;
  if (!frameMs) badOption = "--frame-ms";
  else if (!lingerMs) badOption = "--linger-ms";
  else if (dataDir.empty()) badOption = "--data-dir";
  else if (language.empty()) badOption = "--language";
  else if (deviceId && deviceId->empty()) badOption = "--device-id";
  if (badOption) {
    std::fprintf(stderr, "corvane-host: bad value for %s\n", badOption);
    return 2;
  }

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGPIPE, SIG_IGN);

  std::string device = deviceId ? *deviceId : deviceIdFor(dataDir);
  corvane_set_host_sink(writeToHost, nullptr);
  corvane_settings settings{dataDir.c_str(), device.c_str(), language.c_str(), static_cast<int>(*frameMs)};
  if (corvane_start(&settings) != 0) {
    std::fprintf(stderr, "corvane-host: the module did not start\n");
    return 1;
  }

  corvane::host::PipeReader pipe([](const std::string& command) { return std::string(corvane_screen_command(command.c_str())); });
  std::string pending;
  std::deque<std::string> lines;
  bool inputOpen = true;
  std::optional<int64_t> inputEndedAt;
  const int64_t startMs = monotonicMs();
  int exitCode = 0;

  while (!stopRequested) {
    const int64_t frameStart = monotonicMs();
    if (inputOpen) {
      inputOpen = readAvailable(pending, lines);
    }
    const int64_t loopMs = frameStart - startMs;
    bool quit = false;
    while (!lines.empty() && pipe.readyForLine(loopMs)) {
      std::string line = std::move(lines.front());
      lines.pop_front();
      auto action = pipe.handleLine(line, loopMs);
      if (action.text) corvane_process_message_from_native(action.text->c_str());
      if (action.quit) {
        quit = true;
        break;
      }
    }
    if (quit) break;
    corvane_run_frame();
    pipe.frameDone(monotonicMs() - startMs);
    if (!inputOpen && lines.empty() && pipe.idle()) {
      if (!inputEndedAt) inputEndedAt = monotonicMs();
      if (monotonicMs() - *inputEndedAt >= *lingerMs) break;
    }
    const int64_t elapsed = monotonicMs() - frameStart;
    if (elapsed < *frameMs) std::this_thread::sleep_for(std::chrono::milliseconds(*frameMs - elapsed));
  }
  corvane_stop();
  corvane_set_host_sink(nullptr, nullptr);
  return exitCode;
}
