#include "game/views/home/tab_bar_view.h"

#include <cctype>

#include "engine/log.h"
#include "game/controllers/main_controller.h"
#include "game/views/framework/views_controller.h"

namespace corvane::game {

namespace {
std::string upper(std::string text) {
  // Labels are ASCII in every shipped locale; other bytes are left as they are.
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

void TabBarView::screenStart() {
  declareWidgets({{"toggleGroup", toggleGroup},
                  {"option0", option0},
                  {"option1", option1},
                  {"option2", option2},
                  {"option3", option3}});
  localizeWith([this] { setTexts(); });
  // A tap turns its toggle on after the tab's action ran; a tab that led nowhere (its screen is
  // not built) hands the mark back to the tab that is still current.
  if (!toggleGroup) return;
  const auto toggles = toggleGroup->toggles();
  for (std::size_t i = 0; i < toggles.size() && i < 4; ++i) {
    toggles[i]->addChangeListener([this, i](bool on) {
      if (on && static_cast<std::size_t>(currentModule) != i) setActiveOption(currentModule);
    });
  }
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

bool TabBarView::canOpen(const char* node) const {
  auto* controller = viewsController();
  if (controller && controller->hasScreenFor(node)) return true;
  engine::log::warning(std::string("no screen for the flow node ") + node);
  return false;
}

void TabBarView::navigateToHome() {
  if (currentModule != TabOption::home || (homeView && homeView->isHidden())) {
    if (!canOpen(TAB_NODES[0])) return;
    currentModule = TabOption::home;
    navigateToView(TAB_NODES[0]);
  }
}

void TabBarView::navigateToTab(TabOption option, const char* node) {
  if (currentModule == option || !canOpen(node)) return;
  currentModule = option;
  navigateToView(node);
}

void TabBarView::navigateToRank() { navigateToTab(TabOption::rank, TAB_NODES[1]); }
void TabBarView::navigateToTrophies() { navigateToTab(TabOption::trophies, TAB_NODES[2]); }
void TabBarView::navigateToOptions() { navigateToTab(TabOption::options, TAB_NODES[3]); }

}  // namespace corvane::game
