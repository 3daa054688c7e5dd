#pragma once
// What the fuzz targets share: a quiet console, a scratch folder, and no way out to the network.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/log.h"

namespace corvane::fuzzing {

// Backend addresses come from the input: every request goes to a local port nobody listens on,
// so it fails at once instead of reaching a real host.
inline void keepOffTheNetwork() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    setenv(name, "http://127.0.0.1:9", 1);
  }
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
}

inline void quietConsole() {
  engine::log::setSink([](engine::LogLevel, std::string_view) {});
}

// A folder of this process's own, in memory where the machine has a memory file system; removed
// when the process exits normally.
inline std::filesystem::path scratchFolder(std::string_view name) {
  static std::filesystem::path folder;
  std::error_code ec;
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                             : std::filesystem::temp_directory_path();
  folder = base / ("corvane-fuzz-" + std::string(name) + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}

// Splits an input into pieces at a separator byte.
template <class F>
void eachPiece(std::string_view input, char separator, F&& f) {
  for (;;) {
    const auto at = input.find(separator);
    f(input.substr(0, at));
    if (at == std::string_view::npos) return;
    input.remove_prefix(at + 1);
  }
}

}  // namespace corvane::fuzzing
