#pragma once
// The active player's items for the screens: one cached compendium (every catalog item joined with
// the player's inventory, viewed and selected marks), lists by class, and the Lab's viewed and
// selected marks, each saved at once and announced. Lists are new lists that share the items, so a
// mark set through one list shows in the others; a rebuild leaves lists handed out earlier as
// they were.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/catalog.h"
#include "core/observer.h"

namespace corvane::game {

class InventoryItemController {
 public:
  // Builds the compendium on first use. The main controller rebuilds it on every player switch
  // and state sync (rebuildIfInUse), so it always describes the active player.
  static const InventoryItemCompendium& getInventoryItemCompendium();
  static void updateItemDictionary();
  static void reloadInventory();

  static CompleteItemList getInventoryItemCompendiumList();
  static CompleteItemList getInventoryItemCompendiumByClass(PVuxCatalogItemClass itemClass, bool sorted);
  static CompleteItemList getInventoryItemCompendiumByIdAndClass(const std::vector<std::string>& itemIds,
                                                                 PVuxCatalogItemClass itemClass);
  static CompleteItemList getInventoryItemCompendiumByIds(const CompleteItemList& items,
                                                          const std::vector<std::string>& selectedItemIDs);
  static CompleteItemPtr getItemById(std::string_view itemId);

  static CompleteItemList getMissions();
  static CompleteItemList getTrophies();
  static CompleteItemList getLoots();
  static CompleteItemList getLoots(bool isExternal);
  static CompleteItemList getStandardLaunchers();
  static CompleteItemList getUltimateBlasters();
  static CompleteItemList getPerks();
  static CompleteItemList getElementals();
  static CompleteItemList getSkins();
  static CompleteItemList getSkins(ElementalType elementalType);
  static CompleteItemList getSkinsByCategory(Category category);
  static CompleteItemList getSkinsForLauncher(const CompleteItem& launcher);

  static CompleteItemList getSelectedStandardLaunchers();
  static CompleteItemList getSelectedUltimateBlasters();
  static CompleteItemList getSelectedPerks();
  static CompleteItemList getSelectedElementals();
  static CompleteItemList getSelectedSkins();
  static CompleteItemList getSelectedSkins(ElementalType elementalType);
  static CompleteItemList getSelectedSkinsByCategory(Category category);

  // Each needs an active player; an empty item, or an id the compendium does not hold, does nothing.
  static void markItemAsViewed(const CompleteItemPtr& item);
  static void markItemAsViewed(std::string_view itemId);
  static void markItemAsSelected(const CompleteItemPtr& item);
  static void markItemAsSelected(std::string_view itemId);
  static void markItemAsUnselected(const CompleteItemPtr& item);
  static void markItemAsUnselected(std::string_view itemId);
  // The ids with the item's id added at the end (stamping and saving) unless already there.
  static std::vector<std::string> updateArrayWithId(const std::vector<std::string>& itemIds, CompleteItem& item);
  // The ids without any occurrence of the item's id (marking it viewed, stamping and saving).
  static std::vector<std::string> updateArrayWithoutId(const std::vector<std::string>& itemIds, CompleteItem& item);

  static void subscribeToUpdateCompendiumWatchers(WatcherCallback<std::optional<int64_t>> watcher);
  static void subscribeToUpdateSelectedItemWatchers(WatcherCallback<std::string> watcher);
  static void subscribeToUpdateViewedItemWatchers(WatcherCallback<std::string> watcher);
  static void clearWatchers();

  // A rebuild for the active player, when a compendium has been built.
  static void rebuildIfInUse();
};

}  // namespace corvane::game
