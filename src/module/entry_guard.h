#pragma once
// The one way an entry point of the C interface runs its body: nothing thrown inside ever crosses
// extern "C" (a C host cannot catch it, and unwinding through its frames is undefined). A failure
// is logged at the error level as "NAME failed: REASON" and answered with the entry point's
// fallback (CORVANE_ERROR_INTERNAL for a status), and the module keeps running.
#include <exception>
#include <new>
#include <string>

#include "corvane/corvane.h"
#include "engine/log.h"

namespace corvane::module {

#ifdef CORVANE_TEST_SEAM
// Test builds only: throw what the test asked the next guarded call (or start) to throw.
void throwIfArmed();
void throwIfArmedMidway();
#endif

inline void logFailure(const char* entry, const char* reason) noexcept {
  try {
    engine::log::error(std::string(entry) + " failed: " + reason);
  } catch (...) {
    // Out of memory for the line itself: the status still tells the host.
  }
}

template <typename Result, typename Body>
Result guarded(const char* entry, Result fallback, Body&& body) noexcept {
  try {
#ifdef CORVANE_TEST_SEAM
    throwIfArmed();
#endif
    return body();
  } catch (const std::bad_alloc&) {
    logFailure(entry, "out of memory");
  } catch (const std::exception& e) {
    logFailure(entry, e.what());
  } catch (...) {
    logFailure(entry, "an unknown exception");
  }
  return fallback;
}

template <typename Body>
corvane_status guarded(const char* entry, Body&& body) noexcept {
  return guarded(entry, CORVANE_ERROR_INTERNAL, std::forward<Body>(body));
}

}  // namespace corvane::module
