#include "game/views/framework/welcome_animation.h"

#include <algorithm>

#include "core/corvane.h"
#include "core/scene_controller.h"
#include "engine/runtime.h"
#include "game/controllers/main_controller.h"
#include "game/views/framework/views_controller.h"

namespace corvane::game {

bool WelcomeAnimation::cdnFailed() { return ViewsController::instance && ViewsController::instance->errorOnCDN(); }

bool WelcomeAnimation::failed() {
  return cdnFailed() || (SceneController::instance && SceneController::instance->errorOnBundles);
}

std::string WelcomeAnimation::errorText() {
  // The configured text when the configuration is there (from the last run's data), else the
  // fixed one: the splash always says why it stays.
  if (const TitleData* titleData = MainController::getTitleData()) {
    if (auto text = titleData->getAppLocalizedText(ERROR_MESSAGE_ID); text && !text->empty()) return *text;
  }
  return ERROR_MESSAGE;
}

void WelcomeAnimation::start() {
  declareWidget("fillImage", fillImage ? &fillImage->gameObject() : nullptr);
  declareWidget("message", message ? &message->gameObject() : nullptr);
  startRoutine(openMainSceneWhenEnded());
  startRoutine(showMessage());
}

bool WelcomeAnimation::animationEnded() {
  if (failed()) {
    if (fillImage) fillImage->fillAmount = 0.0f;
    if (message) message->text = errorText();
    return false;
  }
  return normalizedTime() >= 1.0;
}

void WelcomeAnimation::update() {
  const double dt = static_cast<double>(engine::Runtime::current().loop().deltaMs()) / 1000.0;
  elapsedSeconds_ += dt;
  if (normalizedTime() >= 1.0 && !cdnFailed() && fillImage) {
    fillImage->fillAmount += (RESTING_FILL - fillImage->fillAmount) *
                             static_cast<float>(std::clamp(dt * FILL_SPEED, 0.0, 1.0));
  }
}

engine::Task<void> WelcomeAnimation::openMainSceneWhenEnded() {
  // The main scene is opened once the host has configured the module: opened before, the game
  // would start without its backend. Once it has been loaded (by the host's "INITIAL_LOAD", or an
  // earlier splash) a start scene shown again, after leaving the game, opens nothing.
  auto configured = [] { return Corvane::getInstance() && Corvane::getInstance()->isFull(); };
  while (!animationEnded() || !configured()) co_await engine::nextFrame();
  if (ViewsController::instance && ViewsController::instance->mainSceneLoaded()) co_return;
  // A scene the host opened and that is still loading is not opened a second time.
  auto* stack = SceneController::instance;
  if (!stack || stack->scenesLoaded.size() > 1) co_return;
  stack->openScene(ViewsController::MAIN_SCENE);
}

engine::Task<void> WelcomeAnimation::showMessage() {
  while (!MainController::getTitleData()) co_await engine::delay(MILLISECONDS_DELAY);
  if (!message) co_return;
  message->text = cdnFailed() ? errorText() : MainController::getLocalizedText(INITIAL_MESSAGE_ID);
}

void WelcomeAnimation::quitGamelet() {
  if (SceneController::instance) SceneController::instance->exit(false);
}

}  // namespace corvane::game
