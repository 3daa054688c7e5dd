#pragma once
// Choosing who plays on a shared device: the device's players as a toggle list (the active one on,
// a blaster mark for those synced in the running sync window). The main screen greets the active
// player and leads to adding or editing one; the plain list also serves to pick a player to remove.
#include <functional>
#include <string>
#include <vector>

#include "core/store/corvane_data.h"
#include "engine/assets/asset_targets.h"
#include "engine/task.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/scroll_detector.h"
#include "game/views/options/options_views.h"

namespace corvane::game {

// One row of the switch list.
class SwitchPlayerCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  ScrollDetector* scrollDetector = nullptr;
  engine::ui::Toggle* toggle = nullptr;
  // The row's face: tinted in ACTIVE_TINT on the active player's row.
  engine::Image* face = nullptr;
  // The face's first child, hidden on the active player's row.
  engine::GameObject* firstChild = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text* userName = nullptr;
  engine::GameObject* buttonRight = nullptr;
  engine::GameObject* buttonRightGrey = nullptr;

  void init(const PlayerData& player, bool active, bool synced, std::function<void()> onTap);
};

class SwitchPlayer : public GameViewScript {
 public:
  // The active player's row stands out in the accent colour.
  static constexpr uint32_t ACTIVE_TINT = 0xB45309FFu;

  std::vector<PlayerData> players;
  bool isInitialLoad = true;
  engine::GameObject* listContainer = nullptr;
  engine::GameObject* playerCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  std::function<SwitchPlayerCell&(engine::GameObject& parent)> makeCell;

  void initialLoad() override;

 protected:
  void declareList();
  void updateList();
  engine::ui::ToggleGroup* toggleGroup() const;
};

class SwitchPlayerMainView : public SwitchPlayer {
 public:
  static constexpr const char* NODE = "MainSwitchPlayerAll";

  std::string bottomDestination;
  bool performEditing = false;
  OptionsMainView* optionsView = nullptr;
  ConfigurePlayerView* playerView = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text *welcomeText = nullptr, *subheaderText = nullptr, *addPlayerText = nullptr, *editText = nullptr;

  void editPlayer(bool editPlayer);
  void updatePlayerName();

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  engine::Task<void> textSetUp();
  engine::Task<void> setUpPlayerSettings(bool editing);
};

class SwitchPlayerView : public SwitchPlayer, public PlayerRemovalList {
 public:
  static constexpr const char* NODE = "SwitchPlayerList";

  bool removePlayer = false;
  bool navigateToDelete = false;
  UnfollowPlayerView* deleteView = nullptr;
  engine::ui::Text *header = nullptr, *closeText = nullptr;
  std::function<FolloweeCell&(engine::GameObject& parent)> makeRemoveCell;
  engine::GameObject* removeCell = nullptr;

  // Shows this list in its removal mode.
  void deletePlayer() override;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  void buildRemovalList();
  engine::Task<void> findDeleteView();
};

}  // namespace corvane::game
