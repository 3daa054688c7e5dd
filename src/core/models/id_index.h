#pragma once
// A general-purpose index of string ids: a hash of ids, an open-addressing table from ids to
// positions in a list that keeps the ids, and the ids of one list laid end to end. The index holds
// positions only and never owns an id: the list it was built over must outlive it unchanged.
// Nothing here throws except by running out of memory.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Eight bytes per step: ids are short, but a byte-wise hash still dominated a rebuild. The first
// byte is mixed in last, so the hash of an id with its first letter upper-cased, which the unlock
// and attempt items are named after, costs no second pass over the id.
inline uint64_t tailHash(std::string_view tail) {
  constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;
  const std::size_t size = tail.size();
  uint64_t hash = (size + 1) * MUL;
  uint64_t chunk = 0;
  if (size >= 8) {
    std::size_t i = 0;
    for (; i + 8 < size; i += 8) {
      std::memcpy(&chunk, tail.data() + i, 8);
      hash = (hash ^ chunk) * MUL;
      hash ^= hash >> 29;
    }
    // The last eight bytes, overlapping the step before when the size is no multiple of eight.
    std::memcpy(&chunk, tail.data() + size - 8, 8);
  } else {
    for (std::size_t i = 0; i < size; ++i) chunk |= uint64_t(static_cast<unsigned char>(tail[i])) << (8 * i);
  }
  return hash ^ chunk;
}

inline uint32_t finishHash(uint64_t tail, char first) {
  uint64_t hash = (tail ^ static_cast<unsigned char>(first)) * 0x9E3779B97F4A7C15ull;
  // Final avalanche, so the low bits that pick the slot depend on every byte.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  return static_cast<uint32_t>(hash);
}

inline uint32_t idHash(std::string_view id) { return id.empty() ? 0 : finishHash(tailHash(id.substr(1)), id.front()); }

// Ids to positions by open addressing over small slots: a rebuild allocates a few compact tables
// instead of a node per id, and a lookup touches a cache line or two. The slots hold positions
// only; the ids themselves stay in the list the positions point into. The first position given
// for an id is kept.
template <class IdAt>
class IdIndex {
 public:
  static constexpr uint32_t npos = UINT32_MAX;

  IdIndex(std::size_t expected, IdAt idAt) : idAt_(idAt) {
    // At most a third full: a probe then mostly ends at its first slot, and a run of probes of
    // unforeseeable length costs more in mispredicted branches than the larger table in cache.
    std::size_t capacity = 16;
    while (capacity < expected * 3) capacity <<= 1;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    filter_.assign(capacity / 8, 0);
    filterMask_ = capacity * 8 - 1;
  }

  void insert(uint32_t position) { insert(position, idHash(idAt_(position))); }
  // The position already kept for the id, or npos when this one is kept now.
  uint32_t insert(uint32_t position, uint32_t hash) {
    const std::string_view id = idAt_(position);
    return insertMatching(position, hash, [id](std::string_view candidate) { return candidate == id; });
  }
  // As insert, for keys that same tells apart instead of the ids' equality. With takeOver, the
  // new position is kept instead of the one already there, which is returned all the same.
  template <class Same>
  uint32_t insertMatching(uint32_t position, uint32_t hash, Same same, bool takeOver = false) {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.position == npos) {
        slot = {hash, position};
        const std::size_t bit = filterBit(hash);
        filter_[bit / 64] |= uint64_t(1) << (bit % 64);
        return npos;
      }
      if (slot.hash == hash && same(idAt_(slot.position))) {
        const uint32_t kept = slot.position;
        if (takeOver) slot.position = position;
        return kept;
      }
    }
  }

  uint32_t find(std::string_view id) const { return find(id, idHash(id)); }
  // For one id looked up in several indexes.
  uint32_t find(std::string_view id, uint32_t hash) const {
    return findMatching(hash, [id](std::string_view candidate) { return candidate == id; });
  }
  // For an id that costs something to spell out: matches is only asked about ids of the same hash.
  template <class Matches>
  uint32_t findMatching(uint32_t hash, Matches matches) const {
    if (!mayHold(hash)) return npos;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position == npos) return npos;
      if (slot.hash == hash && matches(idAt_(slot.position))) return slot.position;
    }
  }

  // Starts loading what a lookup of this hash reads first.
  void prefetch(uint32_t hash) const {
    __builtin_prefetch(&filter_[filterBit(hash) / 64]);
    __builtin_prefetch(&slots_[hash & mask_]);
  }

  bool contains(std::string_view id) const { return find(id) != npos; }
  bool contains(std::string_view id, uint32_t hash) const { return find(id, hash) != npos; }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t position = npos;
  };
  // Eight bits per slot, taken mostly from other hash bits than the slot's. Most ids looked up are
  // in no list: this answers for them from a table an eighth of the slots' size that stays in the
  // first-level cache, where the slot would be a miss that a mispredicted branch then waits for.
  std::size_t filterBit(uint32_t hash) const { return ((hash >> 16) | (hash << 16)) & filterMask_; }
  bool mayHold(uint32_t hash) const {
    const std::size_t bit = filterBit(hash);
    return (filter_[bit / 64] >> (bit % 64)) & 1;
  }

  IdAt idAt_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::vector<uint64_t> filter_;
  std::size_t filterMask_ = 0;
};

// Ids of one list laid end to end, by their position in the list; a position without an id reads
// as the empty id.
class IdText {
 public:
  explicit IdText(std::size_t positions) : spans_(positions, Span{0, ABSENT}) { text_.reserve(positions * 16); }

  std::string_view add(uint32_t position, std::string_view id) {
    spans_[position] = {static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(id.size())};
    text_.append(id);
    return id;
  }
  bool has(uint32_t position) const { return spans_[position].size != ABSENT; }
  std::string_view at(uint32_t position) const {
    const Span span = spans_[position];
    return span.size == ABSENT ? std::string_view{} : std::string_view(text_).substr(span.start, span.size);
  }

 private:
  static constexpr uint32_t ABSENT = UINT32_MAX;
  struct Span {
    uint32_t start;
    uint32_t size;
  };
  std::string text_;
  std::vector<Span> spans_;
};

struct PositionIds {
  const IdText* text;
  std::string_view operator()(uint32_t position) const { return text->at(position); }
};

inline auto idListIndex(const std::vector<std::string>* ids) {
  auto idAt = [ids](uint32_t i) { return std::string_view((*ids)[i]); };
  IdIndex<decltype(idAt)> index(ids ? ids->size() : 0, idAt);
  if (ids) {
    for (uint32_t i = 0; i < ids->size(); ++i) index.insert(i);
  }
  return index;
}

// The indexes of orders ascending by order, equal orders keeping their place. Display orders are
// small numbers close together: counting them sorts in linear time. Sparse orders fall back to a
// comparison sort.
std::vector<uint32_t> orderedByOrder(std::span<const int64_t> orders);

}  // namespace corvane
