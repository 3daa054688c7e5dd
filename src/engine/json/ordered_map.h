/*
 * Stores entries as key/value pairs in one vector and finds a key by walking it from the front, so
 * a lookup costs time linear in the size. The adding methods search first, which keeps keys
 * unique; changing a key through a mutable iterator bypasses that check.
 */
#pragma once
// A string-keyed map that keeps insertion order, as JSON objects on the wire do.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::json {

template <class V>
class OrderedMap {
 public:
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  // A repeated key keeps its first place but takes the last value: {a:1, b:2, a:3} gives a:3, b:2.
  OrderedMap(std::initializer_list<value_type> items) {
    for (auto& item : items) set(item.first, item.second);
  }

  // Inserts or replaces, keeping the first position of the key.
  void set(std::string key, V value) {
    if (V* existing = find(key)) {
      *existing = std::move(value);
    } else {
      items_.emplace_back(std::move(key), std::move(value));
    }
  }
  // Inserts only when the key is not there yet; returns whether it inserted.
  bool insert(std::string key, V value) {
    if (find(key)) return false;
    items_.emplace_back(std::move(key), std::move(value));
    return true;
  }
  // The pointer goes stale once an insertion reallocates the vector or an erase shifts entries.
  V* find(std::string_view key) {
    for (auto& [k, v] : items_) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  const V* find(std::string_view key) const { return const_cast<OrderedMap*>(this)->find(key); }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  bool erase(std::string_view key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->first == key) {
        // Later entries move up one place, keeping their order; the loop must end here because the
        // iterator is now invalid.
        items_.erase(it);
        return true;
      }
    }
    return false;
  }
  V& operator[](const std::string& key) {
    if (V* existing = find(key)) return *existing;
    // A missing key is added at the end, so even reading through this operator can grow the map.
    items_.emplace_back(key, V{});
    return items_.back().second;
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

  // Order counts: the same entries in another order compare unequal.
  bool operator==(const OrderedMap&) const = default;

 private:
  std::vector<value_type> items_;
};

}  // namespace corvane::json
