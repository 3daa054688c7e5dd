/*
 * Serves the emulator's test-control routes and holds the state behind two of them: a table of
 * faults keyed by path and a bounded log of requests. A posted fault is checked in faultFrom(),
 * stored by set() and then used up one take() at a time. The table and the log each have their own
 * mutex, so threads can share them, while analytics and rides go through a store transaction. Bad
 * input is thrown as an ApiError, which answer() turns into an error answer.
 */
#include "tools/emulator/admin.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <iostream>
#include <vector>

#include "tools/emulator/http_support.h"
#include "tools/emulator/util.h"

namespace corvane::emulator {

void FaultInjector::set(const std::string& path, const Fault& fault) {
  std::lock_guard lock(mutex_);
  if (fault.remaining <= 0) faults_.erase(path);
  else faults_[path] = fault;
}

void FaultInjector::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// Returns a copy made before the countdown, so the caller can use it after the lock is gone. With
// a count of 2, the first call returns remaining 2, the second returns 1 and erases the rule, and
// the third finds nothing.
std::optional<Fault> FaultInjector::take(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(path);
  if (it == faults_.end()) return std::nullopt;
  Fault fault = it->second;
  if (--it->second.remaining <= 0) faults_.erase(it);
  return fault;
}

void RequestLog::add(ordered_json entry) {
  const auto body = entry.find("body");
  // Only a string body counts towards the byte limit. The size must be read before the entry is
  // moved into the deque below.
  const std::size_t bytes = body != entry.end() && body->is_string() ? body->get_ref<const std::string&>().size() : 0;
  std::lock_guard lock(mutex_);
  entries_.push_back({std::move(entry), bytes});
  bytes_ += bytes;
  // The byte limit never evicts the last entry: a single 70 MiB body stays in the log alone, and
  // goes when the next request is added.
  while (entries_.size() > CAPACITY || (bytes_ > CAPACITY_BYTES && entries_.size() > 1)) {
    bytes_ -= entries_.front().bytes;
    entries_.pop_front();
  }
}

ordered_json RequestLog::list() {
  std::lock_guard lock(mutex_);
  ordered_json list = ordered_json::array();
  for (const auto& entry : entries_) list.push_back(entry.record);
  return list;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  bytes_ = 0;
}

// Matches peer address and port, plus the local port when the request carries one. Only IPv4
// connections are considered.
bool dropConnection(const httplib::Request& req) {
  // The server library gives handlers no socket, so the connection is found by its peer
  // address among the process's descriptors and shut down; the library then fails to write
  // the answer and closes the socket itself.
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return false;
  bool dropped = false;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    // Skips names that are not plain numbers, such as "." and "..".
    if (end == entry->d_name || *end != '\0') continue;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Descriptors that are not connected sockets, including the one opendir() itself holds, fail
    // getpeername() and are passed over.
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != req.remote_port)
      continue;
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, address, sizeof address);
    if (req.remote_addr != address) continue;
    sockaddr_in local{};
    // getpeername() has overwritten the length, so it is set again before the next call.
    length = sizeof local;
    if (req.local_port > 0 && (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
                               ntohs(local.sin_port) != req.local_port))
      continue;
    dropped = shutdown(static_cast<int>(fd), SHUT_RDWR) == 0;
    break;
  }
  closedir(dir);
  return dropped;
}

