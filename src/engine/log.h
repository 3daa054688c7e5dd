#pragma once
// The engine's console: three levels, one line per entry, and a sink a host or a test can replace.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::engine {

enum class LogLevel { Error, Warning, Info };

std::string_view toString(LogLevel level);

using LogSink = std::function<void(LogLevel, std::string_view)>;

namespace log {
void error(std::string_view text);
void warning(std::string_view text);
void info(std::string_view text);
void write(LogLevel level, std::string_view text);

// Replaces the process-wide sink; an empty sink restores the default (standard error).
void setSink(LogSink sink);
// The default sink's line for one entry: "error: TEXT", with line breaks folded into "\n".
std::string formatLine(LogLevel level, std::string_view text);
}  // namespace log

struct LogEntry {
  LogLevel level;
  std::string text;
};

// Collects every entry written while it lives, for tests; restores the previous sink afterwards.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogEntry>& entries() const { return entries_; }
  bool contains(LogLevel level, std::string_view text) const;
  bool containsSubstring(std::string_view part) const;
  std::vector<std::string> texts(LogLevel level) const;
  void clear() { entries_.clear(); }

 private:
  std::vector<LogEntry> entries_;
  LogSink previous_;
};

}  // namespace corvane::engine
