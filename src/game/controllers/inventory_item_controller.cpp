/*
 * Answers questions about the active player's items from one cached join of catalog and player,
 * and writes viewed and selected marks back to that player. Lookups by class or id reach the cache
 * through getInventoryItemCompendium, which builds it when it is missing or belongs to another
 * facade. A mark changes both the player's id list and the shared item, is saved, and is then
 * announced to the watchers. Cache and watcher lists sit in one function-local state that lasts as
 * long as the process.
 */
#include "game/controllers/inventory_item_controller.h"

#include <algorithm>
#include <cctype>

#include "core/corvane.h"
#include "engine/log.h"
#include "game/controllers/main_controller.h"

namespace corvane::game {
namespace {

// A rebuild replaces instance and builtFrom together; the watcher lists outlive rebuilds and are
// emptied only by clearWatchers.
struct State {
  std::optional<InventoryItemCompendium> instance;
  // The facade the cache was built from: a compendium of a replaced facade is never handed out.
  std::weak_ptr<Corvane> builtFrom;
  WatcherList<std::optional<int64_t>> updateCompendiumWatchers;
  WatcherList<std::string> updateSelectedItemWatchers;
  WatcherList<std::string> updateViewedItemWatchers;
};

State& state() {
  static State s;
  return s;
}

// Gives a copy, so it stays valid while the player's own list changes. No active player and a
// player without a selection list both give an empty list.
std::vector<std::string> activeSelectedIds() {
  const PlayerData* active = MainController::getActivePlayer();
  return active && active->selectedItemIds ? *active->selectedItemIds : std::vector<std::string>{};
}

CompleteItemList selectedOfClass(PVuxCatalogItemClass itemClass) {
  if (!MainController::getActivePlayer()) return {};
  return InventoryItemController::getInventoryItemCompendiumByIdAndClass(activeSelectedIds(), itemClass);
}

// Works on its own copy of the list, so the cached one keeps its length. Null items and items
// without a catalog entry go too, which lets keep take a plain reference.
template <class Keep>
CompleteItemList keepIf(CompleteItemList items, Keep keep) {
  std::erase_if(items,
                [&](const CompleteItemPtr& item) { return !item || !item->catalogItem || !keep(*item->catalogItem); });
  return items;
}

PlayerData* activeForMarking() {
  PlayerData* active = MainController::getActivePlayer();
  if (!active) engine::log::warning("Items can only be marked for an active player");
  return active;
}

}  // namespace

// The reference stays tied to the cache: a later rebuild assigns new contents into the same
// object, so copy out what has to survive one.
const InventoryItemCompendium& InventoryItemController::getInventoryItemCompendium() {
  auto& s = state();
  // lock() gives null once the old facade is gone, so a swap shows as a mismatch even then. With
  // no facade now either, both sides are null and the cache stays.
  if (s.instance && s.builtFrom.lock() != Corvane::getInstance()) updateItemDictionary();
  if (!s.instance) updateItemDictionary();
  return *s.instance;
}

void InventoryItemController::updateItemDictionary() {
  const PlayerData* active = MainController::getActivePlayer();
  std::optional<CompendiumPlayer> joined;
  if (active) joined = CompendiumPlayer::of(*active);
  state().instance = InventoryItemCompendium(&MainController::getCatalog(), joined ? &*joined : nullptr);
  // Set before the watchers run: one that asks for the compendium then finds a matching cache
  // instead of starting another rebuild from inside this one.
  state().builtFrom = Corvane::getInstance();
  Observer::callWatchers(std::optional<int64_t>(), state().updateCompendiumWatchers);
}

// Announces without rebuilding; updateItemDictionary is the call for when the player or the
// catalog has changed.
void InventoryItemController::reloadInventory() {
  Observer::callWatchers(std::optional<int64_t>(), state().updateCompendiumWatchers);
}

CompleteItemList InventoryItemController::getInventoryItemCompendiumList() { return getInventoryItemCompendium().list; }

CompleteItemList InventoryItemController::getInventoryItemCompendiumByClass(PVuxCatalogItemClass itemClass,
                                                                            bool sorted) {
  return getInventoryItemCompendium().getListFilteredByClass(itemClass, sorted);
}

CompleteItemList InventoryItemController::getInventoryItemCompendiumByIdAndClass(
    const std::vector<std::string>& itemIds, PVuxCatalogItemClass itemClass) {
  return getInventoryItemCompendium().getListByIdsAndClass(itemIds, toString(itemClass));
}

CompleteItemList InventoryItemController::getInventoryItemCompendiumByIds(
    const CompleteItemList& items, const std::vector<std::string>& selectedItemIDs) {
  return InventoryItemCompendium::getFilteredListByIds(items, selectedItemIDs);
}

CompleteItemPtr InventoryItemController::getItemById(std::string_view itemId) {
  return getInventoryItemCompendium().getItemById(itemId);
}

CompleteItemList InventoryItemController::getMissions() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::mission, true);
}
CompleteItemList InventoryItemController::getTrophies() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::achievement, true);
}
CompleteItemList InventoryItemController::getLoots() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::loot, true);
}
CompleteItemList InventoryItemController::getLoots(bool isExternal) {
  return keepIf(getLoots(), [isExternal](const CatalogItem& item) { return item.isExternal() == isExternal; });
}
CompleteItemList InventoryItemController::getStandardLaunchers() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::launcher, true);
}
CompleteItemList InventoryItemController::getUltimateBlasters() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::ultimate, true);
}
CompleteItemList InventoryItemController::getPerks() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::perk, true);
}
CompleteItemList InventoryItemController::getElementals() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::elemental, true);
}
CompleteItemList InventoryItemController::getSkins() {
  return getInventoryItemCompendiumByClass(PVuxCatalogItemClass::skin, true);
}
CompleteItemList InventoryItemController::getSkins(ElementalType elementalType) {
  return keepIf(getSkins(),
                [elementalType](const CatalogItem& item) { return item.getElementalType() == elementalType; });
}
CompleteItemList InventoryItemController::getSkinsByCategory(Category category) {
  return keepIf(getSkins(), [category](const CatalogItem& item) {
    return item.customData && item.customData->hasCategory(category);
  });
}

