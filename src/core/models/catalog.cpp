#include "core/models/catalog.h"

#include "core/models/id_index.h"
#include "core/models/list_search.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace corvane {
namespace {

bool equals(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }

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
  return stem.size() == id.size() &&
         (id.empty() || (stem.front() == upperFirst(id.front()) && stem.substr(1) == id.substr(1)));
}

// Two ids that name the same unlock and attempt items.
bool sameStem(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         (a.empty() || (upperFirst(a.front()) == upperFirst(b.front()) && a.substr(1) == b.substr(1)));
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
  static const CatalogItem EMPTY;
  return catalogItem ? *catalogItem : EMPTY;
}

std::string CompleteItem::getId() const { return catalog().id.value_or(""); }

bool CompleteItem::isEarned() const { return isEarned(ProgressView::current()); }

bool CompleteItem::isEarned(const ProgressView& view) const {
  if (createdWithPlayer || inventoryItem) return true;
  const CatalogItem& entry = catalog();
  return view.titleData && entry.id && view.titleData->isRewardedUpToLevel(*entry.id, view.activePlayerLevel);
}

namespace {
// A value beyond 32 bits is no state the catalog can name; the default applies instead.
std::optional<int32_t> storedStateId(const InventoryItem& entry) {
  auto stored = entry.getCurrentStateId();
  if (stored && *stored >= std::numeric_limits<int32_t>::min() && *stored <= std::numeric_limits<int32_t>::max()) {
    return static_cast<int32_t>(*stored);
  }
  return std::nullopt;
}
}  // namespace

int32_t CompleteItem::getCurrentStateId() const { return getCurrentStateId(ProgressView::current()); }

int32_t CompleteItem::getCurrentStateId(const ProgressView& view) const {
  if (inventoryItem) {
    auto stored = inventoryItem.get() == inventoryStateOf ? inventoryStateId : storedStateId(*inventoryItem);
    if (stored) return *stored;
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

std::optional<std::string> CompleteItem::getLocalizedSummary() const {
  return getLocalizedSummary(ProgressView::current());
}
std::optional<std::string> CompleteItem::getLocalizedSummary(const ProgressView& view) const {
  const TextDetail* text = currentText(*this, view);
  return text ? text->summary : std::nullopt;
}

std::optional<std::string> CompleteItem::getLocalizedDetail() const {
  return getLocalizedDetail(ProgressView::current());
}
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

// Positions are 32-bit; a catalog or inventory beyond that is not a game's.
constexpr uint32_t NO_POSITION = UINT32_MAX;

struct CatalogIndex::Keys {
  // What the join and the class lists need of one entry.
  struct Entry {
    IdHashes hashes;
    int64_t order = 0;
    std::optional<PVuxCatalogItemClass> knownClass;
    bool createdWithPlayer = false;
    // The catalog has the unlock item of this entry's id.
    bool hasUnlockItem = false;
  };
  std::vector<Entry> entries;
  IdText ids;
  // The first position of each id, and of each stem (the id with its first letter upper-cased, as
  // the unlock and attempt items name it; entries without an id have the empty one). The other
  // positions of an id or stem follow from the first, in catalog order.
  IdIndex<PositionIds> byId;
  IdIndex<PositionIds> byStem;
  std::vector<uint32_t> nextOfId;
  std::vector<uint32_t> nextOfStem;
  // The positions of each known class, each class's in catalog order, with their display orders
  // beside them.
  std::vector<uint32_t> positionsByClass;
  std::vector<int64_t> ordersByClass;
  std::array<uint32_t, ITEM_CLASS_COUNT + 1> classStart{};

  explicit Keys(const Catalog& catalog)
      : ids(catalog.size()),
        byId(catalog.size(), PositionIds{&ids}),
        byStem(catalog.size(), PositionIds{&ids}),
        nextOfId(catalog.size(), NO_POSITION),
        nextOfStem(catalog.size(), NO_POSITION) {
    entries.reserve(catalog.size());
    std::vector<uint32_t> unlockItems;
    for (uint32_t i = 0; i < catalog.size(); ++i) {
      const CatalogItem& item = catalog[i];
      Entry& entry = entries.emplace_back();
      if (item.itemClass) entry.knownClass = itemClassFromString(*item.itemClass);
      entry.order = item.getOrder();
      entry.createdWithPlayer = item.hasEvent(ItemEvent::PLAYER_CREATED);
      if (entry.knownClass) ++classStart[static_cast<std::size_t>(*entry.knownClass) + 1];
      if (item.id) {
        const std::string_view id = ids.add(i, *item.id);
        entry.hashes = IdHashes(id);
        if (entry.knownClass == PVuxCatalogItemClass::action && actionStem(id, Item::ITEM_UNLOCK_SUFFIX)) {
          unlockItems.push_back(i);
        }
      }
    }
    // From the back: each position takes over its key's slot from the next one of that key, which
    // it then points to, so the slots end with the first of each key and the lists in catalog order.
    for (uint32_t i = static_cast<uint32_t>(catalog.size()); i-- > 0;) {
      const std::string_view id = ids.at(i);
      if (ids.has(i)) {
        auto same = [id](std::string_view other) { return other == id; };
        nextOfId[i] = byId.insertMatching(i, entries[i].hashes.plain, same, true);
      }
      auto sameStemAs = [id](std::string_view other) { return sameStem(id, other); };
      nextOfStem[i] = byStem.insertMatching(i, entries[i].hashes.capitalized, sameStemAs, true);
    }
    for (uint32_t unlock : unlockItems) {
      const std::string_view stem = *actionStem(ids.at(unlock), Item::ITEM_UNLOCK_SUFFIX);
      for (uint32_t i = stemFirst(stem); i != NO_POSITION; i = nextOfStem[i]) entries[i].hasUnlockItem = true;
    }

    for (std::size_t c = 1; c < classStart.size(); ++c) classStart[c] += classStart[c - 1];
    positionsByClass.resize(classStart.back());
    ordersByClass.resize(classStart.back());
    std::array<uint32_t, ITEM_CLASS_COUNT> next{};
    std::copy(classStart.begin(), classStart.end() - 1, next.begin());
    for (uint32_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].knownClass) continue;
      const uint32_t at = next[static_cast<std::size_t>(*entries[i].knownClass)]++;
      positionsByClass[at] = i;
      ordersByClass[at] = entries[i].order;
    }
  }
  Keys(const Keys&) = delete;
  Keys& operator=(const Keys&) = delete;

  // The first position with this id, or NO_POSITION.
  uint32_t idFirst(std::string_view id) const { return byId.find(id, idHash(id)); }
  // The first position whose unlock and attempt items this stem names, or NO_POSITION.
  uint32_t stemFirst(std::string_view stem) const {
    return byStem.findMatching(idHash(stem), [stem](std::string_view id) { return isStemOf(stem, id); });
  }
};

