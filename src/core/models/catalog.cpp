#include "core/models/catalog.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace corvane {
namespace {

bool equals(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }

template <class T, class Pred>
const T* findFirst(const std::optional<std::vector<T>>& list, Pred pred) {
  if (!list) return nullptr;
  for (const auto& item : *list) {
    if (pred(item)) return &item;
  }
  return nullptr;
}

std::unordered_set<std::string_view> idSet(const std::vector<std::string>* ids) {
  std::unordered_set<std::string_view> out;
  if (!ids) return out;
  out.reserve(ids->size());
  for (const auto& id : *ids) out.insert(id);
  return out;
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
  static const std::vector<InventoryItem> kNoInventory;
  const PlayerState* state = player ? player->state : nullptr;
  const std::vector<InventoryItem>& inventory = state && state->inventoryItems ? *state->inventoryItems : kNoInventory;

  // First entry per id wins, as a scan in list order would find it.
  std::unordered_map<std::string_view, std::size_t> inventoryById;
  std::unordered_map<std::string_view, std::size_t> actionsById;
  inventoryById.reserve(inventory.size());
  for (std::size_t i = 0; i < inventory.size(); ++i) {
    const InventoryItem& entry = inventory[i];
    if (!entry.id) continue;
    inventoryById.emplace(*entry.id, i);
    if (entry.hasClass(ItemClass::ACTION)) actionsById.emplace(*entry.id, i);
  }
  std::unordered_set<std::string_view> catalogActions;
  for (const auto& item : *catalog) {
    if (item.id && item.hasClass(ItemClass::ACTION)) catalogActions.insert(*item.id);
  }
  const auto viewedIds = idSet(player ? player->viewedItemIds : nullptr);
  const auto selectedIds = idSet(player ? player->selectedItemIds : nullptr);

  // The snapshot copies each inventory entry it uses once, and all items into one block: a rebuild
  // costs a few allocations, not several per item. Lists handed out keep the blocks alive.
  auto items = std::make_shared<std::vector<CompleteItem>>(catalog->size());
  auto owned = std::make_shared<std::vector<InventoryItem>>();
  owned->reserve(inventory.size());  // never exceeded, so the aliases below stay valid
  std::vector<std::size_t> copiedAt(inventory.size(), SIZE_MAX);
  auto share = [&](std::size_t source) {
    if (copiedAt[source] == SIZE_MAX) {
      copiedAt[source] = owned->size();
      owned->push_back(inventory[source]);
    }
    return std::shared_ptr<const InventoryItem>(owned, &(*owned)[copiedAt[source]]);
  };

  std::string buffer;
  list.reserve(catalog->size());
  for (std::size_t i = 0; i < catalog->size(); ++i) {
    const CatalogItem& catalogItem = (*catalog)[i];
    CompleteItem& complete = (*items)[i];
    complete.catalogItem = std::shared_ptr<const CatalogItem>(catalog, &catalogItem);
    if (catalogItem.itemClass) complete.knownClass = itemClassFromString(*catalogItem.itemClass);
    const std::string_view id = catalogItem.id ? std::string_view(*catalogItem.id) : std::string_view{};
    bool unlockInCatalog = false;
    if (auto found = catalogItem.id ? inventoryById.find(id) : inventoryById.end(); found != inventoryById.end()) {
      complete.inventoryItem = share(found->second);
    } else {
      unlockInCatalog = catalogActions.contains(actionId(buffer, id, Item::ITEM_UNLOCK_SUFFIX));
    }
    complete.isLockable = unlockInCatalog || catalogItem.hasEvent(ItemEvent::PLAYER_CREATED);
    if (auto attempt = actionsById.find(actionId(buffer, id, Item::ITEM_ATTEMPT_SUFFIX)); attempt != actionsById.end()) {
      complete.inventoryItemAttempt = share(attempt->second);
    }
    if (catalogItem.id) {
      complete.viewed = viewedIds.contains(id);
      complete.selected = selectedIds.contains(id);
    }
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
  std::vector<std::pair<int64_t, CompleteItemPtr>> keyed;
  keyed.reserve(items.size());
  for (auto& item : items) keyed.emplace_back(item->catalog().getOrder(), std::move(item));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) items[i] = std::move(keyed[i].second);
}

CompleteItemPtr InventoryItemCompendium::getItemById(std::string_view id) const {
  for (const auto& item : list) {
    if (item->catalog().hasId(id)) return item;
  }
  return nullptr;
}

CompleteItemList InventoryItemCompendium::getListByIdsAndClass(const std::vector<std::string>& itemIds,
                                                               std::string_view itemClass) const {
  const auto wanted = idSet(&itemIds);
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
  const auto wanted = idSet(&itemIds);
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
