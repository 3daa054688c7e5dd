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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "corvane/corvane.h"
#include "tools/host/initial_load.h"
#include "tools/host/pipe_protocol.h"
#include "tools/host/web_view.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

int64_t monotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Who hears the module's texts besides standard output.
struct Listeners {
  corvane::host::PipeReader* pipe = nullptr;
  corvane::host::WebView* web = nullptr;
};

void writeToHost(const char* text, void* context) {
  if (auto* listeners = static_cast<Listeners*>(context)) {
    if (listeners->pipe) listeners->pipe->noteOutgoing(text);
    if (listeners->web) listeners->web->noteText(true, text);
  }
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

// The guest an "INITIAL_LOAD" text names, or empty.
std::string guestOf(const std::string& initialLoad) {
  rapidjson::Document message;
  message.Parse(initialLoad.data(), initialLoad.size());
  if (!message.IsObject() || !message.HasMember("payload") || !message["payload"].IsString()) return {};
  rapidjson::Document payload;
  payload.Parse(message["payload"].GetString(), message["payload"].GetStringLength());
  if (!payload.IsObject() || !payload.HasMember("talerisId") || !payload["talerisId"].IsString()) return {};
  return payload["talerisId"].GetString();
}

// The page's line for an "INITIAL_LOAD" sent: the configuration carries the services' credentials,
// which the page never shows.
std::string initialLoadNote(const std::string& guest) {
  return R"({"type":"INITIAL_LOAD","talerisId":)" + corvane::host::encodeTextLine(guest) + "}";
}

// A language set through the pipe shows in the page's switch too.
void followPipeLanguage(const std::string& line, corvane::host::WebView& web) {
  if (line.find("setLanguage") == std::string::npos || corvane::host::nestsTooDeep(line)) return;
  rapidjson::Document doc;
  doc.Parse(line.data(), line.size());
  if (doc.HasParseError() || !doc.IsObject()) return;
  auto cmd = doc.FindMember("cmd");
  auto language = doc.FindMember("language");
  if (cmd == doc.MemberEnd() || !cmd->value.IsString() || std::string(cmd->value.GetString()) != "setLanguage") return;
  if (language == doc.MemberEnd() || !language->value.IsString() || language->value.GetStringLength() == 0) return;
  web.publishLanguage(language->value.GetString());
}

std::string answerCommand(const corvane::host::WebView::Input& input) {
  std::string command = R"({"cmd":"answer","status":)" + corvane::host::encodeTextLine(input.status);
  if (!input.correlationId.empty())
    command += R"(,"correlationId":)" + corvane::host::encodeTextLine(input.correlationId);
  return command + "}";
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
  std::optional<std::string> webPortText;
  app.add_option(
      "--web", webPortText,
      "serves a page on http://127.0.0.1:PORT/ that shows the screens and plays the host's part (0: a free port)");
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
  std::optional<int64_t> webPort;
  if (!badOption && webPortText) {
    webPort = corvane::host::parseWholeNumber(*webPortText);
    if (!webPort || *webPort > 65535) badOption = "--web";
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
  std::string payloadFile;  // kept for the web view's new "INITIAL_LOAD"s
  if (initialLoadFile) {
    auto payload = readFile(*initialLoadFile);
    if (!payload) {
      std::fprintf(stderr, "corvane-host: --initial-load: cannot read %s: %s\n", initialLoadFile->c_str(),
                   std::strerror(errno));
      return 2;
    }
    payloadFile = *payload;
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
  corvane::host::PipeReader pipe(
      [](const std::string& command) { return std::string(corvane_screen_run_command(command.c_str())); }, *frameMs);
  Listeners listeners{&pipe, nullptr};
  std::unique_ptr<corvane::host::WebView> web;
  if (webPort) {
    corvane::host::WebView::Settings webSettings;
    webSettings.guest = initialLoadText ? guestOf(*initialLoadText) : "";
    webSettings.language = language;
    webSettings.canLoad = initialLoadText.has_value();
    web = std::make_unique<corvane::host::WebView>(webSettings);
    if (auto problem = web->start(static_cast<int>(*webPort)); !problem.empty()) {
      std::fprintf(stderr, "corvane-host: --web: %s\n", problem.c_str());
      return 2;
    }
    // Standard output carries the protocol only: the address goes to standard error.
    std::fprintf(stderr, "corvane-host: web view on http://127.0.0.1:%d/\n", web->port());
    std::fflush(stderr);
    listeners.web = web.get();
  }
  corvane_message_set_sink(writeToHost, &listeners);
  corvane_settings* settings = corvane_settings_new();
  corvane_status started = settings ? CORVANE_OK : CORVANE_ERROR_INTERNAL;
  if (started == CORVANE_OK) started = corvane_settings_set_data_dir(settings, dataDir.c_str());
  if (started == CORVANE_OK) started = corvane_settings_set_device_id(settings, device.c_str());
  if (started == CORVANE_OK) started = corvane_settings_set_language(settings, language.c_str());
  // --frame-ms 0 runs the turns back to back and leaves the module its default period.
  if (started == CORVANE_OK && *frameMs > 0)
    started = corvane_settings_set_frame_ms(settings, static_cast<int>(*frameMs));
  if (started == CORVANE_OK) started = corvane_start(settings);
  corvane_settings_free(settings);
  if (started != CORVANE_OK) {
    std::fprintf(stderr, "corvane-host: the module did not start (status %d)\n", static_cast<int>(started));
    return 1;
  }

  // Sent after the start scene's first turn, as the phone's host does once the module is up.
  if (initialLoadText) {
    corvane_message_send(initialLoadText->c_str());
    if (web) web->noteText(false, initialLoadNote(guestOf(*initialLoadText)));
  }
  std::vector<unsigned char> frame;
  // The page's input, handed to the module on this thread between turns.
  auto handleWebInput = [&](corvane::host::WebView::Input& input) {
    using Kind = corvane::host::WebView::Input::Kind;
    corvane::host::WebView::Outcome outcome;
    if (input.kind == Kind::Pointer) {
      corvane_pointer_send(input.phase, input.x, input.y, nullptr);
      return;
    }
    if (input.kind == Kind::Answer) {
      std::string reply;
      if (auto text = pipe.answerAsHost(answerCommand(input), reply)) {
        corvane_message_send(text->c_str());
        web->noteText(false, *text);
        rapidjson::Document answered;
        answered.Parse(reply.data(), reply.size());
        outcome.ok = true;
        if (answered.IsObject() && answered.HasMember("correlationId"))
          outcome.correlationId = answered["correlationId"].GetString();
      } else {
        outcome.error = reply;
      }
    } else if (input.kind == Kind::InitialLoad) {
      if (payloadFile.empty()) {
        outcome.error = "no payload to send: start corvane-host with --initial-load";
      } else {
        try {
          const std::string text = corvane::host::initialLoadText(payloadFile, emulatorPort, input.text);
          corvane_message_send(text.c_str());
          web->noteText(false, initialLoadNote(input.text));
          web->publishGuest(input.text);
          outcome.ok = true;
        } catch (const corvane::host::InitialLoadError& e) {
          outcome.error = e.what();
        }
      }
    } else if (input.kind == Kind::Language) {
      const std::string command = R"({"cmd":"setLanguage","language":)" + corvane::host::encodeTextLine(input.text) +
                                  "}";
      rapidjson::Document answer;
      const std::string answerText = corvane_screen_run_command(command.c_str());
      answer.Parse(answerText.data(), answerText.size());
      outcome.ok = answer.IsObject() && answer.HasMember("ok") && answer["ok"].IsBool() && answer["ok"].GetBool();
      if (outcome.ok) {
        web->publishLanguage(input.text);
      } else {
        outcome.error = answer.IsObject() && answer.HasMember("error") && answer["error"].IsString()
                            ? answer["error"].GetString()
                            : "the module refused the language";
      }
    }
    if (input.reply) input.reply->set_value(outcome);
  };

  pipe.setDeviceCommands(
      [](const std::string& command) { return std::string(corvane_device_run_command(command.c_str())); });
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
    if (const int64_t skip = pipe.takeSkipMs(); skip > 0) {
      corvane_loop_skip_time(skip);
      skippedMs += skip;
    }
    corvane_loop_run_frame();
    pipe.frameDone(loopNow());
    if (web) {
      std::vector<corvane::host::WebView::Request> requests;
      for (const auto& r : pipe.pendingRequests()) requests.push_back({r.type, r.correlationId});
      web->publishRequests(requests);
      // A frame is drawn for the page between turns, but not during an advance, whose turns stand
      // for time that never passed.
      const int64_t now = monotonicMs();
      if (!pipe.advancing() && web->wantsFrame(now)) {
        frame.resize(static_cast<std::size_t>(web->frameWidth()) * web->frameHeight() * 4);
        if (corvane_screen_render(frame.data(), web->frameWidth(), web->frameHeight(), web->frameWidth() * 4) ==
            CORVANE_OK) {
          web->publishFrame(frame, now);
        }
      }
    }
    // The lines are handled right after a turn, never after the network wait: every command sees
    // the state a whole turn left (what it saved on disk, its screens updated), as before the wait
    // existed; what they send reaches the module at the next turn either way.
    if (inputOpen) {
      inputOpen = readAvailable(pending, lines);
    }
    const int64_t loopMs = loopNow();
    bool quit = false;
    while (!lines.empty() && pipe.readyForLine(loopMs)) {
      std::string line = std::move(lines.front());
      lines.pop_front();
      // Before the line's answer goes out, so whoever reads the answer finds the page's state in step.
      if (web) followPipeLanguage(line, *web);
      auto action = pipe.handleLine(line, loopMs);
      if (action.text) corvane_message_send(action.text->c_str());
      if (action.quit) {
        quit = true;
        break;
      }
    }
    if (quit) break;
    if (web) {
      for (auto& input : web->takeInputs()) handleWebInput(input);
    }
    // With the web view a person plays through the page: the end of standard input stops nothing.
    if (!web && !inputOpen && lines.empty() && pipe.idle()) {
      if (!inputEndedAt) inputEndedAt = loopNow();
      if (loopNow() - *inputEndedAt >= *lingerMs) break;
    }
    // An advance runs its turns back to back: the skipped time stands in for the waiting.
    if (pipe.advancing()) continue;
    // The gap until the next frame is spent waiting on the network: an answer that lands in it
    // resumes its work at once instead of at the next frame, which still comes when it is due.
    const int64_t nextFrameAt = frameStart + *frameMs;
    for (int64_t now = monotonicMs(); now < nextFrameAt; now = monotonicMs()) {
      corvane_loop_wait(static_cast<int>(nextFrameAt - now));
    }
  }
  if (web) web->stop();
  corvane_stop();
  corvane_message_set_sink(nullptr, nullptr);
  return exitCode;
}
