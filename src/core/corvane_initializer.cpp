#include "core/corvane_initializer.h"

#include "core/corvane.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane {

void CorvaneInitializer::start() {
  auto& scenes = engine::Runtime::current().scenes();
  auto listeners = scenes.findComponents<engine::AudioListener>();
  for (std::size_t i = 1; i < listeners.size(); ++i) scenes.destroy(listeners[i]->gameObject());
  // Back in the start scene after the game ran: the host may open the game again without a new
  // "INITIAL_LOAD", and the game must find its full facade then, not a bare one.
  if (auto current = Corvane::getInstance(); current && current->isFull()) {
    engine::log::info("start scene: the full facade stays current");
    return;
  }
  Corvane::initialize(CorvaneConfig{});
}

}  // namespace corvane
