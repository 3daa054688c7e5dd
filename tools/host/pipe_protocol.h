#pragma once
// The line protocol of corvane-host's standard input and output, apart from the process around it.
// docs/host-pipe.md describes it for the people and scripts that use it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::host {

// One output line: the text as a JSON string literal.
std::string encodeTextLine(std::string_view text);
// A whole number >= 0 written in decimal digits only.
std::optional<int64_t> parseWholeNumber(const std::string& text);
std::string newDeviceId();
// True when the JSON text nests objects and arrays deeper than the module reads (the parser
// recurses once per level, so such a text is refused before it is parsed).
bool nestsTooDeep(std::string_view text);

struct LineAction {
  std::optional<std::string> text;  // a host text for the module
  bool quit = false;
};

class PipeReader {
 public:
  // Answers a screen command (a JSON object text) with a JSON object text: the module's
  // corvane_screen_run_command. Without one, screen commands answer that there are no screens.
  using ScreenCommands = std::function<std::string(const std::string& command)>;

  // A request of the module that waits for the host's answer.
  struct Request {
    std::string type;
    std::string correlationId;
  };

  PipeReader() = default;
  // frameMs: the step by which "advance" moves the clock, one turn at a time.
  explicit PipeReader(ScreenCommands screen, int64_t frameMs = 16)
      : screen_(std::move(screen)), frameMs_(frameMs > 0 ? frameMs : 1) {}
  // Answers the device commands (sensor, location, camera, devices, navigate): the module's
  // corvane_device_command.
  void setDeviceCommands(ScreenCommands devices) { devices_ = std::move(devices); }

  // Handles one input line; errors about it go to standard error, answers to standard output.
  LineAction handleLine(const std::string& line, int64_t loopMs);
  // False while a wait, frames, until or advance command holds further lines back.
  bool readyForLine(int64_t loopMs) const;
  // Before each main-loop turn: how far to move the clock on first (an advance under way), else 0.
  int64_t takeSkipMs();
  // True while an advance runs: the turns follow one another without waiting.
  bool advancing() const { return advanceLeftMs_ > 0 || advance_.has_value(); }
  // After each main-loop turn: counts frames down, ends waits and advances, checks a pending until.
  void frameDone(int64_t loopMs = -1);
  bool idle() const { return waitUntilMs_ < 0 && framesLeft_ == 0 && !until_ && !advancing(); }

  // Each text the module sends the host: its requests are kept until they are answered.
  void noteOutgoing(std::string_view text);
  const std::vector<Request>& pendingRequests() const { return pending_; }
  // Answers a pending request as the "answer" command does (`command` is its JSON object text),
  // for a host other than the lines (the web view): the host text for the module, or none with
  // `reply` saying why. Nothing is written.
  std::optional<std::string> answerAsHost(const std::string& command, std::string& reply) {
    return answerRequest(command, reply);
  }

 private:
  struct Until {
    std::string command;
    int64_t startMs;
    int64_t deadlineMs;
  };
  struct Advance {
    int64_t startMs;
  };
  // True (and the answer written) once the until is settled.
  bool checkUntil(int64_t loopMs);
  std::string screenAnswer(const std::string& command) const;
  // The module's screen state with the requests waiting for the host added.
  std::string screenStateAnswer(const std::string& command) const;
  // Answers the oldest pending request, or the one named; the host text to hand the module.
  std::optional<std::string> answerRequest(const std::string& command, std::string& reply);
  // A host text from a line: an answer it carries settles the request by hand.
  void noteIncoming(const std::string& text);
  // The one-line error on standard error, and the same as the command's answer.
  void refuse(const std::string& what);

  void deviceCommand(const std::string& name, const std::string& command);

  ScreenCommands screen_;
  int64_t frameMs_ = 16;
  ScreenCommands devices_;
  int64_t waitUntilMs_ = -1;
  int64_t framesLeft_ = 0;
  int64_t advanceLeftMs_ = 0;
  uint64_t lineNumber_ = 0;
  std::optional<Until> until_;
  std::optional<Advance> advance_;
  std::vector<Request> pending_;
};

}  // namespace corvane::host
