#pragma once

// Test controls under /_admin/: failure injection, the request log, rides of the attraction.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <httplib.h>

#include "tools/emulator/player_backend.h"
#include "tools/emulator/store.h"

namespace corvane::emulator {

inline constexpr const char* ADMIN_PREFIX = "/_admin/";

struct Fault {
  int remaining = 0;
  bool drop = false;
  // The injected status; none when the request is answered as usual (a paced rule alone).
  std::optional<int> status;
  // Served verbatim when set; otherwise a status-only error record.
  std::optional<std::string> body;
  // Pacing of the answer: held back stallMs before it is written, then its body written one
  // byte every trickleMs.
  int stallMs = 0;
  int trickleMs = 0;
};

// Longest pause a rule may ask for, so that a typo cannot hold a worker for hours.
inline constexpr std::int64_t MAX_PACE_MS = 600'000;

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
  static constexpr std::size_t CAPACITY = 10000;
  // Bodies may be megabytes each: past this many bytes of them the oldest entries go as well.
  static constexpr std::size_t CAPACITY_BYTES = 64 * 1024 * 1024;

  void add(ordered_json entry);
  ordered_json list();
  void clear();

 private:
  struct Entry {
    ordered_json record;
    std::size_t bytes;
  };
  std::mutex mutex_;
  std::deque<Entry> entries_;
  std::size_t bytes_ = 0;
};

void addAdminRoutes(httplib::Server& server, Store& store, PlayerBackend& backend, FaultInjector& faults,
                    RequestLog& log);

// Closes the connection `req` arrived on without answering; false when it cannot be found.
bool dropConnection(const httplib::Request& req);

}  // namespace corvane::emulator
