#pragma once
// The notifications pop-up: one cell per entry of the active player, newest first; pressing a cell
// closes the pop-up and, once it is hidden, opens the screen of what the entry is about.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/catalog.h"
#include "core/store/corvane_data.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/framework/scroll_detector.h"

namespace corvane::game {

class NotificationCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  static constexpr const char* NOTIFICATIONS_BASE_PATH = "Notifications";
  static constexpr const char* NOTIFICATIONS_NEW_MISSION_PATH = "NEWMissions_Home_Icon";
  static constexpr const char* NOTIFICATIONS_BEST_SCORE_PATH = "Best Score";
  static constexpr const char* NOTIFICATIONS_LEVEL_PATH = "Level";
  static constexpr const char* NOTIFICATIONS_PERK_PLACEHOLDER_PATH = "Perks/Placeholder";

  engine::ui::Button* cellButton = nullptr;
  ScrollDetector* scrollDetector = nullptr;
  engine::Image* notificationIcon = nullptr;
  engine::ui::Text* notificacionTitle = nullptr;
  engine::ui::Text* notificacionTime = nullptr;

  void init(const NotificationEntry& notification, engine::GameObject* scrollRect, std::function<void()> onPressed);
};

class NotificationsView : public GameViewScript {
 public:
  static constexpr const char* NAVIGATION_POINTS = "MainPoints";
  static constexpr const char* NAVIGATION_LEVELS = "MainLevels";
  static constexpr const char* NAVIGATION_LOOT_DETAIL = "LootDetails";
  static constexpr const char* NAVIGATION_TROPHY_DETAIL = "BadgesDetails";
  static constexpr const char* NAVIGATION_LAUNCHER_DETAIL = "LabStandardLauncherDetails";
  static constexpr const char* NAVIGATION_SKIN_DETAIL = "SkinDetails";
  static constexpr const char* NAVIGATION_ULTIMATE_DETAIL = "LabUltimateBlastsDetails";
  static constexpr const char* NAVIGATION_PERK_DETAIL = "LabPerksDetails";
  static constexpr const char* NAVIGATION_PERKS = "LabPerks";
  static constexpr const char* NAVIGATION_MISSION_DETAIL = "MissionsDetails1";
  // The detail screens a press prepares, by class; found in the loaded scene once they exist.
  static constexpr const char* DETAIL_SCREENS[8] = {"LootDetailView",
                                                    "TrophyDetailView",
                                                    "StandardLauncherDetailView",
                                                    "StandardLauncherNoSkinDetailView",
                                                    "UltimateBlasterDetailView",
                                                    "PerkDetailView",
                                                    "PerksView",
                                                    "MissionDetailView"};
  // The flow node of each of those screens: a screen whose node no group holds never comes.
  static constexpr const char* DETAIL_NODES[8] = {
      NAVIGATION_LOOT_DETAIL,     NAVIGATION_TROPHY_DETAIL, NAVIGATION_SKIN_DETAIL, NAVIGATION_LAUNCHER_DETAIL,
      NAVIGATION_ULTIMATE_DETAIL, NAVIGATION_PERK_DETAIL,   NAVIGATION_PERKS,       NAVIGATION_MISSION_DETAIL};

  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text* header = nullptr;
  engine::ui::Text* noNewNotifications = nullptr;
  engine::GameObject* listContainer = nullptr;
  // The template of one cell: an object carrying a NotificationCell.
  engine::GameObject* notificationCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  // Makes one cell under a parent as the template is laid out (the engine copies no objects).
  std::function<NotificationCell&(engine::GameObject& parent)> makeCell;
  std::vector<NotificationEntry> notifications;
  bool isInitialLoad = true;
  std::string navigationDestination;

  void fill();
  void onNotificationPressed(const NotificationEntry& entry);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  engine::Task<void> findDetailScreens();
  void searchDetailScreens();
  // A detail whose group is not placed yet: placed first, then prepared and opened.
  engine::Task<void> openAfterPlacing(std::size_t detail, std::string itemId, std::string destination);
  ItemDetailScreen* detailScreen(std::size_t index) const;

  std::weak_ptr<const int> details_[8];
  ItemDetailScreen* detailTargets_[8] = {};
  bool found_[8] = {};
};

}  // namespace corvane::game
