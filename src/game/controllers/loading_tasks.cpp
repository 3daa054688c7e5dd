/*
 * Keeps the pointer to the installed loading screen, which it does not own, and the counter that
 * hands out task ids from 1.
 */
#include "game/controllers/loading_tasks.h"

namespace corvane::game {
namespace {
LoadingTasks*& installed() {
  static LoadingTasks* loadingTasks = nullptr;
  return loadingTasks;
}
}  // namespace

LoadingTasks* LoadingTasks::current() { return installed(); }
void LoadingTasks::install(LoadingTasks* loadingTasks) { installed() = loadingTasks; }

int64_t LoadingTasks::nextTaskId() {
  static int64_t last = 0;
  return ++last;
}

}  // namespace corvane::game
