#pragma once
// The screens around a blaster sync: the question after an NFC time-out ("BlasterDialogQuestion"),
// how to sync ("BlasterDirections") and the wait screen with its ways on to adding a player or to
// the Lab ("BlasterWait").
#include <functional>
#include <string>

#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"

namespace corvane::game {

class SyncBlasterView;

class SyncBlasterWaitView : public GameViewScript {
 public:
  static constexpr const char* NODE = "BlasterDialogQuestion";
  static constexpr const char* DIRECTIONS_NODE = "BlasterDirections";

  engine::ui::Text *header = nullptr, *text = nullptr, *noText = nullptr, *haveBlasterText = nullptr;
  SyncBlasterView* blasterView = nullptr;
  bool isPopUpAllowed = false;

  void startSync();
  void userHasBlaster(bool showPopUp);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;
};

class SyncBlasterHelpView : public GameViewScript {
 public:
  static constexpr const char* NODE = "BlasterDirections";

  engine::ui::Text *text = nullptr, *closeText = nullptr;

 protected:
  void screenStart() override;
};

class SyncBlasterHangView : public GameViewScript {
 public:
  static constexpr const char* NODE = "BlasterWait";
  static constexpr const char* LAB_NODE = "Lab";
  static constexpr const char* PLAYER_SETTINGS_NODE = "OptionsPlayerSettings";
  // How long the player settings screens are looked for once their node was opened.
  static constexpr int64_t SETTINGS_WAIT_MS = 10000;

  // Set by the options family once its screens exist: marks the options screen as opened from
  // outside its tab and puts the player settings screen into creation mode. Returns false while
  // those screens are not there yet.
  static std::function<bool()> preparePlayerCreation;

  engine::ui::Text *header = nullptr, *text = nullptr, *addPlayerText = nullptr, *labText = nullptr;
  std::string bottomDestination;

  void editPlayer(bool editPlayer);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  engine::Task<void> openPlayerSettings();
  engine::Task<void> addPlayerHere();
};

}  // namespace corvane::game
