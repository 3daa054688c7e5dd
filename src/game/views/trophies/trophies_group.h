#pragma once
// The trophies family as one screen group: the list, its detail pop-up and its help.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup trophiesViewsGroup();

}  // namespace corvane::game
