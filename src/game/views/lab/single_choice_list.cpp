/*
 * Maps an elemental item to a sound address and reduces a category's selection to one item. The
 * swap runs entirely through InventoryItemController and keeps a fixed order: mark viewed, merge
 * the two lists of selected items, unselect them all, select the new one.
 */
#include "game/views/lab/single_choice_list.h"

#include <algorithm>
#include <utility>

#include "game/controllers/inventory_item_controller.h"

namespace corvane::game::lab {

const char* elementalSound(const CompleteItem& elemental) {
  if (!elemental.catalogItem) return nullptr;
  const auto type = elemental.catalogItem->getElementalType();
  if (!type) return nullptr;
  switch (*type) {
    case ElementalType::Force: return "SFX/Force";
    case ElementalType::Fire: return "SFX/Fireball";
    case ElementalType::Freeze: return "SFX/Freeze";
    case ElementalType::Lightning: return "SFX/LightningBolt";
  }
  return nullptr;
}

void makeOnlySelected(const CompleteItem& item, CompleteItemList cached, const CompleteItemList& current) {
  // Taken before any mark: a mark refills the lists, which may drop the item and the cache.
  const std::string id = item.getId();
  const bool viewed = item.viewed;
  CompleteItemList previous = std::move(cached);
  if (!viewed) InventoryItemController::markItemAsViewed(id);
  // With cached {A, B} and current {B, C}, B is already known and only C is appended, so A, B and
  // C are each unselected once.
  for (const auto& selected : current) {
    if (!selected) continue;
    const bool listed = std::any_of(previous.begin(), previous.end(), [&](const CompleteItemPtr& known) {
      return known && known->getId() == selected->getId();
    });
    if (!listed) previous.push_back(selected);
  }
  for (const auto& selected : previous) {
    if (selected) InventoryItemController::markItemAsUnselected(selected->getId());
  }
  // Comes last because the item itself may be in the walk above, which would clear its mark.
  InventoryItemController::markItemAsSelected(id);
}

}  // namespace corvane::game::lab
