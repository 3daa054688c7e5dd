/*
 * Finds the runner by its object's name or makes both, marking the new object to survive scene
 * loads before the runner is attached.
 */
#include "game/controllers/routine_runner.h"

#include "engine/runtime.h"

namespace corvane::game {

RoutineRunner& RoutineRunner::instance() {
  auto& scenes = engine::Runtime::current().scenes();
  if (auto* object = scenes.findObject(OBJECT_NAME)) {
    if (auto* runner = object->getComponent<RoutineRunner>()) return *runner;
  }
  auto& object = scenes.createObject(OBJECT_NAME);
  scenes.dontDestroyOnLoad(object);
  return object.addComponent<RoutineRunner>();
}

}  // namespace corvane::game
