#pragma once
// The home family as one screen group: the home screen, its pop-ups and the footer tab bar.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup homeViewsGroup();

}  // namespace corvane::game
