/*
 * Runs one HTTP GET on libcurl's multi interface without blocking the thread. webGet sets up a
 * Transfer, registers an activity source and suspends; the loop then asks the source which sockets
 * to poll and lets it step the transfer until libcurl reports it done. The coroutine owns the
 * Transfer and the source only observes it, so dropping the task cancels the request.
 */
#include "engine/web_request.h"

#include <curl/curl.h>
#include <sys/select.h>

#include <memory>
#include <mutex>

#include "engine/runtime.h"

namespace corvane::engine {

namespace {

struct Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  WebResponse response;
  CompletionSource<WebResponse> completion;

  // libcurl wants the easy handle detached from its multi handle before either is cleaned up. The
  // null checks cover a transfer whose handles were not both made.
  ~Transfer() {
    if (multi && easy) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
};

// libcurl may deliver a body in several pieces, hence the append. Returning any count other than
// the bytes offered would make it abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->response.body.append(data, size * count);
  return size * count;
}

// Performs the transfer once; true when it is over (the response is then complete).
bool step(Transfer& transfer) {
  int running = 0;
  curl_multi_perform(transfer.multi, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(transfer.multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    if (message->data.result != CURLE_OK) {
      transfer.response.error = curl_easy_strerror(message->data.result);
    } else {
      // An HTTP error such as 404 is still CURLE_OK here: error stays empty and only the status
      // tells.
      curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    }
    return true;
  }
  return false;
}

// A transfer with no socket to watch yet (a name being resolved) is looked at again this soon.
constexpr long UNWATCHED_RECHECK_MS = 5;

}  // namespace

int64_t watchCurlMulti(void* multi, std::vector<pollfd>& fds) {
  auto* handle = static_cast<CURLM*>(multi);
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  int maxFd = -1;
  if (curl_multi_fdset(handle, &readable, &writable, &failed, &maxFd) == CURLM_OK) {
    for (int fd = 0; fd <= maxFd; ++fd) {
      short events = 0;
      if (FD_ISSET(fd, &readable)) events |= POLLIN;
      if (FD_ISSET(fd, &writable)) events |= POLLOUT;
      if (FD_ISSET(fd, &failed)) events |= POLLPRI;
      if (events) fds.push_back(pollfd{fd, events, 0});
    }
  }
  long dueMs = -1;
  if (curl_multi_timeout(handle, &dueMs) != CURLM_OK) dueMs = -1;
  // With no socket, a wait of -1 or 200 ms becomes 5, while 0 or 3 is kept.
  if (maxFd < 0 && (dueMs < 0 || dueMs > UNWATCHED_RECHECK_MS)) dueMs = UNWATCHED_RECHECK_MS;
  return dueMs;
}

Task<WebResponse> webGet(std::string url, int64_t timeoutMs) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  auto transfer = std::make_shared<Transfer>();
  transfer->multi = curl_multi_init();
  transfer->easy = curl_easy_init();
  if (!transfer->multi || !transfer->easy || url.empty()) {
    transfer->response.error = url.empty() ? "no address" : "the request could not be made";
    co_return transfer->response;
  }
  curl_easy_setopt(transfer->easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(transfer->easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(transfer->easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(transfer->easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(transfer->easy, CURLOPT_WRITEDATA, transfer.get());
  if (timeoutMs > 0) curl_easy_setopt(transfer->easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
  curl_multi_add_handle(transfer->multi, transfer->easy);
  auto& loop = Runtime::current().loop();
  // The source holds the transfer weakly: a request nobody waits for any more ends with its task,
  // and its source goes when the loop next handles it.
  std::weak_ptr<Transfer> weak = transfer;
  // The handler needs its own id to unregister, but the id exists only after registration, so both
  // share this cell, filled in below.
  auto hook = std::make_shared<MainLoop::HookId>(0);
  ActivitySource source;
  source.watch = [weak](std::vector<pollfd>& fds) -> int64_t {
    auto held = weak.lock();
    // For a vanished transfer, 0 asks for no wait, so that handle soon gets to remove the source.
    return held ? watchCurlMulti(held->multi, fds) : 0;
  };
  source.handle = [weak, hook, &loop]() -> std::size_t {
    auto held = weak.lock();
    if (!held || held->completion.done()) {
      loop.removeActivitySource(*hook);
      return 0;
    }
    if (!step(*held)) return 0;
    loop.removeActivitySource(*hook);
    // held is a strong reference, so the transfer outlives this call even if the waiting task lets
    // go of it.
    held->completion.setResult(held->response);
    return 1;
  };
  *hook = loop.addActivitySource(std::move(source));
  // Starts connecting at once; the loop sends the request before its turn ends.
  int running = 0;
  curl_multi_perform(transfer->multi, &running);
  WebResponse response = co_await transfer->completion.task();
  co_return response;
}

}  // namespace corvane::engine
