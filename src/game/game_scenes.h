#pragma once
// The module's scenes by name: the start scene (scene stack, bare facade, host listener) and the
// main scene the host opens.
#include "engine/scene.h"

namespace corvane::game {

inline constexpr const char* kStartScene = "CorvaneStartScene";
inline constexpr const char* kMainScene = "PVuxMainScene";

void registerGameScenes(engine::SceneManager& scenes);
// Registers the scenes and makes the start scene the active one, as the host's first load does.
void loadStartScene(engine::SceneManager& scenes);

}  // namespace corvane::game
