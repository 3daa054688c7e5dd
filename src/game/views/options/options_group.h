#pragma once
// The options family as one screen group: the options screen, the player settings, the follow list
// with its confirmation pop-up, the help topics and their pop-ups.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup optionsViewsGroup();

}  // namespace corvane::game
