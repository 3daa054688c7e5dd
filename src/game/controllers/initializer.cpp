#include "game/controllers/initializer.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/observer.h"
#include "core/store/corvane_data.h"
#include "engine/assets/asset_system.h"
#include "engine/main_loop.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/result_pair.h"

namespace corvane::game {
namespace {

constexpr int64_t POLL_INTERVAL_MS = 100;

// The loading screen may be installed or replaced between two reports: ask for it each time.
void openLoadingScreen(const std::vector<int64_t>& taskIds) {
  if (LoadingTasks* loading = LoadingTasks::current()) loading->OpenUntilMultipleProcessAreDone(taskIds);
}

void reportDone(int64_t taskId) {
  if (LoadingTasks* loading = LoadingTasks::current()) loading->RemoveCompletedTask(taskId);
}

// Finishes after the loading screen has been told, so whoever waits on it (the routine) never gets
// ahead of the screen. The operation's failure is passed on unchanged.
template <class T>
engine::Task<void> reportedToLoadingScreen(engine::Task<T> operation, int64_t taskId) {
  std::exception_ptr failure;
  try {
    (void)co_await operation;
  } catch (...) {
    failure = std::current_exception();
  }
  reportDone(taskId);
  if (failure) std::rethrow_exception(failure);
}

// Made once: every run hands the same callbacks to the freshly cleared watcher lists.
struct SaveWatchers {
  WatcherCallback<std::string> switchActivePlayer = [](const std::string&) { Initializer::save(); };
  WatcherCallback<std::string> changeActiveMissionId = [](const std::string&) { Initializer::save(); };
  WatcherCallback<std::string> playerStateSync = [](const std::string&) { Initializer::save(); };
  WatcherCallback<std::optional<int64_t>> updateCompendium = [](const std::optional<int64_t>&) { Initializer::save(); };
  WatcherCallback<std::string> updateSelectedItem = [](const std::string&) { Initializer::save(); };
  WatcherCallback<std::string> updateViewedItem = [](const std::string&) { Initializer::save(); };
};

void subscribeSaveWatchers() {
  static const SaveWatchers watchers;
  MainController::subscribeToSwitchActivePlayer(watchers.switchActivePlayer);
  MainController::subscribeToChangeActiveMissionId(watchers.changeActiveMissionId);
  MainController::subscribeToPlayerStateSync(watchers.playerStateSync);
  InventoryItemController::subscribeToUpdateCompendiumWatchers(watchers.updateCompendium);
  InventoryItemController::subscribeToUpdateSelectedItemWatchers(watchers.updateSelectedItem);
  InventoryItemController::subscribeToUpdateViewedItemWatchers(watchers.updateViewedItem);
}

// Dropping the task is what makes a failed run reach the log as an unhandled error.
void startLoading() { Initializer::initialDataLoading(); }

}  // namespace

void Initializer::initialize() {
  if (initialized) {
    startLoading();
    return;
  }
  MainController::initCorvane();
  startLoading();
  initialized = true;
}

void Initializer::reinit() { startLoading(); }

void Initializer::load() { MainController::load(); }

void Initializer::save() { MainController::save(); }

engine::Task<void> Initializer::initialDataLoading() {
  load();

  // Started back to back so that their requests are outstanding together.
  engine::Task<ResultPair> catalog = MainController::syncGameCatalogDataFromRemote();
  engine::Task<ResultPair> titleData = MainController::syncTitleDataFromRemote();
  engine::Task<void> playersState = MainController::syncAllPlayersStateFromRemote();

  const int64_t catalogTaskId = LoadingTasks::nextTaskId();
  const int64_t titleDataTaskId = LoadingTasks::nextTaskId();
  const int64_t playersStateTaskId = LoadingTasks::nextTaskId();
  openLoadingScreen({catalogTaskId, titleDataTaskId, playersStateTaskId, AssetAddressHelper::PreloadTaskHashCode()});

  // The result pairs are the operations' own business; a failed refresh leaves the local data.
  std::vector<engine::Task<void>> refreshes;
  refreshes.push_back(reportedToLoadingScreen(std::move(catalog), catalogTaskId));
  refreshes.push_back(reportedToLoadingScreen(std::move(titleData), titleDataTaskId));
  refreshes.push_back(reportedToLoadingScreen(std::move(playersState), playersStateTaskId));
  engine::Task<void> allRefreshed = engine::whenAll(std::move(refreshes));
  co_await allRefreshed;

  // Not awaited; the handle is dropped at once so that a failure is logged when it happens.
  MainController::syncAllPlayersFolloweesFromRemote();

  while (!AssetAddressHelper::ArePreloadedAssetsReady()) co_await engine::delay(POLL_INTERVAL_MS);
  // Nothing on screen waits for the preload any more: the rest of the art may take the bandwidth.
  engine::AssetSystem::instance().setLoadingPriority(engine::LoadingPriority::High);
  reportDone(AssetAddressHelper::PreloadTaskHashCode());

  subscribeSaveWatchers();

  // Players come from the roster once the host names the guest, or from the home screen.
  while (MainController::getPlayers().empty()) co_await engine::delay(POLL_INTERVAL_MS);
  if (!MainController::getActivePlayer()) {
    const PlayerData first = MainController::getPlayers().front();
    MainController::switchPlayerById(first);
  }
}

}  // namespace corvane::game
