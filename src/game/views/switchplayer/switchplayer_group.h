#pragma once
// The switch-player family as one screen group: the main switch screen and the plain switch list
// that also picks the player to remove.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup switchPlayerViewsGroup();

}  // namespace corvane::game
