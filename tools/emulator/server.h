#pragma once

// The emulator's HTTP server on 127.0.0.1: both services, the admin controls, failure
// injection in front of every service route, and one log line per request on stderr.

#include <condition_variable>
#include <mutex>
#include <string>

#include <httplib.h>

#include "tools/emulator/admin.h"
#include "tools/emulator/identity_service.h"
#include "tools/emulator/player_backend.h"
#include "tools/emulator/store.h"

namespace corvane::emulator {

struct ServerSettings {
  std::string vantleToken;
  std::string talerisCredential;
  int tokenTtlSeconds = 3600;
  BackendSettings backend;
};

// The library's server, with access to its listening socket.
class HttpServer : public httplib::Server {
 public:
  socket_t listeningSocket() const { return svr_sock_; }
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
  // Holds back or trickles an answer as its failure rule asked.
  void pace(httplib::Response& res);

  // Waits of paced answers; a stop ends them at once.
  class Pauses {
   public:
    // False when the server stops before `ms` have passed.
    bool wait(int ms);
    void stopAll();

   private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
  };

  Store& store_;
  ServerSettings settings_;
  PlayerBackend backend_;
  IdentityService identity_;
  FaultInjector faults_;
  RequestLog log_;
  Pauses pauses_;
  HttpServer http_;
};

}  // namespace corvane::emulator
