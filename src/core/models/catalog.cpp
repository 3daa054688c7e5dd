#include "core/models/catalog.h"

#include "core/models/list_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace corvane {
namespace {

bool equals(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }


// Eight bytes per step: ids are short, but a byte-wise hash still dominated a rebuild. The first
// byte is mixed in last, so the hash of an id with its first letter upper-cased, which the unlock
// and attempt items are named after, costs no second pass over the id.
uint64_t tailHash(std::string_view tail) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const std::size_t size = tail.size();
  uint64_t hash = (size + 1) * kMul;
  uint64_t chunk = 0;
  if (size >= 8) {
    std::size_t i = 0;
    for (; i + 8 < size; i += 8) {
      std::memcpy(&chunk, tail.data() + i, 8);
      hash = (hash ^ chunk) * kMul;
      hash ^= hash >> 29;
    }
    // The last eight bytes, overlapping the step before when the size is no multiple of eight.
    std::memcpy(&chunk, tail.data() + size - 8, 8);
  } else {
    for (std::size_t i = 0; i < size; ++i) chunk |= uint64_t(static_cast<unsigned char>(tail[i])) << (8 * i);
  }
  return hash ^ chunk;
}

uint32_t finishHash(uint64_t tail, char first) {
  uint64_t hash = (tail ^ static_cast<unsigned char>(first)) * 0x9E3779B97F4A7C15ull;
  // Final avalanche, so the low bits that pick the slot depend on every byte.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  return static_cast<uint32_t>(hash);
}

uint32_t idHash(std::string_view id) { return id.empty() ? 0 : finishHash(tailHash(id.substr(1)), id.front()); }

