#pragma once
// Brings the game-side state up: the facade, the local file, a backend refresh of catalog,
// configuration and every local player behind the loading screen, the preloaded art, the watchers
// that keep the local file current, and an active player. The home screen starts it on every start.
#include <functional>
#include <set>
#include <string>

#include "engine/task.h"

namespace corvane::game {

class Initializer {
 public:
  // True once initialize has set the facade up; never reset, so later calls only reload.
  static inline bool initialized = false;

  // Returns once the loading has reached its first wait; the loading goes on by itself.
  static void initialize();
  static void reinit();
  static constexpr const char* GENERAL_ERROR_TEXT_ID = "loading.generalError";
  // Shown when the configuration has no text for the key (it may be what failed to arrive).
  static constexpr const char* GENERAL_ERROR_MESSAGE = "Blast! Something went wrong! Try again later.";

  // Fire and forget: runs are independent of each other. A run always gets past the loading
  // screen and installs the save watchers: a failed refresh or art preload is logged, and once the
  // watchers are in, onLoadingFailed gets the general error text. A failure after that (a switch
  // watcher that throws) ends the run and is logged as an unhandled error once nobody holds the task.
  static engine::Task<void> initialDataLoading();
  // Set by the screen that shows the error pop-up; without one a failure is only logged.
  static inline std::function<void(const std::string&)> onLoadingFailed;
  static void load();
  static void save();

 private:
  static void reportLoadingFailure();
  static engine::Task<void> refreshPlayersTheRosterBroughtLate(std::set<std::string> artifactsInRefresh);
};

}  // namespace corvane::game
