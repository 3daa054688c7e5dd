#include "engine/runtime.h"

#include <stdexcept>

#include "engine/scene.h"

namespace corvane::engine {
namespace {
Runtime*& currentRuntime() {
  static Runtime* runtime = nullptr;
  return runtime;
}
}  // namespace

Runtime::Runtime(PlatformSettings settings, Clock* clock)
    : settings_(std::move(settings)),
      clock_(clock ? clock : &systemClock_),
      loop_(*clock_),
      previous_(currentRuntime()) {
  currentRuntime() = this;
  scenes_ = std::make_unique<SceneManager>();
}

Runtime::~Runtime() {
  // What the last turns asked to write is written before anything goes away, and what tearing
  // down the scenes asks for after it.
  loop_.runTurnEndWrites();
  scenes_.reset();
  loop_.runTurnEndWrites();
  // Frames still waiting on this runtime's loop can never resume: free them.
  detail::FrameRegistry::destroyAll();
  currentRuntime() = previous_;
}

Runtime& Runtime::current() {
  if (!currentRuntime()) throw std::logic_error("no engine runtime");
  return *currentRuntime();
}

bool Runtime::exists() { return currentRuntime() != nullptr; }

}  // namespace corvane::engine
