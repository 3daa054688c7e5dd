#ifdef CORVANE_TEST_SEAM
#include "module/test_seam.h"

#include <new>
#include <stdexcept>

#include "module/entry_guard.h"

namespace {
corvane_test_fault armed = CORVANE_TEST_FAULT_NONE;
}

namespace corvane::module {
void throwIfArmed() {
  const corvane_test_fault fault = armed;
  armed = CORVANE_TEST_FAULT_NONE;
  if (fault == CORVANE_TEST_FAULT_RUNTIME_ERROR) throw std::runtime_error("injected fault");
  if (fault == CORVANE_TEST_FAULT_OUT_OF_MEMORY) throw std::bad_alloc();
  if (fault == CORVANE_TEST_FAULT_FOREIGN) throw 42;
}
}  // namespace corvane::module

extern "C" void corvane_test_fail_next_call(corvane_test_fault fault) { armed = fault; }
#endif
