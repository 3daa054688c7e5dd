#pragma once
// The engine's web request: one GET, polled once per main-loop turn like every transfer, with a
// time-out of its own. For what the engine itself needs from the network (checking that the
// asset server answers); the backend clients have their own layer.
#include <cstdint>
#include <string>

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

}  // namespace corvane::engine
