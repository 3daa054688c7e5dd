#pragma once
// The error pop-up ("MainError"): one message and a close button.
#include "engine/scene.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"

namespace corvane::game {

class ErrorView : public GameViewScript {
 public:
  static constexpr const char* CLOSE_KEY = "all.misc.button.close";

  engine::ui::Text* error = nullptr;
  engine::ui::Text* closeText = nullptr;

  void showError(const std::string& errorMessage);
  // Subscribes the language watcher again: the pop-up outlives the home screen's clearing of the
  // controllers' lists.
  void followLanguage();
  static ErrorView* instance();

 protected:
  void screenStart() override;
  void onDestroy() override;

 private:
  void setTexts();
};

}  // namespace corvane::game
