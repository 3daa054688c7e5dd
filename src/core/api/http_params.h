#pragma once
// Body and header entries of a backend request. Entries keep their insertion order, which is the
// order they go on the wire.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/json/json.h"
#include "engine/json/ordered_map.h"

namespace corvane {

enum class HTTPVerb { GET = 0, POST = 1 };

// One entry value: a text, an integer, a boolean, null, or any value the JSON layer can write
// (records, arrays of records, maps), which is kept as its compact JSON text.
class HttpValue {
 public:
  enum class Kind { Null, String, Integer, Boolean, Json };

  HttpValue() = default;
  HttpValue(std::nullptr_t) {}
  HttpValue(std::string text) : kind_(Kind::String), text_(std::move(text)) {}
  HttpValue(std::string_view text) : kind_(Kind::String), text_(text) {}
  // Without this a string literal would pick the boolean constructor.
  HttpValue(const char* text) : kind_(Kind::String), text_(text) {}
  HttpValue(const std::optional<std::string>& text)
      : kind_(text ? Kind::String : Kind::Null), text_(text.value_or("")) {}
  HttpValue(bool value) : kind_(Kind::Boolean), text_(value ? "true" : "false") {}
  template <std::integral I>
  requires(!std::same_as<I, bool>) HttpValue(I value) : kind_(Kind::Integer), text_(std::to_string(value)) {}

  template <class T>
  static HttpValue fromJson(const T& value) {
    HttpValue v;
    v.kind_ = Kind::Json;
    v.text_ = json::writeCompact(value);
    return v;
  }

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  // The text of a string value; null for every other kind.
  const std::string* string() const { return kind_ == Kind::String ? &text_ : nullptr; }
  // As sent in a header or a form field: a string bare, null as empty, anything else as JSON.
  const std::string& text() const { return text_; }
  // As written inside a JSON body.
  void appendJson(std::string& out) const;

  bool operator==(const HttpValue&) const = default;

 private:
  Kind kind_ = Kind::Null;
  std::string text_;
};

using HTTPParams = json::OrderedMap<HttpValue>;

// Adds an entry that must not be there yet; a repeated key throws std::invalid_argument.
void addEntry(HTTPParams& params, std::string key, HttpValue value);

// One compact JSON object, entries in order.
std::string toJsonObject(const HTTPParams& params);

// application/x-www-form-urlencoded: letters, digits and "*-._" kept, space as "+", the rest %XX.
std::string formEncode(std::string_view text);
// RFC 3986 percent-encoding for one path segment: only unreserved characters are kept.
std::string encodePathSegment(std::string_view text);

}  // namespace corvane
