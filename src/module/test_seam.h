#pragma once
// Compiled into the test build of the library only (corvane_test_seam): lets a test make the next
// call of the C interface throw from inside, to show that every entry point keeps it in.
#include "corvane/corvane.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum corvane_test_fault {
  CORVANE_TEST_FAULT_NONE = 0,
  CORVANE_TEST_FAULT_RUNTIME_ERROR = 1, /* std::runtime_error("injected fault") */
  CORVANE_TEST_FAULT_OUT_OF_MEMORY = 2, /* std::bad_alloc */
  CORVANE_TEST_FAULT_FOREIGN = 3        /* an int: no std::exception at all */
} corvane_test_fault;

/* The next guarded call of the interface throws this, once, as it begins. */
CORVANE_API void corvane_test_fail_next_call(corvane_test_fault fault);

/* The next corvane_start() throws this, once, after the runtime exists and before its first turn. */
CORVANE_API void corvane_test_fail_next_start_midway(corvane_test_fault fault);

#ifdef __cplusplus
}
#endif
