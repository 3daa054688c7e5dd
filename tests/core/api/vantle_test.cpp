/*
 * Runs a Vantle client against an Emulator and checks both ends of an exchange: the result the
 * caller gets and the request the emulator logged. The emulator is shared by the whole suite,
 * while the clock, runtime and client are new for each test. An operation returns a task, await
 * pumps the runtime until it is done, and the result holds either a value or an error record.
 * Retry limits are measured by planning failures in the emulator first and counting logged
 * requests afterwards.
 */
#include "core/api/vantle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "run_until.h"

namespace corvane {
namespace {

using apitest::Emulator;
using apitest::LoggedRequest;

class VantleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { emulator = std::make_unique<Emulator>(); }
  static void TearDownTestSuite() { emulator.reset(); }
  // The emulator outlives each test, so failures left over from one would hit the next one's
  // requests, and its logged requests would upset the next one's counts.
  void SetUp() override {
    emulator->clearFailures();
    emulator->clearRequests();
  }

  // Needs a live emulator for the base URL. That holds even for the member initializer of vantle,
  // because SetUpTestSuite runs before the first fixture is constructed.
  static VantleConfig config(std::string token = apitest::VANTLE_TOKEN) {
    VantleConfig c;
    c.authToken = std::move(token);
    c.baseURL = emulator->vantleBaseUrl();
    c.resort = "resort-1";
    c.park = "park-2";
    c.land = "land-3";
    c.publisherPrefix = "corvane";
    return c;
  }

  // Pumps the fixture's own client, so a test with a second client calls runUntilDone itself.
  // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value; after a
  // failed wait, result() is still called.
  template <class T>
  T await(const engine::Task<T>& task) {
    EXPECT_TRUE(apitest::runUntilDone(runtime, task, *vantle)) << "the exchange did not complete";
    return task.result();
  }
  std::vector<LoggedRequest> logged() const { return emulator->requests(); }

  static inline std::unique_ptr<Emulator> emulator;
  // The runtime keeps the address of this clock, so the clock must be declared before it and is
  // destroyed after it.
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{.deviceUniqueIdentifier = "device-42"}, &clock};
  std::shared_ptr<Vantle> vantle = std::make_shared<Vantle>(config());
};

// The timestamp shows that the headers are kept: the clock moves 60,000 ms between two requests,
// yet both must carry the earlier time.
TEST_F(VantleTest, DefaultHeadersAreBuiltOnceAndSentOnEveryRequest) {
  const std::string builtAt = std::to_string(clock.unixMs());
  ASSERT_TRUE(await(vantle->getTopLeaderboard("total_points")).value);
  clock.advance(60'000);
  ASSERT_TRUE(await(vantle->getPlayerFollowees("art-alpha-1")).value);

  auto log = logged();
  ASSERT_EQ(log.size(), 2u);
  for (const auto& r : log) {
    SCOPED_TRACE(r.path.value_or(""));
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.authorizationValid, true);
    EXPECT_EQ(r.header("resort"), "resort-1");
    EXPECT_EQ(r.header("park"), "park-2");
    EXPECT_EQ(r.header("land"), "land-3");
    // The publisher header is the configured prefix, a hyphen and the device identifier from the
    // runtime's platform settings.
    EXPECT_EQ(r.header("publisher"), "corvane-device-42");
    EXPECT_EQ(r.header("timestamp"), builtAt) << "a minute later the first value is still sent";
    // An absent value reads as true here, so a request for which the emulator recorded nothing
    // fails the check instead of passing unnoticed.
    EXPECT_FALSE(r.sessionTokenPresent.value_or(true));
  }
}