CatalogIndex::CatalogIndex(std::shared_ptr<const Catalog> catalog)
    : catalog_(std::move(catalog)), keys_(catalog_ ? std::make_shared<const Keys>(*catalog_) : nullptr) {}

InventoryItemCompendium::InventoryItemCompendium(const Catalog* catalog, const CompendiumPlayer* player)
    : InventoryItemCompendium(catalog ? std::make_shared<const Catalog>(*catalog) : nullptr, player) {}

InventoryItemCompendium::InventoryItemCompendium(std::shared_ptr<const Catalog> catalog, const CompendiumPlayer* player)
    : InventoryItemCompendium(CatalogIndex(std::move(catalog)), player) {}

InventoryItemCompendium::InventoryItemCompendium(const CatalogIndex& index, const CompendiumPlayer* player) {
  if (!index.catalog_) return;
  const std::shared_ptr<const Catalog>& catalog = index.catalog_;
  const CatalogIndex::Keys& keys = *index.keys_;
  static const std::vector<InventoryItem> NO_INVENTORY;
  const PlayerState* state = player ? player->state : nullptr;
  const std::vector<InventoryItem>& inventory = state && state->inventoryItems ? *state->inventoryItems : NO_INVENTORY;
  const std::size_t catalogSize = catalog->size();

  // The player's lists are looked up in the catalog's tables, not the catalog in tables of the
  // player's: the tables are made once per catalog, and the player's lists are the shorter. In
  // list order, so that the first entry of an id is the one its items get. An entry also counts
  // for every other catalog position of its id.
  std::vector<uint32_t> entryAt(catalogSize, NO_POSITION);
  std::vector<uint32_t> attemptAt(catalogSize, NO_POSITION);
  // NO_POSITION for an entry no item uses, then its place in the block of copies below.
  std::vector<uint32_t> copiedAt(inventory.size(), NO_POSITION);
  constexpr uint32_t USED = 0;
  std::size_t used = 0;
  auto give = [&](std::vector<uint32_t>& at, const std::vector<uint32_t>& next, uint32_t first, uint32_t source) {
    if (first == NO_POSITION || at[first] != NO_POSITION) return;
    for (uint32_t i = first; i != NO_POSITION; i = next[i]) at[i] = source;
    if (copiedAt[source] == NO_POSITION) {
      copiedAt[source] = USED;
      ++used;
    }
  };
  // The hashes first, so that each lookup can start loading its slot some entries ahead: at a
  // large catalog's size the table is out of the first-level cache.
  std::vector<uint32_t> hashes(inventory.size());
  for (uint32_t source = 0; source < inventory.size(); ++source) {
    if (inventory[source].id) hashes[source] = idHash(*inventory[source].id);
  }
  constexpr uint32_t AHEAD = 8;
  for (uint32_t source = 0; source < inventory.size(); ++source) {
    if (source + AHEAD < inventory.size()) keys.byId.prefetch(hashes[source + AHEAD]);
    const InventoryItem& entry = inventory[source];
    if (!entry.id) continue;
    give(entryAt, keys.nextOfId, keys.byId.find(*entry.id, hashes[source]), source);
    if (!entry.hasClass(ItemClass::ACTION)) continue;
    if (auto stem = actionStem(*entry.id, Item::ITEM_ATTEMPT_SUFFIX)) {
      give(attemptAt, keys.nextOfStem, keys.stemFirst(*stem), source);
    }
  }
  enum : uint8_t { Viewed = 1, Selected = 2 };
  std::vector<uint8_t> listed(catalogSize, 0);
  auto mark = [&](const std::vector<std::string>* ids, uint8_t flag) {
    if (!ids) return;
    for (const std::string& id : *ids) {
      for (uint32_t i = keys.idFirst(id); i != NO_POSITION; i = keys.nextOfId[i]) listed[i] |= flag;
    }
  };
  if (player) {
    mark(player->viewedItemIds, Viewed);
    mark(player->selectedItemIds, Selected);
  }

  // Each inventory entry in use is copied once into one block, in inventory order so that the
  // entries are read front to back; items naming the same entry share its copy. Lists handed out
  // keep the block alive through their items. The block is reserved in full: no copy moves.
  auto owned = std::make_shared<std::vector<InventoryItem>>();
  owned->reserve(used);
  std::vector<std::optional<int32_t>> stateOfCopy;
  stateOfCopy.reserve(used);
  for (uint32_t source = 0; source < inventory.size(); ++source) {
    if (copiedAt[source] == NO_POSITION) continue;
    copiedAt[source] = static_cast<uint32_t>(owned->size());
    owned->push_back(inventory[source]);
    stateOfCopy.push_back(storedStateId(owned->back()));
  }
  auto share = [&](uint32_t source) -> std::shared_ptr<const InventoryItem> {
    if (source == NO_POSITION) return nullptr;
    return std::shared_ptr<const InventoryItem>(owned, &(*owned)[copiedAt[source]]);
  };

  // Each item is written once, whole, front to back. The catalog records themselves are not read:
  // the index has what the join needs of them.
  auto items = std::make_shared<std::vector<CompleteItem>>();
  items->reserve(catalogSize);
  list.reserve(catalogSize);
  for (uint32_t i = 0; i < catalogSize; ++i) {
    const CatalogIndex::Keys::Entry& key = keys.entries[i];
    auto inventoryItem = share(entryAt[i]);
    const InventoryItem* stateOf = inventoryItem.get();
    CompleteItem& complete = items->emplace_back(CompleteItem{
        .catalogItem = std::shared_ptr<const CatalogItem>(catalog, catalog->data() + i),
        .inventoryItem = std::move(inventoryItem),
        .inventoryItemAttempt = share(attemptAt[i]),
        .order = key.order,
        .knownClass = key.knownClass,
        .inventoryStateId = stateOf ? stateOfCopy[copiedAt[entryAt[i]]] : std::nullopt,
        .inventoryStateOf = stateOf,
        .viewed = (listed[i] & Viewed) != 0,
        .selected = (listed[i] & Selected) != 0,
        .isLockable = key.createdWithPlayer || (entryAt[i] == NO_POSITION && key.hasUnlockItem),
        .createdWithPlayer = key.createdWithPlayer,
    });
    list.push_back(CompleteItemPtr(items, &complete));
  }
  classLists_ = index.keys_;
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
  const auto c = static_cast<std::size_t>(itemClass);
  if (!classLists_ || list.size() != classLists_->entries.size() || c >= ITEM_CLASS_COUNT) {
    for (const auto& item : list) {
      if (item->knownClass == itemClass) out.push_back(item);
    }
    if (sorted) sortByOrder(out);
    return out;
  }
  const auto& start = classLists_->classStart;
  const std::span<const uint32_t> positions(classLists_->positionsByClass.data() + start[c], start[c + 1] - start[c]);
  out.reserve(positions.size());
  if (!sorted) {
    for (uint32_t position : positions) out.push_back(list[position]);
    return out;
  }
  const std::span<const int64_t> orders(classLists_->ordersByClass.data() + start[c], positions.size());
  for (uint32_t k : orderedByOrder(orders)) out.push_back(list[positions[k]]);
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
  std::vector<int64_t> orders;
  orders.reserve(items.size());
  for (const auto& item : items) orders.push_back(item->order);
  CompleteItemList sorted;
  sorted.reserve(items.size());
  for (uint32_t k : orderedByOrder(orders)) sorted.push_back(std::move(items[k]));
  items = std::move(sorted);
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
