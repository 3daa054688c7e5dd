#include "server.hpp"

#include <sys/socket.h>

#include <cstdio>
#include <mutex>

#include "http_support.hpp"
#include "routes.hpp"
#include "util.hpp"

namespace corvane::emulator {

namespace {

// Marks an answer that was never sent because its connection was dropped on purpose.
constexpr const char* kDroppedMarker = "X-Corvane-Emulator-Dropped";

void logLine(const std::string& method, const std::string& path, const std::string& outcome) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Only the method, the path and the outcome: never headers or bodies, which carry secrets.
  std::fprintf(stderr, "corvane-emulator: %s %s %s\n", method.c_str(), path.c_str(), outcome.c_str());
  std::fflush(stderr);
}

bool isLoopback(const std::string& address) { return startsWith(address, "127.") || address == "::1"; }

}  // namespace

EmulatorServer::EmulatorServer(Store& store, ServerSettings settings)
    : store_(store),
      settings_(std::move(settings)),
      backend_(store, settings_.backend),
      identity_(store, settings_.talerisCredential, settings_.tokenTtlSeconds) {
  // Short keep-alive so that a stop does not wait long on idle client connections.
  http_.set_keep_alive_timeout(2);
  // Answers go out as several writes; without this, each one on a kept-alive connection waits for
  // the client's delayed acknowledgement, some 25 ms per request.
  http_.set_tcp_nodelay(true);
  http_.set_payload_max_length(4 * 1024 * 1024);
  // A client keeps a few connections and reuses them for many requests; closing one every five
  // requests, or queueing connections behind a small pool, would make the emulator the bottleneck.
  http_.set_keep_alive_max_count(1000);
  http_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // The library's default adds SO_REUSEPORT, which would let a second emulator share a port that
  // is taken; address reuse alone still allows a quick restart on the same port.
  http_.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return preRoute(req, res);
  });
  http_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req,
                                                                   httplib::Response& res) {
    if (!res.body.empty() || res.has_header(kDroppedMarker)) return httplib::Server::HandlerResponse::Unhandled;
    const std::string component = startsWith(req.path, kIdentityPrefix) ? "identity"
                                  : startsWith(req.path, kAdminPrefix)   ? "admin"
                                                                         : "player-backend";
    if (res.status == 404)
      sendError(res, ApiError(404, ErrorCode::NoSuchOperation, "NoSuchOperation",
                              "no operation " + req.method + " " + req.path), component);
    else
      sendError(res, ApiError(res.status, ErrorCode::MalformedBody, "BadRequest", reasonPhrase(res.status)),
                component);
    return httplib::Server::HandlerResponse::Handled;
  }));
  http_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    sendError(res, ApiError(500, ErrorCode::Internal, "Internal", "internal error"), "emulator");
  });
  // Runs just before the answer is written, so the log already holds a request by the time its
  // client has the answer.
  http_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) { logRequest(req, res); });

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
  if (port == 0) return http_.bind_to_any_port("127.0.0.1");
  return http_.bind_to_port("127.0.0.1", port) ? port : -1;
}

bool EmulatorServer::run() { return http_.listen_after_bind(); }

void EmulatorServer::stop() { http_.stop(); }

httplib::Server::HandlerResponse EmulatorServer::preRoute(const httplib::Request& req, httplib::Response& res) {
  if (startsWith(req.path, kAdminPrefix)) {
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
    res.set_header(kDroppedMarker, "1");
    logLine(req.method, req.path, dropped ? "dropped" : "drop failed, answered 503");
    return httplib::Server::HandlerResponse::Handled;
  }
  res.status = fault->status;
  if (fault->body)
    res.set_content(*fault->body, "application/json");
  else
    res.set_content(statusOnlyErrorBody(fault->status, "InjectedFailure").dump(), "application/json");
  return httplib::Server::HandlerResponse::Handled;
}

ordered_json EmulatorServer::logEntry(const httplib::Request& req, std::optional<int> status) {
  bool authorizationValid = false;
  if (startsWith(req.path, kPlayerBackendPrefix)) {
    authorizationValid = authorizationCredential(req, "Bearer") == settings_.vantleToken;
  } else if (req.path == kIdentityTokenPath) {
    authorizationValid = identity_.clientCredentialValid(authorizationCredential(req, "Basic"));
  } else if (startsWith(req.path, kIdentityPrefix)) {
    auto token = authorizationCredential(req, "Bearer");
    authorizationValid = store_.transaction([&] { return identity_.accessTokenValid(token); });
  }

  ordered_json names = ordered_json::array();
  ordered_json values = ordered_json::object();
  for (const auto& [name, value] : req.headers) {
    if (isTransportPseudoHeader(name)) continue;
    names.push_back(name);
    // The two credential headers are reported by name and validity only.
    if (name != "Authorization" && name != "sessionToken") values[name] = value;
  }

  ordered_json entry;
  entry["method"] = req.method;
  entry["path"] = req.path;
  entry["body"] = req.body;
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
  if (res.has_header(kDroppedMarker)) return;  // logged when it was dropped
  logLine(req.method, req.path, std::to_string(res.status));
  if (startsWith(req.path, kAdminPrefix)) return;
  log_.add(logEntry(req, res.status));
}

}  // namespace corvane::emulator
