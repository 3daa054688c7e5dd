#pragma once
// What the host pipe tests share: the demo's "INITIAL_LOAD" line for an emulator and a guest.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/roster/emulator_harness.h"
#include "engine/json/json.h"
#include "support/process.h"
#include "tools/host/pipe_protocol.h"

namespace corvane::testing {

inline std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses a copy with room after its end: the SSE2 reader loads whole 16-byte blocks, which may lie
// past a string's own allocation.
inline void parsePadded(rapidjson::Document& doc, const std::string& text) {
  std::string padded = text;
  padded.append(16, '\0');
  doc.Parse(padded.data(), text.size());
}

// Sends one pipe command and hands back its answer, the next object line; the module's texts that
// come out before it are kept in `texts`. A missing answer fails the test and reads as an empty object.
inline rapidjson::Document pipeAnswer(ChildProcess& host, const std::string& command, std::vector<std::string>& texts,
                                      std::chrono::seconds bound = std::chrono::seconds(30)) {
  host.writeLine(command);
  rapidjson::Document doc;
  while (auto line = host.readLine(bound)) {
    if (!line->empty() && line->front() == '"') {
      texts.push_back(json::read<std::string>(*line));
      continue;
    }
    parsePadded(doc, *line);
    return doc;
  }
  ADD_FAILURE() << "no answer to " << command << "\n" << host.stderrText();
  doc.SetObject();
  return doc;
}

// The host's configuration as the demo sends it, pointed at this emulator and guest.
inline std::string initialLoadLine(int port, const std::string& guestId) {
  std::string payload = readText(std::filesystem::path(CORVANE_SOURCE_DIR) / "examples" / "initial-load.json");
  for (std::size_t at; (at = payload.find("@PORT@")) != std::string::npos;)
    payload.replace(at, 6, std::to_string(port));
  const std::string demoGuest = GUEST_WITH_THREE;
  payload.replace(payload.find(demoGuest), demoGuest.size(), guestId);
  return host::encodeTextLine(R"({"type":"INITIAL_LOAD","payload":)" + host::encodeTextLine(payload) + "}");
}

}  // namespace corvane::testing
