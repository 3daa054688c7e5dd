#pragma once
// What the files of MainController share: the watcher lists and the analytics sender, and small
// helpers over the facade in force. For those files alone; screens use main_controller.h.
#include <memory>
#include <optional>
#include <string>

#include "core/corvane.h"
#include "core/models/model_context.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/notification_controller.h"

namespace corvane::game::main_controller_detail {

struct State {
  WatcherList<std::string> switchActivePlayerWatchers;
  WatcherList<std::string> changeActiveMissionIdWatchers;
  WatcherList<std::string> playerStateSyncWatchers;
  WatcherList<std::string> changeActiveLanguageWatchers;
  std::unique_ptr<NubraAnalyticSender> nubraAnalyticSender;

  // The compendium and the notification list follow the active player through these lists. They
  // are the first watchers of the lists from the start and again after every clearWatchers, so
  // screens that redraw on a switch already read the new player's items.
  void followActivePlayer() {
    WatcherCallback<std::string> rebuildCompendium = [](const std::string&) {
      InventoryItemController::rebuildIfInUse();
    };
    switchActivePlayerWatchers.add(rebuildCompendium);
    playerStateSyncWatchers.add(rebuildCompendium);
    switchActivePlayerWatchers.add([](const std::string&) { NotificationController::reloadIfInUse(); });
  }

  State() {
    followActivePlayer();
    // Item queries (earned, current state, mission status) read the game state through these.
    auto& context = ModelContext::current();
    context.titleData = [] { return MainController::getTitleData(); };
    context.activePlayerState = []() -> const PlayerState* { return MainController::getActivePlayerState(); };
    context.activeMissionId = [] { return MainController::getActivePlayerActiveMissionId(); };
  }
};

State& state();

// The facade that can reach the backend: a bare facade answers like none at all, so screens get a
// result pair instead of an error about missing clients.
std::shared_ptr<Corvane> remote();
std::string textOf(const std::optional<std::string>& value);
void notify(const WatcherList<std::string>& watchers, const std::optional<std::string>& value);
std::optional<std::string> stateIdOf(const PlayerData& player);
std::optional<std::string> activeArtifactId();
// Makes the player active; the switch refreshes its state unless that state has just arrived.
void switchTo(const PlayerData& player, bool refreshState);

}  // namespace corvane::game::main_controller_detail