// One long scenario in which later steps rely on earlier ones: the rename feeds the player search,
// and the follow feeds the followee lists. The log is compared by position, so a call added or
// moved here needs its row in the expected table at the same place.
TEST_F(VantleTest, EveryOperationSendsItsPathAndBodyAndReadsItsResult) {
  const std::string artifact = "art-every-operation";
  auto created = await(vantle->createPlayer(artifact));
  ASSERT_TRUE(created.value) << created.error->httpCode;
  ASSERT_TRUE(created.value->playerId && created.value->sessionToken);
  const std::string playerId = *created.value->playerId;
  // The lookup captures locals by reference while the client is a fixture member that outlives
  // them, so no request that needs a token may still run after the test body ends.
  vantle->setSessionTokenLookup([&](const std::string& id) -> std::optional<std::string> {
    if (id == playerId) return created.value->sessionToken;
    return std::nullopt;
  });

  auto catalog = await(vantle->getGameCatalog());
  ASSERT_TRUE(catalog.value);
  EXPECT_EQ(catalog.value->size(), 5u);
  EXPECT_EQ(catalog.value->front().id, "launcherGeneral");

  auto configuration = await(vantle->getGameConfiguration());
  ASSERT_TRUE(configuration.value);
  EXPECT_TRUE(configuration.value->gameId);

  auto byArtifact = await(vantle->getPlayerStateByArtifactId(artifact));
  ASSERT_TRUE(byArtifact.value && byArtifact.value->state);
  EXPECT_EQ(byArtifact.value->state->playerId, playerId);

  auto byId = await(vantle->getPlayerState(playerId));
  ASSERT_TRUE(byId.value && byId.value->state) << "the session token reached the backend";

  auto named = await(vantle->setPlayerName(artifact, "Opsy"));
  ASSERT_TRUE(named.value);
  EXPECT_EQ(named.value->displayName, "Opsy");

  auto avatar = await(vantle->setPlayerAvatar(artifact, "0304"));
  ASSERT_TRUE(avatar.value);
  EXPECT_EQ(avatar.value->avatarURL, "0304");

  // The value is raw JSON text, so it goes into the body as an array and not as a quoted string.
  KeyValueData entry("items.active.launcher", json::Raw{R"(["launcherGeneral"])"});
  // Only lastUpdated is set; the unset version is still written, as null. The gem's custom data
  // below leaves both unset and sends two nulls.
  entry.lastUpdated = 1767225600000;
  auto data = await(vantle->setPlayerData(artifact, {entry}));
  ASSERT_TRUE(data.value);
  ASSERT_TRUE(data.value->getPlayerDataByKey("items.active.launcher"));

  ItemData gem;
  gem.id = "lootGem";
  gem.count = 1;
  gem.customData = std::vector<KeyValueData>{KeyValueData("state", KeyValueData::numberValue(1))};
  auto granted = await(vantle->grantItemsToPlayer(artifact, {gem}));
  ASSERT_TRUE(granted.value && granted.value->inventoryItems);
  EXPECT_TRUE(std::any_of(granted.value->inventoryItems->begin(), granted.value->inventoryItems->end(),
                          [](const InventoryItem& i) { return i.id == "lootGem"; }));

  // The partial match "Ops" finds the player only because it was renamed to "Opsy" above. With
  // partial matching on, exactly one player may fit.
  auto listed = await(vantle->getListPlayers("Ops", 5, true));
  ASSERT_TRUE(listed.value);
  ASSERT_EQ(listed.value->size(), 1u);
  EXPECT_EQ(listed.value->front().playerId, playerId);

  auto followed = await(vantle->followPlayer(artifact, "P-BRAVO"));
  ASSERT_TRUE(followed.value);
  ASSERT_EQ(followed.value->size(), 1u);
  EXPECT_EQ(followed.value->front().playerId, "P-BRAVO");

  auto followees = await(vantle->getPlayerFollowees(artifact));
  ASSERT_TRUE(followees.value);
  EXPECT_EQ(followees.value->size(), 1u);

  auto all = await(vantle->getAllLeaderboards(artifact, "total_points"));
  ASSERT_TRUE(all.value && all.value->general && all.value->followees);
  EXPECT_EQ(all.value->general->front().playerId, "P-ALPHA");

  auto top = await(vantle->getTopLeaderboard("total_points"));
  ASSERT_TRUE(top.value);
  ASSERT_FALSE(top.value->empty());
  EXPECT_EQ(top.value->front().value, 500);

  auto around = await(vantle->getPlayerAroundLeaderboard(artifact, "total_points"));
  ASSERT_TRUE(around.value);
  EXPECT_TRUE(std::any_of(around.value->begin(), around.value->end(),
                          [&](const LeaderboardEntry& e) { return e.playerId == playerId; }));

  // Must stay between the follow and the unfollow: the expected two entries are this player and
  // P-BRAVO.
  auto followeesBoard = await(vantle->getFolloweesLeaderboard(artifact, "total_points"));
  ASSERT_TRUE(followeesBoard.value);
  EXPECT_EQ(followeesBoard.value->size(), 2u) << "the player and the one it follows";

  auto unfollowed = await(vantle->unfollowPlayer(artifact, "P-BRAVO"));
  ASSERT_TRUE(unfollowed.value);
  EXPECT_TRUE(unfollowed.value->empty());

  // Bodies are compared as text, so the order of the keys counts: artifactId first, then event and
  // page as inserted.
  json::OrderedMap<std::string> custom;
  custom.insert("event", "ride");
  custom.insert("page", "home");
  auto analytics = await(vantle->sendNubraAnalytic(artifact, custom));
  EXPECT_TRUE(analytics.value);
  // An empty map is valid and leaves artifactId as the only key in the body.
  auto bare = await(vantle->sendNubraAnalytic(artifact, {}));
  EXPECT_TRUE(bare.value);

  // Expands to "artifactId":"art-every-operation", without braces, so that rows can append further
  // keys after it.
  const std::string a = R"("artifactId":")" + artifact + R"(")";
  struct Expected {
    std::string path;
    std::string body;
  };
  // One row for each call above, in call order. Method and path names differ in places:
  // createPlayer posts to login, and getTopLeaderboard to getGeneralLeaderboard. The catalog and
  // configuration calls are also POSTs, but with an empty body.
  const std::vector<Expected> expected = {
      {"login", "{" + a + "}"},
      {"getGameCatalog", ""},
      {"getGameConfiguration", ""},
      {"getPlayerState", "{" + a + "}"},
      {"getPlayerState", R"({"playerId":")" + playerId + R"("})"},
      {"setPlayerName", "{" + a + R"(,"displayName":"Opsy"})"},
      {"setPlayerAvatar", "{" + a + R"(,"URL":"0304"})"},
      {"setPlayerData",
       "{" + a +
           R"(,"data":[{"key":"items.active.launcher","value":["launcherGeneral"],"lastUpdated":1767225600000,"version":null}]})"},
      {"grantPlayerItems",
       "{" + a +
           R"(,"items":[{"id":"lootGem","count":1,"customData":[{"key":"state","value":1,"lastUpdated":null,"version":null}]}]})"},
      {"listPlayers", R"({"displayName":"Ops","resultLimit":5,"allowPartialMatch":true})"},
      {"followPlayer", "{" + a + R"(,"followeePlayerId":"P-BRAVO"})"},
      {"getPlayerFollowees", "{" + a + "}"},
      {"getAllLeaderboards", "{" + a + R"(,"statisticId":"total_points"})"},
      {"getGeneralLeaderboard", R"({"statisticId":"total_points"})"},
      {"getGeneralLeaderboardAroundPlayer", "{" + a + R"(,"statisticId":"total_points"})"},
      {"getFolloweesLeaderboard", "{" + a + R"(,"statisticId":"total_points"})"},
      {"unfollowPlayer", "{" + a + R"(,"followeePlayerId":"P-BRAVO"})"},
      {"analytics", "{" + a + R"(,"event":"ride","page":"home"})"},
      {"analytics", "{" + a + "}"},
  };
  auto log = logged();
  // Stops the test on a length mismatch, because the loop indexes the log by the table's size.
  ASSERT_EQ(log.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].path + " #" + std::to_string(i));
    EXPECT_EQ(log[i].method, "POST");
    EXPECT_EQ(log[i].path, "/vantle/" + expected[i].path);
    EXPECT_EQ(log[i].body, expected[i].body);
    EXPECT_EQ(log[i].header("Content-Type"), "application/json");
    EXPECT_EQ(log[i].status, 200);
    // Only the body naming a player by "playerId" carries its session token.
    bool byPlayerId = expected[i].body.find("\"playerId\"") != std::string::npos;
    // The search includes the opening quote, so the "followeePlayerId" bodies do not count. Just
    // the fifth row, the state request by player id, expects a token.
    EXPECT_EQ(log[i].sessionTokenPresent.value_or(false), byPlayerId);
    if (byPlayerId) {
      EXPECT_EQ(log[i].sessionTokenValid, true);
    }
  }
}

