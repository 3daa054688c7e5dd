#pragma once
// The line protocol of corvane-host's standard input and output, apart from the process around it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::host {

// One output line: the text as a JSON string literal.
std::string encodeTextLine(std::string_view text);
// A whole number >= 0 written in decimal digits only.
std::optional<int64_t> parseWholeNumber(const std::string& text);
std::string newDeviceId();

struct LineAction {
  std::optional<std::string> text;  // a host text for the module
  bool quit = false;
};

class PipeReader {
 public:
  // Answers a screen command (a JSON object text) with a JSON object text: the module's
  // corvane_screen_command. Without one, screen commands answer that there are no screens.
  using ScreenCommands = std::function<std::string(const std::string& command)>;

  PipeReader() = default;
  explicit PipeReader(ScreenCommands screen) : screen_(std::move(screen)) {}
  // Answers the device commands (sensor, location, camera, devices, navigate): the module's
  // corvane_device_command.
  void setDeviceCommands(ScreenCommands devices) { devices_ = std::move(devices); }

  // Handles one input line; errors about it go to standard error, answers to standard output.
  LineAction handleLine(const std::string& line, int64_t loopMs);
  // False while a wait, a frames or an until command holds further lines back.
  bool readyForLine(int64_t loopMs) const;
  // After each main-loop turn: counts frames down and checks a pending until.
  void frameDone(int64_t loopMs = -1);
  bool idle() const { return waitUntilMs_ < 0 && framesLeft_ == 0 && !until_; }

 private:
  struct Until {
    std::string command;
    int64_t startMs;
    int64_t deadlineMs;
  };
  // True (and the answer written) once the until is settled.
  bool checkUntil(int64_t loopMs);
  std::string screenAnswer(const std::string& command) const;

  void deviceCommand(const std::string& name, const std::string& command);

  ScreenCommands screen_;
  ScreenCommands devices_;
  int64_t waitUntilMs_ = -1;
  int64_t framesLeft_ = 0;
  uint64_t lineNumber_ = 0;
  std::optional<Until> until_;
};

}  // namespace corvane::host
