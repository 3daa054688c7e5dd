#pragma once
#include "engine/scene.h"

namespace corvane {

// Placed in the start scene: keeps a single audio listener and makes a bare facade current until
// the host's "INITIAL_LOAD" replaces it.
class CorvaneInitializer : public engine::Component {
 public:
  void start() override;
};

}  // namespace corvane
