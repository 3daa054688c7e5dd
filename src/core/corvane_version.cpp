#include "core/corvane_version.h"

namespace corvane {
const char* moduleVersion() { return "0.1.0"; }
}  // namespace corvane
