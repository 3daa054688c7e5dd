#pragma once
// One libcurl multi handle, driven by the main loop as one of its activity sources: the loop moves
// the transfers on in its turns and, between turns, waits on their sockets and completes those that
// ended as soon as they do. Connections to the same host are kept alive and reused between
// requests, and multiplexed where the server speaks HTTP/2.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/api/http_params.h"
#include "engine/main_loop.h"
#include "engine/task.h"

namespace corvane {

// The largest answer body an attempt takes in: far above any catalog or configuration the backend
// serves, far below what would strain the device. A longer answer ends the attempt unread.
inline constexpr std::size_t MAX_RESPONSE_BYTES = std::size_t{8} << 20;

struct TransferLimits {
  // An attempt that cannot connect within this time ends as a connection failure.
  std::chrono::milliseconds connect{15000};
  // An attempt that receives nothing for this long ends as a connection failure.
  std::chrono::milliseconds idle{60000};
  // The whole attempt, answer included, unless the call sets a shorter time-out: a server that
  // trickles its answer a byte at a time never holds a request for long.
  std::chrono::milliseconds total{60000};
  // An attempt slower than this many bytes a second over the whole window ends as a connection
  // failure; 0 bytes turns the check off.
  long lowSpeedBytesPerSecond = 64;
  std::chrono::seconds lowSpeedWindow{20};
  std::size_t maxResponseBytes = MAX_RESPONSE_BYTES;
};

// Everything one attempt needs, fixed before the first attempt and shared by the retries.
struct PreparedRequest {
  HTTPVerb verb = HTTPVerb::GET;
  std::string url;
  // "Name: value" lines, in the order they are sent.
  std::vector<std::string> headerLines;
  std::optional<std::string> body;
  // Whole attempt, 0 for none.
  int64_t timeoutMs = 0;
  TransferLimits limits;
};

struct ExchangeOutcome {
  // An HTTP response arrived (with any status).
  bool responded = false;
  // A response with a status from 200 to 299.
  bool succeeded = false;
  int64_t httpCode = 0;
  std::string body;
  // The request was refused before anything was sent (it could not be built as given).
  bool rejected = false;
  // An answer began but its body was longer than the limit: it was dropped unread.
  bool tooLarge = false;
  // Why no response arrived (or why it was dropped), when none did.
  std::string failure;
};

class HttpTransport : public std::enable_shared_from_this<HttpTransport> {
 public:
  // Enough for every request of the start-up's widest step, and a batch of fifty in two rounds,
  // to be in flight at once over HTTP/1.1. Far more would risk the accept queue of small servers
  // (a dropped connection attempt costs a second of retransmission) and servers with a thread per
  // connection; over HTTP/2 the requests share one connection anyway.
  static constexpr long DEFAULT_MAX_CONNECTIONS_PER_HOST = 32;
  // Idle connections kept open for the next requests, across hosts.
  static constexpr long MAX_IDLE_CONNECTIONS_KEPT = 64;

  HttpTransport();
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Starts one attempt; completes on a later main-loop turn. Needs a current engine runtime.
  engine::Task<ExchangeOutcome> start(std::shared_ptr<const PreparedRequest> request);

  std::size_t inFlight() const { return transfers_.size(); }
  // Further requests to a host wait for one of its connections; 0 means no limit.
  void setMaxConnectionsPerHost(long count);
  // Blocks until a transfer can make progress, or at most the given time: for a loop that has
  // nothing else to do and would otherwise spin.
  void waitForActivity(std::chrono::milliseconds atMost);

 private:
  struct Transfer;
  struct PollerHook;

  // Moves the transfers on and completes those that ended; returns how many it completed.
  std::size_t poll();
  // The sockets the transfers wait on, and when libcurl wants to be called at the latest.
  int64_t watch(std::vector<pollfd>& fds);
  void ensurePolled();
  void pollerGone(engine::MainLoop::HookId id);
  std::unique_ptr<Transfer> detach(void* easy);
  void* acquireHandle();
  void recycleHandle(Transfer& transfer);

  void* multi_ = nullptr;
  std::unordered_map<void*, std::unique_ptr<Transfer>> transfers_;
  std::vector<void*> idleHandles_;
  engine::MainLoop* loop_ = nullptr;
  std::optional<engine::MainLoop::HookId> pollerId_;
};

}  // namespace corvane
