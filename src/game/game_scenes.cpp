#include "game/game_scenes.h"

#include "core/bridge/native_bridge.h"
#include "core/corvane_initializer.h"
#include "core/scene_controller.h"
#include "game/views/main_scene.h"

namespace corvane::game {

void registerGameScenes(engine::SceneManager& scenes) {
  scenes.registerScene(kStartScene, [](engine::SceneManager& s) {
    s.createObject("SceneController").addComponent<SceneController>();
    auto& initializer = s.createObject("CorvaneInitializer");
    initializer.addComponent<engine::AudioListener>();
    initializer.addComponent<CorvaneInitializer>();
    s.createObject("NativeListener").addComponent<NativeListener>();
  });
  scenes.registerScene(kMainScene, buildMainScene);
}

void loadStartScene(engine::SceneManager& scenes) {
  registerGameScenes(scenes);
  scenes.activate(engine::SceneLoadResult{kStartScene, true});
}

}  // namespace corvane::game
