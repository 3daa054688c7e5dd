#pragma once
// Brings the game-side state up: the facade, the local file, a backend refresh of catalog,
// configuration and every local player behind the loading screen, the preloaded art, the watchers
// that keep the local file current, and an active player. The home screen starts it on every start.
#include "engine/task.h"

namespace corvane::game {

class Initializer {
 public:
  // True once initialize has set the facade up; never reset, so later calls only reload.
  static inline bool initialized = false;

  // Returns once the loading has reached its first wait; the loading goes on by itself.
  static void initialize();
  static void reinit();
  // Fire and forget: runs are independent of each other and none has a time-out. A failure ends
  // the run and is logged as an unhandled error once nobody holds the task.
  static engine::Task<void> initialDataLoading();
  static void load();
  static void save();
};

}  // namespace corvane::game