char upperFirst(char first) { return (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first; }

// The hashes of an id as it is and with its first letter upper-cased; both 0 for the empty id.
struct IdHashes {
  uint32_t plain = 0;
  uint32_t capitalized = 0;
  IdHashes() = default;
  explicit IdHashes(std::string_view id) {
    if (id.empty()) return;
    const uint64_t tail = tailHash(id.substr(1));
    plain = finishHash(tail, id.front());
    const char upper = upperFirst(id.front());
    capitalized = upper == id.front() ? plain : finishHash(tail, upper);
  }
};

// "action" + stem + suffix names the unlock or attempt item of the item whose id, first letter
// upper-cased, is the stem. The stem of any other id is none.
std::optional<std::string_view> actionStem(std::string_view actionItemId, std::string_view suffix) {
  if (actionItemId.size() < ItemClass::ACTION.size() + suffix.size() || !actionItemId.starts_with(ItemClass::ACTION) ||
      !actionItemId.ends_with(suffix)) {
    return std::nullopt;
  }
  return actionItemId.substr(ItemClass::ACTION.size(), actionItemId.size() - ItemClass::ACTION.size() - suffix.size());
}

bool isStemOf(std::string_view stem, std::string_view id) {
  return stem.size() == id.size() && (id.empty() || (stem.front() == upperFirst(id.front()) && stem.substr(1) == id.substr(1)));
}

// Ids to positions by open addressing over small slots: a rebuild allocates a few compact tables
// instead of a node per id, and a lookup touches a cache line or two. The slots hold positions
// only; the ids themselves stay in the list the positions point into. The first position given
// for an id is kept.
template <class IdAt>
class IdIndex {
 public:
  static constexpr uint32_t npos = UINT32_MAX;

  IdIndex(std::size_t expected, IdAt idAt) : idAt_(idAt) {
    std::size_t capacity = 16;
    while (capacity < expected + expected / 2) capacity <<= 1;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
    filter_.assign(capacity / 8, 0);
    filterMask_ = capacity * 8 - 1;
  }

  void insert(uint32_t position) { insert(position, idHash(idAt_(position))); }
  void insert(uint32_t position, uint32_t hash) {
    const std::string_view id = idAt_(position);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.position == npos) {
        slot = {hash, position};
        const std::size_t bit = filterBit(hash);
        filter_[bit / 64] |= uint64_t(1) << (bit % 64);
        return;
      }
      if (slot.hash == hash && idAt_(slot.position) == id) return;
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

auto idListIndex(const std::vector<std::string>* ids) {
  auto idAt = [ids](uint32_t i) { return std::string_view((*ids)[i]); };
  IdIndex<decltype(idAt)> index(ids ? ids->size() : 0, idAt);
  if (ids) {
    for (uint32_t i = 0; i < ids->size(); ++i) index.insert(i);
  }
  return index;
}

}  // namespace

std::optional<Category> categoryFromName(std::string_view name) {
  for (const auto& [text, value] : json::EnumNames<Category>::names) {
    if (text == name) return value;
  }
  return std::nullopt;
}

const TextDetail* State::getTextsByLocale(std::string_view locale) const {
  return findFirst(texts, [&](const TextDetail& t) { return equals(t.locale, locale); });
}

const ItemEvent* CustomData::getEventByID(std::string_view id) const {
  return findFirst(events, [&](const ItemEvent& e) { return equals(e.id, id); });
}

const State* CustomData::getStateByID(int64_t id) const {
  return findFirst(states, [&](const State& s) { return s.id == id; });
}

const State* CustomData::getStateByType(StateType type) const {
  return findFirst(states, [&](const State& s) { return s.type == type; });
}

bool CustomData::hasCategory(Category category) const {
  return categories && std::find(categories->begin(), categories->end(), category) != categories->end();
}

bool CatalogItem::isExternal() const { return customData && customData->hasCategory(Category::outside); }

std::optional<ElementalType> CatalogItem::getElementalType() const {
  if (!customData || !customData->categories) return std::nullopt;
  for (Category category : *customData->categories) {
    switch (category) {
      case Category::fire: return ElementalType::Fire;
      case Category::force: return ElementalType::Force;
      case Category::freeze: return ElementalType::Freeze;
      case Category::lightning: return ElementalType::Lightning;
      default: break;
    }
  }
  return std::nullopt;
}

const TextDetail* CatalogItem::getLocalizedTexts(int64_t stateId, std::string_view locale) const {
  const State* state = customData ? customData->getStateByID(stateId) : nullptr;
  return state ? state->getTextsByLocale(locale) : nullptr;
}

bool CatalogItem::hasEvent(std::string_view eventId) const { return customData && customData->getEventByID(eventId); }

int64_t CatalogItem::getOrder() const {
  return customData && customData->mobileApp ? customData->mobileApp->order.value_or(0) : 0;
}

const CatalogItem& CompleteItem::catalog() const {
  static const CatalogItem kEmpty;
  return catalogItem ? *catalogItem : kEmpty;
}

std::string CompleteItem::getId() const { return catalog().id.value_or(""); }

bool CompleteItem::isEarned() const { return isEarned(ProgressView::current()); }

bool CompleteItem::isEarned(const ProgressView& view) const {
  const CatalogItem& entry = catalog();
  if (entry.hasEvent(ItemEvent::PLAYER_CREATED)) return true;
  if (inventoryItem) return true;
  return view.titleData && entry.id && view.titleData->isRewardedUpToLevel(*entry.id, view.activePlayerLevel);
}

int32_t CompleteItem::getCurrentStateId() const { return getCurrentStateId(ProgressView::current()); }

int32_t CompleteItem::getCurrentStateId(const ProgressView& view) const {
  if (inventoryItem) {
    auto stored = inventoryItem->getCurrentStateId();
    // A value beyond 32 bits is no state the catalog can name; the default applies instead.
    if (stored && *stored >= std::numeric_limits<int32_t>::min() && *stored <= std::numeric_limits<int32_t>::max()) {
      return static_cast<int32_t>(*stored);
    }
  }
  const bool mission = hasClass(ItemClass::MISSION);
  const int32_t byDefault = mission ? 1 : 2;
  if (mission && !isLockable) return byDefault;
  return isEarned(view) ? byDefault : 0;
}

const State* CompleteItem::getCurrentState(const ProgressView& view) const {
  const CatalogItem& entry = catalog();
  return entry.customData ? entry.customData->getStateByID(getCurrentStateId(view)) : nullptr;
}

namespace {
const TextDetail* currentText(const CompleteItem& item, const ProgressView& view) {
  const State* state = item.getCurrentState(view);
  return state ? state->getTextsByLocale(CompleteItem::TEXT_LOCALE) : nullptr;
}
}  // namespace

std::optional<std::string> CompleteItem::getLocalizedName() const { return getLocalizedName(ProgressView::current()); }
std::optional<std::string> CompleteItem::getLocalizedName(const ProgressView& view) const {
  const TextDetail* text = currentText(*this, view);
  return text && text->name ? text->name : catalog().displayName;
}

std::optional<std::string> CompleteItem::getLocalizedSummary() const { return getLocalizedSummary(ProgressView::current()); }
std::optional<std::string> CompleteItem::getLocalizedSummary(const ProgressView& view) const {
  const TextDetail* text = currentText(*this, view);
  return text ? text->summary : std::nullopt;
}

std::optional<std::string> CompleteItem::getLocalizedDetail() const { return getLocalizedDetail(ProgressView::current()); }
std::optional<std::string> CompleteItem::getLocalizedDetail(const ProgressView& view) const {
  const TextDetail* text = currentText(*this, view);
  return text ? text->detail : std::nullopt;
}

std::optional<std::string> CompleteItem::getLocalizedRewardInfo() const {
  return getLocalizedRewardInfo(ProgressView::current());
}
std::optional<std::string> CompleteItem::getLocalizedRewardInfo(const ProgressView& view) const {
  const TextDetail* text = currentText(*this, view);
  return text ? text->rewardInfo : std::nullopt;
}

std::optional<std::vector<std::string>> CompleteItem::getImages() const { return getImages(ProgressView::current()); }
std::optional<std::vector<std::string>> CompleteItem::getImages(const ProgressView& view) const {
  const State* state = getCurrentState(view);
  return state ? state->images : std::nullopt;
}

int64_t CompleteItem::getTimesAttempted() const {
  return inventoryItemAttempt ? inventoryItemAttempt->count.value_or(0) : 0;
}

int64_t CompleteItem::getTimesSucceeded() const { return inventoryItem ? inventoryItem->getTimesSucceeded() : 0; }

InventoryItemCompendium::InventoryItemCompendium(const Catalog* catalog, const CompendiumPlayer* player)
    : InventoryItemCompendium(catalog ? std::make_shared<const Catalog>(*catalog) : nullptr, player) {}

InventoryItemCompendium::InventoryItemCompendium(std::shared_ptr<const Catalog> catalog, const CompendiumPlayer* player) {
  if (!catalog) return;
  // Positions are 32-bit; a catalog or inventory beyond that is not a game's.
  constexpr uint32_t kNone = UINT32_MAX;
  static const std::vector<InventoryItem> kNoInventory;
  const PlayerState* state = player ? player->state : nullptr;
  const std::vector<InventoryItem>& inventory = state && state->inventoryItems ? *state->inventoryItems : kNoInventory;
  const std::size_t catalogSize = catalog->size();
  struct Keyed {
    uint32_t position;
    uint32_t hash;
  };

  // First entry per id wins, as a scan in list order would find it. Ids absent from an entry never
  // match; the lists are indexed by the entries that have one. Attempt entries are indexed by the
  // stem of their id.
  auto inventoryId = [&inventory](uint32_t i) { return std::string_view(*inventory[i].id); };
  auto attemptStem = [&inventory](uint32_t i) { return *actionStem(*inventory[i].id, Item::ITEM_ATTEMPT_SUFFIX); };
  IdIndex inventoryById(inventory.size(), inventoryId);
  std::vector<Keyed> attempts;
  for (uint32_t i = 0; i < inventory.size(); ++i) {
    const InventoryItem& entry = inventory[i];
    if (!entry.id) continue;
    inventoryById.insert(i, idHash(*entry.id));
    if (!entry.hasClass(ItemClass::ACTION)) continue;
    if (auto stem = actionStem(*entry.id, Item::ITEM_ATTEMPT_SUFFIX)) attempts.push_back({i, idHash(*stem)});
  }
  IdIndex attemptsByStem(attempts.size(), attemptStem);
  for (const Keyed& attempt : attempts) attemptsByStem.insert(attempt.position, attempt.hash);
  const auto viewedIds = idListIndex(player ? player->viewedItemIds : nullptr);
  const auto selectedIds = idListIndex(player ? player->selectedItemIds : nullptr);

  // The catalog records are large and their parts scattered: each is read once, front to back, and
  // what the lookups need of it is kept in small arrays.
  auto items = std::make_shared<std::vector<CompleteItem>>();
  items->reserve(catalogSize);
  std::vector<std::string_view> catalogIds(catalogSize);
  std::vector<bool> hasId(catalogSize);
  std::vector<IdHashes> catalogHashes(catalogSize);
  std::vector<Keyed> unlocks;
  for (uint32_t i = 0; i < catalogSize; ++i) {
    const CatalogItem& catalogItem = (*catalog)[i];
    CompleteItem& complete = items->emplace_back();
    complete.catalogItem = std::shared_ptr<const CatalogItem>(catalog, &catalogItem);
    if (catalogItem.itemClass) complete.knownClass = itemClassFromString(*catalogItem.itemClass);
    complete.order = catalogItem.getOrder();
    complete.isLockable = catalogItem.hasEvent(ItemEvent::PLAYER_CREATED);
    const std::string_view id = catalogItem.id ? std::string_view(*catalogItem.id) : std::string_view{};
    catalogIds[i] = id;
    if (!catalogItem.id) continue;
    hasId[i] = true;
    catalogHashes[i] = IdHashes(id);
    if (complete.knownClass != PVuxCatalogItemClass::action) continue;
    if (auto stem = actionStem(id, Item::ITEM_UNLOCK_SUFFIX)) unlocks.push_back({i, idHash(*stem)});
  }
  auto unlockStem = [&catalogIds](uint32_t i) { return *actionStem(catalogIds[i], Item::ITEM_UNLOCK_SUFFIX); };
  IdIndex unlocksByStem(unlocks.size(), unlockStem);
  for (const Keyed& unlock : unlocks) unlocksByStem.insert(unlock.position, unlock.hash);

  // The lookups read the small arrays only, and the unlock items are all known by now.
  std::vector<uint32_t> entryAt(catalogSize, kNone);
  std::vector<uint32_t> attemptAt(catalogSize, kNone);
  for (uint32_t i = 0; i < catalogSize; ++i) {
    CompleteItem& complete = (*items)[i];
    const std::string_view id = catalogIds[i];
    const IdHashes hashes = catalogHashes[i];
    auto isStem = [id](std::string_view stem) { return isStemOf(stem, id); };
    if (hasId[i]) {
      entryAt[i] = inventoryById.find(id, hashes.plain);
      complete.viewed = viewedIds.contains(id, hashes.plain);
      complete.selected = selectedIds.contains(id, hashes.plain);
    }
    // An item without an id still looks for the unlock and attempt items its empty id names.
    if (entryAt[i] == kNone && !complete.isLockable) {
      complete.isLockable = unlocksByStem.findMatching(hashes.capitalized, isStem) != kNone;
    }
    attemptAt[i] = attemptsByStem.findMatching(hashes.capitalized, isStem);
  }

  // Each inventory entry in use is copied once into one block, in inventory order so that the
  // entries are read front to back; items naming the same entry share its copy. Lists handed out
  // keep the block alive through their items. The block is reserved in full: no copy moves.
  std::vector<uint32_t> copiedAt(inventory.size(), kNone);
  std::size_t used = 0;
  for (uint32_t i = 0; i < catalogSize; ++i) {
    for (uint32_t source : {entryAt[i], attemptAt[i]}) {
      if (source != kNone && copiedAt[source] == kNone) {
        copiedAt[source] = 0;
        ++used;
      }
    }
  }
  auto owned = std::make_shared<std::vector<InventoryItem>>();
  owned->reserve(used);
  for (uint32_t source = 0; source < inventory.size(); ++source) {
    if (copiedAt[source] == kNone) continue;
    copiedAt[source] = static_cast<uint32_t>(owned->size());
    owned->push_back(inventory[source]);
  }
  auto share = [&](uint32_t source) -> std::shared_ptr<const InventoryItem> {
    if (source == kNone) return nullptr;
    return std::shared_ptr<const InventoryItem>(owned, &(*owned)[copiedAt[source]]);
  };

  list.reserve(catalogSize);
  for (CompleteItem& complete : *items) {
    const std::size_t i = list.size();
    complete.inventoryItem = share(entryAt[i]);
    complete.inventoryItemAttempt = share(attemptAt[i]);
    list.push_back(CompleteItemPtr(items, &complete));
  }
}

CompleteItemList InventoryItemCompendium::getListFilteredByClass(std::string_view itemClass) const {
  if (auto known = itemClassFromString(itemClass)) return getListFilteredByClass(*known, false);
  CompleteItemList out;
  for (const auto& item : list) {
    if (item->hasClass(itemClass)) out.push_back(item);
  }
  return out;
}

CompleteItemList InventoryItemCompendium::getListFilteredByClass(PVuxCatalogItemClass itemClass, bool sorted) const {
  CompleteItemList out;
  for (const auto& item : list) {
    if (item->knownClass == itemClass) out.push_back(item);
  }
  if (sorted) sortByOrder(out);
  return out;
}

CompleteItemList InventoryItemCompendium::getListFilteredByClass(std::string_view itemClass, bool sorted) const {
  return sorted ? getSortedListFilteredByClass(itemClass) : getListFilteredByClass(itemClass);
}

CompleteItemList InventoryItemCompendium::getSortedListFilteredByClass(std::string_view itemClass) const {
  CompleteItemList out = getListFilteredByClass(itemClass);
  sortByOrder(out);
  return out;
}

void InventoryItemCompendium::sortByOrder(CompleteItemList& items) {
  if (items.size() < 2) return;
  int64_t low = items.front()->order;
  int64_t high = low;
  for (const auto& item : items) {
    low = std::min(low, item->order);
    high = std::max(high, item->order);
  }
  // Display orders are small numbers close together: counting them sorts in linear time and keeps
  // equal orders in list order. Sparse orders fall back to a comparison sort.
  const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  if (span <= 4 * items.size() + 64) {
    std::vector<uint32_t> start(span + 2, 0);
    for (const auto& item : items) ++start[static_cast<uint64_t>(item->order - low) + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    CompleteItemList sorted(items.size());
    for (auto& item : items) {
      const auto slot = static_cast<uint64_t>(item->order - low);
      sorted[start[slot]++] = std::move(item);
    }
    items = std::move(sorted);
    return;
  }
  std::stable_sort(items.begin(), items.end(), [](const CompleteItemPtr& a, const CompleteItemPtr& b) {
    return a->order < b->order;
  });
}

CompleteItemPtr InventoryItemCompendium::getItemById(std::string_view id) const {
  for (const auto& item : list) {
    if (item->catalog().hasId(id)) return item;
  }
  return nullptr;
}

CompleteItemList InventoryItemCompendium::getListByIdsAndClass(const std::vector<std::string>& itemIds,
                                                               std::string_view itemClass) const {
  const auto wanted = idListIndex(&itemIds);
  CompleteItemList out;
  for (const auto& item : list) {
    const CatalogItem& entry = item->catalog();
    if (item->hasClass(itemClass) && entry.id && wanted.contains(*entry.id)) {
      out.push_back(item);
    }
  }
  return out;
}

CompleteItemList InventoryItemCompendium::getFilteredListByIds(const CompleteItemList& itemList,
                                                               const std::vector<std::string>& itemIds) {
  const auto wanted = idListIndex(&itemIds);
  CompleteItemList out;
  for (const auto& item : itemList) {
    if (item && item->catalog().id && wanted.contains(*item->catalog().id)) out.push_back(item);
  }
  return out;
}

bool MissionStatus::isActive(const CompleteItem& item) { return isActive(item, ProgressView::current()); }

bool MissionStatus::isActive(const CompleteItem& item, const ProgressView& view) {
  const auto& id = item.catalog().id;
  return view.activeMissionId && id && *view.activeMissionId == *id;
}

std::string_view MissionStatus::getMissionStatus(const CompleteItem& item) {
  return getMissionStatus(item, ProgressView::current());
}

std::string_view MissionStatus::getMissionStatus(const CompleteItem& item, const ProgressView& view) {
  if (isActive(item, view)) return ACTIVE;
  if (!item.isEarned(view)) return LOCKED;
  if (item.inventoryItem) {
    auto state = item.inventoryItem->getCurrentStateId();
    if (state && *state >= 2) return COMPLETED;
  }
  return item.viewed ? UNLOCKED : NEWLY_UNLOCKED;
}

}  // namespace corvane
