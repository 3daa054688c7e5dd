/*
 * Keeps one pending fault for each of two throw points: a test arms it through the C functions,
 * and the next check at that point consumes it.
 */
#ifdef CORVANE_TEST_SEAM
#include "module/test_seam.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "module/entry_guard.h"

namespace {
corvane_test_fault armed = CORVANE_TEST_FAULT_NONE;
corvane_test_fault armedMidway = CORVANE_TEST_FAULT_NONE;

// NONE matches no branch, so an unarmed check simply returns.
void throwFault(corvane_test_fault fault) {
  if (fault == CORVANE_TEST_FAULT_RUNTIME_ERROR) throw std::runtime_error("injected fault");
  if (fault == CORVANE_TEST_FAULT_OUT_OF_MEMORY) throw std::bad_alloc();
  if (fault == CORVANE_TEST_FAULT_FOREIGN) throw 42;
}
}  // namespace

namespace corvane::module {
// The exchange disarms before anything is thrown, so the call after the failing one runs normally.
void throwIfArmed() { throwFault(std::exchange(armed, CORVANE_TEST_FAULT_NONE)); }
void throwIfArmedMidway() { throwFault(std::exchange(armedMidway, CORVANE_TEST_FAULT_NONE)); }
}  // namespace corvane::module

extern "C" void corvane_test_fail_next_call(corvane_test_fault fault) { armed = fault; }
extern "C" void corvane_test_fail_next_start_midway(corvane_test_fault fault) { armedMidway = fault; }
#endif
