/*
 * Declares three views built on one pattern: screenStart() declares the widgets and registers the
 * callbacks, and setTexts() writes the labels. The two views that show player data add a fill(),
 * run on each showing and on player changes.
 */
#pragma once
// The home screen's pop-ups: points ("MainPoints"), levels ("MainLevels") and the first visit
// ("MainFirstTime").
#include <vector>

#include "engine/assets/asset_targets.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"

namespace corvane::game {

class PointsView : public GameViewScript {
 public:
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text *title = nullptr, *lastPlayText = nullptr, *lastPlayPointsText = nullptr, *overallText = nullptr,
                   *overallPointsText = nullptr, *todayText = nullptr, *todayPointsText = nullptr,
                   *descriptionText = nullptr;

  // May be called repeatedly: each call overwrites the avatar, the title and all three figures.
  void fill();

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

class LevelsView : public GameViewScript {
 public:
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::Image* levelProgressImage = nullptr;
  engine::ui::Text *title = nullptr, *currentLevelText = nullptr, *playerLevel = nullptr,
                   *pointsToNextLevelText = nullptr, *pointsToNextLevel = nullptr, *totalPoints = nullptr,
                   *totalPointsText = nullptr, *nextLevelText = nullptr;
  // Parent of the reward rows. When it is null, fill() still writes the texts and stops before the
  // rows.
  engine::GameObject* listContainer = nullptr;
  // The template of one reward row: a text widget.
  engine::ui::Text* rewardCell = nullptr;
  // True until the first fill() that reaches the list; after that fill() clears the old rows
  // before adding new ones.
  bool isInitialLoad = true;

  void fill();

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

// Has no fill(), since its texts do not depend on the player.
class FirstLaunchView : public GameViewScript {
 public:
  engine::Image* icon = nullptr;
  engine::ui::Text* text = nullptr;
  engine::ui::Text* closeText = nullptr;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

}  // namespace corvane::game
