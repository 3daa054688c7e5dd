#include "core/models/catalog.h"

#include "core/models/list_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace corvane {
namespace {

bool equals(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }


// Eight bytes per step: ids are short, but a byte-wise hash still dominated a rebuild.
uint32_t idHash(std::string_view id) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const std::size_t size = id.size();
  uint64_t hash = size * kMul;
  uint64_t chunk = 0;
  if (size >= 8) {
    std::size_t i = 0;
    for (; i + 8 < size; i += 8) {
      std::memcpy(&chunk, id.data() + i, 8);
      hash = (hash ^ chunk) * kMul;
      hash ^= hash >> 29;
    }
    // The last eight bytes, overlapping the step before when the size is no multiple of eight.
    std::memcpy(&chunk, id.data() + size - 8, 8);
  } else {
    for (std::size_t i = 0; i < size; ++i) chunk |= uint64_t(static_cast<unsigned char>(id[i])) << (8 * i);
  }
  hash ^= chunk;
  // Final avalanche, so the low bits that pick the slot depend on every byte.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  hash *= 0xC4CEB9FE1A85EC53ull;
  hash ^= hash >> 33;
  return static_cast<uint32_t>(hash);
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
  }

  void insert(uint32_t position) {
    const std::string_view id = idAt_(position);
    const uint32_t hash = idHash(id);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.position == npos) {
        slot = {hash, position};
        return;
      }
      if (slot.hash == hash && idAt_(slot.position) == id) return;
    }
  }

  uint32_t find(std::string_view id) const { return find(id, idHash(id)); }
  // For one id looked up in several indexes.
  uint32_t find(std::string_view id, uint32_t hash) const {
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.position == npos) return npos;
      if (slot.hash == hash && idAt_(slot.position) == id) return slot.position;
    }
  }

  bool contains(std::string_view id) const { return find(id) != npos; }
  bool contains(std::string_view id, uint32_t hash) const { return find(id, hash) != npos; }

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t position = npos;
  };
  IdAt idAt_;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

auto idListIndex(const std::vector<std::string>* ids) {
  auto idAt = [ids](uint32_t i) { return std::string_view((*ids)[i]); };
  IdIndex<decltype(idAt)> index(ids ? ids->size() : 0, idAt);
  if (ids) {
    for (uint32_t i = 0; i < ids->size(); ++i) index.insert(i);
  }
  return index;
}

// Writes "action" + id with its first letter upper-cased + suffix into a reused buffer.
std::string_view actionId(std::string& buffer, std::string_view itemId, std::string_view suffix) {
  buffer.assign(ItemClass::ACTION);
  if (!itemId.empty()) {
    char first = itemId.front();
    buffer += (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
    buffer.append(itemId.substr(1));
  }
  buffer.append(suffix);
  return buffer;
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

  // First entry per id wins, as a scan in list order would find it.
  // Ids absent from an entry never match; the lists are indexed by the entries that have one.
  auto inventoryId = [&inventory](uint32_t i) { return std::string_view(*inventory[i].id); };
  auto catalogId = [&catalog](uint32_t i) { return std::string_view(*(*catalog)[i].id); };
  std::size_t inventoryActions = 0;
  for (const auto& entry : inventory) inventoryActions += entry.id && entry.hasClass(ItemClass::ACTION);
  std::size_t catalogActionCount = 0;
  for (const auto& item : *catalog) catalogActionCount += item.id && item.hasClass(ItemClass::ACTION);

  IdIndex inventoryById(inventory.size(), inventoryId);
  IdIndex actionsById(inventoryActions, inventoryId);
  for (uint32_t i = 0; i < inventory.size(); ++i) {
    const InventoryItem& entry = inventory[i];
    if (!entry.id) continue;
    inventoryById.insert(i);
    if (entry.hasClass(ItemClass::ACTION)) actionsById.insert(i);
  }
  IdIndex catalogActions(catalogActionCount, catalogId);
  for (uint32_t i = 0; i < catalog->size(); ++i) {
    const CatalogItem& item = (*catalog)[i];
    if (item.id && item.hasClass(ItemClass::ACTION)) catalogActions.insert(i);
  }
  const auto viewedIds = idListIndex(player ? player->viewedItemIds : nullptr);
  const auto selectedIds = idListIndex(player ? player->selectedItemIds : nullptr);

  // First every lookup, then the copies: the lookups of one item do not wait on the copies of the
  // one before, which matters once the catalog outgrows the caches.
  auto items = std::make_shared<std::vector<CompleteItem>>(catalog->size());
  std::vector<uint32_t> entryAt(catalog->size(), kNone);
  std::vector<uint32_t> attemptAt(catalog->size(), kNone);
  std::string buffer;
  for (std::size_t i = 0; i < catalog->size(); ++i) {
    const CatalogItem& catalogItem = (*catalog)[i];
    CompleteItem& complete = (*items)[i];
    if (catalogItem.itemClass) complete.knownClass = itemClassFromString(*catalogItem.itemClass);
    complete.order = catalogItem.getOrder();
    const std::string_view id = catalogItem.id ? std::string_view(*catalogItem.id) : std::string_view{};
    bool unlockInCatalog = false;
    const uint32_t hash = idHash(id);
    entryAt[i] = catalogItem.id ? inventoryById.find(id, hash) : kNone;
    if (entryAt[i] == kNone) unlockInCatalog = catalogActions.contains(actionId(buffer, id, Item::ITEM_UNLOCK_SUFFIX));
    complete.isLockable = unlockInCatalog || catalogItem.hasEvent(ItemEvent::PLAYER_CREATED);
    attemptAt[i] = actionsById.find(actionId(buffer, id, Item::ITEM_ATTEMPT_SUFFIX));
    if (catalogItem.id) {
      complete.viewed = viewedIds.contains(id, hash);
      complete.selected = selectedIds.contains(id, hash);
    }
  }

  // Each inventory entry in use is copied once, in catalog order, into one block; items naming the
  // same entry share its copy. Lists handed out keep the blocks alive through their items.
  std::vector<uint32_t> copiedAt(inventory.size(), kNone);
  std::size_t used = 0;
  for (std::size_t i = 0; i < catalog->size(); ++i) {
    for (uint32_t source : {entryAt[i], attemptAt[i]}) {
      if (source != kNone && copiedAt[source] == kNone) copiedAt[source] = static_cast<uint32_t>(used++);
    }
  }
  auto owned = std::make_shared<std::vector<InventoryItem>>(used);
  for (uint32_t source = 0; source < inventory.size(); ++source) {
    if (copiedAt[source] != kNone) (*owned)[copiedAt[source]] = inventory[source];
  }
  auto share = [&](uint32_t source) -> std::shared_ptr<const InventoryItem> {
    if (source == kNone) return nullptr;
    return std::shared_ptr<const InventoryItem>(owned, &(*owned)[copiedAt[source]]);
  };

  list.reserve(catalog->size());
  for (std::size_t i = 0; i < catalog->size(); ++i) {
    CompleteItem& complete = (*items)[i];
    complete.catalogItem = std::shared_ptr<const CatalogItem>(catalog, &(*catalog)[i]);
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
