#pragma once
// The rank family as one screen group: the board carousel, the player pop-up and the help.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup rankViewsGroup();

}  // namespace corvane::game
