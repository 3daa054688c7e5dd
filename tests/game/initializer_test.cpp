/*
 * Tests the start-up loading: refreshes of the catalog, the configuration and the players, a wait
 * for preloaded art, and then a wait for a player who can be made active. The run gives the
 * loading screen four ids and removes each when its part is over; the probes here take the place
 * of that screen and of the error pop-up and record what they receive. One group of tests uses the
 * emulator as backend, the other works with no reachable backend or a bare facade. The loading
 * keeps its state in statics, so both groups reset it before and after each test.
 */
#include "game/controllers/initializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/corvane.h"
#include "engine/assets/asset_files.h"
#include "engine/assets/asset_system.h"
#include "engine/log.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/game_fixture.h"
#include "game/local_fixture.h"
#include "support/facade_fixture.h"

namespace corvane::game {
namespace {

using engine::AssetSystem;
using engine::LoadingPriority;

// Records what the loading asks of its screen. It installs itself as the process-wide screen and
// uninstalls on destruction, so it must be created before the run starts and outlive the part
// under test, and two probes must not overlap.
class LoadingScreenProbe : public LoadingTasks {
 public:
  LoadingScreenProbe() { LoadingTasks::install(this); }
  ~LoadingScreenProbe() override { LoadingTasks::install(nullptr); }

  void OpenUntilMultipleProcessAreDone(const std::vector<int64_t>& taskIds) override { opened.push_back(taskIds); }
  void RemoveCompletedTask(int64_t taskId) override {
    removed.push_back(taskId);
    // Called after the id is recorded, so the callback already sees it as removed.
    if (onRemove) onRemove(taskId);
  }
  bool wasRemoved(int64_t taskId) const { return std::count(removed.begin(), removed.end(), taskId) > 0; }
  // True once every id of every opening has been removed (removing an id it does not hold does
  // nothing on the screen).
  bool closed() const {
    // Multisets make repeated ids count: if two openings both hold 0, then 0 must be removed
    // twice. Removals beyond those wanted do no harm. With no opening at all the answer is false,
    // so a wait on closed() cannot end before the loading has begun.
    std::multiset<int64_t> wanted, gone(removed.begin(), removed.end());
    for (const auto& ids : opened) wanted.insert(ids.begin(), ids.end());
    return !opened.empty() && std::includes(gone.begin(), gone.end(), wanted.begin(), wanted.end());
  }

  std::vector<std::vector<int64_t>> opened;
  std::vector<int64_t> removed;
  std::function<void(int64_t)> onRemove;
};

// What the start-up hands to the screen that shows its error pop-up.
class FailurePopupProbe {
 public:
  FailurePopupProbe() {
    // The handler points at this probe, hence the reset in the destructor. resetLoadingState
    // clears the same hook, so a probe has to be made after that call.
    Initializer::onLoadingFailed = [this](const std::string& message) { shown.push_back(message); };
  }
  ~FailurePopupProbe() { Initializer::onLoadingFailed = nullptr; }
  std::vector<std::string> shown;
};

// Points the asset system at a test folder for one scope. The old root is saved by the member
// initializer, which runs before the constructor body changes it. The manifest is reloaded after
// both switches so that the labels match the root in force. The files must be written before this
// object is made.
struct AssetsFolder {
  std::filesystem::path previous = AssetSystem::instance().root();
  explicit AssetsFolder(const std::filesystem::path& root) {
    AssetSystem::instance().setRoot(root);
    AssetSystem::instance().reloadManifest();
  }
  ~AssetsFolder() {
    AssetSystem::instance().setRoot(previous);
    AssetSystem::instance().reloadManifest();
  }
};

constexpr const char* DEMO_GENERAL_ERROR = "We could not load the game. Please try again later.";

// Process-wide state the loading touches; each test starts as a fresh process would.
void resetLoadingState() {
  // While this flag is set, initialize() only reloads and does not set up a facade, so a leftover
  // true would change what the next test runs.
  Initializer::initialized = false;
  Initializer::onLoadingFailed = nullptr;
  MainController::clearWatchers();
  AssetAddressHelper::preLoadingTasks().clear();
  AssetAddressHelper::preloadedSprites().clear();
  // Zero means that no art preload is registered; the loading passes it on as its fourth id.
  AssetAddressHelper::PreloadTaskHashCode() = 0;
  AssetSystem::instance().setLoadingPriority(LoadingPriority::Normal);
}

// ---- Against the backend ------------------------------------------------------------------

class InitializerBackendTest : public testing::EmulatorGameTest {
 protected:
  void SetUp() override {
    EmulatorGameTest::SetUp();
    resetLoadingState();
  }
  void TearDown() override {
    // The base class drains open transfers by running frames, and those may still touch the
    // loading state, so the reset comes after it.
    EmulatorGameTest::TearDown();
    resetLoadingState();
  }

