#include "game/controllers/initializer.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/corvane.h"
#include "core/observer.h"
#include "core/store/corvane_data.h"
#include "engine/assets/asset_system.h"
#include "engine/log.h"
#include "engine/main_loop.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/result_pair.h"

namespace corvane::game {
namespace {

std::set<std::string> artifactsOf(const std::vector<PlayerData>& players) {
  std::set<std::string> artifacts;
  for (const auto& player : players) {
    if (auto artifactId = player.getArtifactId()) artifacts.insert(*artifactId);
  }
  return artifacts;
}

// A player known only by its wearable that the loading's state refresh did not cover: a roster
// built after that refresh began brought it. Players made on this device came with their state.
bool broughtLate(const PlayerData& player, const std::set<std::string>& artifactsInRefresh) {
  const auto artifactId = player.getArtifactId();
  return artifactId && !player.sessionToken && !artifactsInRefresh.contains(*artifactId);
}

template <class Keep>
std::vector<PlayerData> playersWhere(Keep keep) {
  std::vector<PlayerData> out;
  for (const auto& player : MainController::getPlayers()) {
    if (keep(player)) out.push_back(player);
  }
  return out;
}

engine::Task<void> holdingSavesUntilDone(engine::Task<void> work, std::shared_ptr<Corvane::SaveHold> saves) {
  (void)saves;
  co_await work;
}

constexpr int64_t POLL_INTERVAL_MS = 100;

// The loading screen may be installed or replaced between two reports: ask for it each time.
void openLoadingScreen(const std::vector<int64_t>& taskIds) {
  if (LoadingTasks* loading = LoadingTasks::current()) loading->OpenUntilMultipleProcessAreDone(taskIds);
}

void reportDone(int64_t taskId) {
  if (LoadingTasks* loading = LoadingTasks::current()) loading->RemoveCompletedTask(taskId);
}

// What went wrong during one run; the run goes on regardless and says so at its end.
struct LoadingFailures {
  std::vector<std::string> causes;
  void add(std::string what, std::string why) {
    engine::log::error("Start-up: " + what + " failed" + (why.empty() ? std::string() : ": " + why));
    causes.push_back(std::move(what));
  }
};

// Finishes after the loading screen has been told, so whoever waits on it (the routine) never gets
// ahead of the screen. Never fails: a failed result or an exception is noted in failures.
engine::Task<void> reportedToLoadingScreen(engine::Task<ResultPair> operation, int64_t taskId, std::string what,
                                           std::shared_ptr<LoadingFailures> failures) {
  try {
    ResultPair result = co_await operation;
    if (!result.success) failures->add(std::move(what), result.message);
  } catch (const std::exception& e) {
    failures->add(std::move(what), e.what());
  } catch (...) {
    failures->add(std::move(what), {});
  }
  reportDone(taskId);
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
void startLoading() { engine::detach(Initializer::initialDataLoading()); }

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
  auto failures = std::make_shared<LoadingFailures>();
  // The refreshes below save as their answers come in; one write once they are all in takes them.
  // Shared with the followee refresh, which may end after the loading: the last one lets go.
  std::shared_ptr<Corvane::SaveHold> saves;
  if (auto facade = Corvane::getInstance()) saves = std::make_shared<Corvane::SaveHold>(facade->holdSaves());
  try {
    load();
  } catch (const std::exception& e) {
    failures->add("loading the local data", e.what());
  }

  // Started back to back so that their requests are outstanding together.
  engine::Task<ResultPair> catalog = MainController::syncGameCatalogDataFromRemote();
  engine::Task<ResultPair> titleData = MainController::syncTitleDataFromRemote();
  // By wearable: the refresh replaces the temporary id of a player known only by its wearable.
  const std::set<std::string> artifactsInRefresh = artifactsOf(MainController::getPlayers());
  engine::Task<ResultPair> playersState = MainController::syncAllPlayersStateFromRemote();

  const int64_t catalogTaskId = LoadingTasks::nextTaskId();
  const int64_t titleDataTaskId = LoadingTasks::nextTaskId();
  const int64_t playersStateTaskId = LoadingTasks::nextTaskId();
  const int64_t preloadTaskId = AssetAddressHelper::PreloadTaskHashCode();
  openLoadingScreen({catalogTaskId, titleDataTaskId, playersStateTaskId, preloadTaskId});

  // A failed refresh leaves the local data as it is; the loading goes on with what there is.
  std::vector<engine::Task<void>> refreshes;
  refreshes.push_back(reportedToLoadingScreen(std::move(catalog), catalogTaskId, "the catalog refresh", failures));
  refreshes.push_back(
      reportedToLoadingScreen(std::move(titleData), titleDataTaskId, "the game configuration refresh", failures));
  refreshes.push_back(
      reportedToLoadingScreen(std::move(playersState), playersStateTaskId, "the player state refresh", failures));
  engine::Task<void> allRefreshed = engine::whenAll(std::move(refreshes));
  co_await allRefreshed;

  // Not awaited; the handle is dropped at once so that a failure is logged when it happens. It
  // shares the hold: the followees' answers go in the one write after the refreshes.
  // The players a late roster brings have theirs fetched after their states, further down.
  std::vector<PlayerData> covered = playersWhere(
      [&](const PlayerData& p) { return !broughtLate(p, artifactsInRefresh); });
  try {
    engine::detach(holdingSavesUntilDone(MainController::syncPlayersFolloweesFromRemote(std::move(covered)), saves));
  } catch (const std::exception& e) {
    engine::log::warning(std::string("Start-up: the followee refresh did not start: ") + e.what());
  }

  // Every preload finishes, failed or not; a failure only costs pictures (they show the placeholder).
  while (!AssetAddressHelper::ArePreloadedAssetsReady()) co_await engine::delay(POLL_INTERVAL_MS);
  for (auto& failure : AssetAddressHelper::FailedPreloads()) failures->add("the art preload", std::move(failure));
  // Nothing on screen waits for the preload any more: the rest of the art may take the bandwidth.
  engine::AssetSystem::instance().setLoadingPriority(engine::LoadingPriority::High);
  // The id handed to the screen goes, also when a preload started since has taken the latest id
  // (the asset bundle address can arrive after the home screen started): else it stays open.
  reportDone(preloadTaskId);
  if (AssetAddressHelper::PreloadTaskHashCode() != preloadTaskId) reportDone(AssetAddressHelper::PreloadTaskHashCode());

  subscribeSaveWatchers();
  if (!failures->causes.empty()) reportLoadingFailure();

  // Players come from the roster once the host names the guest, or from the home screen. A roster
  // that could not be built is said once, and the wait goes on: a later guest id may bring players.
  bool rosterFailureShown = !failures->causes.empty();
  while (MainController::getPlayers().empty()) {
    if (!rosterFailureShown) {
      if (auto failure = MainController::getRosterFailure()) {
        engine::log::error("Start-up: the roster could not be built: " + *failure);
        reportLoadingFailure();
        rosterFailureShown = true;
      }
    }
    co_await engine::delay(POLL_INTERVAL_MS);
  }
  // Until the players are in (and, for a late roster, refreshed) the saves stay held: what the
  // refreshes and the roster brought can be fetched again, and goes to the disk in one write. A
  // player made on this device is written at once all the same.
  co_await refreshPlayersTheRosterBroughtLate(artifactsInRefresh);
  saves.reset();
  if (!MainController::getActivePlayer()) {
    const PlayerData first = MainController::getPlayers().front();
    MainController::switchPlayerById(first);
  }
}

// Nothing else would fetch the names and points of the players a late roster brings, nor tell the
// host about them; their followees come after their states, as for the others.
engine::Task<void> Initializer::refreshPlayersTheRosterBroughtLate(std::set<std::string> artifactsInRefresh) {
  std::vector<PlayerData> late = playersWhere([&](const PlayerData& p) { return broughtLate(p, artifactsInRefresh); });
  if (late.empty()) co_return;
  engine::log::info("Start-up: refreshing " + std::to_string(late.size()) +
                    " players the roster brought after the refresh");
  const std::set<std::string> lateArtifacts = artifactsOf(late);
  try {
    const ResultPair refreshed = co_await MainController::syncPlayersStateFromRemote(std::move(late));
    if (!refreshed.success) engine::log::warning("Start-up: a late player's refresh failed");
    // Taken again: the refresh gave players known by their wearable alone their backend ids.
    co_await MainController::syncPlayersFolloweesFromRemote(playersWhere([&](const PlayerData& p) {
      const auto artifactId = p.getArtifactId();
      return artifactId && lateArtifacts.contains(*artifactId);
    }));
  } catch (const std::exception& e) {
    engine::log::warning(std::string("Start-up: the late players' refresh failed: ") + e.what());
  }
}

void Initializer::reportLoadingFailure() {
  std::string message = MainController::getTitleData() ? MainController::getLocalizedText(GENERAL_ERROR_TEXT_ID) : "";
  if (message.empty()) message = GENERAL_ERROR_MESSAGE;
  if (!onLoadingFailed) return;
  try {
    onLoadingFailed(message);
  } catch (const std::exception& e) {
    engine::log::error(std::string("Start-up: the failure could not be shown: ") + e.what());
  }
}

}  // namespace corvane::game
