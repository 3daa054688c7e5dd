#pragma once
// A home for routines started by static code: they run on an object that survives scene loads, so
// leaving a scene does not stop them, and they stop with the runtime.
#include "engine/scene.h"
#include "engine/task.h"

namespace corvane::game {

class RoutineRunner : public engine::Component {
 public:
  static constexpr const char* OBJECT_NAME = "RoutineRunner";

  // The runner of the current runtime's scenes, made on first use.
  static RoutineRunner& instance();
  static void run(engine::Task<void> routine) { instance().startRoutine(std::move(routine)); }
};

}  // namespace corvane::game
