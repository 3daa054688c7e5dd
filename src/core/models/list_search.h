#pragma once
// The first entry of an optional list that satisfies a predicate, as downloaded lists are searched.
#include <optional>
#include <vector>

namespace corvane {

template <class T, class Pred>
const T* findFirst(const std::optional<std::vector<T>>& list, Pred pred) {
  if (!list) return nullptr;
  for (const auto& item : *list) {
    if (pred(item)) return &item;
  }
  return nullptr;
}

}  // namespace corvane
