#pragma once
#include "engine/scene.h"

namespace corvane {

// Placed in the start scene: keeps a single audio listener and makes a bare facade current until
// the host's "INITIAL_LOAD" replaces it. A full facade that is current already (the game returned
// to the start scene) stays current.
class CorvaneInitializer : public engine::Component {
 public:
  void start() override;
};

}  // namespace corvane
