#pragma once
// The Lab as one screen group: the Lab itself, the standard launcher list, both launcher details
// and the help pop-ups.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup labViewsGroup();

}  // namespace corvane::game
