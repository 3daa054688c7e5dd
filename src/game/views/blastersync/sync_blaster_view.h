#pragma once
// The blaster sync list ("BlasterSync"): every player of the device with a sync button, or a
// blaster mark once the player's loadout went to a blaster in the running sync window. The window
// opens with the first successful sync, lasts the configuration's artifactSyncTTL seconds, is kept
// in the local data across restarts, and clears every mark when it ends.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/store/corvane_data.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/scroll_detector.h"

namespace corvane::game {

class SyncCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  ScrollDetector* scrollDetector = nullptr;
  engine::ui::Button* cellButton = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text* userName = nullptr;
  engine::GameObject* syncButton = nullptr;
  engine::GameObject* blasterButton = nullptr;

  void init(const PlayerData& player, bool isPlayerSynced, engine::GameObject* scrollRect,
            std::function<void()> onPressed);
};

class SyncBlasterView : public GameViewScript {
 public:
  static constexpr const char* NODE = "BlasterSync";
  static constexpr const char* QUESTION_NODE = "BlasterDialogQuestion";
  static constexpr const char* TIMEOUT_MESSAGE = "Timeout";

  // The list screen of this run, once it has started (the home panel syncs through it).
  static SyncBlasterView* instance;

  std::vector<std::string> alreadySyncedPlayers;
  std::vector<PlayerData> players;
  bool isInitialLoad = true;
  bool timerIsRunning = false;
  float countdown = 15.0f;
  std::string playerToSync;
  engine::ui::Text* header = nullptr;
  engine::ui::Text* closeText = nullptr;
  engine::ui::Text* countdownText = nullptr;
  engine::GameObject* listContainer = nullptr;
  engine::GameObject* playerCell = nullptr;
  engine::GameObject* addPlayerCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  std::function<SyncCell&(engine::GameObject& parent)> makeCell;

  // The home panel syncs through this screen. Before it exists the panel opens it with this set:
  // its first showing then only places it, closes it again and runs the automatic sync.
  static bool autoSyncWhenPlaced;

  void startAutoSync();
  void startNFCScan(const PlayerData& selectedPlayer, bool useActivePlayer);
  bool isSyncAllowed();
  void addNewPlayer();
  void quitGamelet();
  void initialLoad() override;
  void refreshListStatus();
  // Whole seconds left in the running window (0 when none runs).
  int64_t secondsLeft() const;

  void onDestroy() override;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  void buildRows();
  void startTimer();
  void showCountdown();
  engine::Task<void> syncOne(PlayerData selectedPlayer, bool useActivePlayer);
  engine::Task<void> runCountdown(uint64_t generation);
  engine::Task<void> addPlayerTask();
  engine::Task<void> autoSyncNextFrame();
  int64_t syncTTL() const;

  uint64_t timerGeneration_ = 0;
  bool syncing_ = false;
};

}  // namespace corvane::game
