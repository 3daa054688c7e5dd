/*
 * Helpers for the emulator's times, random ids and untrusted text. Both date formatters break a
 * time into UTC fields through the same step. The three UTF-8 functions walk their input with one
 * shared step that gives the length of the sequence at a position, or 0, and differ in what they
 * do on 0: reject the text, put in U+FFFD, or write the byte in hex. The random generator is the
 * only state kept between calls, and a mutex guards it.
 */
#include "tools/emulator/util.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

namespace corvane::emulator {

std::int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// Drops the milliseconds: 1717245296789 becomes 1717245296 seconds, and isoTime adds the 789 back
// itself. gmtime_r fills the caller's struct, so threads share no buffer.
std::tm utcFields(std::int64_t unixMs) {
  std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm fields{};
  gmtime_r(&seconds, &fields);
  return fields;
}

}  // namespace

std::string isoTime(std::int64_t unixMs) {
  std::tm fields = utcFields(unixMs);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", fields.tm_year + 1900, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, static_cast<int>(unixMs % 1000));
  return text;
}

std::string utcDay(std::int64_t unixMs) {
  std::tm fields = utcFields(unixMs);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday);
  return text;
}

std::string randomHex(std::size_t length) {
  // Ids and tokens must not repeat across restarts, so the generator is seeded from the OS.
  static std::mutex mutex;
  // Built once, on the first call; the language makes concurrent first calls wait for it.
  static std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64{seed};
  }()};
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string text(length, '0');
  std::lock_guard lock(mutex);
  // The low four bits of each draw pick one digit, so every character costs one step of the shared
  // generator.
  for (char& c : text) c = DIGITS[generator() & 0xF];
  return text;
}

// substr clamps to the text's end, so a text shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

namespace {

// Length of the well-formed UTF-8 sequence at `text[at]`, 0 when there is none.
std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // tests.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 9F BF would spell U+07FF, which fits in two bytes, so 9F is refused here.
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads below, which would otherwise run past a sequence cut off by the end
  // of the text.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceAt(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string toValidUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceAt(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Skips one byte only, so good text after a broken sequence survives: E2 82 41 gives two
      // U+FFFD and then "A".
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string printable(std::string_view text) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8SequenceAt(text, i);
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte of a longer sequence is at least 0xC2, so the two control tests can only match
    // single-byte characters. A newline comes out as \x0A.
    if (length == 0 || c < 0x20 || c == 0x7F) {
      out += "\\x";
      out += DIGITS[c >> 4];
      out += DIGITS[c & 0xF];
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace corvane::emulator
