// The game side's leaderboard refreshes against the emulator's boards: one timeframe's top list,
// then the active player's followees and around lists, each stored into its cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/controllers/main_controller.h"
#include "game/game_fixture.h"

namespace corvane::game {
namespace {

// One row of the parameter table: the refresh to call, the statistic its requests must name and
// the list it must fill.
struct Timeframe {
  const char* name;
  engine::Task<void> (*refresh)();
  const char* statistic;
  // A pointer to member, so the same test code can reach this timeframe's list in the top, around
  // and followed sets alike.
  std::optional<std::vector<LeaderboardEntry>> LeaderboardTypeSet::*slot;
};

class LeaderboardGettersTest : public testing::EmulatorGameTest, public ::testing::WithParamInterface<Timeframe> {
 protected:
  // A missing list gives no ids, while an entry without a player id gives an empty string and so
  // still counts.
  std::vector<std::string> idsOf(const std::optional<std::vector<LeaderboardEntry>>& list) {
    std::vector<std::string> ids;
    if (list)
      for (const auto& e : *list) ids.push_back(e.playerId.value_or(""));
    return ids;
  }
};

TEST_P(LeaderboardGettersTest, TheRefreshFillsTheTopListAndTheActivePlayersLists) {
  startFacade(testing::FAMILY_GUEST);
  await(MainController::syncAllPlayersStateFromRemote());
  const Timeframe& t = GetParam();
  // A ride moves the boards: the active player takes the lead of every timeframe.
  PlayerData* active = MainController::getActivePlayer();
  // Stops here if the sync brought no active player, since the lines below dereference it.
  ASSERT_TRUE(active && active->state);
  const std::string artifact = active->getArtifactId().value_or("");
  const std::string activeId = active->state->playerId.value_or("");
  ASSERT_EQ(http("POST", "/_admin/ride", R"({"artifactId":")" + artifact + R"(","points":900000})").status, 200);
  // Empties the emulator's request log, so the counts below cover the refresh alone and not the
  // sync or the ride.
  http("DELETE", "/_admin/requests");

  await(t.refresh());

  // Counts the requests for one operation and checks that each body names the expected statistic,
  // so a refresh that asks for another timeframe fails even when the number is right.
  auto count = [&](const char* op) {
    int n = 0;
    for (const auto& body : requestsTo(op)) {
      EXPECT_NE(body.find(t.statistic), std::string::npos) << body;
      ++n;
    }
    return n;
  };
  EXPECT_EQ(count("getGeneralLeaderboard"), 1);
  EXPECT_EQ(count("getFolloweesLeaderboard"), 1);
  EXPECT_EQ(count("getGeneralLeaderboardAroundPlayer"), 1);

  const LeaderboardTypeSet* top = MainController::getLeaderboards();
  ASSERT_TRUE(top && (top->*t.slot));
  ASSERT_FALSE((top->*t.slot)->empty());
  EXPECT_EQ((top->*t.slot)->front().playerId, activeId);
  // Looks the player up again, so the lists are read from the data as it stands after the refresh.
  active = MainController::getActivePlayer();
  ASSERT_TRUE(active->playerAroundLeaderboards && active->onlyFollowedLeaderboards);
  auto around = idsOf((*active->playerAroundLeaderboards).*t.slot);
  auto followed = idsOf((*active->onlyFollowedLeaderboards).*t.slot);
  // In the around list the active player only has to appear; in the followed list below it must
  // come first, ahead of the followees, because of the ride's points.
  EXPECT_NE(std::find(around.begin(), around.end(), activeId), around.end());
  ASSERT_FALSE(followed.empty());
  EXPECT_EQ(followed.front(), activeId);
}

TEST_P(LeaderboardGettersTest, WithoutAnActivePlayerStateNothingIsAsked) {
  startFacade(testing::FAMILY_GUEST);
  MainController::getLocalData()->activePlayerId = std::string("nobody");
  ASSERT_EQ(MainController::getActivePlayerState(), nullptr);
  http("DELETE", "/_admin/requests");
  // The task must be finished as soon as the call returns, without the loop running, which shows
  // that it gave up before waiting on anything.
  auto task = GetParam().refresh();
  EXPECT_TRUE(task.done());
  // Lets pending work run, so that a request queued in spite of this would show up in the log.
  drain();
  EXPECT_TRUE(requestsTo("getGeneralLeaderboard").empty());
  EXPECT_TRUE(requestsTo("getFolloweesLeaderboard").empty());
  EXPECT_TRUE(requestsTo("getGeneralLeaderboardAroundPlayer").empty());
}

TEST_P(LeaderboardGettersTest, AFailedFetchKeepsTheCachedList) {
  startFacade(testing::FAMILY_GUEST);
  const Timeframe& t = GetParam();
  await(t.refresh());
  const auto kept = idsOf((*MainController::getActivePlayer()->playerAroundLeaderboards).*t.slot);
  // Without this, an empty list before and after would pass the comparison and prove nothing.
  ASSERT_FALSE(kept.empty());
  // Fails just one of the three requests, once, with status 500; the refresh must still complete
  // and leave the earlier around list in place.
  failNext("getGeneralLeaderboardAroundPlayer", 1, 500);
  await(t.refresh());
  EXPECT_EQ(idsOf((*MainController::getActivePlayer()->playerAroundLeaderboards).*t.slot), kept);
}

// Runs every test above once per timeframe, nine in all. The last argument turns the row's name
// into the test name suffix, so names must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(Timeframes, LeaderboardGettersTest,
                         ::testing::Values(Timeframe{"Daily", &MainController::getActiveDailyLeaderboards,
                                                     "daily_points", &LeaderboardTypeSet::daily},
                                           Timeframe{"AllTime", &MainController::getActiveAllTimeLeaderboards,
                                                     "total_points", &LeaderboardTypeSet::allTime},
                                           Timeframe{"Seasonal", &MainController::getActiveSeasonLeaderboards,
                                                     "seasonal_points", &LeaderboardTypeSet::seasonal}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::game
