#pragma once
// What a controller operation hands back to a screen: success, or a text for the error pop-up.
#include <string>
#include <utility>

namespace corvane::game {

struct ResultPair {
  // Empty on success, except for grants, which list the new item ids joined with ",".
  std::string message;
  bool success = false;

  static ResultPair ok(std::string message = {}) { return {std::move(message), true}; }
  static ResultPair failed(std::string message = {}) { return {std::move(message), false}; }
  bool operator==(const ResultPair&) const = default;
};

}  // namespace corvane::game
