/*
 * Reads monotonic time from the steady clock and Unix time from the system clock, both cut to
 * whole milliseconds.
 */
#include "engine/clock.h"

#include <chrono>

namespace corvane::engine {

int64_t SystemClock::monotonicMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::unixMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace corvane::engine
