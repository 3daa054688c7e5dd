/*
 * Holds the state that the task calls, the polling routine and the frame update share. Callers add
 * and remove ids in taskIds, the poll turns their number into fillAmountDesired, and update()
 * moves fillImage towards it. One view at a time serves, kept in Instance and installed as the
 * current LoadingTasks.
 */
#pragma once
// The loading screen: it stays open until every task id handed to it has been reported done, with
// a progress bar that follows the share of ids left and, during the first loading, rotating texts.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/task.h"
#include "engine/ui/widgets.h"
#include "game/controllers/loading_tasks.h"

namespace corvane::game {

class LoadingView : public engine::Component, public LoadingTasks {
 public:
  // The wait between polls, for the open tasks and for the title data alike.
  static constexpr int64_t MILLISECONDS_DELAY = 100;
  static constexpr double SECONDS_FOR_MESSAGE_CHANGE = 4;
  // Message keys run from 1 to this number; it must stay above 1, or the search for a different
  // message would not end.
  static constexpr int RANDOM_MESSAGES = 14;
  static constexpr double ALMOST_ENDING_PERCENTAGE = 0.8;
  // Share of the remaining gap covered per second; from 0.4 s a frame closes it whole.
  static constexpr double FILL_SPEED = 2.5;
  // Below 1 because the eased bar only creeps up on its target.
  static constexpr double MINIMUM_ACCEPTABLE_AMOUNT_OF_FILL = 0.99;
  static constexpr const char* DEFAULT_INITIAL_MAIN_MESSAGE_ID = "loading.initialText";
  static constexpr const char* DEFAULT_INITIAL_MAIN_MESSAGE = "Loading The Evil...";
  static constexpr const char* DEFAULT_MAIN_MESSAGE_ID = "loading.generalText";
  static constexpr const char* DEFAULT_MAIN_MESSAGE = "Please wait...";
  static constexpr const char* DEFAULT_ALMOST_DONE_MESSAGE_ID = "loading.finalText";
  static constexpr const char* DEFAULT_ALMOST_DONE_MESSAGE = "Almost Done...";
  static constexpr const char* RANDOM_MESSAGES_INITIAL_ID = "loading.text.";
  static constexpr const char* SWITCH_MESSAGE_TRANSITION_TRIGGER = "switchToNewMessage";

  static LoadingView* Instance;

  std::vector<int64_t> taskIds;
  bool isLoadingBeingShown = true;
  bool isInitialLoading = true;
  double fillAmountDesired = 0;
  // Progress that each open id holds back from a full bar.
  double percentagePerTask = 0;
  double timePassedForActualMessage = 0;
  // The slot written last, 0 or 1; Close() clears that one.
  int shownTextIndex = 0;
  // The last message number, which the next pick avoids; starting at 1 keeps message 1 from coming
  // first.
  int shownMessageIndex = 1;

  engine::Image* fillImage = nullptr;
  engine::ui::Text* mainMessage = nullptr;
  engine::ui::Text* randomMessagesTexts[2] = {nullptr, nullptr};
  // Times the rotating-text animation was triggered.
  int64_t animationTriggers = 0;

  void OpenUntilMultipleProcessAreDone(const std::vector<int64_t>& tasks) override;
  void RemoveCompletedTask(int64_t taskId) override;
  void Open();
  void Close();
  bool isShown() const { return gameObject().activeSelf(); }
  double fill() const { return fillImage ? fillImage->fillAmount : 0.0; }

  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  engine::Task<void> untilTasksDone();
  engine::Task<void> firstRotatingText();
  void showNextRandomMessage();
  void setFill(double fill);

  bool duplicate_ = false;
  // Owned by the view alone, so a routine's weak pointer expires with it.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace corvane::game
