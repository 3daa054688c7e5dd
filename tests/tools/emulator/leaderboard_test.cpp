/*
 * Checks the emulator's leaderboards and the admin ride call that moves players on them. Replies
 * are reduced to rows of player id, position and value, so a whole board can be compared at once.
 * The seeded totals are 500 for P-ALPHA, 300 for P-BRAVO and 100 for P-CHARLIE, and the expected
 * numbers build on them. Rides change the stored statistics, so boards and states read before and
 * after a ride differ.
 */
#include "tools/emulator/emulator_fixture.h"

namespace corvane::emulator::testing {
namespace {

// (playerId, position, value) of each row, in answer order.
using Rows = std::vector<std::tuple<std::string, int, int>>;

// Keeps the order of the answer, so comparing rows checks the sorting as well as the position
// numbers.
Rows rowsOf(const Reply& reply) {
  EXPECT_EQ(reply.status, 200) << reply.body;
  Rows rows;
  for (const auto& e : reply.parsed) rows.emplace_back(e["playerId"], e["position"], e["value"]);
  return rows;
}

// Requests name an artifact while rows name a player: art-alpha-1, for example, stands for
// P-ALPHA.
class Leaderboards : public EmulatorTest {
 protected:
  Rows top(const std::string& statistic) const {
    return rowsOf(http().vantle("getGeneralLeaderboard", {{"statisticId", statistic}}));
  }
  Rows around(const std::string& artifact, const std::string& statistic) const {
    return rowsOf(
        http().vantle("getGeneralLeaderboardAroundPlayer", {{"artifactId", artifact}, {"statisticId", statistic}}));
  }
  Rows followees(const std::string& artifact, const std::string& statistic) const {
    return rowsOf(http().vantle("getFolloweesLeaderboard", {{"artifactId", artifact}, {"statisticId", statistic}}));
  }
  // Returns the player's state after the ride. The optional statistics are amounts to add by id;
  // when null, the key is left out of the body rather than sent as null.
  json ride(const std::string& artifact, int points, json statistics = nullptr) const {
    json body = {{"artifactId", artifact}, {"points", points}};
    if (!statistics.is_null()) body["statistics"] = statistics;
    Reply reply = http().admin("ride", body);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.parsed;
  }
};

TEST_F(Leaderboards, EachTimeframeRanksItsOwnStatistic) {
  struct Case {
    std::string statistic;
    Rows expected;
  };
  // P-CHARLIE has no daily or seasonal points and is missing from those boards. An unknown
  // statistic is an empty board with status 200, not an error.
  for (const Case& c : std::vector<Case>{
           {"total_points", {{"P-ALPHA", 1, 500}, {"P-BRAVO", 2, 300}, {"P-CHARLIE", 3, 100}}},
           {"daily_points", {{"P-BRAVO", 1, 120}, {"P-ALPHA", 2, 50}}},
           {"seasonal_points", {{"P-ALPHA", 1, 300}, {"P-BRAVO", 2, 100}}},
           {"no_such_statistic", {}},
       }) {
    SCOPED_TRACE(c.statistic);
    EXPECT_EQ(top(c.statistic), c.expected);
  }
}

TEST_F(Leaderboards, APlayerWithoutTheStatisticStandsBehindTheBoard) {
  EXPECT_EQ(around("art-charlie", "daily_points"),
            (Rows{{"P-BRAVO", 1, 120}, {"P-ALPHA", 2, 50}, {"P-CHARLIE", 3, 0}}));
  // The row with value 0 exists only in the answer to that player; the general board still has two
  // rows.
  EXPECT_EQ(top("daily_points").size(), 2u);
}

TEST_F(Leaderboards, AroundThePlayerIsAWindowOfElevenRows) {
  // Fourteen more players with 10, 20, ... 140 points make a board of seventeen.
  for (int i = 1; i <= 14; ++i) {
    const std::string artifact = "art-extra-" + std::to_string(i);
    // A ride for an unknown artifact is refused with 404, so the login has to create the player
    // first.
    ASSERT_EQ(http().vantle("login", {{"artifactId", artifact}}).status, 200);
    ride(artifact, 10 * i);
  }
  Rows board = top("total_points");
  ASSERT_EQ(board.size(), 17u);

  Rows middle = around("art-extra-5", "total_points");  // 50 points: position 13 of 17
  ASSERT_EQ(middle.size(), 11u);
  // Five rows either side of position 13 would be 8 to 18, but the board ends at 17, so the window
  // slides up to 7 to 17 and stays eleven rows long. Position 13 is then index 6.
  EXPECT_EQ(std::get<1>(middle.front()), 7);
  EXPECT_EQ(std::get<1>(middle.back()), 17);
  EXPECT_EQ(middle[6], (std::tuple<std::string, int, int>{std::get<0>(board[12]), 13, 50}));

  // At the top the window slides the other way: position 1 has nobody above, so it covers 1 to 11.
  Rows leader = around("art-alpha-1", "total_points");
  ASSERT_EQ(leader.size(), 11u);
  EXPECT_EQ(std::get<0>(leader.front()), "P-ALPHA");
  EXPECT_EQ(std::get<1>(leader.back()), 11);
}

TEST_F(Leaderboards, FolloweesBoardRanksThePlayerAmongThoseItFollows) {
  EXPECT_EQ(followees("art-alpha-1", "total_points"), (Rows{{"P-ALPHA", 1, 500}, {"P-BRAVO", 2, 300}}));
  // Positions count within the group only: P-ALPHA is second on the general daily board but first
  // here. The asking player is listed even without the statistic, with 0.
  EXPECT_EQ(followees("art-charlie", "daily_points"), (Rows{{"P-ALPHA", 1, 50}, {"P-CHARLIE", 2, 0}}));
  // A player who follows nobody gets a board with just their own row.
  EXPECT_EQ(followees("art-bravo", "total_points"), (Rows{{"P-BRAVO", 1, 300}}));
}

TEST_F(Leaderboards, ARideAddsPointsAndReordersEveryTimeframe) {
  json state = ride("art-charlie", 450);
  EXPECT_EQ(state["playerId"], "P-CHARLIE");
  // The seeded 100 plus 450. The daily and seasonal values had no earlier amount, so they equal
  // the ride itself.
  EXPECT_EQ(statistic(state, "total_points"), 550);
  EXPECT_EQ(statistic(state, "last_points"), 450);
  EXPECT_EQ(statistic(state, "best_points"), 450);
  EXPECT_EQ(statistic(state, "daily_points"), 450);
  EXPECT_EQ(statistic(state, "seasonal_points"), 450);
  EXPECT_EQ(statistic(state, "total_points", "version"), 2);

  EXPECT_EQ(top("total_points"), (Rows{{"P-CHARLIE", 1, 550}, {"P-ALPHA", 2, 500}, {"P-BRAVO", 3, 300}}));
  EXPECT_EQ(top("daily_points"), (Rows{{"P-CHARLIE", 1, 450}, {"P-BRAVO", 2, 120}, {"P-ALPHA", 3, 50}}));
  // The state in the ride's answer must match what a later read returns.
  EXPECT_EQ(stateOf("art-charlie")["statistics"], state["statistics"]);
}

TEST_F(Leaderboards, EveryRideIsANewScoreButOnlyAHigherOneABest) {
  json before = stateOf("art-alpha-1");
  json after = ride("art-alpha-1", 150, {{"rides", 1}});
  EXPECT_EQ(statistic(after, "last_points"), 150);
  EXPECT_EQ(statistic(after, "last_points", "version"), statistic(before, "last_points", "version") + 1);
  // The seeded best of 200 beats 150, so neither the value nor its version moves, while
  // last_points takes the new value and goes up one version.
  EXPECT_EQ(statistic(after, "best_points"), 200);
  EXPECT_EQ(statistic(after, "best_points", "version"), statistic(before, "best_points", "version"));
  EXPECT_EQ(statistic(after, "rides"), 1);
  EXPECT_EQ(statistic(after, "total_points"), 650);
}

TEST_F(Leaderboards, RideRefusals) {
  struct Case {
    const char* name;
    json body;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"unknown artifact", {{"artifactId", "art-nobody"}, {"points", 5}}, 404},
           {"no points", {{"artifactId", "art-bravo"}}, 400},
           {"negative points", {{"artifactId", "art-bravo"}, {"points", -1}}, 400},
           {"statistic delta not a number",
            {{"artifactId", "art-bravo"}, {"points", 1}, {"statistics", {{"x", "1"}}}},
            400},
       }) {
    SCOPED_TRACE(c.name);
    Reply reply = http().admin("ride", c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  }
  // One refused case carried a valid point beside its bad statistic, so an unchanged 300 shows
  // that a refused ride adds nothing.
  EXPECT_EQ(statistic(stateOf("art-bravo"), "total_points"), 300);
}

}  // namespace
}  // namespace corvane::emulator::testing