 public:
  // The fault table's lambdas and failing() are not members of the fixture and cannot reach the
  // protected failNext, so this public method passes the call on.
  void failNextFor(const std::string& operation, int count, int status) { failNext(operation, count, status); }
};

TEST_F(InitializerBackendTest, RefreshesEverythingBehindTheLoadingScreenAndSavesOnASwitch) {
  startFacade(testing::FAMILY_GUEST);
  drain();
  // Stored: the guest's roster, no catalog or configuration yet, an active id matching nobody.
  facade->getCorvaneData().activePlayerId = "nobody";
  facade->save();
  // Read back from the file to prove the starting point: without names, catalog or configuration
  // on disk, their later presence must come from the refreshes.
  const CorvaneData stored = facade->load(false);
  ASSERT_EQ(stored.players->size(), 3u);
  ASSERT_FALSE(stored.players->front().state->displayName) << "the roster alone knows no names";
  ASSERT_FALSE(stored.titleData);
  ASSERT_TRUE(!stored.catalog || stored.catalog->empty());
  // What is only in memory stays: an operation still under way has not saved it yet.
  facade->getCorvaneData().firstLaunchMark = true;

  struct Seen {
    bool catalog = false;
    bool titleData = false;
    bool playersNamed = false;
  };
  // What the controller held at the moment each id was removed. Checking after the run could not
  // tell whether an id left the screen before its data had arrived.
  std::map<int64_t, Seen> seenAtRemoval;
  LoadingScreenProbe loading;
  FailurePopupProbe popup;
  loading.onRemove = [&](int64_t taskId) {
    const auto& players = MainController::getPlayers();
    // Only the first two names are required, because the guest's third wearable has no player in
    // the backend and gets no display name.
    seenAtRemoval[taskId] = {!MainController::getCatalog().empty(), MainController::getTitleData() != nullptr,
                             players.size() == 3 && players[0].state->displayName && players[1].state->displayName};
  };

  Initializer::initialize();
  EXPECT_EQ(Corvane::getInstance(), facade) << "the facade in force is taken, not replaced";
  EXPECT_TRUE(Initializer::initialized);
  // initialize() returns with the refreshes still under way; settle runs the frames in which they
  // finish.
  ASSERT_TRUE(settle([&] { return loading.closed(); }));

  ASSERT_EQ(loading.opened.size(), 1u);
  const auto& ids = loading.opened.front();
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[3], 0) << "no art preload registered";
  // The three refresh ids must differ, or removing one would count for another.
  EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.begin() + 3).size(), 3u);
  EXPECT_EQ(loading.removed.back(), ids[3]) << "the art is waited for after the three refreshes";
  // Each id leaves the screen when its own refresh is over.
  EXPECT_TRUE(seenAtRemoval[ids[0]].catalog);
  EXPECT_TRUE(seenAtRemoval[ids[1]].titleData);
  EXPECT_TRUE(seenAtRemoval[ids[2]].playersNamed);

  const auto catalog = json::read<std::vector<CatalogItem>>(testing::demoFile("catalog.json"));
  EXPECT_EQ(MainController::getCatalog().size(), catalog.size());
  // A copy, because the players are still needed after further frames and a switch that may change
  // the controller's own list.
  const std::vector<PlayerData> players = MainController::getPlayers();
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0].state->displayName, "CaptainLeo");
  EXPECT_EQ(players[1].state->displayName, "ZoeZap");
  ASSERT_TRUE(MainController::getActivePlayer());
  // The stored active id matched nobody, so the run had to choose, and it takes the first player.
  EXPECT_EQ(MainController::getActivePlayerId(), players[0].state->playerId);
  EXPECT_EQ(AssetSystem::instance().loadingPriority(), LoadingPriority::High);
  EXPECT_TRUE(facade->getCorvaneData().firstLaunchMark) << "the record in memory was not replaced by the file";
  EXPECT_TRUE(popup.shown.empty()) << "nothing failed";

  drain();
  EXPECT_FALSE(requestsTo("getPlayerFollowees").empty()) << "the followees were refreshed after the states";

  // The switch itself only changes memory; the watcher the loading installed writes the file.
  const PlayerData second = players[1];
  // Shows that the file does not hold the second player's id yet; otherwise the check after the
  // switch would prove nothing.
  ASSERT_NE(facade->load(false).activePlayerId, second.state->playerId);
  MainController::switchPlayerById(second);
  EXPECT_EQ(facade->load(false).activePlayerId, second.state->playerId);
}

