#include "core/api/http_transport.h"

#include <curl/curl.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "engine/runtime.h"
#include "engine/web_request.h"

namespace corvane {
namespace {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ExchangeOutcome noResponse(std::string why) {
  ExchangeOutcome outcome;
  outcome.failure = std::move(why);
  return outcome;
}

using SteadyClock = std::chrono::steady_clock;

// Handles are reused across exchanges, which spares libcurl's per-handle set-up.
constexpr std::size_t IDLE_HANDLES_KEPT = 16;

}  // namespace

struct HttpTransport::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::shared_ptr<const PreparedRequest> request;
  std::string response;
  char errorText[CURL_ERROR_SIZE] = {};
  SteadyClock::time_point lastActivity = SteadyClock::now();
  // Set when the body outgrew its limit; the callback then ends the transfer.
  bool tooLarge = false;
  engine::CompletionSource<ExchangeOutcome> done;

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    // Refused before it is kept: a count other than the one handed in makes libcurl end the transfer.
    if (size * count > t->request->limits.maxResponseBytes - t->response.size()) {
      t->tooLarge = true;
      return 0;
    }
    t->response.append(data, size * count);
    t->lastActivity = SteadyClock::now();
    return size * count;
  }
  static size_t onHeader(char*, size_t size, size_t count, void* self) {
    static_cast<Transfer*>(self)->lastActivity = SteadyClock::now();
    return size * count;
  }
};

// Lives in the main loop's activity sources. When the loop drops it (the source was removed, or
// the loop itself is going away), the transport learns that it is no longer polled.
struct HttpTransport::PollerHook {
  std::shared_ptr<HttpTransport> transport;
  engine::MainLoop::HookId id = 0;
  ~PollerHook() { transport->pollerGone(id); }
};

HttpTransport::HttpTransport() {
  initCurlOnce();
  multi_ = curl_multi_init();
  if (multi_) {
    auto* multi = static_cast<CURLM*>(multi_);
    // Many requests to one server share a connection where it speaks HTTP/2.
    curl_multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_MULTIPLEX));
    // libcurl's own cache shrinks with the transfers in flight, closing most of a burst's
    // connections as it ends; the next burst would then open them all again.
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, MAX_IDLE_CONNECTIONS_KEPT);
  }
  setMaxConnectionsPerHost(DEFAULT_MAX_CONNECTIONS_PER_HOST);
}

void HttpTransport::setMaxConnectionsPerHost(long count) {
  if (multi_) curl_multi_setopt(static_cast<CURLM*>(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, count < 0 ? 0L : count);
}

HttpTransport::~HttpTransport() {
  // Only reached when no loop polls this transport any more: nothing can wait on these transfers.
  for (auto& [easy, transfer] : transfers_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy);
  transfers_.clear();
  for (void* easy : idleHandles_) curl_easy_cleanup(static_cast<CURL*>(easy));
  idleHandles_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void* HttpTransport::acquireHandle() {
  if (idleHandles_.empty()) return curl_easy_init();
  void* easy = idleHandles_.back();
  idleHandles_.pop_back();
  return easy;
}

void HttpTransport::recycleHandle(Transfer& transfer) {
  if (!transfer.easy) return;
  CURL* easy = transfer.easy;
  transfer.easy = nullptr;
  if (idleHandles_.size() >= IDLE_HANDLES_KEPT) {
    curl_easy_cleanup(easy);
    return;
  }
  // Back to its defaults: nothing of this exchange (URL, headers, body, callbacks) stays set.
  curl_easy_reset(easy);
  idleHandles_.push_back(easy);
}

engine::Task<ExchangeOutcome> HttpTransport::start(std::shared_ptr<const PreparedRequest> request) {
  if (!multi_) return engine::completed(noResponse("the HTTP client could not be initialised"));
  auto transfer = std::make_unique<Transfer>();
  transfer->easy = acquireHandle();
  if (!transfer->easy) return engine::completed(noResponse("the HTTP request could not be created"));
  const PreparedRequest& r = *request;
  CURL* easy = transfer->easy;

  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // HTTP/2 where the server offers it in the TLS handshake; plain HTTP stays HTTP/1.1 with
  // kept-alive connections.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.limits.connect.count()));
  int64_t deadlineMs = r.limits.total.count();
  if (r.timeoutMs > 0 && (deadlineMs <= 0 || r.timeoutMs < deadlineMs)) deadlineMs = r.timeoutMs;
  if (deadlineMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(deadlineMs));
  if (r.limits.lowSpeedBytesPerSecond > 0 && r.limits.lowSpeedWindow.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, r.limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(r.limits.lowSpeedWindow.count()));
  }
  // An announced length beyond the limit is refused before the body starts.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.limits.maxResponseBytes));

  if (r.verb == HTTPVerb::POST) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The transfer holds the request, so the body outlives the exchange; no copy is made.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body ? r.body->size() : 0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body ? r.body->c_str() : "");
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  for (const auto& line : r.headerLines) transfer->headers = curl_slist_append(transfer->headers, line.c_str());
  // A body never waits for a "100 Continue" round trip.
  transfer->headers = curl_slist_append(transfer->headers, "Expect:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  transfer->request = std::move(request);

  try {
    ensurePolled();
  } catch (const std::exception& e) {
    return engine::completed(noResponse(e.what()));
  }
  if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
    return engine::completed(noResponse("the HTTP request could not be started"));
  }
  auto task = transfer->done.task();
  transfers_.emplace(easy, std::move(transfer));
  // Starts connecting at once; the main loop sends the request before its turn ends, and collects
  // the answer as soon as it arrives.
  int running = 0;
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);
  return task;
}

