/*
 * Turns date text into UTC time points, tells the current time and makes random identifiers.
 * Parsing moves a Cursor over the trimmed text, picks the ISO or en-US form from the leading
 * digits, and hands the collected numbers to compose(), which checks their ranges and applies the
 * offset; a mismatch ends in bad(), which throws. The current-time functions build on
 * nowMilliseconds(), so they follow the same clock. The random generator is the only state kept
 * between calls.
 */
#include "core/utility.h"

#include <cctype>
#include <cstdio>
#include <random>

#include "engine/runtime.h"

namespace corvane {
namespace {

// One generator for the process, seeded on the first call from eight random_device words; later
// calls continue its sequence.
std::mt19937_64& generator() {
  static std::mt19937_64 gen = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }();
  return gen;
}

struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  bool done() const { return i >= s.size(); }
  // The end of the text reads as '\0', so eat() and the sign test need no bounds check of their
  // own.
  char peek() const { return done() ? '\0' : s[i]; }
  bool eat(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  // Reads between min and max digits; returns -1 when fewer than min are there.
  long digits(int min, int max, int* count = nullptr) {
    // Stops at max even if more digits follow: with max 2, "123" gives 12 and leaves "3" for the
    // next check to refuse. Digits are consumed even when the result is -1, so a caller cannot
    // retry from the same place.
    long v = 0;
    int n = 0;
    while (n < max && !done() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      v = v * 10 + (s[i] - '0');
      ++i;
      ++n;
    }
    if (count) *count = n;
    return n >= min ? v : -1;
  }
  void skipSpaces() {
    while (!done() && s[i] == ' ') ++i;
  }
};

[[noreturn]] void bad(std::string_view text) {
  throw DateParseError("String '" + std::string(text) + "' was not recognized as a valid DateTime.");
}

Utility::DateTime compose(std::string_view text, long y, long mo, long d, long h, long mi, long sec, long micros,
                          long offsetMinutes) {
  using namespace std::chrono;
  year_month_day ymd{year(static_cast<int>(y)), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
  // The calendar check refuses dates such as February 30. Hours end at 23 and seconds at 59, so
  // 24:00 and a leap second are refused too.
  if (!ymd.ok() || h > 23 || mi > 59 || sec > 59) bad(text);
  // Subtracting the offset turns local time into UTC: 10:00 at +02:00 has offset 120 and becomes
  // 08:00.
  auto tp = sys_days(ymd) + hours(h) + minutes(mi) + seconds(sec) + microseconds(micros) - minutes(offsetMinutes);
  return time_point_cast<microseconds>(tp);
}

// hh:mm[:ss[.fraction]]
void readTime(Cursor& c, std::string_view text, long& h, long& mi, long& sec, long& micros) {
  h = c.digits(1, 2);
  if (h < 0 || !c.eat(':')) bad(text);
  mi = c.digits(2, 2);
  if (mi < 0) bad(text);
  sec = 0;
  micros = 0;
  if (c.eat(':')) {
    sec = c.digits(2, 2);
    if (sec < 0) bad(text);
    if (c.eat('.') || c.eat(',')) {
      int n = 0;
      long frac = c.digits(1, 7, &n);
      if (frac < 0) bad(text);
      // Scales the fraction to microseconds by its digit count: ".5" gives 5 and becomes 500000,
      // while the seven digits 1234567 lose the last one and become 123456. Digits past the
      // seventh are skipped below.
      while (n < 6) {
        frac *= 10;
        ++n;
      }
      while (n > 6) {
        frac /= 10;
        --n;
      }
      micros = frac;
      while (!c.done() && std::isdigit(static_cast<unsigned char>(c.peek()))) c.i++;
    }
  }
}

}  // namespace

std::string Utility::getRandomValue() {
  std::uniform_int_distribution<uint64_t> dist;
  uint64_t hi = dist(generator());
  uint64_t lo = dist(generator());
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // variant 1
  char buf[37];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return buf;
}

int64_t Utility::dateTimeToTimestamp(DateTime value) {
  // duration_cast truncates toward zero, as the stamps require.
  return std::chrono::duration_cast<std::chrono::seconds>(value.time_since_epoch()).count();
}

int64_t Utility::nowMilliseconds() {
  if (engine::Runtime::exists()) return engine::Runtime::current().clock().unixMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t Utility::nowTimestamp() { return nowMilliseconds() / 1000; }

Utility::DateTime Utility::now() { return DateTime(std::chrono::milliseconds(nowMilliseconds())); }

Utility::DateTime Utility::stringToDateTime(std::string_view text) {
  std::string_view trimmed = text;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.remove_suffix(1);
  Cursor c{trimmed};
  long h = 0, mi = 0, sec = 0, micros = 0, offset = 0;
  int n = 0;
  long first = c.digits(1, 4, &n);
  if (first < 0) bad(text);
  // Four digits and a hyphen mean a year first; one or two digits and a slash, further down, mean
  // a month first.
  if (n == 4 && c.eat('-')) {
    // ISO 8601: yyyy-MM-dd[(T| )HH:mm[:ss[.f]]][Z|±HH[:]mm]
    long mo = c.digits(1, 2), d = -1;
    if (mo < 0 || !c.eat('-') || (d = c.digits(1, 2)) < 0) bad(text);
    if (c.eat('T') || c.eat(' ')) {
      c.skipSpaces();
      readTime(c, text, h, mi, sec, micros);
      c.skipSpaces();
      if (c.eat('Z') || c.eat('z')) {
        offset = 0;
      } else if (c.peek() == '+' || c.peek() == '-') {
        int sign = c.peek() == '-' ? -1 : 1;
        c.i++;
        long oh = c.digits(2, 2);
        if (oh < 0) bad(text);
        c.eat(':');
        // The minutes may be left out: "+02" gives 120, and "-0330" gives -210.
        long om = c.done() ? 0 : c.digits(2, 2);
        if (om < 0 || oh > 14 || om > 59) bad(text);
        offset = sign * (oh * 60 + om);
      }
    }
    if (!c.done()) bad(text);
    return compose(text, first, mo, d, h, mi, sec, micros, offset);
  }
  // en-US: M/d/yyyy[ h:mm[:ss][ AM|PM]]
  if (n > 2 || !c.eat('/')) bad(text);
  long d = c.digits(1, 2), y = -1;
  if (d < 0 || !c.eat('/') || (y = c.digits(4, 4)) < 0) bad(text);
  if (!c.done()) {
    if (!c.eat(' ')) bad(text);
    c.skipSpaces();
    readTime(c, text, h, mi, sec, micros);
    c.skipSpaces();
    if (!c.done()) {
      std::string rest(trimmed.substr(c.i));
      for (auto& ch : rest) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if ((rest != "AM" && rest != "PM") || h < 1 || h > 12) bad(text);
      // On the 12-hour clock 12 AM is hour 0 and 12 PM stays 12, while 1 PM becomes 13. Without a
      // mark the hour is taken as 24-hour time.
      if (rest == "AM" && h == 12) h = 0;
      if (rest == "PM" && h != 12) h += 12;
    }
  }
  return compose(text, y, first, d, h, mi, sec, micros, 0);
}

}  // namespace corvane
