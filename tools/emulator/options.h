#pragma once

#include <optional>
#include <string>

#include "tools/emulator/player_backend.h"

namespace corvane::emulator {

struct Options {
  int port = 0;
  std::string dbPath;
  std::string contentDir;
  std::string vantleToken = "demo-vantle-token";
  std::string talerisCredential = "demo-taleris-credential";
  int tokenTtlSeconds = 3600;
  BackendSettings backend;
};

struct ParseOutcome {
  std::optional<Options> options;
  int exitCode = 0;  // meaningful when there are no options: 0 after --help, 2 for bad options
};

ParseOutcome parseOptions(int argc, char** argv);

}  // namespace corvane::emulator
