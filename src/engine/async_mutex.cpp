#include "engine/async_mutex.h"

namespace corvane::engine {

void AsyncMutex::Lock::release() {
  if (!state_) return;
  // The mutex may outlive its owner object (waiters keep its state): hold it while handing over.
  std::shared_ptr<State> state = std::move(state_);
  if (detail::FrameRegistry::destroying()) {
    // Frames are being freed: nobody may run now, and nobody waiting will ever run again.
    state->waiters.clear();
    state->locked = false;
    return;
  }
  while (!state->waiters.empty()) {
    Waiter next = state->waiters.front();
    state->waiters.pop_front();
    if (next.expired()) continue;
    // The mutex stays taken: it passes to the waiter, whose await_resume makes its Lock.
    next.resume();
    return;
  }
  state->locked = false;
}

}  // namespace corvane::engine
