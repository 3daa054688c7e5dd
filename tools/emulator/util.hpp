#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::emulator {

// Wall-clock time as Unix milliseconds; every stored time in the emulator uses it.
std::int64_t nowMs();

// "2024-06-01T12:34:56.789Z" for a Unix millisecond time.
std::string isoTime(std::int64_t unixMs);

// "2024-06-01": the UTC day a Unix millisecond time falls on; the daily leaderboard period.
std::string utcDay(std::int64_t unixMs);

// Lower-case hexadecimal text of `length` characters from a non-deterministic source.
std::string randomHex(std::size_t length);

bool startsWith(std::string_view text, std::string_view prefix);

}  // namespace corvane::emulator
