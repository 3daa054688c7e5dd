/*
 * Formats a Unix time in milliseconds as a numeric UTC date, month first for language codes that
 * begin with "en" and day first otherwise.
 */
#include "game/views/framework/short_date.h"

#include <cstdio>
#include <ctime>

#include "engine/runtime.h"

namespace corvane::game {

std::string shortDate(int64_t unixMs, const std::string& language) {
  std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  // Division truncates toward zero, so -1 ms would give second 0; stepping back gives -1, which is
  // 31 December 1969.
  if (unixMs < 0 && unixMs % 1000 != 0) --seconds;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[32];
  const bool english = language.rfind("en", 0) == 0;
  std::snprintf(buf, sizeof buf, "%d/%d/%d", english ? utc.tm_mon + 1 : utc.tm_mday,
                english ? utc.tm_mday : utc.tm_mon + 1, utc.tm_year + 1900);
  return buf;
}

std::string shortDate(int64_t unixMs) {
  return shortDate(unixMs, engine::Runtime::current().platform().systemLanguage);
}

}  // namespace corvane::game