// The host may name the guest only after the loading has refreshed the (still empty) roster, or the
// roster's answers may come after that refresh began: the players it brings are refreshed and
// announced all the same, each once.
TEST_F(InitializerBackendTest, PlayersTheRosterBringsAfterTheRefreshAreRefreshedAndAnnounced) {
  engine::LogCapture quiet;
  // startFacade is not used here, as it would deliver the guest id and fill the roster before the
  // loading starts.
  facade = Corvane::initialize(config());
  LoadingScreenProbe loading;
  Initializer::initialize();
  ASSERT_TRUE(settle([&] { return loading.closed(); }));
  drain();
  ASSERT_TRUE(MainController::getPlayers().empty());
  // With no state fetch so far, the three counted at the end all belong to the late players.
  ASSERT_TRUE(requestsTo("getPlayerState").empty());
  // Drops earlier messages so that the ADD_PLAYER count covers only the players who arrive from
  // here on.
  hostTexts.clear();

  await(facade->receiveTalerisId(testing::FAMILY_GUEST));
  // The guest's third wearable has no player in the backend yet: it stays known by its wearable.
  ASSERT_TRUE(settle([&] {
    const auto& players = MainController::getPlayers();
    return players.size() == 3 && players[0].state->displayName && players[1].state->displayName;
  })) << "the late players were not refreshed";
  // Followees are fetched after the states, so the names can be there while those requests are
  // still open; the counts below need them finished.
  drain();
  EXPECT_EQ(MainController::getPlayers()[0].state->displayName, "CaptainLeo");
  EXPECT_EQ(MainController::getPlayers()[1].state->displayName, "ZoeZap");
  // The player unknown to the backend is asked for too, which makes three fetches although only
  // two names arrive.
  EXPECT_EQ(requestsTo("getPlayerState").size(), 3u) << "one state fetch per player";
  EXPECT_EQ(requestsTo("getPlayerFollowees").size(), 3u) << "one followee fetch per player, after its state";
  const auto announced = std::count_if(hostTexts.begin(), hostTexts.end(), [](const std::string& text) {
    return text.find("ADD_PLAYER") != std::string::npos;
  });
  EXPECT_EQ(announced, 3);
  ASSERT_TRUE(MainController::getActivePlayer());
  const CorvaneData onDisk = facade->load(false);
  ASSERT_TRUE(onDisk.players && onDisk.players->size() == 3u);
  EXPECT_TRUE(onDisk.players->front().state->displayName) << "the refreshed states reach the file";
}

// Whatever fails during the start-up, the run gets past the loading screen, installs the save
// watchers and hands the general error text to the error pop-up.
struct StartUpFault {
  // One way for the start-up to go wrong. inject runs once the facade is ready and before the
  // loading starts. configurationArrives selects the expected pop-up text: the one from the
  // downloaded configuration, or the built-in one when that download is what fails.
  const char* name;
  std::function<void(InitializerBackendTest&)> inject;
  bool configurationArrives;
};

// Lets the test framework print a case by its name; a struct without a printer would be shown as
// raw bytes.
void PrintTo(const StartUpFault& fault, std::ostream* os) { *os << fault.name; }

class InitializerFaultTest : public InitializerBackendTest, public ::testing::WithParamInterface<StartUpFault> {
 protected:
  std::filesystem::path assetsRoot() const { return dataDir.path() / "assets"; }
};

