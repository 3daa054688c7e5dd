#pragma once
// The main scene's objects: the views controller, the canvas with its flow graph, the loading
// screen and the error pop-up; the screens themselves come in groups placed on first use.
#include "engine/scene.h"

namespace corvane::game {

void buildMainScene(engine::SceneManager& scenes);

}  // namespace corvane::game
