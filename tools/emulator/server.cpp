#include "tools/emulator/server.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "tools/emulator/http_support.h"
#include "tools/emulator/routes.h"
#include "tools/emulator/util.h"

namespace corvane::emulator {

namespace {

// Marks an answer that was never sent because its connection was dropped on purpose.
constexpr const char* DROPPED_MARKER = "X-Corvane-Emulator-Dropped";
// Carries a failure rule's pacing ("stall trickle", in ms) from routing to the writing of the
// answer; removed before the answer goes out.
constexpr const char* PACE_MARKER = "X-Corvane-Emulator-Pace";

// Connections are served one per worker, and a worker stays with its connection while the client
// keeps it open or sends slowly; so workers are added as connections come, up to this many, and a
// handful of idle or slow clients cannot make the others wait.
constexpr std::size_t MAX_WORKERS = 512;
// How long a worker waits for the next bytes of a request, and for a kept-alive connection's next
// request; a connection that goes quiet for longer is closed.
constexpr int READ_TIMEOUT_SECONDS = 3;
constexpr int KEEP_ALIVE_TIMEOUT_SECONDS = 2;
constexpr int WRITE_TIMEOUT_SECONDS = 5;

// A task queue that starts a worker whenever every worker is busy, up to `max`.
class GrowingPool final : public httplib::TaskQueue {
 public:
  explicit GrowingPool(std::size_t max) : max_(max) {}

  void enqueue(std::function<void()> job) override {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && workers_.size() < max_) {
      try {
        workers_.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        // Out of threads for now: the job waits for one of the running workers.
      }
    }
    wake_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    // No job comes in any more: the server has stopped accepting before it shuts its queue down.
    for (auto& worker : workers_) worker.join();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      ++idle_;
      wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const std::size_t max_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

void logLine(const std::string& method, const std::string& path, const std::string& outcome) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Only the method, the path and the outcome: never headers or bodies, which carry secrets.
  std::fprintf(stderr, "corvane-emulator: %s %s %s\n", printable(method).c_str(), printable(path).c_str(),
               outcome.c_str());
  std::fflush(stderr);
}

bool isLoopback(const std::string& address) { return startsWith(address, "127.") || address == "::1"; }

std::string componentOf(const std::string& path) {
  return startsWith(path, IDENTITY_PREFIX) ? "identity" : startsWith(path, ADMIN_PREFIX) ? "admin" : "player-backend";
}

// What of the request is not UTF-8, if anything: every text of it may end up in a JSON answer,
// the request log or the database.
std::optional<std::string> unreadablePart(const httplib::Request& req) {
  if (!isValidUtf8(req.path)) return "the path";
  for (const auto& [name, value] : req.params)
    if (!isValidUtf8(name) || !isValidUtf8(value)) return "the query";
  for (const auto& [name, value] : req.headers)
    if (!isValidUtf8(name) || !isValidUtf8(value)) return "header " + printable(name);
  return std::nullopt;
}

}  // namespace

bool EmulatorServer::Pauses::wait(int ms) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping_; });
}

void EmulatorServer::Pauses::stopAll() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

