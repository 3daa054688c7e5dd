/*
 * Runs the emulator binary as a child process and wraps HTTP calls to it for the tests. The
 * child's stdout comes back through a pipe and its stderr goes to a file. A long-lived emulator
 * announces its port in its first stdout line, so that line has to be read before an Http object
 * can be built; runToEnd() instead collects the output of a run that ends by itself. Each HTTP
 * call uses a new client and is flattened into a Reply, which tests can inspect even when no
 * answer came.
 */
#include "tools/emulator/emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace corvane::emulator::testing {

namespace {

using Clock = std::chrono::steady_clock;

// A file that is missing or cannot be opened gives an empty string, not an error.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the emulator with stdout on a pipe and stderr in `stderrFile`.
pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& stderrFile, int& stdoutFd) {
  // Everything the child needs is prepared before the fork: between fork and exec it only
  // makes system calls.
  std::string program = CORVANE_EMULATOR_PATH;
  // execv() takes pointers to mutable chars, which the const args cannot give. argv points into
  // these copies, so they must not change or go away before the exec.
  std::vector<std::string> copies = args;
  std::vector<char*> argv{program.data()};
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errPath = stderrFile.string();

  int pipeFds[2];
  // O_CLOEXEC closes both pipe ends in the child at exec. The copy that dup2() makes as stdout
  // does not inherit the flag, so it alone survives.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // O_TRUNC means that a second start with the same file keeps only the newer run's log.
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(pipeFds[1], STDOUT_FILENO);
    if (errFd >= 0) dup2(errFd, STDERR_FILENO);
    execv(program.c_str(), argv.data());
    // _exit() skips the exit handlers and stdio buffers copied from the test process. A failed
    // exec shows up as exit code 127.
    _exit(127);
  }
  // While the parent kept its own write end open, readLine() would never see the end of the stream
  // after the child died.
  close(pipeFds[1]);
  stdoutFd = pipeFds[0];
  return pid;
}

// Waits for the child until `deadline`; its exit code, or -1 if it is still running or was
// ended by a signal.
int waitUntil(pid_t pid, Clock::time_point deadline, bool& ended) {
  // The result -1 is ambiguous, so `ended` tells the caller whether the child has been reaped or
  // still has to be killed and waited for.
  ended = false;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      ended = true;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Checked after waitpid(), so a deadline already past still gets one look at the child.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Reads one byte at a time so that nothing after the newline is consumed. At the deadline or at
// end of stream it returns what has arrived so far, which may be empty or half a line.
std::string readLine(int fd, Clock::time_point deadline) {
  std::string line;
  char c = 0;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // The wait is at least 1 ms even when the remaining time rounds down to 0. A timeout or an
    // interrupted poll goes back to the deadline check.
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) break;  // the process closed stdout: it ended
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

}  // namespace

std::filesystem::path fixtureContent() {
  return std::filesystem::path(CORVANE_SOURCE_DIR) / "tests/tools/emulator/fixtures/content";
}

