/*
 * Registers builders for the start and main scenes and can activate the start scene directly. The
 * start scene's builder creates the controller, initializer and listener objects, then the views
 * controller and the splash. The main scene's content comes from buildMainScene.
 */
#include "game/game_scenes.h"

#include "core/bridge/native_bridge.h"
#include "core/corvane_initializer.h"
#include "core/scene_controller.h"
#include "engine/assets/asset_targets.h"
#include "game/views/framework/welcome_animation.h"
#include "game/views/layout.h"
#include "game/views/main_scene.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

namespace {

void buildWelcome(engine::SceneManager& scenes) {
  auto& object = scenes.createObject("Welcome");
  auto& fill = layout::image(object, "Fill");
  // The bar starts empty; the animation component gets hold of it below through fillImage.
  fill.fillAmount = 0.0f;
  auto& message = layout::text(object, "Message");
  auto& quit = layout::button(object, "QuitButton");
  auto& splash = object.addComponent<WelcomeAnimation>();
  splash.fillImage = &fill;
  splash.message = &message;
  // The listener keeps a reference to the component, which sits on the same object the button is
  // built under.
  quit.addClickListener([&splash] { splash.quitGamelet(); });
  layoutWelcome(object);
}

}  // namespace

void registerGameScenes(engine::SceneManager& scenes) {
  scenes.registerScene(START_SCENE, [](engine::SceneManager& s) {
    s.createObject("SceneController").addComponent<SceneController>();
    auto& initializer = s.createObject("CorvaneInitializer");
    initializer.addComponent<engine::AudioListener>();
    initializer.addComponent<CorvaneInitializer>();
    s.createObject("NativeListener").addComponent<NativeListener>();
    // The views controller starts here, so the art is prepared while the splash plays.
    addViewsController(s);
    buildWelcome(s);
  });
  scenes.registerScene(ViewsController::MAIN_SCENE, buildMainScene);
}

void loadStartScene(engine::SceneManager& scenes) {
  // Registration comes first because the scene is activated by name.
  registerGameScenes(scenes);
  scenes.activate(engine::SceneLoadResult{START_SCENE, true});
}

}  // namespace corvane::game
