/*
 * Sends each entry to one process-wide sink or, when none is set, as a single line to standard
 * error. The level functions all go through write(), which picks the way at each call. LogCapture
 * takes over the same sink slot while it lives and answers questions about what it gathered.
 */
#include "engine/log.h"

#include <cstdio>
#include <utility>

namespace corvane::engine {
namespace {
// Built on first use, so logging from another file's static initialisers finds it ready.
LogSink& currentSink() {
  static LogSink sink;
  return sink;
}
}  // namespace

std::string_view toString(LogLevel level) {
  switch (level) {
    case LogLevel::Error: return "error";
    case LogLevel::Warning: return "warning";
    case LogLevel::Info: return "info";
  }
  return "info";
}

namespace log {
std::string formatLine(LogLevel level, std::string_view text) {
  std::string line(toString(level));
  line += ": ";
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line;
}

void write(LogLevel level, std::string_view text) {
  // A sink gets the text as given; line breaks are folded only on the way to standard error.
  if (auto& sink = currentSink()) {
    sink(level, text);
    return;
  }
  std::string line = formatLine(level, text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void error(std::string_view text) { write(LogLevel::Error, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void info(std::string_view text) { write(LogLevel::Info, text); }

void setSink(LogSink sink) { currentSink() = std::move(sink); }
}  // namespace log

// The old sink is copied before the slot is overwritten. Captures must end in reverse order, as
// each puts back the one it found.
LogCapture::LogCapture() : previous_(currentSink()) {
  currentSink() = [this](LogLevel level, std::string_view text) { entries_.push_back({level, std::string(text)}); };
}

LogCapture::~LogCapture() { currentSink() = std::move(previous_); }

bool LogCapture::contains(LogLevel level, std::string_view text) const {
  for (const auto& e : entries_) {
    if (e.level == level && e.text == text) return true;
  }
  return false;
}

bool LogCapture::containsSubstring(std::string_view part) const {
  for (const auto& e : entries_) {
    if (e.text.find(part) != std::string::npos) return true;
  }
  return false;
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& e : entries_) {
    if (e.level == level) out.push_back(e.text);
  }
  return out;
}

}  // namespace corvane::engine