// The limit is one first attempt plus 100 retries. With 1000 planned failures all 101 attempts
// fail; with exactly 100 the last permitted attempt gets through, which pins the limit from both
// sides.
TEST_F(VantleTest, CatalogAndConfigurationMakeOneHundredAndOneAttempts) {
  struct Case {
    const char* path;
    int failures;
    std::size_t attempts;
    bool succeeds;
  };
  const Case cases[] = {
      {"getGameCatalog", 1000, 101, false},
      {"getGameConfiguration", 100, 101, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Without this the second case would also count the 101 requests of the first.
    emulator->clearRequests();
    emulator->fail(std::string("/vantle/") + c.path, c.failures, 503);
    bool succeeded = false;
    std::optional<ErrorResponse> error;
    // The two calls return different result types, so each branch reduces its result to a success
    // flag and an optional error.
    if (std::string_view(c.path) == "getGameCatalog") {
      auto r = await(vantle->getGameCatalog());
      succeeded = r.value.has_value();
      error = r.error;
    } else {
      auto r = await(vantle->getGameConfiguration());
      succeeded = r.value.has_value();
      error = r.error;
    }
    EXPECT_EQ(succeeded, c.succeeds);
    EXPECT_EQ(logged().size(), c.attempts);
    if (!c.succeeds) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->httpCode, 503);
      ASSERT_TRUE(error->status);
      EXPECT_EQ(error->status->code, 503);
    }
    // The first case uses up 101 of its 1000 failures; the rest must not stay planned.
    emulator->clearFailures();
  }
}