TEST_P(InitializerFaultTest, TheLoadingEndsWithTheSaveWatchersInAndTheGeneralErrorShown) {
  startFacade(testing::FAMILY_GUEST);
  drain();
  // Art of the start-up: one sprite present, one listed under a second label but missing.
  testing::writeFile(assetsRoot() / "Art/Sprites/Avatars/avatar01.png", testing::pngBytes(32, 32));
  // "Broken" mixes a file that exists with one that does not, so its load fails on one sprite
  // while the other is fine.
  testing::writeFile(assetsRoot() / "manifest.json",
                     R"({"labels": {"Avatars": ["Art/Sprites/Avatars/avatar01.png"],
                                    "Broken": ["Art/Sprites/Avatars/avatar01.png", "Art/Sprites/Avatars/gone.png"]}})");
  // Has to be in place before inject, because the preload cases look up their labels in this
  // manifest.
  const AssetsFolder assets(assetsRoot());
  engine::LogCapture log;
  // Comes after the roster has loaded and drained, so the planted failures hit the loading's own
  // requests and the guest still has players.
  GetParam().inject(*this);

  LoadingScreenProbe loading;
  FailurePopupProbe popup;
  Initializer::initialize();
  // Twice the default bound of 15 seconds, since failing downloads are retried before their
  // refresh counts as over.
  ASSERT_TRUE(settle([&] { return loading.closed(); }, std::chrono::seconds(30))) << "the loading screen stays open";
  ASSERT_EQ(loading.opened.size(), 1u);
  // Exactly one message is expected per run, even where several requests fail, as with the states
  // of three players.
  EXPECT_EQ(popup.shown,
            std::vector<std::string>{GetParam().configurationArrives ? DEMO_GENERAL_ERROR
                                                                     : Initializer::GENERAL_ERROR_MESSAGE});
  EXPECT_FALSE(log.texts(engine::LogLevel::Error).empty()) << "what failed is logged";

  // The save watchers are in: a switch writes the file.
  ASSERT_TRUE(settle([&] { return MainController::getActivePlayer() != nullptr; }));
  const std::vector<PlayerData> players = MainController::getPlayers();
  ASSERT_GE(players.size(), 2u);
  MainController::switchPlayerById(players[1]);
  EXPECT_EQ(facade->load(false).activePlayerId, players[1].state->playerId);
}

void failing(InitializerBackendTest& test, const char* operation);

// The generator at the end turns each case's name into part of the test name, so names must be
// unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    StartUp, InitializerFaultTest,
    ::testing::Values(
        StartUpFault{"CatalogDownloadFails", [](InitializerBackendTest& t) { failing(t, "getGameCatalog"); }, true},
        StartUpFault{"ConfigurationDownloadFails",
                     [](InitializerBackendTest& t) { failing(t, "getGameConfiguration"); }, false},
        StartUpFault{"PlayerStatesFail", [](InitializerBackendTest& t) { failing(t, "getPlayerState"); }, true},
        StartUpFault{"ACatalogWatcherThrows",
                     [](InitializerBackendTest&) {
                       // The download itself succeeds here; the error comes out of a subscriber
                       // when the new catalog is announced. It shows that an exception in foreign
                       // code does not hold the loading screen open.
                       Corvane::getInstance()->subscribeToUpdatedCatalog(
                           [](const std::vector<CatalogItem>&) { throw std::runtime_error("catalog watcher broke"); });
                     },
                     true},
        StartUpFault{"ASpriteIsMissing",
                     [](InitializerBackendTest&) { AssetAddressHelper::PreloadSpritesWithLabel("Broken", true); },
                     true},
        StartUpFault{"APreloadLabelIsUnknown",
                     [](InitializerBackendTest&) { AssetAddressHelper::PreloadSpritesWithLabel("NoSuchLabel", true); },
                     true}),
    [](const ::testing::TestParamInfo<StartUpFault>& info) { return std::string(info.param.name); });

// ---- Without a backend --------------------------------------------------------------------

class InitializerOfflineTest : public testing::FacadeFixture {
 protected:
  void SetUp() override {
    FacadeFixture::SetUp();
    resetLoadingState();
  }
  void TearDown() override {
    resetLoadingState();
    FacadeFixture::TearDown();
  }
};

