#pragma once
// Time, identifier and map helpers shared by the core.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/ordered_map.h"

namespace corvane {

class DateParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Utility {
  using DateTime = std::chrono::sys_time<std::chrono::microseconds>;

  // A random GUID: 32 lower-case hexadecimal digits grouped 8-4-4-4-12 with hyphens.
  static std::string getRandomValue();

  // Whole seconds since 1970-01-01 UTC, truncated toward zero.
  static int64_t dateTimeToTimestamp(DateTime value);
  // Now (from the engine clock when a runtime exists) in whole seconds and in milliseconds.
  static int64_t nowTimestamp();
  static int64_t nowMilliseconds();
  static DateTime now();

  // ISO 8601 dates and date-times ("2024-06-01", "2024-06-01T10:00:00", with optional fraction,
  // "Z" or an offset, which is taken at its true UTC instant), and the en-US forms "6/1/2024" and
  // "6/1/2024 10:00:00 AM". A text without a zone counts as UTC. Throws DateParseError otherwise.
  static DateTime stringToDateTime(std::string_view dateString);
  static int64_t stringToTimestamp(std::string_view dateString) {
    return dateTimeToTimestamp(stringToDateTime(dateString));
  }

  // Entries of both maps, the first map winning on equal keys. An absent map yields the other.
  template <class V>
  static std::optional<json::OrderedMap<V>> getUnionOfDictionaries(const std::optional<json::OrderedMap<V>>& d1,
                                                                   const std::optional<json::OrderedMap<V>>& d2) {
    if (!d2) return d1;
    if (!d1) return d2;
    json::OrderedMap<V> out = *d1;
    for (const auto& [k, v] : *d2) out.insert(k, v);
    return out;
  }
};

}  // namespace corvane