TEST_F(VantleTest, ABackendThatNeverAnswersIsAskedAtMostFourTimesAndTheFailureIsLoggedOnce) {
  // Status 0, no body and a final true make the emulator drop the connection. The 1000 failures
  // far exceed what the client may use, so the client's own limit ends the attempts.
  emulator->fail("/vantle/getGameCatalog", 1000, 0, std::nullopt, true);
  engine::LogCapture log;

  auto r = await(vantle->getGameCatalog());

  ASSERT_TRUE(r.error);
  // Zero stands for no HTTP answer at all, unlike the 503 that the catalog reports when the
  // backend did respond.
  EXPECT_EQ(r.error->httpCode, 0);
  EXPECT_EQ(logged().size(), 4u) << "the first attempt and three more, not a hundred";
  const auto warnings = log.texts(engine::LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  // Only the start of the warning is compared, since the reason after "no answer: " comes from the
  // network layer and may vary.
  const std::string expected = "Request failed: POST " + emulator->base() + "/vantle/getGameCatalog: no answer: ";
  EXPECT_EQ(warnings[0].rfind(expected, 0), 0u) << warnings[0];
  // The warning names the request, but the authorization token must not end up in the log.
  EXPECT_EQ(warnings[0].find(apitest::VANTLE_TOKEN), std::string::npos);
}

// A refusal has two codes: httpCode from the HTTP status, and the backend's own code inside the
// nested error, such as 404 with 1200.
TEST_F(VantleTest, BackendRefusalsArriveAsErrorRecords) {
  auto unknown = await(vantle->getPlayerStateByArtifactId("art-nobody-has"));
  ASSERT_TRUE(unknown.error && unknown.error->error);
  EXPECT_FALSE(unknown.value);
  EXPECT_EQ(unknown.error->httpCode, 404);
  EXPECT_EQ(unknown.error->error->code, 1200);

  // This client is not the fixture's, so its task is pumped with runUntilDone directly.
  auto stranger = std::make_shared<Vantle>(config("not-the-token"));
  auto task = stranger->getTopLeaderboard("total_points");
  ASSERT_TRUE(apitest::runUntilDone(runtime, task, *stranger));
  auto refused = task.result();
  ASSERT_TRUE(refused.error && refused.error->error);
  EXPECT_EQ(refused.error->httpCode, 401);
  EXPECT_EQ(refused.error->error->code, 1100);

  // A state request without a usable session token is refused by the backend, not by the client.
  auto noSession = await(vantle->getPlayerState("P-ALPHA"));
  ASSERT_TRUE(noSession.error);
  EXPECT_EQ(noSession.error->httpCode, 403);
  // The request did reach the emulator, and without a token: no lookup is set in this test.
  EXPECT_FALSE(logged().back().sessionTokenPresent.value_or(true));
}

// Each case plans a single failure, so a retry would get a good answer and set a value. The checks
// therefore also show that this call makes one attempt, even after a dropped connection, where the
// catalog would ask again.
TEST_F(VantleTest, BrokenAnswersFailWithoutRaising) {
  struct Case {
    const char* name;
    int status;
    std::optional<std::string> body;
    bool drop;
    // An unreadable body keeps the status that was received: the three bad successes report 200,
    // and only the dropped connection reports 0.
    int64_t httpCode;
  };
  const Case cases[] = {
      {"dropped connection", 0, std::nullopt, true, 0},
      {"success that is not JSON", 200, "{\"half", false, 200},
      {"success of the wrong shape", 200, "{\"not\":\"a list\"}", false, 200},
      {"empty success", 200, "", false, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator->fail("/vantle/getPlayerFollowees", 1, c.status, c.body, c.drop);
    auto r = await(vantle->getPlayerFollowees("art-alpha-1"));
    EXPECT_FALSE(r.value);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->httpCode, c.httpCode);
  }
  auto answered = await(vantle->getPlayerFollowees("art-alpha-1"));
  ASSERT_TRUE(answered.value) << "the failures were used up";
}

// The client writes artifactId into the body itself, so a custom key of that name would clash with
// it. This refusal is an exception thrown by result(), not an error record.
TEST_F(VantleTest, AnalyticsRefusesACustomArtifactIdWithoutSending) {
  json::OrderedMap<std::string> custom;
  custom.insert("event", "ride");
  custom.insert("artifactId", "other");
  auto task = vantle->sendNubraAnalytic("art-alpha-1", custom);
  // Checked without pumping the runtime, so the task has to be complete when the call returns.
  ASSERT_TRUE(task.done()) << "refused before anything is sent";
  EXPECT_THROW(task.result(), std::invalid_argument);
  EXPECT_TRUE(logged().empty());
}

// A default-constructed configuration leads to an error record named InvalidRequest, so callers
// handle it like a backend failure and need no catch.
TEST_F(VantleTest, MissingConfigurationIsReportedNotSent) {
  VantleConfig empty;
  auto unconfigured = std::make_shared<Vantle>(empty);
  auto task = unconfigured->getGameCatalog();
  ASSERT_TRUE(apitest::runUntilDone(runtime, task, *unconfigured));
  auto r = task.result();
  ASSERT_TRUE(r.error && r.error->error);
  EXPECT_EQ(r.error->error->name, "InvalidRequest");
  EXPECT_TRUE(logged().empty());
}

}  // namespace
}  // namespace corvane
