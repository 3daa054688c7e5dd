// corvane-host: plays the native host app on a desktop. It runs the module's main loop and
// exchanges the host's texts over standard input and standard output (see docs/host-pipe.md).
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "corvane/corvane.h"
#include "tools/host/initial_load.h"
#include "tools/host/pipe_protocol.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void writeToHost(const char* text, void* context) {
  if (context) static_cast<corvane::host::PipeReader*>(context)->noteOutgoing(text);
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

// The data folder must be a folder the module can write to; a mistake here is said at once rather
// than as a save that fails later. Empty when it is usable.
std::string dataFolderProblem(const std::filesystem::path& dataDir) {
  createPrivateFolders(dataDir);
  std::error_code ec;
  if (!std::filesystem::is_directory(dataDir, ec)) {
    return std::filesystem::exists(dataDir, ec) ? "not a folder" : "it cannot be created (a file stands in its path?)";
  }
  if (access(dataDir.c_str(), R_OK | W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// Fontconfig keeps the font cache that text drawing builds for the life of the process and frees it
// only on request at exit; a leak-checking build is told not to count it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  CLI::App app{"corvane-host: runs the module with standard input and output as the host app"};
  app.footer(
      "Standard input: one line per item, a JSON string literal (a host text for the module) or a JSON object\n"
      "(a command to the pipe, such as {\"cmd\":\"screen\"}); every command answers one JSON object line.\n"
      "The whole protocol: docs/host-pipe.md in the source tree.");
  std::string dataDir = "./corvane-data";
  std::optional<std::string> deviceId;
  std::string language = "en-US";
  std::string frameMsText = "16";
  std::string lingerMsText = "2000";
  app.add_option("--data-dir", dataDir, "the app's persistent data folder (the local file and the token store)")
      ->capture_default_str();
  app.add_option("--device-id", deviceId,
                 "the device's stable unique identifier (default: one made once and kept in the data folder)");
  app.add_option("--language", language, "the system language, a locale tag")->capture_default_str();
  app.add_option("--frame-ms", frameMsText, "period of one main-loop turn, in milliseconds")->capture_default_str();
  app.add_option("--linger-ms", lingerMsText, "milliseconds the loop runs on after standard input ends")
      ->capture_default_str();
  std::optional<std::string> initialLoadFile;
  std::optional<std::string> emulatorPortText;
  std::optional<std::string> guest;
  app.add_option("--initial-load", initialLoadFile,
                 "a payload file (examples/initial-load.json) sent as \"INITIAL_LOAD\" once the module is up");
  app.add_option("--emulator-port", emulatorPortText, "fills the payload's @PORT@ marks with the emulator's port");
  app.add_option("--guest", guest, "replaces the payload's guest (\"talerisId\")");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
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
  std::optional<int64_t> emulatorPort;
  if (!badOption && emulatorPortText) {
    emulatorPort = corvane::host::parseWholeNumber(*emulatorPortText);
    if (!emulatorPort) badOption = "--emulator-port";
  }
  if (!badOption && !initialLoadFile && (emulatorPortText || guest)) {
    std::fprintf(stderr, "corvane-host: --emulator-port and --guest go with --initial-load\n");
    return 2;
  }
  if (badOption) {
    std::fprintf(stderr, "corvane-host: bad value for %s\n", badOption);
    return 2;
  }
  std::optional<std::string> initialLoadText;
  if (initialLoadFile) {
    auto payload = readFile(*initialLoadFile);
    if (!payload) {
      std::fprintf(stderr, "corvane-host: --initial-load: cannot read %s: %s\n", initialLoadFile->c_str(), std::strerror(errno));
      return 2;
    }
    try {
      initialLoadText = corvane::host::initialLoadText(std::move(*payload), emulatorPort, guest);
    } catch (const corvane::host::InitialLoadError& e) {
      std::fprintf(stderr, "corvane-host: --initial-load %s: %s\n", initialLoadFile->c_str(), e.what());
      return 2;
    }
  }
  if (auto problem = dataFolderProblem(dataDir); !problem.empty()) {
    std::fprintf(stderr, "corvane-host: cannot use the data folder %s: %s\n", dataDir.c_str(), problem.c_str());
    return 2;
  }

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGPIPE, SIG_IGN);

  std::string device = deviceId ? *deviceId : deviceIdFor(dataDir);
  corvane::host::PipeReader pipe([](const std::string& command) { return std::string(corvane_screen_command(command.c_str())); },
                                 *frameMs);
  corvane_set_host_sink(writeToHost, &pipe);
  corvane_settings settings{dataDir.c_str(), device.c_str(), language.c_str(), static_cast<int>(*frameMs)};
  if (corvane_start(&settings) != 0) {
    std::fprintf(stderr, "corvane-host: the module did not start\n");
    return 1;
  }

  // Sent after the start scene's first turn, as the phone's host does once the module is up.
  if (initialLoadText) corvane_process_message_from_native(initialLoadText->c_str());

  pipe.setDeviceCommands([](const std::string& command) { return std::string(corvane_device_command(command.c_str())); });
  std::string pending;
  std::deque<std::string> lines;
  bool inputOpen = true;
  std::optional<int64_t> inputEndedAt;
  const int64_t startMs = monotonicMs();
  // Loop time runs with the module's clock: real time plus what "advance" skipped.
  int64_t skippedMs = 0;
  auto loopNow = [&] { return monotonicMs() - startMs + skippedMs; };
  int exitCode = 0;

  while (!stopRequested) {
    const int64_t frameStart = monotonicMs();
    if (inputOpen) {
      inputOpen = readAvailable(pending, lines);
    }
    const int64_t loopMs = frameStart - startMs + skippedMs;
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
    if (const int64_t skip = pipe.takeSkipMs(); skip > 0) {
      corvane_skip_time(skip);
      skippedMs += skip;
    }
    corvane_run_frame();
    pipe.frameDone(loopNow());
    if (!inputOpen && lines.empty() && pipe.idle()) {
      if (!inputEndedAt) inputEndedAt = loopNow();
      if (loopNow() - *inputEndedAt >= *lingerMs) break;
    }
    // An advance runs its turns back to back: the skipped time stands in for the waiting.
    if (pipe.advancing()) continue;
    const int64_t elapsed = monotonicMs() - frameStart;
    if (elapsed < *frameMs) std::this_thread::sleep_for(std::chrono::milliseconds(*frameMs - elapsed));
  }
  corvane_stop();
  corvane_set_host_sink(nullptr, nullptr);
  return exitCode;
}
