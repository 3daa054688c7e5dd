#pragma once
// The engine's web request: one GET, moved on by the main loop as one of its activity sources like
// every transfer, with a time-out of its own. For what the engine itself needs from the network (checking that the
// asset server answers); the backend clients have their own layer.
#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/task.h"

namespace corvane::engine {

struct WebResponse {
  // Why no response arrived (time-out, refused connection, bad address); empty when one did.
  std::string error;
  long status = 0;
  std::string body;

  bool succeeded() const { return error.empty() && status >= 200 && status < 300; }
};

// Completes on a later turn, never with an error: a failure is in the response. Needs a current
// runtime. timeoutMs bounds the whole request (0: none).
Task<WebResponse> webGet(std::string url, int64_t timeoutMs);

// For an activity source over a libcurl multi handle (a CURLM*): adds the sockets its transfers
// wait on to fds and returns how long it may be left alone, in milliseconds (-1: no limit).
// Sockets past FD_SETSIZE are left out; the caller's own bound still ends its wait.
int64_t watchCurlMulti(void* multi, std::vector<pollfd>& fds);

}  // namespace corvane::engine
