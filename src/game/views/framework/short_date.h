#pragma once
// A moment as the device's culture writes a short date: "M/d/yyyy" in English, else "d/M/yyyy".
#include <cstdint>
#include <string>

namespace corvane::game {

std::string shortDate(int64_t unixMs, const std::string& language);
// The same in the device's own language.
std::string shortDate(int64_t unixMs);

}  // namespace corvane::game