void HttpTransport::ensurePolled() {
  if (pollerId_) return;
  engine::MainLoop& loop = engine::Runtime::current().loop();
  auto hook = std::make_shared<PollerHook>();
  hook->transport = shared_from_this();
  engine::ActivitySource source;
  source.watch = [hook](std::vector<pollfd>& fds) { return hook->transport->watch(fds); };
  source.handle = [hook] { return hook->transport->poll(); };
  hook->id = loop.addActivitySource(std::move(source));
  loop_ = &loop;
  pollerId_ = hook->id;
}

void HttpTransport::pollerGone(engine::MainLoop::HookId id) {
  if (pollerId_ && *pollerId_ == id) {
    pollerId_.reset();
    loop_ = nullptr;
  }
}

std::unique_ptr<HttpTransport::Transfer> HttpTransport::detach(void* easy) {
  auto it = transfers_.find(easy);
  if (it == transfers_.end()) return nullptr;
  auto transfer = std::move(it->second);
  transfers_.erase(it);
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy);
  return transfer;
}

std::size_t HttpTransport::poll() {
  int running = 0;
  curl_multi_perform(static_cast<CURLM*>(multi_), &running);

  std::vector<std::pair<std::unique_ptr<Transfer>, ExchangeOutcome>> finished;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURLcode result = msg->data.result;
    auto transfer = detach(msg->easy_handle);
    if (!transfer) continue;
    ExchangeOutcome outcome;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (result == CURLE_OK) {
      outcome.responded = status != 0;
      outcome.httpCode = status;
      outcome.succeeded = status >= 200 && status < 300;
      outcome.body = std::move(transfer->response);
      if (!outcome.responded) outcome.failure = "no HTTP response";
    } else if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      outcome.tooLarge = true;
      outcome.httpCode = status;
      outcome.failure = "the answer is larger than " + std::to_string(transfer->request->limits.maxResponseBytes) +
                        " bytes";
    } else {
      outcome.failure = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(result);
      long osError = 0;
      if (curl_easy_getinfo(transfer->easy, CURLINFO_OS_ERRNO, &osError) == CURLE_OK && osError != 0) {
        outcome.failure += " (" + std::string(std::strerror(static_cast<int>(osError))) + ")";
      }
    }
    finished.emplace_back(std::move(transfer), std::move(outcome));
  }

  if (!transfers_.empty()) {
    auto now = SteadyClock::now();
    std::vector<void*> stalled;
    for (auto& [easy, transfer] : transfers_) {
      if (now - transfer->lastActivity > transfer->request->limits.idle) stalled.push_back(easy);
    }
    for (void* easy : stalled) {
      auto transfer = detach(easy);
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(transfer->request->limits.idle).count();
      finished.emplace_back(std::move(transfer), noResponse("nothing received for " + std::to_string(ms) + " ms"));
    }
  }

  // Unhook before completing: a completion may start the next attempt, which hooks in again.
  if (transfers_.empty() && pollerId_ && loop_) {
    auto id = *pollerId_;
    auto* loop = loop_;
    pollerId_.reset();
    loop_ = nullptr;
    loop->removeActivitySource(id);
  }
  for (auto& [transfer, outcome] : finished) {
    // Release the handle first: the exchange is over whatever the waiter does next.
    auto done = transfer->done;
    recycleHandle(*transfer);
    transfer.reset();
    done.setResult(std::move(outcome));
  }
  return finished.size();
}

int64_t HttpTransport::watch(std::vector<pollfd>& fds) { return engine::watchCurlMulti(multi_, fds); }

void HttpTransport::waitForActivity(std::chrono::milliseconds atMost) {
  if (!multi_) return;
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, static_cast<int>(atMost.count()), nullptr);
}

}  // namespace corvane
