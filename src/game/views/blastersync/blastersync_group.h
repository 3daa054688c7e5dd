#pragma once
// The blaster sync family as one screen group: the sync list, the time-out question, how to sync
// and the wait screen.
#include "game/views/framework/views_controller.h"

namespace corvane::game {

ViewsGroup blasterSyncViewsGroup();

}  // namespace corvane::game