EmulatorServer::EmulatorServer(Store& store, ServerSettings settings)
    : store_(store),
      settings_(std::move(settings)),
      backend_(store, settings_.backend),
      identity_(store, settings_.talerisCredential, settings_.tokenTtlSeconds) {
  // Short keep-alive so that a stop does not wait long on idle client connections.
  http_.set_keep_alive_timeout(KEEP_ALIVE_TIMEOUT_SECONDS);
  http_.set_read_timeout(READ_TIMEOUT_SECONDS);
  http_.set_write_timeout(WRITE_TIMEOUT_SECONDS);
  // Answers go out as several writes; without this, each one on a kept-alive connection waits for
  // the client's delayed acknowledgement, some 25 ms per request.
  http_.set_tcp_nodelay(true);
  http_.set_payload_max_length(4 * 1024 * 1024);
  // A client keeps a few connections and reuses them for many requests; closing one every five
  // requests, or queueing connections behind a small pool, would make the emulator the bottleneck.
  http_.set_keep_alive_max_count(1000);
  http_.new_task_queue = [] { return new GrowingPool(MAX_WORKERS); };
  // The library's default adds SO_REUSEPORT, which would let a second emulator share a port that
  // is taken; address reuse alone still allows a quick restart on the same port.
  http_.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http_.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return preRoute(req, res); });
  // The error, exception and post-routing handlers run outside the library's guard: whatever
  // they throw would end the process, so they catch everything themselves.
  http_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty() || res.has_header(DROPPED_MARKER)) return httplib::Server::HandlerResponse::Unhandled;
    try {
      const std::string component = componentOf(req.path);
      if (res.status == 404)
        sendError(
            res,
            ApiError(404, ErrorCode::NoSuchOperation, "NoSuchOperation", "no operation " + req.method + " " + req.path),
            component);
      else
        sendError(res, ApiError(res.status, ErrorCode::MalformedBody, "BadRequest", reasonPhrase(res.status)),
                  component);
      return httplib::Server::HandlerResponse::Handled;
    } catch (...) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
  }));
  http_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    try {
      sendError(res, ApiError(500, ErrorCode::Internal, "Internal", "internal error"), "emulator");
    } catch (...) {
      res.status = 500;
    }
  });
  // Runs just before the answer is written, so the log already holds a request by the time its
  // client has the answer.
  http_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    try {
      logRequest(req, res);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "corvane-emulator: a request could not be logged: %s\n", printable(error.what()).c_str());
    } catch (...) {
    }
    try {
      pace(res);
    } catch (...) {
      res.headers.erase(PACE_MARKER);
    }
  });

  addPlayerBackendRoutes(http_, store_, backend_, settings_.vantleToken);
  addIdentityRoutes(http_, store_, identity_);
  addAdminRoutes(http_, store_, backend_, faults_, log_);
  // The content delivery address of the art bundles: the module only asks whether it answers.
  http_.Get(R"(/assets/(.+))", [](const httplib::Request& req, httplib::Response& res) {
    nlohmann::ordered_json answer;
    answer["bundle"] = req.matches[1].str();
    res.set_content(answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace), "application/json");
  });
}

int EmulatorServer::bind(int port) {
  const int bound = port == 0 ? http_.bind_to_any_port("127.0.0.1") : http_.bind_to_port("127.0.0.1", port) ? port : -1;
  // The library listens with a backlog of 5: a client opening a few connections at once finds
  // the queue full and waits a second for its connection to be retried. Listening again on the
  // same socket only changes the backlog.
  if (bound > 0) ::listen(http_.listeningSocket(), SOMAXCONN);
  return bound;
}

bool EmulatorServer::run() { return http_.listen_after_bind(); }

void EmulatorServer::stop() {
  pauses_.stopAll();
  http_.stop();
}

