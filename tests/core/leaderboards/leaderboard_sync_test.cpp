// Leaderboard caches filled from the real emulator.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/roster/live_facade.h"

namespace corvane {
namespace {

using testing::LEO_ID;
using testing::LEO_WEARABLE;
using testing::MAYA_ID;
using testing::MAYA_WEARABLE;
using testing::ZOE_ID;
using testing::ZOE_WEARABLE;

// Records a copy of each notification, so a test can count them and also look at the lists as they
// were when the watchers were called.
class LeaderboardSyncTest : public testing::LiveFacadeTest {
 protected:
  std::vector<LeaderboardTypeSet> boardsNotified;
  std::vector<PlayerData> playersNotified;
  void SetUp() override {
    // The base set-up comes first because the subscriptions below need the facade.
    LiveFacadeTest::SetUp();
    facade->subscribeToUpdatedLeaderboard([this](const LeaderboardTypeSet& s) { boardsNotified.push_back(s); });
    facade->subscribeToUpdatedPlayer([this](const PlayerData& p) { playersNotified.push_back(p); });
  }
  // Maya active with empty caches, Zoe without any.
  void twoPlayers() {
    data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE}),
                                             storedPlayer(ZOE_ID, {ZOE_WEARABLE})};
    data().activePlayerId = MAYA_ID;
    facade->initializeLeaderboardsIfNeeded();
  }
  // An absent list and an empty one both come out empty here, so a test that must tell them apart
  // checks the optional itself. An entry without a player id becomes an empty string.
  static std::vector<std::string> ids(const std::optional<std::vector<LeaderboardEntry>>& list) {
    std::vector<std::string> out;
    if (list) {
      for (const auto& e : *list) out.push_back(e.playerId.value_or(""));
    }
    return out;
  }
};

// Seasonal requests fail for want of a statistic name, which the backend refuses.
class WithoutSeasonalBoard : public LeaderboardSyncTest {
 protected:
  CorvaneConfig configure(CorvaneConfig config) override {
    config.leaderboard->seasonalID.reset();
    return config;
  }
};

// Nobody has points in this statistic, so its board is empty.
class WithUnusedDailyStatistic : public LeaderboardSyncTest {
 protected:
  // The daily request stays valid and gets an empty answer, unlike the refused seasonal request of
  // the fixture above.
  CorvaneConfig configure(CorvaneConfig config) override {
    config.leaderboard->dailyID = "unused_points";
    return config;
  }
};

TEST_F(LeaderboardSyncTest, EverythingIsFetchedInTheSetOrderAndStoredWhereACacheExists) {
  twoPlayers();

  finish(facade->syncAllLeaderboards(true));

  auto requests = emulator.requests();
  std::vector<std::string> got;
  // Dropping 8 characters removes as many as "/vantle/" has, which leaves the operation name in
  // front of the request body.
  for (const auto& r : requests) got.push_back(r.name().substr(8) + " " + *r.body);
  auto board = [](const char* op, const char* artifact, const char* statistic) {
    return std::string(op) + " {\"artifactId\":\"" + artifact + "\",\"statisticId\":\"" + statistic + "\"}";
  };
  std::vector<std::string> expected{"getGeneralLeaderboard {\"statisticId\":\"total_points\"}",
                                    "getGeneralLeaderboard {\"statisticId\":\"daily_points\"}",
                                    "getGeneralLeaderboard {\"statisticId\":\"seasonal_points\"}"};
  // The three general boards come first, then 2 players times 2 operations times 3 statistics,
  // which makes 15 requests. The comparison is exact, so a changed order fails as well as a
  // missing request.
  for (const char* artifact : {MAYA_WEARABLE, ZOE_WEARABLE}) {
    for (const char* op : {"getGeneralLeaderboardAroundPlayer", "getFolloweesLeaderboard"}) {
      for (const char* statistic : {"total_points", "daily_points", "seasonal_points"}) {
        expected.push_back(board(op, artifact, statistic));
      }
    }
  }
  EXPECT_EQ(got, expected);

  const auto& maya = players()[0];
  EXPECT_FALSE(ids(data().leaderboards->allTime).empty());
  EXPECT_FALSE(ids(maya.playerAroundLeaderboards->allTime).empty());
  EXPECT_TRUE(maya.onlyFollowedLeaderboards->seasonal);
  // Zoe's lists were fetched but she has no caches, and none are made for her.
  EXPECT_FALSE(players()[1].playerAroundLeaderboards);
  EXPECT_FALSE(players()[1].onlyFollowedLeaderboards);
  // Three general boards were fetched, yet their watchers hear of them once, after the set rather
  // than per board.
  EXPECT_EQ(boardsNotified.size(), 1u);
  // Maya: once for the around lists, once for the followees lists; Zoe: once for the followees lists.
  EXPECT_EQ(playersNotified.size(), 3u);
  // Compares the saved copy with memory, for both the general lists and those kept inside a
  // player.
  auto saved = reloaded();
  EXPECT_EQ(ids(saved.leaderboards->daily), ids(data().leaderboards->daily));
  EXPECT_EQ(ids(saved.players->at(0).playerAroundLeaderboards->seasonal), ids(maya.playerAroundLeaderboards->seasonal));
}