// Derives a category from the launcher's id: "frostlauncher" loses "launcher", and
// categoryFromName decides whether "frost" is a category. A name it does not know gives an empty
// list, not all skins.
CompleteItemList InventoryItemController::getSkinsForLauncher(const CompleteItem& launcher) {
  std::string name = launcher.getId();
  static constexpr std::string_view LAUNCHER = "launcher";
  // The search goes on at the cut, where the following text has moved to, so a repeated word goes
  // as well: "launcherlauncher" ends empty.
  for (auto at = name.find(LAUNCHER); at != std::string::npos; at = name.find(LAUNCHER, at)) {
    name.erase(at, LAUNCHER.size());
  }
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto category = categoryFromName(name);
  return category ? getSkinsByCategory(*category) : CompleteItemList{};
}

CompleteItemList InventoryItemController::getSelectedStandardLaunchers() {
  return selectedOfClass(PVuxCatalogItemClass::launcher);
}
CompleteItemList InventoryItemController::getSelectedUltimateBlasters() {
  return selectedOfClass(PVuxCatalogItemClass::ultimate);
}
CompleteItemList InventoryItemController::getSelectedPerks() { return selectedOfClass(PVuxCatalogItemClass::perk); }
CompleteItemList InventoryItemController::getSelectedElementals() {
  return selectedOfClass(PVuxCatalogItemClass::elemental);
}
CompleteItemList InventoryItemController::getSelectedSkins() { return selectedOfClass(PVuxCatalogItemClass::skin); }

CompleteItemList InventoryItemController::getSelectedSkins(ElementalType elementalType) {
  return getInventoryItemCompendiumByIds(getSkins(elementalType), activeSelectedIds());
}

CompleteItemList InventoryItemController::getSelectedSkinsByCategory(Category category) {
  return getInventoryItemCompendiumByIds(getSkinsByCategory(category), activeSelectedIds());
}

// ---- Marks --------------------------------------------------------------------------------

