/*
 * Keeps one shared error pop-up: the view that started last becomes current, and instance() hands
 * it out until it is destroyed, or null when there is none. Each new message also refreshes the
 * close label.
 */
#include "game/views/framework/error_view.h"

#include "engine/task.h"
#include "game/controllers/main_controller.h"

namespace corvane::game {

namespace {
ErrorView* current = nullptr;

}  // namespace

ErrorView* ErrorView::instance() { return current; }

void ErrorView::showError(const std::string& errorMessage) {
  if (error) error->text = errorMessage;
  setTexts();
}

void ErrorView::setTexts() {
  // Without title data the label keeps its text; localizeWith() calls again once it is there.
  if (closeText && MainController::getTitleData()) closeText->text = MainController::getLocalizedText(CLOSE_KEY);
}

void ErrorView::screenStart() {
  current = this;
  declareWidgets({{"error", error}, {"closeText", closeText}});
  localizeWith([this] { setTexts(); });
}

void ErrorView::followLanguage() {
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
}

void ErrorView::onDestroy() {
  // A later pop-up may already be current, and an older one going away must not clear it.
  if (current == this) current = nullptr;
}

}  // namespace corvane::game
