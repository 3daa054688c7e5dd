// corvane-host's standard input: any lines, through the pipe's line parser and its commands, with
// the loop turning between lines as corvane-host turns it. The screen commands are answered by a
// stand-in that cycles through answers of every shape the module can give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/host/pipe_protocol.h"

namespace {

constexpr const char* ANSWERS[] = {
    R"({"ok":true,"met":false,"value":"Level 1"})",
    R"({"ok":true,"met":true})",
    R"({"ok":false,"error":"no such widget"})",
    R"({"ok":true})",
    "not JSON",
    R"([1,2])",
    R"({"ok":"yes","met":1,"value":{"a":[null]}})",
};

constexpr int MAX_TURNS = 4000;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Answers go to standard output; nobody reads them here.
  if (!std::freopen("/dev/null", "w", stdout)) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::size_t asked = 0;
  corvane::host::PipeReader pipe(
      [&asked](const std::string&) { return std::string(ANSWERS[asked++ % std::size(ANSWERS)]); });
  int64_t loopMs = 0;
  int turns = 0;
  bool quit = false;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!quit) {
    const auto end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    while (!pipe.readyForLine(loopMs) && turns < MAX_TURNS) {
      loopMs += 16;
      ++turns;
      pipe.frameDone(loopMs);
    }
    if (turns >= MAX_TURNS) break;
    auto action = pipe.handleLine(std::string(line), loopMs);
    if (action.text) corvane::host::encodeTextLine(*action.text);
    quit = action.quit || end == std::string_view::npos;
  }
  return 0;
}