TEST_F(InitializerOfflineTest, WithoutNetworkOrDataTheScreenClosesAndTheRunWaitsForAFirstPlayer) {
  auto facade = Corvane::initialize(testing::offlineConfig());
  LoadingScreenProbe loading;
  // Called directly instead of through initialize(), to get the task and be able to ask whether
  // the run is done.
  auto run = Initializer::initialDataLoading();
  ASSERT_TRUE(runUntil([&] { return loading.closed(); })) << "the failed refreshes still count as finished";
  ASSERT_EQ(loading.opened.size(), 1u);

  // Gives a run that wrongly finishes without players enough frames to show it.
  frames(40);
  EXPECT_FALSE(run.done()) << "without players the run keeps waiting";
  EXPECT_FALSE(MainController::getActivePlayer());

  // A player arrives without being made active (as the home screen's reconciliation adds them).
  const PlayerData maya = testing::demoPlayer("MayaBlaze");
  facade->getCorvaneData().players = std::vector<PlayerData>{maya};
  // With no active id set, the run has to make the switch itself, and the check on the file below
  // shows that its save watcher was already installed.
  facade->getCorvaneData().activePlayerId.reset();
  ASSERT_TRUE(runUntil([&] { return run.done(); }, 50));
  run.result();
  EXPECT_EQ(MainController::getActivePlayerId(), maya.state->playerId);
  EXPECT_EQ(facade->load(false).activePlayerId, maya.state->playerId) << "the switch was saved";
}

TEST_F(InitializerOfflineTest, WithTheBackendDownTheLoadingEndsAndTheGeneralErrorIsShown) {
  // Nothing listens on the backend's port: every request is refused.
  auto facade = Corvane::initialize(testing::offlineConfig());
  const PlayerData maya = testing::demoPlayer("MayaBlaze");
  const PlayerData zoe = testing::demoPlayer("ZoeZap");
  // With players and a valid active id in memory, the run does not have to wait for a first player
  // and can end although each refresh fails.
  facade->getCorvaneData().players = std::vector<PlayerData>{maya, zoe};
  facade->getCorvaneData().activePlayerId = maya.state->playerId;
  engine::LogCapture log;
  LoadingScreenProbe loading;
  FailurePopupProbe popup;
  auto run = Initializer::initialDataLoading();
  // Waits for both signs, as the screen closing and the pop-up need not fall in the same frame.
  ASSERT_TRUE(runUntil([&] { return loading.closed() && !popup.shown.empty(); }, 3000));
  EXPECT_EQ(popup.shown, std::vector<std::string>{Initializer::GENERAL_ERROR_MESSAGE}) << "no configuration, no text";
  ASSERT_TRUE(runUntil([&] { return run.done(); }, 50));
  run.result();
  MainController::switchPlayerById(zoe);
  EXPECT_EQ(facade->load(false).activePlayerId, zoe.state->playerId) << "the save watchers are in";
}

TEST_F(InitializerOfflineTest, InitializingAgainOnlyReloads) {
  LoadingScreenProbe loading;
  // No facade exists at this point, so the call has to make one itself, from the default
  // configuration.
  Initializer::initialize();
  auto made = Corvane::getInstance();
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->isFull()) << "a facade of the default configuration";
  EXPECT_TRUE(Initializer::initialized);
  ASSERT_EQ(loading.opened.size(), 1u);

  // Removes the facade but leaves Initializer::initialized set, so the second call skips the
  // set-up and goes straight to the loading.
  Corvane::deinit();
  Initializer::initialize();
  EXPECT_FALSE(Corvane::getInstance()) << "the facade is set up once only";
  ASSERT_EQ(loading.opened.size(), 2u) << "the loading ran again";
  const auto& first = loading.opened[0];
  const auto& again = loading.opened[1];
  // Only the three refresh ids are compared. The fourth is the art id, which is 0 in both runs
  // because nothing is preloaded.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::count(first.begin(), first.end(), again[i]), 0) << "each run's refreshes have their own ids";
  }
  // The two openings end in 0 each, so this holds only if 0 was removed twice, along with the six
  // refresh ids.
  EXPECT_TRUE(loading.closed()) << "without a facade every refresh is over at once";
}

