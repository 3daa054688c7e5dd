#pragma once
// The main scene's objects: the views controller, the canvas with its flow graph, the loading
// screen and the error pop-up; the screens themselves come in groups placed on first use.
#include "engine/scene.h"

namespace corvane::game {

void buildMainScene(engine::SceneManager& scenes);
// The one views controller of the run, with its screen groups and preload labels; a second one
// (a scene loaded again) destroys itself.
void addViewsController(engine::SceneManager& scenes);

}  // namespace corvane::game
