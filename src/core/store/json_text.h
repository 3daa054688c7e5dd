#pragma once
// Reading a whole file's JSON text into a record, with the JSON layer's rules (strict UTF-8, one
// value, full-precision numbers) plus a bound on nesting: the reader recurses once per level, so a
// damaged file of a million "[" must fail as damage rather than overflow the stack.
#include <string>

#include "engine/json/json.h"

namespace corvane::store {

inline constexpr int kMaxJsonNesting = 256;

// Throws json::ReadError.
void parseJsonText(const std::string& text, rapidjson::Document& doc);

template <class T>
T readJsonText(const std::string& text) {
  rapidjson::Document doc;
  parseJsonText(text, doc);
  return json::fromValue<T>(doc);
}

}  // namespace corvane::store