TEST_F(InitializerOfflineTest, TheArtIsWaitedForOnlyWhenAPreloadIsRegistered) {
  const auto root = dataDir.path() / "assets";
  testing::writeFile(root / "Art/Sprites/Avatars/avatar01.png", testing::pngBytes(32, 32));
  testing::writeFile(root / "manifest.json", R"({"labels": {"Avatars": ["Art/Sprites/Avatars/avatar01.png"]}})");
  const AssetsFolder assets(root);

  // A bare facade: every refresh is over within the call, so only the art can hold the run up.
  Corvane::initialize(CorvaneConfig{});
  struct Case {
    const char* name;
    bool preload;
  };
  const Case cases[] = {{"nothing preloaded", false}, {"a preload still loading", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the preload, because it sets the registered id back to 0. It also returns
    // the priority to Normal, so the High left by the first case cannot satisfy the second.
    resetLoadingState();
    engine::SpriteLabelLoad preload;
    if (c.preload) preload = AssetAddressHelper::PreloadSpritesWithLabel("Avatars", true);
    const int64_t preloadId = AssetAddressHelper::PreloadTaskHashCode();
    LoadingScreenProbe loading;

    Initializer::reinit();
    ASSERT_EQ(loading.opened.size(), 1u);
    EXPECT_EQ(loading.opened[0][3], preloadId);
    // No frame has run since reinit(). Without a preload the id 0 is already gone and the priority
    // already High; with one, both have to wait until the sprites are loaded.
    EXPECT_EQ(loading.wasRemoved(preloadId), !c.preload);
    EXPECT_EQ(AssetSystem::instance().loadingPriority() == LoadingPriority::High, !c.preload);
    if (!c.preload) continue;

    ASSERT_TRUE(runUntil([&] { return preload.isDone(); }, 100));
    ASSERT_TRUE(preload.succeeded()) << preload.error();
    // A separate wait, because the run may notice the finished load only some frames after the
    // load reports it.
    ASSERT_TRUE(runUntil([&] { return loading.wasRemoved(preloadId); }, 20));
    EXPECT_EQ(AssetSystem::instance().loadingPriority(), LoadingPriority::High);
  }
}

TEST_F(InitializerOfflineTest, APreloadStartedAfterTheScreenOpenedStillLetsItClose) {
  const auto root = dataDir.path() / "assets";
  testing::writeFile(root / "Art/Sprites/Avatars/avatar01.png", testing::pngBytes(32, 32));
  testing::writeFile(root / "manifest.json", R"({"labels": {"Avatars": ["Art/Sprites/Avatars/avatar01.png"]}})");
  const AssetsFolder assets(root);
  Corvane::initialize(CorvaneConfig{});
  // The first preload is under way when the run starts; the next one (the asset bundle address
  // arrived late) starts after the screen has opened.
  auto first = AssetAddressHelper::PreloadSpritesWithLabel("Avatars", true);
  LoadingScreenProbe loading;
  Initializer::reinit();
  ASSERT_EQ(loading.opened.size(), 1u);
  // The screen now holds the first preload's id. The call below registers another load, and if the
  // run removed that newer id instead, first.id() would stay on the screen and closed() would
  // never become true.
  EXPECT_EQ(loading.opened[0][3], first.id());
  auto later = AssetAddressHelper::PreloadSpritesWithLabel("Avatars", true);
  ASSERT_TRUE(runUntil([&] { return first.isDone() && later.isDone(); }, 100));
  EXPECT_TRUE(runUntil([&] { return loading.closed(); }, 20)) << "the id the screen was given is removed";
}

TEST_F(InitializerOfflineTest, AFailingStepEndsTheRunAndIsLoggedAsAnError) {
  engine::LogCapture log;
  // This watcher throws when the run makes its first player active, which puts the failure in a
  // step after the refreshes.
  MainController::subscribeToSwitchActivePlayer([](const std::string&) { throw std::runtime_error("switch refused"); });
  Initializer::initialize();
  // Added after initialize() and with no active id: the run is waiting for a player by then, finds
  // this one, switches to it and meets the throwing watcher.
  MainController::getLocalData()->players = std::vector<PlayerData>{testing::demoPlayer("MayaBlaze")};

  // initialize() hands the test no task to examine, so the error log is where the failure is
  // looked for. A substring match allows for other text around the message.
  auto loggedAsError = [&] {
    auto errors = log.texts(engine::LogLevel::Error);
    return std::any_of(errors.begin(), errors.end(),
                       [](const std::string& text) { return text.find("switch refused") != std::string::npos; });
  };
  EXPECT_TRUE(runUntil(loggedAsError, 50));
}

void failing(InitializerBackendTest& test, const char* operation) {
  // More than the catalog's and the configuration's retries.
  test.failNextFor(operation, 1000, 503);
}

}  // namespace
}  // namespace corvane::game