std::vector<std::string> InventoryItemController::updateArrayWithId(const std::vector<std::string>& itemIds,
                                                                    CompleteItem& item) {
  // The save below runs before the caller has stored the returned list, so the caller has to save
  // again after its assignment for the new id to be included.
  const std::string id = item.getId();
  // Already listed: the update time is not stamped and nothing is saved here.
  if (std::find(itemIds.begin(), itemIds.end(), id) != itemIds.end()) return itemIds;
  std::vector<std::string> updated = itemIds;
  updated.push_back(id);
  MainController::setActivePlayerLocalUpdateTime();
  MainController::save();
  return updated;
}

std::vector<std::string> InventoryItemController::updateArrayWithoutId(const std::vector<std::string>& itemIds,
                                                                       CompleteItem& item) {
  const std::string id = item.getId();
  if (std::find(itemIds.begin(), itemIds.end(), id) == itemIds.end()) return itemIds;
  std::vector<std::string> updated = itemIds;
  // Takes out each copy of the id: {a, b, a} without a leaves {b}.
  std::erase(updated, id);
  item.markAsViewed();
  MainController::setActivePlayerLocalUpdateTime();
  MainController::save();
  return updated;
}

// The watchers come last so that they find the player's list and the item's own flag already
// changed. Marking an item a second time leaves the list alone but still saves and announces.
void InventoryItemController::markItemAsViewed(const CompleteItemPtr& item) {
  PlayerData* active = activeForMarking();
  if (!item || !active) return;
  active->viewedItemIds = updateArrayWithId(active->viewedItemIds.value_or(std::vector<std::string>{}), *item);
  item->markAsViewed();
  MainController::save();
  Observer::callWatchers(item->getId(), state().updateViewedItemWatchers);
}

void InventoryItemController::markItemAsViewed(std::string_view itemId) { markItemAsViewed(getItemById(itemId)); }

// Adds to the selection and unselects nothing, so a caller that wants a single choice per class
// has to unselect the old item itself.
void InventoryItemController::markItemAsSelected(const CompleteItemPtr& item) {
  PlayerData* active = activeForMarking();
  if (!item || !active) return;
  active->selectedItemIds = updateArrayWithId(active->selectedItemIds.value_or(std::vector<std::string>{}), *item);
  item->select();
  MainController::save();
  Observer::callWatchers(item->getId(), state().updateSelectedItemWatchers);
}

void InventoryItemController::markItemAsSelected(std::string_view itemId) { markItemAsSelected(getItemById(itemId)); }

// A player who had no selection list has an empty one afterwards. The item is unselected and
// announced even when its id was not listed.
void InventoryItemController::markItemAsUnselected(const CompleteItemPtr& item) {
  PlayerData* active = activeForMarking();
  if (!item || !active) return;
  active->selectedItemIds = updateArrayWithoutId(active->selectedItemIds.value_or(std::vector<std::string>{}), *item);
  item->unselect();
  MainController::save();
  Observer::callWatchers(item->getId(), state().updateSelectedItemWatchers);
}

void InventoryItemController::markItemAsUnselected(std::string_view itemId) {
  markItemAsUnselected(getItemById(itemId));
}

// ---- Watchers -----------------------------------------------------------------------------

void InventoryItemController::subscribeToUpdateCompendiumWatchers(WatcherCallback<std::optional<int64_t>> watcher) {
  state().updateCompendiumWatchers.add(std::move(watcher));
}
void InventoryItemController::subscribeToUpdateSelectedItemWatchers(WatcherCallback<std::string> watcher) {
  state().updateSelectedItemWatchers.add(std::move(watcher));
}
void InventoryItemController::subscribeToUpdateViewedItemWatchers(WatcherCallback<std::string> watcher) {
  state().updateViewedItemWatchers.add(std::move(watcher));
}

// Drops every subscriber, the start-up's save watchers included. Marks still save by themselves,
// but a rebuild no longer triggers a save until those watchers are subscribed again.
void InventoryItemController::clearWatchers() {
  auto& s = state();
  s.updateCompendiumWatchers.clear();
  s.updateSelectedItemWatchers.clear();
  s.updateViewedItemWatchers.clear();
}

// Without a cache there is nothing out of date: the first lookup builds it from the player active
// by then.
void InventoryItemController::rebuildIfInUse() {
  if (state().instance) updateItemDictionary();
}

}  // namespace corvane::game
