#pragma once

namespace corvane {
// The module's version text ("MAJOR.MINOR.PATCH"), the one the C interface reports.
const char* moduleVersion();
}  // namespace corvane
