/*
 * Starts a program with its three standard streams joined to pipes, then lets the caller feed it
 * lines, read lines back under a deadline and collect its exit status. The constructor forks and
 * leaves the parent holding one end of each pipe. Standard output is gathered through poll into a
 * buffer that is cut into lines, while standard error is non-blocking and is emptied when its text
 * is asked for or the exit is awaited. A recorded status means the child has been reaped, so the
 * destructor kills and reaps only when there is none.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace corvane::testing {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) || pipe(outPipe) || pipe(errPipe)) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A test that crashes must not leave its servers running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    // A write end of the input pipe left open in the child would keep it from seeing end of input
    // after closeInput().
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  in_ = inPipe[1];
  out_ = outPipe[0];
  err_ = errPipe[0];
  fcntl(err_, F_SETFL, fcntl(err_, F_GETFL) | O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) close(fd);
  }
}

void ChildProcess::writeLine(const std::string& line) {
  std::string data = line + "\n";
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = write(in_, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    auto pos = outBuffer_.find('\n');
    if (pos != std::string::npos) {
      std::string line = outBuffer_.substr(0, pos);
      outBuffer_.erase(0, pos + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    // On end of output an unfinished last line stays in the buffer, and later calls return none.
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return std::nullopt;
    }
    outBuffer_.append(buf, static_cast<std::size_t>(n));
  }
}

void ChildProcess::drainStderr() {
  if (err_ < 0) return;
  char buf[4096];
  ssize_t n;
  while ((n = read(err_, buf, sizeof buf)) > 0) errBuffer_.append(buf, static_cast<std::size_t>(n));
}

const std::string& ChildProcess::stderrText() {
  drainStderr();
  return errBuffer_;
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (status_) return *status_;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Emptying standard error on each turn keeps a talkative child from blocking on a full pipe
    // and so not exiting.
    drainStderr();
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      drainStderr();
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      return *status_;
    }
    poll(nullptr, 0, 5);
  }
  kill(pid_, SIGKILL);
  int st;
  waitpid(pid_, &st, 0);
  status_ = -1;
  return -1;
}

void ChildProcess::signal(int sig) { kill(pid_, sig); }

}  // namespace corvane::testing
