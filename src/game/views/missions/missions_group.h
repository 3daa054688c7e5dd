#pragma once
// The missions family as one screen group: the list, a mission's detail, the pop-up of a mission
// not earned yet and the help.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup missionsViewsGroup();
// Where the family's widgets sit and how they look.
void layoutMissionsGroup(engine::GameObject& canvas);

}  // namespace corvane::game
