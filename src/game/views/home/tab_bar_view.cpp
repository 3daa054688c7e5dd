#include "game/views/home/tab_bar_view.h"

#include <cctype>

#include "game/controllers/main_controller.h"

namespace corvane::game {

namespace {
std::string upper(std::string text) {
  // Labels are ASCII in every shipped locale; other bytes are left as they are.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

void TabBarView::screenStart() {
  declareWidgets({{"toggleGroup", toggleGroup}, {"option0", option0}, {"option1", option1}, {"option2", option2}, {"option3", option3}});
  localizeWith([this] { setTexts(); });
}

void TabBarView::setTexts() {
  engine::ui::Text* labels[4] = {option0, option1, option2, option3};
  for (int i = 0; i < 4; ++i) {
    if (labels[i]) labels[i]->text = upper(MainController::getLocalizedText(LABEL_KEYS[i]));
  }
}

void TabBarView::setActiveOption(TabOption option) {
  currentModule = option;
  const int index = static_cast<int>(option);
  if (!toggleGroup || index < 0 || index > 3) return;
  const auto& toggles = toggleGroup->toggles();
  if (static_cast<std::size_t>(index) < toggles.size() && !toggles[index]->isOn()) toggles[index]->setOn(true);
}

void TabBarView::navigateToHome() {
  if (currentModule != TabOption::home || (homeView && homeView->isHidden())) {
    currentModule = TabOption::home;
    navigateToView("Main");
  }
}

void TabBarView::navigateToTab(TabOption option, const char* node) {
  if (currentModule == option) return;
  currentModule = option;
  navigateToView(node);
}

void TabBarView::navigateToRank() { navigateToTab(TabOption::rank, "Rank"); }
void TabBarView::navigateToTrophies() { navigateToTab(TabOption::trophies, "Badges"); }
void TabBarView::navigateToOptions() { navigateToTab(TabOption::options, "MainOptions"); }

}  // namespace corvane::game