httplib::Server::HandlerResponse EmulatorServer::preRoute(const httplib::Request& req, httplib::Response& res) {
  // Refused before anything else, as the library refuses a request it cannot parse.
  if (auto part = unreadablePart(req)) {
    sendError(res, ApiError(400, ErrorCode::MalformedBody, "MalformedRequest", *part + " is not valid UTF-8"),
              componentOf(req.path));
    return httplib::Server::HandlerResponse::Handled;
  }
  if (startsWith(req.path, ADMIN_PREFIX)) {
    if (isLoopback(req.remote_addr)) return httplib::Server::HandlerResponse::Unhandled;
    sendError(res, ApiError(403, ErrorCode::Unauthorized, "Forbidden", "admin calls are for loopback only"), "admin");
    return httplib::Server::HandlerResponse::Handled;
  }
  auto fault = faults_.take(req.path);
  if (!fault) return httplib::Server::HandlerResponse::Unhandled;
  if (fault->drop) {
    // Logged before the drop: once the client sees its connection closed it may ask again at
    // once, and that request must not be logged first.
    ordered_json entry = logEntry(req, std::nullopt);
    entry["dropped"] = true;
    log_.add(std::move(entry));
    const bool dropped = dropConnection(req);
    res.status = 503;
    res.set_header(DROPPED_MARKER, "1");
    logLine(req.method, req.path, dropped ? "dropped" : "drop failed, answered 503");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (fault->stallMs > 0 || fault->trickleMs > 0)
    res.set_header(PACE_MARKER, std::to_string(fault->stallMs) + " " + std::to_string(fault->trickleMs));
  if (!fault->status) return httplib::Server::HandlerResponse::Unhandled;
  res.status = *fault->status;
  if (fault->body) res.set_content(*fault->body, "application/json");
  else res.set_content(jsonText(statusOnlyErrorBody(*fault->status, "InjectedFailure")), "application/json");
  return httplib::Server::HandlerResponse::Handled;
}

void EmulatorServer::pace(httplib::Response& res) {
  if (!res.has_header(PACE_MARKER)) return;
  int stallMs = 0, trickleMs = 0;
  std::sscanf(res.get_header_value(PACE_MARKER).c_str(), "%d %d", &stallMs, &trickleMs);
  res.headers.erase(PACE_MARKER);
  if (stallMs > 0 && !pauses_.wait(stallMs)) return;
  if (trickleMs <= 0 || res.body.empty()) return;
  // The status line and headers (with the length of the whole body) go out at once; the body
  // follows a byte at a time.
  auto body = std::make_shared<std::string>(std::move(res.body));
  res.body.clear();
  const std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");
  res.set_content_provider(body->size(), type,
                           [this, body, trickleMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             return pauses_.wait(trickleMs) && sink.write(body->data() + offset, 1);
                           });
}

ordered_json EmulatorServer::logEntry(const httplib::Request& req, std::optional<int> status) {
  bool authorizationValid = false;
  if (startsWith(req.path, PLAYER_BACKEND_PREFIX)) {
    authorizationValid = authorizationCredential(req, "Bearer") == settings_.vantleToken;
  } else if (req.path == IDENTITY_TOKEN_PATH) {
    authorizationValid = identity_.clientCredentialValid(authorizationCredential(req, "Basic"));
  } else if (startsWith(req.path, IDENTITY_PREFIX)) {
    auto token = authorizationCredential(req, "Bearer");
    authorizationValid = store_.transaction([&] { return identity_.accessTokenValid(token); });
  }

  ordered_json names = ordered_json::array();
  ordered_json values = ordered_json::object();
  for (const auto& [name, value] : req.headers) {
    if (isTransportPseudoHeader(name)) continue;
    names.push_back(toValidUtf8(name));
    // The two credential headers are reported by name and validity only.
    if (name != "Authorization" && name != "sessionToken") values[toValidUtf8(name)] = toValidUtf8(value);
  }

  // Texts as received, except that bytes which are not UTF-8 are stored as U+FFFD: the log is
  // answered as JSON.
  ordered_json entry;
  entry["method"] = toValidUtf8(req.method);
  entry["path"] = toValidUtf8(req.path);
  entry["body"] = toValidUtf8(req.body);
  entry["status"] = status ? ordered_json(*status) : ordered_json();
  entry["dropped"] = false;
  entry["headerNames"] = std::move(names);
  entry["headers"] = std::move(values);
  entry["authorizationPresent"] = req.has_header("Authorization");
  entry["authorizationValid"] = authorizationValid;
  entry["sessionTokenPresent"] = req.has_header("sessionToken");
  entry["sessionTokenValid"] = sessionTokenValid(store_, req);
  return entry;
}

void EmulatorServer::logRequest(const httplib::Request& req, const httplib::Response& res) {
  if (res.has_header(DROPPED_MARKER)) return;  // logged when it was dropped
  std::string outcome = std::to_string(res.status);
  if (res.has_header(PACE_MARKER)) outcome += " (paced)";
  logLine(req.method, req.path, outcome);
  if (startsWith(req.path, ADMIN_PREFIX)) return;
  log_.add(logEntry(req, res.status));
}

}  // namespace corvane::emulator
