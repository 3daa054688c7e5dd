/*
 * Checks the controller's behaviour that needs no backend: error texts, look-ups, stored marks and
 * stamps, watcher calls and which facade is in charge. Most tests change the fixture's local data
 * directly, call a static controller method and then read the result from memory or through the
 * facade's load. One test runs without a facade to pin down the answers given then, and the last
 * replaces the facade to show that the controllers follow the new one. Time comes from a manual
 * clock, so stamps can be compared exactly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "core/store/persistence.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/local_fixture.h"

namespace corvane::game {
namespace {

using testing::LocalGameTest;

// Builds a response with an error part and no status part. Either argument may be absent, which
// lets the table below cover a code without a message.
ErrorResponse withError(std::optional<int64_t> code, std::optional<std::string> message) {
  ErrorResponse e;
  e.error = ErrorData{std::move(message), std::nullopt, code, std::nullopt, std::nullopt};
  return e;
}
// The counterpart with only a status part. It has no message to fall back on.
ErrorResponse withStatus(std::optional<int64_t> code) {
  ErrorResponse e;
  e.status = ErrorStatus{code, std::nullopt, std::nullopt};
  return e;
}

TEST_F(LocalGameTest, HandleErrorTurnsEveryErrorShapeIntoItsText) {
  const std::string timeout = "The connection timed out. Please try again.";
  // Both parts carry a code, and each code has its own text, so the text returned shows which part
  // was used.
  ErrorResponse both = withError(404, "server says");
  both.status = ErrorStatus{503, std::nullopt, std::nullopt};
  ErrorResponse errorWithoutCode = withError(std::nullopt, "no code");
  errorWithoutCode.status = ErrorStatus{500, std::nullopt, std::nullopt};
  struct Case {
    const char* name;
    std::optional<ErrorResponse> error;
    std::string withTexts;
    // The expected answer once the texts are gone: the error part's own message if there is one,
    // otherwise an empty string.
    std::string withoutConfiguration;
  };
  const Case cases[] = {
      {"no error record", std::nullopt, timeout, ""},
      {"error code with a text", withError(404, "server says"), "We could not find that player.", "server says"},
      {"error code without a text", withError(777, "Boom"), "Boom", "Boom"},
      {"error code, no text, no message", withError(777, std::nullopt), "", ""},
      {"status code with a text", withStatus(503), "The game service is under maintenance. Please try again soon.", ""},
      {"status code without a text", withStatus(418), "", ""},
      {"error wins over status", both, "We could not find that player.", "server says"},
      {"error part without code falls to status", errorWithoutCode, "The server had a problem. Please try again later.",
       ""},
      {"only the HTTP code", ErrorResponse::withCode(500), timeout, ""},
      {"local failure without codes", ErrorResponse::local(0, "NoResponse", "refused"), timeout, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MainController::handleError(c.error), c.withTexts);
  }
  // The texts live in the title data. Removing it after the first loop runs the same cases again
  // without them, so 404 now gives "server says" and the timeout text becomes empty.
  data().titleData.reset();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", no configuration");
    EXPECT_EQ(MainController::handleError(c.error), c.withoutConfiguration);
  }
}

TEST_F(LocalGameTest, LookupsAnswerFromTheLocalData) {
  EXPECT_EQ(MainController::getPlayers().size(), 2u);
  ASSERT_TRUE(MainController::getActivePlayer());
  EXPECT_EQ(MainController::getActivePlayer()->state->displayName, "MayaBlaze");
  const std::string zoeId = *data().players->at(1).state->playerId;
  EXPECT_EQ(MainController::getPlayerById(zoeId), &data().players->at(1));
  // Dropping the first character leaves a true suffix of a real id, which a loose comparison would
  // accept.
  EXPECT_EQ(MainController::getPlayerById(zoeId.substr(1)), nullptr) << "ids match exactly";
  EXPECT_EQ(MainController::getPlayersLimit(), 8);
  EXPECT_EQ(MainController::getMissionCatalog().size(), 6u);

  data().catalog->push_back(CatalogItem{});
  // The item is otherwise blank. Its class has a capital letter and so is not recognised, and that
  // one item turns six missions into none.
  data().catalog->back().itemClass = "Mission";
  EXPECT_TRUE(MainController::getMissionCatalog().empty()) << "one class that is no enumerator name empties the result";

  data().players->push_back(PlayerData{});
  // Searching for an empty id would hit the blank player if a missing state were treated as an
  // empty id.
  EXPECT_EQ(MainController::getPlayerById(""), nullptr) << "a player without state never matches";
  // An active id that matches no player must give null and empty answers, not the first player.
  data().activePlayerId = "nobody";
  EXPECT_EQ(MainController::getActivePlayer(), nullptr);
  EXPECT_EQ(MainController::getActivePlayerState(), nullptr);
  EXPECT_FALSE(MainController::getActivePlayerActiveMissionId());
}

// A plain TEST, because the fixture used elsewhere here sets up a facade. The runtime is built by
// hand instead.
TEST(MainControllerWithoutFacade, AnswersAtOnceAndNeverThrows) {
  corvane::testing::TempDir dir;
  engine::ManualClock clock;
  // Declared after the directory and the clock it uses, so it is destroyed before them.
  engine::Runtime runtime(engine::PlatformSettings{dir.path()}, &clock);
  // Drops a facade that an earlier test in the same process may have left in place.
  Corvane::deinit();
  EXPECT_EQ(MainController::getLocalData(), nullptr);
  EXPECT_TRUE(MainController::getPlayers().empty());
  EXPECT_FALSE(MainController::isFirstLaunch());
  EXPECT_EQ(MainController::getPlayersLimit(), 0);
  EXPECT_EQ(MainController::handleError(std::nullopt), "");
  struct Case {
    const char* name;
    // Holds the task itself: the call is made while the table is built, and without a facade it
    // has to finish there.
    engine::Task<ResultPair> task;
    ResultPair expected;
  };
  // Downloads and addExistingPlayerToApp answer ok when there is no facade, while the calls that
  // would change something answer with a failure that has no message.
  const Case cases[] = {
      {"createPlayer", MainController::createPlayer("a", "b"), ResultPair::failed()},
      {"setPlayerName", MainController::setPlayerName(PlayerData{}, "a"), ResultPair::failed()},
      {"addFollowee", MainController::addFolloweeForActivePlayer("x"), ResultPair::failed()},
      {"addFolloweeByName", MainController::addFolloweeByNameForActivePlayer("x"), ResultPair::failed()},
      {"syncTitleData", MainController::syncTitleDataFromRemote(), ResultPair::ok()},
      {"syncCatalog", MainController::syncGameCatalogDataFromRemote(), ResultPair::ok()},
      {"syncPlayerState", MainController::syncPlayerStateFromRemote(PlayerData{}, true), ResultPair::ok()},
      {"syncFollowees", MainController::syncFolloweesFromRemote(PlayerData{}), ResultPair::ok()},
      {"addExistingPlayer", MainController::addExistingPlayerToApp(PlayerData{}), ResultPair::ok()},
      {"grantItems", MainController::grantItems({}, PlayerData{}), ResultPair::failed()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is awaited, so a task that waited for a later turn would be caught here. It is an
    // ASSERT because the result is read next.
    ASSERT_TRUE(c.task.done());
    EXPECT_EQ(c.task.result(), c.expected);
  }
  std::vector<std::string> told;
  MainController::subscribeToSwitchActivePlayer([&](const std::string& id) { told.push_back(id); });
  auto removal = MainController::removePlayer("someone");
  ASSERT_TRUE(removal.done());
  EXPECT_EQ(told, std::vector<std::string>{""}) << "removePlayer only notifies";
  // The watcher refers to a local vector, while the subscription belongs to the controller and
  // would outlive it.
  MainController::clearWatchers();
}

TEST_F(LocalGameTest, FirstLaunchMarkAndBlasterSyncRecordAreSaved) {
  // False means the app has not been started before, so isFirstLaunch answers true until the mark
  // is set.
  data().firstLaunchMark = false;
  EXPECT_TRUE(MainController::isFirstLaunch());
  MainController::markFirstLaunch();
  EXPECT_FALSE(MainController::isFirstLaunch());
  frames(1);  // saves are handed to the writer thread at the end of the turn
  // Waits for the writer thread, without which the file check below would race with the write.
  facade->persistence()->settle();
  ASSERT_TRUE(std::filesystem::exists(dataFile()));

  EXPECT_EQ(MainController::getLastBlasterSyncTime(), 0);
  MainController::setBlasterSyncPlayers({"MayaBlaze"});
  EXPECT_TRUE(MainController::getLastBlasterSyncedPlayers().empty()) << "no record yet: players are not stored";
  MainController::setBlasterSyncTime();
  // This stamp is in seconds, unlike a player's lastLocalUpdateTime, which is in milliseconds. The
  // players are kept only once it exists, so the time has to be set first.
  EXPECT_EQ(MainController::getLastBlasterSyncTime(), clock.unixSeconds());
  MainController::setBlasterSyncPlayers({"MayaBlaze", "ZoeZap"});
  EXPECT_EQ(MainController::getLastBlasterSyncedPlayers(), (std::vector<std::string>{"MayaBlaze", "ZoeZap"}));
  MainController::setBlasterSyncPlayers({});
  EXPECT_EQ(MainController::getLastBlasterSyncTime(), 0) << "an empty list resets the window";

  auto onDisk = facade->load(false);
  EXPECT_TRUE(onDisk.firstLaunchMark);
  ASSERT_TRUE(onDisk.lastHardwareSyncTime);
  // Resetting clears the time inside the record; the record itself stays in the file.
  EXPECT_FALSE(onDisk.lastHardwareSyncTime->syncTime);
}

TEST_F(LocalGameTest, ActiveMissionChangesOnlyWhenItDiffers) {
  std::vector<std::string> told;
  MainController::subscribeToChangeActiveMissionId([&](const std::string& id) { told.push_back(id); });
  PlayerData& maya = *MainController::getActivePlayer();
  maya.activeMissionId = "mission02";
  // Zero is a value the clock would not write, so it shows whether the stamp was touched. Setting
  // the same mission again must leave it alone, since a newer stamp would make the device's
  // selection look changed.
  maya.lastLocalUpdateTime = 0;
  MainController::setActivePlayerActiveMissionId(std::string("mission02"));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(maya.lastLocalUpdateTime, 0);
  MainController::setActivePlayerActiveMissionId(std::string("mission03"));
  MainController::setActivePlayerActiveMissionId(std::nullopt);
  // Clearing the mission is announced as an empty string, because the watchers take a plain
  // string.
  EXPECT_EQ(told, (std::vector<std::string>{"mission03", ""}));
  EXPECT_EQ(maya.lastLocalUpdateTime, clock.unixMs());
  EXPECT_FALSE(facade->load(false).players->front().activeMissionId);
}

TEST_F(LocalGameTest, NotificationsAreStoredWithThePlayer) {
  EXPECT_FALSE(MainController::getPlayerNotifications());
  MainController::setActivePlayerNotifications({NotificationEntry("level_up", "3")}, true);
  auto stored = MainController::getPlayerNotifications();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->front().description, "3");
  MainController::setNotificationsAsSeen();
  // Read through load and not from the live data, so the change must have been saved as well.
  EXPECT_FALSE(facade->load(false).players->front().notificationsData->hasNewNotifications);
}

TEST_F(LocalGameTest, LanguageChangeTellsLanguageThenPlayerWatchers) {
  // One list for both kinds of watchers, which is the only way to see their order relative to each
  // other.
  std::vector<std::string> calls;
  MainController::subscribeToChangeActiveLanguage([&](const std::string& v) { calls.push_back("language:" + v); });
  MainController::subscribeToPlayerStateSync([&](const std::string& v) { calls.push_back("player:" + v); });
  MainController::subscribeToPlayerStateSync([&](const std::string& v) { calls.push_back("player again:" + v); });
  MainController::setActiveLanguage("es-ES");
  // Language watchers come first, then the player watchers in the order they subscribed. These get
  // an empty string, since the change concerns no particular player.
  EXPECT_EQ(calls, (std::vector<std::string>{"language:es-ES", "player:", "player again:"}));
  MainController::clearWatchers();
  MainController::setActiveLanguage("en-US");
  // Still the three earlier calls: after clearing, the second change reaches nobody.
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(LocalGameTest, GeneratedArtifactIdsAreLowerCaseGuids) {
  // regex_match has to cover the whole string, so an id with capitals, braces or extra characters
  // fails. The pattern allows 32 digits and 4 dashes, 36 characters.
  const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  auto a = MainController::generateNewArtifactId();
  EXPECT_TRUE(std::regex_match(a, guid)) << a;
  EXPECT_NE(a, MainController::generateNewArtifactId());
}

// A later "INITIAL_LOAD" builds a new facade; the game side must follow it at once and the old
// facade must never write its data over the file again.
TEST_F(LocalGameTest, ReplacedFacadeIsLeftBehind) {
  // Puts the fixture's two players on disk, so the replacement has something to read.
  MainController::save();
  CorvaneConfig c;
  c.persistence = PersistenceConfig{"corvane.json"};
  c.vantle = VantleConfig{"token", "http://127.0.0.1:1/{0}", "r", "p", "l", "pub"};
  c.gameAssets = CDNAssetManifest{};
  c.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
  c.hardwareAccess = HardwareAccessConfig{false};
  auto replacement = Corvane::initialize(c);
  // It reads the same file; what it holds from then on is its own.
  EXPECT_EQ(replacement->getCorvaneData().players->size(), 2u);
  // From here the two facades differ in catalog, players and active player, so each look-up below
  // shows which of them answered.
  replacement->getCorvaneData().catalog.reset();
  replacement->getCorvaneData().players = std::vector<PlayerData>{testing::demoPlayer("CaptainLeo")};
  // Has to follow the new list; an id that is not in it would leave no active player.
  replacement->getCorvaneData().activePlayerId = replacement->getCorvaneData().players->front().state->playerId;

  EXPECT_EQ(MainController::getPlayers().size(), 1u);
  EXPECT_EQ(MainController::getActivePlayer()->state->displayName, "CaptainLeo");
  EXPECT_EQ(InventoryItemController::getInventoryItemCompendiumList().size(), 0u)
      << "the compendium is the new facade's, which has no catalog";

  // Changes the old facade's data and then triggers a save through the controller. If the old
  // facade still wrote, the file would hold two players again instead of CaptainLeo alone.
  facade->getCorvaneData().firstLaunchMark = true;
  MainController::markFirstLaunch();
  auto onDisk = replacement->load(false);
  ASSERT_TRUE(onDisk.players);
  ASSERT_EQ(onDisk.players->size(), 1u);
  EXPECT_EQ(onDisk.players->front().state->displayName, "CaptainLeo");
  EXPECT_EQ(MainController::getCorvane(), replacement);
}

}  // namespace
}  // namespace corvane::game
