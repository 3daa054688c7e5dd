/*
 * Supplies the module's version text as a string literal, so callers need not free it.
 */
#include "core/corvane_version.h"

namespace corvane {
const char* moduleVersion() { return "0.2.0"; }
}  // namespace corvane
