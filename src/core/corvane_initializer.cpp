#include "core/corvane_initializer.h"

#include "core/corvane.h"
#include "engine/runtime.h"

namespace corvane {

void CorvaneInitializer::start() {
  auto& scenes = engine::Runtime::current().scenes();
  auto listeners = scenes.findComponents<engine::AudioListener>();
  for (std::size_t i = 1; i < listeners.size(); ++i) scenes.destroy(listeners[i]->gameObject());
  Corvane::initialize(CorvaneConfig{});
}

}  // namespace corvane
