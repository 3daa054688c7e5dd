/*
 * Sorts positions by their order value, by counting when the values span a narrow range for the
 * list's length and by stable comparison otherwise.
 */
#include "core/models/id_index.h"

#include <algorithm>

namespace corvane {

std::vector<uint32_t> orderedByOrder(std::span<const int64_t> orders) {
  std::vector<uint32_t> out(orders.size());
  if (orders.empty()) return out;
  const auto [lowest, highest] = std::minmax_element(orders.begin(), orders.end());
  const int64_t low = *lowest;
  // Subtracted as unsigned, since the distance between two int64_t values can overflow int64_t.
  const uint64_t span = static_cast<uint64_t>(*highest) - static_cast<uint64_t>(low);
  if (span <= 4 * orders.size() + 64) {
    std::vector<uint32_t> start(span + 2, 0);
    for (int64_t order : orders) ++start[static_cast<uint64_t>(order - low) + 1];
    // Running sums turn counts into first output places: orders 5, 3, 5 give 0, 1, 1, 3, hence
    // positions 1, 0, 2.
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (uint32_t k = 0; k < orders.size(); ++k) out[start[static_cast<uint64_t>(orders[k] - low)]++] = k;
    return out;
  }
  for (uint32_t k = 0; k < orders.size(); ++k) out[k] = k;
  std::stable_sort(out.begin(), out.end(), [&orders](uint32_t a, uint32_t b) { return orders[a] < orders[b]; });
  return out;
}

}  // namespace corvane