TEST_F(LeaderboardSyncTest, AFailedTopFetchKeepsTheEarlierListAndStillNotifies) {
  finish(facade->syncDailyTopLeaderboard(false));
  const auto first = ids(data().leaderboards->daily);
  ASSERT_FALSE(first.empty());
  // The failure is set up after the first sync has filled the list, so whatever the list holds at
  // the end must come from that first answer.
  emulator.fail("/vantle/getGeneralLeaderboard", 1);

  finish(facade->syncDailyTopLeaderboard(true));

  EXPECT_EQ(ids(data().leaderboards->daily), first);
  // One notification for the successful sync and one for the failed sync, the second carrying the
  // list that was kept.
  ASSERT_EQ(boardsNotified.size(), 2u);
  EXPECT_EQ(ids(boardsNotified[1].daily), first);
  EXPECT_TRUE(fileWritten());
}

TEST_F(WithUnusedDailyStatistic, AnEmptyAnswerReplacesACachedList) {
  LeaderboardEntry stale;
  stale.playerId = "stale";
  // The cache starts with a made-up entry, so an answer that was ignored for being empty would
  // leave "stale" behind.
  data().leaderboards = LeaderboardTypeSet{};
  data().leaderboards->daily = std::vector<LeaderboardEntry>{stale};

  finish(facade->syncDailyTopLeaderboard(false));

  // The list must be present and empty. Present matters because an absent list would mean that
  // nothing is known, not that nobody has points.
  ASSERT_TRUE(data().leaderboards->daily);
  EXPECT_TRUE(data().leaderboards->daily->empty());
  EXPECT_EQ(boardsNotified.size(), 1u);
}

TEST_F(WithoutSeasonalBoard, FailedSeasonalFetchSilencesTheAroundWatchersButNotTheFolloweesWatchers) {
  twoPlayers();

  finish(facade->syncPlayerAroundLeaderboardsByIndex(0, false));
  EXPECT_FALSE(ids(players()[0].playerAroundLeaderboards->allTime).empty());
  EXPECT_FALSE(ids(players()[0].playerAroundLeaderboards->daily).empty());
  EXPECT_FALSE(players()[0].playerAroundLeaderboards->seasonal);
  // The all-time and daily lists were stored although the seasonal request failed, but that one
  // failure holds back the player notification for the whole set.
  EXPECT_TRUE(playersNotified.empty());

  finish(facade->syncFolloweesLeaderboardsByIndex(0, false));
  EXPECT_TRUE(players()[0].onlyFollowedLeaderboards->allTime);
  EXPECT_FALSE(players()[0].onlyFollowedLeaderboards->seasonal);
  // Nothing had been recorded before this sync, so the 1 belongs to the followees lists alone.
  EXPECT_EQ(playersNotified.size(), 1u);
}

TEST_F(LeaderboardSyncTest, PlayerFormsRunOnTheRosterEntryAndSkipStrangers) {
  twoPlayers();
  // A copy by value, so what a sync writes to the roster does not show up in it.
  auto copyOfMaya = players()[0];

  finish(facade->syncAllTimePlayerAroundLeaderboard(copyOfMaya, true));
  EXPECT_FALSE(ids(players()[0].playerAroundLeaderboards->allTime).empty());
  // The sync finds the roster entry that matches the copy and fills that one. The object passed in
  // stays as it was.
  EXPECT_FALSE(copyOfMaya.playerAroundLeaderboards->allTime);
  EXPECT_EQ(playersNotified.size(), 1u);
  EXPECT_TRUE(fileWritten());

  // Forgets the earlier request, so the emptiness check below covers just the two skipped calls.
  emulator.clearRequests();
  finish(facade->syncFolloweesLeaderboards(storedPlayer(LEO_ID, {LEO_WEARABLE}), false));
  // Index 7 lies past the two roster entries. Like the unknown player above, it ends without a
  // request and not as an error.
  finish(facade->syncDailyFolloweesLeaderboardByIndex(7, false));
  EXPECT_TRUE(emulator.requests().empty());
  // A player without an artifact id fails even though "p" is not in the roster, so this check
  // takes precedence over skipping strangers.
  EXPECT_EQ(failureOf(facade->syncPlayerAroundLeaderboards(PlayerData("p", std::nullopt, std::nullopt), false)),
            "Player has not Artifact Id");
}

TEST_F(LeaderboardSyncTest, FetchesHandBackTheBackendAnswerAndTouchNoCache) {
  twoPlayers();
  const auto& all = finish(facade->getAllTimeLeaderboards(players()[0]));
  ASSERT_TRUE(all.value);
  EXPECT_FALSE(ids(all.value->general).empty());
  EXPECT_FALSE(ids(all.value->generalAroundPlayer).empty());
  const auto& top = finish(facade->getSeasonalTopLeaderboard());
  ASSERT_TRUE(top.value);
  emulator.fail("/vantle/getFolloweesLeaderboard", 1, 500);
  // The backend's status arrives in the finished exchange as an error value, and the caller reads
  // it there. Zoe has no caches, which a plain fetch does not need.
  EXPECT_EQ(finish(facade->getDailyFolloweesLeaderboard(players()[1])).error->httpCode, 500);
  // The caches made by twoPlayers exist but are still unfilled, so the answers above went to the
  // caller alone.
  EXPECT_FALSE(data().leaderboards->allTime);
  EXPECT_FALSE(players()[0].playerAroundLeaderboards->allTime);
  EXPECT_TRUE(boardsNotified.empty());
}

}  // namespace
}  // namespace corvane
