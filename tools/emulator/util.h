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

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view text);

// `text` with every byte that is not part of a well-formed UTF-8 sequence replaced by U+FFFD, so
// that anything a client sent can be put into a JSON answer.
std::string toValidUtf8(std::string_view text);

// `text` for one line of the log output: control characters and bytes that are not UTF-8 become
// \xNN, so that a client cannot break or forge lines.
std::string printable(std::string_view text);

}  // namespace corvane::emulator
