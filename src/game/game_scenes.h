#pragma once
// The module's scenes by name: the start scene (scene stack, bare facade, host listener) and the
// main scene the host opens.
#include "engine/scene.h"
#include "game/views/framework/views_controller.h"

namespace corvane::game {

inline constexpr const char* START_SCENE = "CorvaneStartScene";
// The main scene's name is ViewsController::MAIN_SCENE, which the views open by.

void registerGameScenes(engine::SceneManager& scenes);
// Registers the scenes and makes the start scene the active one, as the host's first load does.
void loadStartScene(engine::SceneManager& scenes);

}  // namespace corvane::game
