// The emulator's routes in-process: the input is what a client sends on one connection (one or
// more requests), handed to the server's request processing without a socket. Every request must
// get an answer without an exception escaping a handler, and every JSON answer must be JSON. Each
// run starts from the same seeded database.
#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tools/emulator/admin.h"
#include "tools/emulator/http_support.h"
#include "tools/emulator/identity_service.h"
#include "tools/emulator/player_backend.h"
#include "tools/emulator/routes.h"
#include "tools/emulator/seed.h"
#include "tools/emulator/store.h"
#include "tools/emulator/util.h"

using namespace corvane::emulator;

namespace {

constexpr const char* VANTLE_TOKEN = "fuzz-vantle-token";
constexpr const char* TALERIS_CREDENTIAL = "fuzz-taleris-credential";
constexpr int MAX_REQUESTS = 8;

// Reads the input as a connection would deliver it, and keeps what the server writes.
class MemoryStream final : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view input) : input_(input) {}
  bool is_readable() const override { return !input_.empty(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, input_.size());
    std::memcpy(ptr, input_.data(), n);
    input_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    output.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8080;
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  bool exhausted() const { return input_.empty(); }

  std::string output;

 private:
  std::string_view input_;
};

class Server final : public httplib::Server {
 public:
  bool serve(MemoryStream& stream) {
    bool closed = false;
    return process_request(stream, stream.exhausted(), closed,
                           [](httplib::Request& req) {
                             req.remote_addr = "127.0.0.1";
                             req.remote_port = 40000;
                           }) &&
           !closed;
  }
};

[[noreturn]] void fault(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

struct Emulator {
  explicit Emulator(const std::string& db)
      : store(db), backend(store, BackendSettings{}), identity(store, TALERIS_CREDENTIAL, 3600) {
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      // Injected failures as the real server applies them (dropped connections aside).
      injectedBody = false;
      auto injected = faults.take(req.path);
      // Pacing (stall, trickle) only delays an answer, and a paced rule without a status answers
      // normally: neither changes what is answered.
      if (!injected || injected->drop || !injected->status) return httplib::Server::HandlerResponse::Unhandled;
      injectedBody = true;
      res.status = *injected->status;
      if (injected->body) res.set_content(*injected->body, "application/json");
      else res.set_content(statusOnlyErrorBody(*injected->status, "InjectedFailure").dump(), "application/json");
      return httplib::Server::HandlerResponse::Handled;
    });
    server.set_exception_handler([](const httplib::Request& req, httplib::Response&, std::exception_ptr e) {
      std::string what = "(not a std::exception)";
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        what = x.what();
      } catch (...) {
      }
      fault("an exception escaped the handler of " + req.method + " " + req.path + ": " + what);
    });
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!startsWith(req.path, ADMIN_PREFIX)) {
        nlohmann::ordered_json entry;
        entry["method"] = req.method;
        entry["path"] = req.path;
        entry["body"] = req.body;
        entry["status"] = res.status;
        log.add(std::move(entry));
      }
      const bool json = res.get_header_value("Content-Type").starts_with("application/json");
      // An injected failure's body is served as it was given, broken or not.
      if (json && res.status < 500 && !res.body.empty() && !nlohmann::json::accept(res.body) &&
          !startsWith(req.path, ADMIN_PREFIX) && !injectedBody)
        fault("the JSON answer to " + req.method + " " + req.path + " is not JSON: " + res.body);
    });
    addPlayerBackendRoutes(server, store, backend, VANTLE_TOKEN);
    addIdentityRoutes(server, store, identity);
    addAdminRoutes(server, store, backend, faults, log);
  }

  Store store;
  PlayerBackend backend;
  IdentityService identity;
  FaultInjector faults;
  RequestLog log;
  Server server;
  bool injectedBody = false;
};

std::filesystem::path& folder() {
  static std::filesystem::path f;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code ec;
  folder() = std::filesystem::path(std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp") /
             ("corvane-fuzz-emulator-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder(), ec);
  std::filesystem::create_directories(folder());
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
  });
  // One seeded database, copied before every run.
  {
    Store store((folder() / "seeded.db").string());
    PlayerBackend seeder(store, BackendSettings{});
    seedIfEmpty(store, seeder, std::filesystem::path(CORVANE_SOURCE_DIR) / "content" / "demo");
  }
  // The request log lines go to standard error; libFuzzer's -close_fd_mask keeps them out.
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto db = folder() / "run.db";
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix, ec);
  std::filesystem::copy_file(folder() / "seeded.db", db);
  Emulator emulator(db.string());
  MemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < MAX_REQUESTS && !stream.exhausted(); ++i) {
    if (!emulator.server.serve(stream)) break;
  }
  return 0;
}