TempDir::TempDir() {
  std::random_device device;
  path_ = std::filesystem::temp_directory_path() /
          ("corvane-emulator-test-" + std::to_string(device()) + "-" + std::to_string(getpid()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing, which matters in a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Finished runToEnd(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  TempDir dir;
  const auto errFile = dir.path() / "stderr.txt";
  int outFd = -1;
  pid_t pid = spawn(args, errFile, outFd);
  Finished result;
  const auto deadline = Clock::now() + limit;
  bool ended = false;
  result.exitCode = waitUntil(pid, deadline, ended);
  if (!ended) {
    kill(pid, SIGKILL);
    // SIGKILL does not remove the process entry; this wait reaps it. exitCode stays at the -1 from
    // waitUntil().
    waitpid(pid, nullptr, 0);
  }
  char buffer[4096];
  // With O_NONBLOCK the drain below stops once the pipe is empty, even if some other process still
  // holds its write end.
  fcntl(outFd, F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = read(outFd, buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
  close(outFd);
  result.err = readAll(errFile);
  return result;
}

EmulatorProcess::EmulatorProcess(const std::vector<std::string>& args, const std::filesystem::path& stderrFile)
    : stderrFile_(stderrFile) {
  pid_ = spawn(args, stderrFile, stdoutFd_);
  firstLine_ = readLine(stdoutFd_, Clock::now() + std::chrono::seconds(10));
  const std::string prefix = "corvane-emulator listening on http://127.0.0.1:";
  if (firstLine_.rfind(prefix, 0) != 0) {
    // The destructor does not run for a constructor that throws, so the child has to be ended and
    // reaped here.
    stop(SIGKILL);
    throw std::runtime_error("emulator did not start; first line: \"" + firstLine_ + "\"; stderr: " + stderrText());
  }
  port_ = std::stoi(firstLine_.substr(prefix.size()));
}

EmulatorProcess::~EmulatorProcess() {
  if (pid_ > 0) stop(SIGKILL);
  if (stdoutFd_ >= 0) close(stdoutFd_);
}

int EmulatorProcess::stop(int signal) {
  // This guard is essential: kill() with pid -1 would signal every process the user may signal. It
  // also makes a second stop() harmless, since the first one resets pid_.
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  bool ended = false;
  int code = waitUntil(pid_, Clock::now() + std::chrono::seconds(10), ended);
  // A child that outlasts the 10 seconds is killed, but `code` keeps its -1, so the caller sees
  // that it did not exit by itself.
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  return code;
}

std::string EmulatorProcess::stderrText() const { return readAll(stderrFile_); }

bool Reply::hasErrorShape() const {
  // The contains() checks must come first: operator[] on a const json has undefined behaviour for
  // a missing key.
  if (!parsed.is_object() || !parsed.contains("error") || !parsed.contains("status")) return false;
  const json& error = parsed["error"];
  const json& st = parsed["status"];
  // The default json() is null, so an absent field fails its type check just as a wrongly typed
  // one does. The status code and httpCode must also equal the HTTP status.
  return error.is_object() && error.value("message", json()).is_string() &&
         error.value("code", json()).is_number_integer() && error.value("name", json()).is_string() &&
         error.value("id", json()).is_string() && error.contains("cause") &&
         error["cause"].value("component", json()).is_string() && st.is_object() &&
         st.value("code", json()) == status && st.value("message", json()).is_string() &&
         st.value("name", json()).is_string() && parsed.value("httpCode", json()) == status;
}

httplib::Client Http::client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(std::chrono::seconds(5));
  c.set_read_timeout(std::chrono::seconds(10));
  return c;
}

namespace {

Reply toReply(const httplib::Result& result) {
  Reply reply;
  if (!result) return reply;
  reply.answered = true;
  reply.status = result->status;
  reply.body = result->body;
  // With exceptions off, text that is not JSON or not valid UTF-8 gives a discarded value, which
  // hasErrorShape() rejects because it is not an object.
  reply.parsed = json::parse(reply.body, nullptr, false);
  return reply;
}

}  // namespace

Reply Http::get(const std::string& path, const httplib::Headers& headers) const {
  return toReply(client().Get(path, headers));
}

Reply Http::post(const std::string& path, const std::string& body, const std::string& contentType,
                 const httplib::Headers& headers) const {
  return toReply(client().Post(path, headers, body, contentType));
}

Reply Http::del(const std::string& path) const { return toReply(client().Delete(path)); }

Reply Http::vantle(const std::string& operation, const json& body, httplib::Headers extra) const {
  // The headers are a multimap, so emplace() adds and does not replace: an Authorization passed in
  // `extra` would be sent beside this one. Use vantleRaw() to control the credentials.
  extra.emplace("Authorization", std::string("Bearer ") + VANTLE_TOKEN);
  extra.emplace("resort", "test-resort");
  extra.emplace("publisher", "test-device");
  // A null json means no body at all; dump() would send the text null instead.
  return post("/vantle/" + operation, body.is_null() ? std::string() : body.dump(), "application/json", extra);
}

Reply Http::vantleRaw(const std::string& operation, const std::string& body, httplib::Headers headers) const {
  return post("/vantle/" + operation, body, "application/json", headers);
}

std::string Http::identityToken() const {
  Reply reply = post("/taleris/oidc/connect/token", "grant_type=client_credentials&scope=default",
                     "application/x-www-form-urlencoded",
                     {{"Authorization", std::string("Basic ") + TALERIS_CREDENTIAL}});
  if (reply.status != 200) throw std::runtime_error("no identity token: " + reply.body);
  return reply.parsed.at("access_token").get<std::string>();
}

Reply Http::identityGet(const std::string& path, const std::string& token) const {
  return get("/taleris/" + path,
             {{"Authorization", "Bearer " + token}, {"Content-Type", "application/x-www-form-urlencoded"}});
}

Reply Http::identityPost(const std::string& path, const json& body, const std::string& token) const {
  return post("/taleris/" + path, body.dump(), "application/json", {{"Authorization", "Bearer " + token}});
}

Reply Http::admin(const std::string& path, const json& body) const {
  return post("/_admin/" + path, body.dump(), "application/json");
}

}  // namespace corvane::emulator::testing
