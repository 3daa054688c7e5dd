#pragma once
// The start scene's splash: a short animation with a progress bar and a message, after which it
// opens the main scene. When the art server or a scene cannot be reached it stays, and says so.
#include <string>

#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/task.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"

namespace corvane::game {

class WelcomeAnimation : public engine::Component, public engine::ui::WidgetFields {
 public:
  static constexpr const char* INITIAL_MESSAGE_ID = "loading.initialText";
  static constexpr const char* ERROR_MESSAGE_ID = "loading.generalError";
  static constexpr const char* ERROR_MESSAGE = "Blast! Something went wrong! Try again later.";
  static constexpr float RESTING_FILL = 0.15f;
  static constexpr float FILL_SPEED = 2.5f;
  static constexpr int64_t MILLISECONDS_DELAY = 100;

  // Length of the animation (set in the scene).
  double animationSeconds = 2.0;
  engine::Image* fillImage = nullptr;
  engine::ui::Text* message = nullptr;

  // The animation's progress, 0 at its start and 1 (or more) once it has played.
  double normalizedTime() const { return animationSeconds > 0 ? elapsedSeconds_ / animationSeconds : 1.0; }
  // The end test: true once the animation has played. While the art server or a scene failed it
  // shows the error instead, and does not end.
  bool animationEnded();
  // Bound to the splash's quit button.
  void quitGamelet();

  void start() override;
  void update() override;

 private:
  engine::Task<void> openMainSceneWhenEnded();
  engine::Task<void> showMessage();
  static bool cdnFailed();
  static bool failed();
  static std::string errorText();

  double elapsedSeconds_ = 0.0;
};

}  // namespace corvane::game
