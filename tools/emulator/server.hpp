#pragma once

// The emulator's HTTP server on 127.0.0.1: both services, the admin controls, failure
// injection in front of every service route, and one log line per request on stderr.

#include <string>

#include <httplib.h>

#include "admin.hpp"
#include "identity_service.hpp"
#include "player_backend.hpp"
#include "store.hpp"

namespace corvane::emulator {

struct ServerSettings {
  std::string vantleToken;
  std::string talerisCredential;
  int tokenTtlSeconds = 3600;
  BackendSettings backend;
};

class EmulatorServer {
 public:
  EmulatorServer(Store& store, ServerSettings settings);

  // Binds 127.0.0.1:port (0 = any free port); the bound port, or -1.
  int bind(int port);
  // Serves until stop(); false when the server could not run.
  bool run();
  void stop();
  bool isRunning() const { return http_.is_running(); }

 private:
  httplib::Server::HandlerResponse preRoute(const httplib::Request& req, httplib::Response& res);
  void logRequest(const httplib::Request& req, const httplib::Response& res);
  ordered_json logEntry(const httplib::Request& req, std::optional<int> status);

  Store& store_;
  ServerSettings settings_;
  PlayerBackend backend_;
  IdentityService identity_;
  FaultInjector faults_;
  RequestLog log_;
  httplib::Server http_;
};

}  // namespace corvane::emulator
