#pragma once
// What the ultimate blaster and elemental lists share with each other: one chosen item per
// category, a refill that keeps the cells in the controller's order, and the upload of the choice
// when the list is left or the app pauses over it.
#include <string>

#include "core/models/catalog.h"
#include "engine/scene.h"
#include "game/views/framework/game_view_script.h"

namespace corvane::game::lab {

// The sound of an elemental by its catalog entry's type; none for an entry without a known type.
const char* elementalSound(const CompleteItem& elemental);

// Unselects every item of the category that was selected, the cached ones and those the
// controller holds now (a detail opened from a notification comes before any fill, and a hidden
// list may have missed changes), then selects `item`. Each mark may refill a list, so the walk
// goes over copies.
void makeOnlySelected(const CompleteItem& item, CompleteItemList cached, const CompleteItemList& current);

}  // namespace corvane::game::lab
