#pragma once
// JSON values re-read as objects or arrays, and records written with the default settings.
#include <string>

#include "engine/json/json.h"

namespace corvane::game {

struct JsonHelper {
  // json::ReadError when the value is not an object (an array).
  static json::Raw tokenToObject(const json::Raw& jToken) { return json::tokenToObject(jToken); }
  static json::Raw tokenToArray(const json::Raw& jToken) { return json::tokenToArray(jToken); }
  template <class T>
  static std::string serializeObject(const T& o) {
    return json::writeCompact(o);
  }
};

}  // namespace corvane::game
