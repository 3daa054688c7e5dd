#pragma once
// The line protocol of corvane-host's standard input and output, apart from the process around it.
#include <cstdint>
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
  // Handles one input line; errors about it go to standard error.
  LineAction handleLine(const std::string& line, int64_t loopMs);
  // False while a wait or a frames command holds further lines back.
  bool readyForLine(int64_t loopMs) const;
  void frameDone();
  bool idle() const { return waitUntilMs_ < 0 && framesLeft_ == 0; }

 private:
  int64_t waitUntilMs_ = -1;
  int64_t framesLeft_ = 0;
  uint64_t lineNumber_ = 0;
};

}  // namespace corvane::host
