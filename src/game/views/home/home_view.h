#pragma once
// The home screen ("Main"): greeting, avatar, points, level progress, active mission, selected
// elemental, loot counter and the badge for unseen notifications. Its start tells the host that
// the game is loaded and starts the game's data loading.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_targets.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/notification_badge.h"

namespace corvane::game {

class SyncBlasterView;

class HomeView : public GameViewScript {
 public:
  static constexpr int64_t REFRESH_PERIOD_MS = 60000;
  static constexpr int TARGET_FRAME_RATE = 30;

  engine::ui::Text* userName = nullptr;
  engine::ui::Text* points = nullptr;
  engine::ui::Text* playerLevel = nullptr;
  engine::ui::Text* pointsCounter = nullptr;
  engine::ui::Text* tapText = nullptr;
  engine::ui::Text* blasterButton = nullptr;
  engine::ui::Text* missionHeader = nullptr;
  engine::ui::Text* missionName = nullptr;
  engine::ui::Text* labHeader = nullptr;
  engine::ui::Text* elementalName = nullptr;
  engine::ui::Text* lootHeader = nullptr;
  engine::ui::Text* lootCounter = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::Image* levelProgressImage = nullptr;
  Notification* notificationIcon = nullptr;
  // The blaster sync list the home panel syncs through; found once it has been placed.
  SyncBlasterView* blasterView = nullptr;

  void onGameLoaded();
  void refreshActivePlayerState();
  void updatePlayerDataUI();
  void updateInventoryData();
  void updateMissionData();
  static std::string setCounter(int64_t unlocked, int64_t total);
  void quitGamelet();
  void blasterAutosync();
  engine::Task<void> getPlayerIDsFromRemote(std::vector<std::string> playerIDs, bool resetData);
  engine::Task<void> initialLayoutUpdate();
  engine::Task<void> syncWithHost();

  // Times the periodic refresh has run; the refresh itself is a routine of this screen.
  int64_t refreshCount() const { return refreshCount_; }

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  void restartRefresh();
  engine::Task<void> refreshEvery(uint64_t generation);
  engine::Task<void> showWelcome();
  void showLoadingFailure(const std::string& message);
  void declareFields();

  // A start-up failure reported before the loading screen has gone waits for it, so that the
  // first-visit pop-up never covers it.
  std::optional<std::string> pendingLoadingFailure_;
  bool welcomeDone_ = false;
  uint64_t refreshGeneration_ = 0;
  int64_t refreshCount_ = 0;
};

}  // namespace corvane::game
