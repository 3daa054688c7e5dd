#pragma once
// The generic key-value entry of player data, inventory custom data and grant requests. Its value
// may be any JSON value, so it is carried as raw JSON text and converted on demand.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/json/json.h"

namespace corvane {

struct KeyValueData {
  std::optional<std::string> key;
  std::optional<json::Raw> value;
  // Unix milliseconds.
  std::optional<int64_t> lastUpdated;
  std::optional<int32_t> version;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("key", &KeyValueData::key), json::field("value", &KeyValueData::value),
                           json::field("lastUpdated", &KeyValueData::lastUpdated, json::Lenient),
                           json::field("version", &KeyValueData::version, json::Lenient));
  }

  KeyValueData() = default;
  KeyValueData(std::string key, json::Raw value) : key(std::move(key)), value(std::move(value)) {}

  // A JSON string value as its text; any other value as its JSON text; none when absent.
  std::optional<std::string> getValueAsString() const;
  // A JSON integer, or a string holding a decimal integer; none for anything else (fractions,
  // out-of-range numbers, other texts, arrays, objects, booleans) and when absent.
  std::optional<int64_t> getValueAsLong() const;
  // The text of getValueAsString() read as JSON into T; none when absent or when it does not fit T.
  template <class T>
  std::optional<T> getValueAs() const {
    auto text = getValueAsString();
    if (!text) return std::nullopt;
    try {
      return json::read<T>(*text);
    } catch (const json::ReadError&) {
      return std::nullopt;
    }
  }

  // Raw JSON for a value written from code.
  static json::Raw stringValue(std::string_view text);
  static json::Raw numberValue(int64_t number);
};

}  // namespace corvane
