/*
 * Moves between scenes by name, with scenesLoaded as the stack. Opening pushes a name, back pops
 * one and loads the name beneath it, and exit cuts the stack down to its first name. Loads run as
 * routines, so the stack already shows the new state while a load is still pending.
 */
#include "core/scene_controller.h"

#include "core/bridge/host_transport.h"
#include "core/bridge/messages.h"
#include "engine/json/json.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane {
namespace {

// sceneName is taken by value because the coroutine outlives the caller's string.
engine::Task<void> loadInSingleMode(SceneController* controller, std::string sceneName) {
  auto& scenes = engine::Runtime::current().scenes();
  auto loaded = co_await scenes.loadSceneAsync(sceneName);
  controller->activeScene = loaded;
  if (loaded.succeeded) {
    scenes.activate(loaded);
  } else {
    controller->errorOnBundles = true;
    engine::log::error("Scene could not be loaded: " + sceneName);
  }
}

}  // namespace

SceneController* SceneController::instance = nullptr;

void SceneController::awake() {
  if (instance && instance != this) {
    engine::Runtime::current().scenes().destroy(gameObject());
    return;
  }
  instance = this;
}

void SceneController::start() {
  // A duplicate that awake rejected must neither survive scene loads nor record a scene.
  if (instance != this) return;
  auto& scenes = engine::Runtime::current().scenes();
  scenes.dontDestroyOnLoad(gameObject());
  scenesLoaded.push_back(scenes.activeSceneName());
}

void SceneController::onDestroy() {
  // Running loads hold a raw pointer to this controller, so they stop before it goes away.
  stopAllRoutines();
  if (instance == this) instance = nullptr;
}

void SceneController::loadScene(const std::string& sceneName) { startRoutine(loadInSingleMode(this, sceneName)); }

void SceneController::openScene(const std::string& sceneName) {
  loadScene(sceneName);
  scenesLoaded.push_back(sceneName);
}

void SceneController::notifyHost(bool isiOSCustomBack) {
  GameletMessage notice;
  notice.type = isiOSCustomBack ? GameletMessageType::OPEN_SETTINGS : GameletMessageType::QUIT_GAMELET;
  GameletMessageSender::sendMessage(json::writeIndented(notice));
}

// With A, B, C it pops C and loads B silently; with A, B it pops B, notifies the host and loads A.
void SceneController::back(bool isiOSCustomBack) {
  // With no scene to return to, leaving behaves like leaving the module.
  if (scenesLoaded.size() < 2) {
    exit(isiOSCustomBack);
    return;
  }
  scenesLoaded.pop_back();
  if (scenesLoaded.size() == 1) notifyHost(isiOSCustomBack);
  sceneToLoad = scenesLoaded.back();
  loadScene(sceneToLoad);
}

void SceneController::exit(bool isiOSCustomBack) {
  notifyHost(isiOSCustomBack);
  if (scenesLoaded.empty()) {
    scenesLoaded.push_back(engine::Runtime::current().scenes().activeSceneName());
  }
  // Copied before clear(), which would invalidate front().
  sceneToLoad = scenesLoaded.front();
  loadScene(sceneToLoad);
  scenesLoaded.clear();
  scenesLoaded.push_back(sceneToLoad);
}

}  // namespace corvane
