#pragma once
// The missions family: the list of every mission with the active one on top, a mission's detail
// with its attempts, completions and the one button that accepts, abandons or replays it, the
// pop-up for a mission not earned yet and the help pop-up.
#include <functional>
#include <string>
#include <vector>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/lists.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/framework/notification_badge.h"
#include "game/views/framework/scroll_detector.h"

namespace corvane::game {

class ScrollSnapManager;

class Mission : public engine::Component, public engine::ui::WidgetFields {
 public:
  ScrollDetector* detector = nullptr;
  engine::ui::Text* missionName = nullptr;
  engine::ui::Button* cellButton = nullptr;
  engine::GameObject* lockIcon = nullptr;
  engine::GameObject* lockedOverlay = nullptr;
  Notification* notification = nullptr;

  void Init(const CompleteItemPtr& currentMission, engine::GameObject* scrollRect, std::function<void()> onSelected);
};

class MissionDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  static constexpr const char* NODE = "MissionsDetails1";
  // Under each child of the pagination: what marks the page in the middle.
  static constexpr const char* SELECTED_MARK = "Background/Selected";

  engine::Image* missionHeaderImage = nullptr;
  engine::ui::Text *missionName = nullptr, *missionDescription = nullptr, *rewardDescription = nullptr;
  engine::ui::Text *missionAttemps = nullptr, *missionCompletions = nullptr, *missionAction = nullptr;
  engine::ui::Carousel* scrollView = nullptr;
  engine::GameObject* pageIndicator = nullptr;
  // The template of one carousel panel; its image is a child named "Image".
  engine::GameObject* missionIcon = nullptr;
  engine::ui::Button* contextButton = nullptr;
  // The close button's label.
  engine::ui::Text* closeText = nullptr;
  std::string currentStatus;
  // Make one carousel panel and one pagination child as the templates are laid out (the engine
  // copies no objects).
  std::function<engine::GameObject&(engine::GameObject& content)> makeIconPanel;
  std::function<engine::GameObject&(engine::GameObject& pagination)> makePageDot;

  void detailInfo(const CompleteItem& mission) override;
  void performMissionContextAction(const CompleteItem& mission);

 protected:
  void screenStart() override;

 private:
  void markPage(std::size_t page, bool selected);

  ScrollSnapManager* snapManager_ = nullptr;
  std::function<void()> contextAction_;
};

class SecretMissionView : public GameViewScript {
 public:
  static constexpr const char* NODE = "SecretMission";

  engine::ui::Text *missionName = nullptr, *missionDescription = nullptr, *closeText = nullptr;

  void detailInfo(const CompleteItem& mission);

 protected:
  void screenStart() override;
};

class MissionsView : public GameViewScript {
 public:
  static constexpr const char* NODE = "MissionsMain";

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr, *activeMissionHeader = nullptr;
  engine::ui::Text *activeMissionName = nullptr, *activeMissionDescription = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::GameObject* listContainer = nullptr;
  engine::GameObject* missionCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  SecretMissionView* secretView = nullptr;
  MissionDetailView* detailView = nullptr;
  std::function<Mission&(engine::GameObject& parent)> makeCell;
  std::vector<CompleteItemPtr> missions;
  bool isInitialLoad = true;
  bool showingDetail = false;

  void initialLoad() override;
  void loadActiveMission();
  void loadMissionDetail(const CompleteItemPtr& mission);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;
  void onApplicationPause(bool paused) override;

 private:
  void setTexts();
};

class MissionHelpView : public GameViewScript {
 public:
  engine::ui::Text *header = nullptr, *text = nullptr, *closeText = nullptr;

 protected:
  void screenStart() override;
};

}  // namespace corvane::game
