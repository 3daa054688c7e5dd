#pragma once

// Test controls under /_admin/: failure injection, the request log, rides of the attraction.

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <httplib.h>

#include "player_backend.hpp"
#include "store.hpp"

namespace corvane::emulator {

inline constexpr const char* kAdminPrefix = "/_admin/";

struct Fault {
  int remaining = 0;
  bool drop = false;
  int status = 500;
  // Served verbatim when set; otherwise a status-only error record.
  std::optional<std::string> body;
};

class FaultInjector {
 public:
  // A new fault for a path replaces the old one; a count of 0 removes it.
  void set(const std::string& path, const Fault& fault);
  void clear();
  // Consumes one use of the path's fault, if it has one left.
  std::optional<Fault> take(const std::string& path);

 private:
  std::mutex mutex_;
  std::map<std::string, Fault> faults_;
};

class RequestLog {
 public:
  // Keeps memory bounded over a long demo run; the oldest entries go first.
  static constexpr std::size_t kCapacity = 10000;

  void add(ordered_json entry);
  ordered_json list();
  void clear();

 private:
  std::mutex mutex_;
  std::deque<ordered_json> entries_;
};

void addAdminRoutes(httplib::Server& server, Store& store, PlayerBackend& backend,
                    FaultInjector& faults, RequestLog& log);

// Closes the connection `req` arrived on without answering; false when it cannot be found.
bool dropConnection(const httplib::Request& req);

}  // namespace corvane::emulator