namespace {

constexpr const char* COMPONENT = "admin";

ordered_json adminBody(const httplib::Request& req) {
  auto body = requireJsonBody(req.body);
  // requireJsonBody() accepts any JSON value, so arrays and bare scalars are refused here.
  if (!body.is_object()) throw malformed("the body must be one JSON object");
  return body;
}

template <class F>
void answer(httplib::Response& res, F&& produce) {
  answerWith(res, COMPONENT, "admin", std::forward<F>(produce));
}

// Every check comes before faults.set(), so a refused request leaves an earlier rule for the path
// untouched. The answer echoes the rule as stored, including a capped count.
ordered_json faultFrom(const ordered_json& body, FaultInjector& faults) {
  const std::string path = requireString(body, "path");
  if (!startsWith(path, "/")) throw invalidField("path", "a path starting with /");
  if (startsWith(path, ADMIN_PREFIX)) throw invalidField("path", "a service path, not an admin one");
  const auto count = optionalInteger(body, "count");
  // Zero is let through because set() treats it as a removal.
  if (!count || *count < 0) throw invalidField("count", "an integer of at least 0");
  Fault fault;
  // The cap keeps the 64-bit count within int: 5,000,000 is stored and reported as 1,000,000.
  fault.remaining = static_cast<int>(std::min<std::int64_t>(*count, 1'000'000));
  fault.drop = optionalBool(body, "drop").value_or(false);
  // An absent or null key gives 0, which stands for no pacing; an explicit 0 is refused.
  const auto pace = [&](const char* key) {
    const auto ms = optionalInteger(body, key);
    if (ms && (*ms < 1 || *ms > MAX_PACE_MS)) throw invalidField(key, "milliseconds from 1 to 600000");
    return static_cast<int>(ms.value_or(0));
  };
  fault.stallMs = pace("stall_ms");
  fault.trickleMs = pace("trickle_ms");
  const bool paced = fault.stallMs > 0 || fault.trickleMs > 0;
  if (fault.drop && paced) throw invalidField("drop", "not combined with stall_ms or trickle_ms");
  if (!fault.drop) {
    // A paced rule answers as usual unless it names a status too.
    const auto status = optionalInteger(body, "status");
    // A status may be left out only when the rule is paced: {"path": "/x", "count": 2, "stall_ms":
    // 500} passes with no status, and without stall_ms it is refused.
    if ((!status && !paced) || (status && (*status < 100 || *status > 599)))
      throw invalidField("status", "an HTTP status from 100 to 599");
    if (status) fault.status = static_cast<int>(*status);
    // contains() is asked first because operator[] on a mutable object would insert a missing key.
    if (body.contains("body") && !body["body"].is_null()) {
      if (!status) throw invalidField("body", "sent with a status");
      // A string is kept as its raw text, so a test can serve something that is not JSON; any
      // other value is stored as its JSON text.
      fault.body = body["body"].is_string() ? body["body"].get<std::string>() : jsonText(body["body"]);
    }
  }
  faults.set(path, fault);
  ordered_json answer;
  answer["path"] = path;
  answer["count"] = fault.remaining;
  if (fault.drop) answer["drop"] = true;
  if (fault.status) answer["status"] = *fault.status;
  if (fault.stallMs > 0) answer["stall_ms"] = fault.stallMs;
  if (fault.trickleMs > 0) answer["trickle_ms"] = fault.trickleMs;
  return answer;
}

}  // namespace

// The handlers capture their arguments by reference, so the store, backend, faults and log must
// outlive the server's use of these routes.
void addAdminRoutes(httplib::Server& server, Store& store, PlayerBackend& backend, FaultInjector& faults,
                    RequestLog& log) {
  const std::string admin = ADMIN_PREFIX;

  server.Get(admin + "health",
             [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

  server.Post(admin + "fail", [&faults](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] { return faultFrom(adminBody(req), faults); });
  });
  server.Delete(admin + "fail", [&faults](const httplib::Request&, httplib::Response& res) {
    faults.clear();
    sendJson(res, 200, ordered_json{{"cleared", true}});
  });

  server.Get(admin + "requests",
             [&log](const httplib::Request&, httplib::Response& res) { sendJson(res, 200, log.list()); });
  server.Delete(admin + "requests", [&log](const httplib::Request&, httplib::Response& res) {
    log.clear();
    sendJson(res, 200, ordered_json{{"cleared", true}});
  });

  server.Get(admin + "analytics", [&store](const httplib::Request&, httplib::Response& res) {
    answer(res, [&] { return store.transaction([&] { return store.analytics(); }); });
  });

  server.Post(admin + "ride", [&store, &backend](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      ordered_json body = adminBody(req);
      const std::string artifactId = requireString(body, "artifactId");
      const auto points = optionalInteger(body, "points");
      if (!points || *points < 0) throw invalidField("points", "an integer of at least 0");
      // The deltas are gathered and checked in full before the transaction starts, so a bad
      // statistic changes nothing.
      std::vector<std::pair<std::string, std::int64_t>> deltas;
      if (body.contains("statistics") && !body["statistics"].is_null()) {
        if (!body["statistics"].is_object()) throw invalidField("statistics", "an object of statistic deltas");
        for (const auto& [name, delta] : body["statistics"].items()) {
          if (!delta.is_number_integer()) throw invalidField("statistics." + name, "an integer");
          deltas.emplace_back(name, delta.get<std::int64_t>());
        }
      }
      // The player lookup and the ride share one transaction, so both work on the same state of
      // the store.
      return store.transaction([&] { return backend.ride(backend.playerByArtifact(artifactId), *points, deltas); });
    });
  });
}

}  // namespace corvane::emulator
