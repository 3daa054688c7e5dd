#pragma once
// The loot family as one screen group: the loot screen with its outside and inside pages, a loot's
// detail, the reward pop-up after a collection, and the help.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup lootViewsGroup();

}  // namespace corvane::game
