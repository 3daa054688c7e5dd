#pragma once
// The footer's four tabs (home, rank, trophies, options), one toggle each in a group.
#include "engine/ui/view.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"

namespace corvane::game {

class TabBarView : public GameViewScript, public TabSelector {
 public:
  static constexpr const char* LABEL_KEYS[4] = {"footer.main.button.home", "footer.main.button.rank",
                                                "footer.main.button.achievements", "footer.main.button.options"};
  // The flow node each tab opens, in TabOption order.
  static constexpr const char* TAB_NODES[4] = {"Main", "Rank", "Badges", "MainOptions"};

  engine::ui::ToggleGroup* toggleGroup = nullptr;
  engine::ui::Text* option0 = nullptr;
  engine::ui::Text* option1 = nullptr;
  engine::ui::Text* option2 = nullptr;
  engine::ui::Text* option3 = nullptr;
  engine::ui::View* homeView = nullptr;
  TabOption currentModule = TabOption::home;

  void setActiveOption(TabOption option) override;
  void navigateToHome();
  void navigateToRank();
  void navigateToTrophies();
  void navigateToOptions();

 protected:
  void screenStart() override;

 private:
  void setTexts();
  bool canOpen(const char* node) const;
  void navigateToTab(TabOption option, const char* node);
};

}  // namespace corvane::game
