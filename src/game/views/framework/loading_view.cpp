/*
 * Drives the loading screen with two loops that meet in fillAmountDesired. untilTasksDone() polls
 * the task ids left and sets that target, while update() eases the bar towards it and picks the
 * texts. The poll closes the screen once no id is left and the bar is almost full, which also ends
 * the first-loading mode and its rotating texts.
 */
#include "game/views/framework/loading_view.h"

#include <algorithm>

#include "engine/runtime.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/routine_runner.h"

namespace corvane::game {

LoadingView* LoadingView::Instance = nullptr;

namespace {
std::string textOr(const char* key, const char* fallback) {
  // Before the title data is there the built-in text is used, so the main message is never left
  // waiting for it.
  if (!MainController::getTitleData()) return fallback;
  return MainController::getLocalizedText(key);
}
}  // namespace

void LoadingView::awake() {
  if (Instance && Instance != this) {
    // The first view keeps its place; the flag stops update() on this one until its destruction
    // takes effect.
    duplicate_ = true;
    engine::Runtime::current().scenes().destroy(gameObject());
    return;
  }
  Instance = this;
  LoadingTasks::install(this);
  Close();
  // The polls run on the shared runner: this object is inactive while closed.
  RoutineRunner::run(firstRotatingText());
}

void LoadingView::onDestroy() {
  // A duplicate that goes away must not unregister the view that is in use.
  if (Instance != this) return;
  Instance = nullptr;
  if (LoadingTasks::current() == this) LoadingTasks::install(nullptr);
}

engine::Task<void> LoadingView::firstRotatingText() {
  // Stopped with the runner, never after this view: the view outlives the runner's scene only
  // when it is persistent, and the runner's routines end with the runtime.
  auto life = std::weak_ptr<const int>(alive_);
  while (!MainController::getTitleData()) {
    co_await engine::delay(MILLISECONDS_DELAY);
    if (life.expired()) co_return;
  }
  if (life.expired()) co_return;
  showNextRandomMessage();
}

void LoadingView::OpenUntilMultipleProcessAreDone(const std::vector<int64_t>& tasks) {
  taskIds.insert(taskIds.end(), tasks.begin(), tasks.end());
  const double count = static_cast<double>(taskIds.size());
  // With 4 ids a normal loading gives 0.25 each, the first loading 0.25 * 0.85 + 0.15 = 0.3625.
  // New ids join those still open, so the share is worked out over all of them.
  percentagePerTask = count == 0 ? 1.0 : (isInitialLoading ? 1.0 / count * 0.85 + 0.15 : 1.0 / count);
  Open();
  isLoadingBeingShown = true;
  RoutineRunner::run(untilTasksDone());
}

engine::Task<void> LoadingView::untilTasksDone() {
  auto life = std::weak_ptr<const int>(alive_);
  while (true) {
    co_await engine::delay(MILLISECONDS_DELAY);
    // The view may have gone during the wait, so this check comes before any member is touched.
    if (life.expired()) co_return;
    // Waiting for the bar as well lets it run to its end instead of vanishing part way.
    if (taskIds.empty() && fill() >= MINIMUM_ACCEPTABLE_AMOUNT_OF_FILL) {
      Close();
      isLoadingBeingShown = false;
      isInitialLoading = false;
      co_return;
    }
    // With a share of 0.25, three ids left give 0.25 and none gives 1. The floor of 0.1 holds when
    // the product nears or passes 1, as in a first loading with 4 ids left: 1 - 1.45.
    fillAmountDesired = std::max(0.1, 1.0 - percentagePerTask * static_cast<double>(taskIds.size()));
  }
}

void LoadingView::RemoveCompletedTask(int64_t taskId) {
  auto it = std::find(taskIds.begin(), taskIds.end(), taskId);
  // An unknown id is ignored, and an id handed in twice has to be reported twice.
  if (it != taskIds.end()) taskIds.erase(it);
}

void LoadingView::Open() {
  setFill(0);
  gameObject().setActive(true);
}

void LoadingView::Close() {
  if (randomMessagesTexts[shownTextIndex]) randomMessagesTexts[shownTextIndex]->text.clear();
  gameObject().setActive(false);
}

void LoadingView::setFill(double fill) {
  if (fillImage) fillImage->fillAmount = static_cast<float>(fill);
}

void LoadingView::update() {
  if (duplicate_) return;
  const double dt = static_cast<double>(engine::Runtime::current().loop().deltaMs()) / 1000.0;
  double fill = this->fill();
  // Moves by a share of the gap: a 0.1 s frame covers a quarter of it, and the clamp keeps a long
  // frame from overshooting.
  fill += (fillAmountDesired - fill) * std::clamp(dt * FILL_SPEED, 0.0, 1.0);
  timePassedForActualMessage += dt;
  if (!isInitialLoading) {
    setFill(fill);
    if (mainMessage) {
      mainMessage->text = fill > ALMOST_ENDING_PERCENTAGE
                              ? textOr(DEFAULT_ALMOST_DONE_MESSAGE_ID, DEFAULT_ALMOST_DONE_MESSAGE)
                              : textOr(DEFAULT_MAIN_MESSAGE_ID, DEFAULT_MAIN_MESSAGE);
    }
    return;
  }
  // Lifts a bar near its start during the first loading: 0.05 is drawn as 0.2.
  if (fill <= 0.1) fill += 0.15;
  setFill(fill);
  if (mainMessage) {
    mainMessage->text = fill > ALMOST_ENDING_PERCENTAGE
                            ? textOr(DEFAULT_ALMOST_DONE_MESSAGE_ID, DEFAULT_ALMOST_DONE_MESSAGE)
                            : textOr(DEFAULT_INITIAL_MAIN_MESSAGE_ID, DEFAULT_INITIAL_MAIN_MESSAGE);
  }
  if (timePassedForActualMessage > SECONDS_FOR_MESSAGE_CHANGE) showNextRandomMessage();
}

void LoadingView::showNextRandomMessage() {
  // Reset even when no text can be set yet, so the next try comes after a full interval.
  timePassedForActualMessage = 0;
  if (!MainController::getTitleData()) return;
  // The two text slots take turns, so the previous message stays in the other one.
  shownTextIndex = 1 - shownTextIndex;
  std::uniform_int_distribution<int> pick(1, RANDOM_MESSAGES);
  int next = pick(random_);
  while (next == shownMessageIndex) next = pick(random_);
  shownMessageIndex = next;
  if (randomMessagesTexts[shownTextIndex]) {
    randomMessagesTexts[shownTextIndex]->text = MainController::getLocalizedText(
        std::string(RANDOM_MESSAGES_INITIAL_ID) + std::to_string(next));
  }
  ++animationTriggers;
}

}  // namespace corvane::game
