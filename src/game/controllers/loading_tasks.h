#pragma once
// The loading screen as the controllers see it: it opens for a set of task ids and closes once each
// of them has been reported done. The screen framework installs itself here; until it does, the
// controllers' reports go nowhere.
#include <cstdint>
#include <vector>

namespace corvane::game {

class LoadingTasks {
 public:
  virtual ~LoadingTasks() = default;
  virtual void OpenUntilMultipleProcessAreDone(const std::vector<int64_t>& taskIds) = 0;
  virtual void RemoveCompletedTask(int64_t taskId) = 0;

  // Null until a loading screen is installed.
  static LoadingTasks* current();
  static void install(LoadingTasks* loadingTasks);

  // A task id no other operation of this process has had.
  static int64_t nextTaskId();
};

}  // namespace corvane::game
