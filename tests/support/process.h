#pragma once
// A child process with pipes on its standard streams, for tests that drive real programs.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::testing {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void writeLine(const std::string& line);
  void closeInput();
  // The next whole line of standard output, or none when the deadline passes or the output ends.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Everything on standard error so far (non-blocking).
  const std::string& stderrText();
  // Waits for the exit; returns the exit status, or -1 on a signal or time-out (then it is killed).
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void signal(int sig);
  pid_t pid() const { return pid_; }

 private:
  void drainStderr();
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_, errBuffer_;
  std::optional<int> status_;
};

}  // namespace corvane::testing
