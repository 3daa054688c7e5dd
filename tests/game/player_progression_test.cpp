/*
 * Checks what PlayerController derives from the local data: level, progress and counters from the
 * points and the level list, then rewards, avatar paths, the grant request and the active mission.
 * The tests write straight into the fixture's data and call the controller's static functions
 * right after, with no refresh between, so a changed level list or point total has to count at the
 * next call.
 */
#include <gtest/gtest.h>

#include "game/controllers/player_controller.h"
#include "game/local_fixture.h"

namespace corvane::game {
namespace {

class ProgressionTest : public testing::LocalGameTest {
 protected:
  // Stores the levels in the order given, without sorting, so a case can place them out of order.
  // Title data must be present, so this cannot be called after a test has reset it.
  void useLevels(const std::vector<std::pair<int64_t, int64_t>>& idAndMinimum) {
    std::vector<Level> levels;
    for (auto [id, minimum] : idAndMinimum) {
      Level level;
      level.id = id;
      level.minAmount = minimum;
      levels.push_back(level);
    }
    data().titleData->levels = levels;
  }
  void setPoints(int64_t points) {
    auto& state = *MainController::getActivePlayer()->state;
    // Replaces the whole statistics list, so total_points is the one statistic left afterwards.
    state.statistics = std::vector<StatisticKeyValue>{{std::string("total_points"), points, 1}};
  }
};

TEST_F(ProgressionTest, PointTotalsAcrossLevelBoundaries) {
  struct Case {
    int64_t points;
    int64_t level;
    float progress;
    // The threshold is the minimum of the next level, and toNext is what the points still lack to
    // reach it. On the top level both are 0.
    int64_t threshold;
    int64_t toNext;
    const char* counter;
  };
  useLevels({{0, 0}, {1, 100}, {2, 250}});
  // Progress is the share of the way from this level's minimum to the next one's. For 175 points
  // that is (175 - 100) / (250 - 100) = 0.5. Reaching a minimum exactly already gives the level:
  // 99 points are level 0, 100 points level 1 with progress back at 0.
  const Case cases[] = {
      {0, 0, 0.0f, 100, 100, "0 / 100"},    {50, 0, 0.5f, 100, 50, "50 / 100"},
      {99, 0, 0.99f, 100, 1, "99 / 100"},   {100, 1, 0.0f, 250, 150, "100 / 250"},
      {175, 1, 0.5f, 250, 75, "175 / 250"}, {249, 1, 149.0f / 150.0f, 250, 1, "249 / 250"},
      {250, 2, 1.0f, 0, 0, "250 / 0"},      {99999, 2, 1.0f, 0, 0, "99999 / 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("points " + std::to_string(c.points));
    setPoints(c.points);
    EXPECT_EQ(PlayerController::getActivePlayerLevelID(), c.level);
    EXPECT_FLOAT_EQ(PlayerController::getActivePlayerLevelProgress(), c.progress);
    EXPECT_EQ(PlayerController::getPointsCounter(), std::make_pair(c.points, c.threshold));
    EXPECT_EQ(PlayerController::getPointsToNextLevel(), c.toNext);
    EXPECT_EQ(PlayerController::getCurrentPointsProgress(), c.counter);
  }
}

TEST_F(ProgressionTest, ProgressStaysWithinZeroAndOneForOddConfigurations) {
  struct Case {
    const char* name;
    std::vector<std::pair<int64_t, int64_t>> levels;
    int64_t points;
    int64_t level;
    float progress;
  };
  // Below the first minimum the level is 0 and progress is measured from zero points, so 50 of 100
  // gives 0.5 wherever a level 0 stands in the list. Two levels with the same minimum yield the
  // higher one, without a division by their zero distance. Negative points give 0, not a negative
  // share.
  const Case cases[] = {
      {"below the first level, without a level 0", {{1, 100}, {2, 250}}, 50, 0, 0.5f},
      {"below the first level, with a level 0 placed later", {{1, 100}, {0, 0}}, 50, 0, 0.5f},
      {"no levels at all", {}, 500, 0, 0.0f},
      {"a single level", {{0, 0}}, 500, 0, 1.0f},
      {"next level needs no more points", {{0, 100}, {1, 100}}, 100, 1, 1.0f},
      {"negative points", {{0, 0}, {1, 100}}, -40, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useLevels(c.levels);
    setPoints(c.points);
    EXPECT_EQ(PlayerController::getActivePlayerLevelID(), c.level);
    float progress = PlayerController::getActivePlayerLevelProgress();
    EXPECT_FLOAT_EQ(progress, c.progress);
    EXPECT_GE(PlayerController::getPointsToNextLevel(), 0);
  }
  // Without title data the calls still answer, with zero progress, no level and a zero threshold.
  // This comes last because useLevels needs the title data.
  data().titleData.reset();
  EXPECT_FLOAT_EQ(PlayerController::getActivePlayerLevelProgress(), 0.0f);
  EXPECT_FALSE(PlayerController::getActivePlayerLevelData());
  EXPECT_EQ(PlayerController::getPointsCounter().second, 0);
}

TEST_F(ProgressionTest, NextLevelRewardsAreEnglishNamesInRewardOrder) {
  // MayaBlaze has 5230 points: level 11; level 12 rewards the Comet launcher and the Overcharge perk.
  EXPECT_EQ(PlayerController::getActivePlayerLevelID(), 11);
  EXPECT_EQ(PlayerController::getNextLevelRewards(), (std::vector<std::string>{"Comet Caster", "Overcharge"}));
  // A reference into the live list, so the new rewards take effect without storing the levels
  // again.
  auto& level12 = *std::find_if(data().titleData->levels->begin(), data().titleData->levels->end(),
                                [](const Level& l) { return l.id == 12; });
  level12.rewards = std::vector<std::string>{"notInCatalog", "perkOvercharge", "actionMission02Unlock",
                                             "launcherComet"};
  // Two of the four ids survive, in the order of the rewards: perkOvercharge stands before
  // launcherComet here, the reverse of the first check.
  EXPECT_EQ(PlayerController::getNextLevelRewards(), (std::vector<std::string>{"Overcharge", "Comet Caster"}))
      << "ids without a catalog item or an unlocked name are skipped";
  data().titleData->locale = "es-ES";
  EXPECT_EQ(PlayerController::getNextLevelRewards().front(), "Overcharge") << "always the en-US names";
  setPoints(20000);
  EXPECT_TRUE(PlayerController::getNextLevelRewards().empty()) << "no level after the top one";
}

TEST_F(ProgressionTest, AvatarAddressesComeFromThePlayersCode) {
  EXPECT_EQ(PlayerController::getActivePlayerAvatarForegroundIcon(), "Avatars/Foreground/04");
  EXPECT_EQ(PlayerController::getActivePlayerAvatarBackgroundIcon(), "Avatars/Background/02");
  const PlayerData& zoe = data().players->at(1);
  EXPECT_EQ(PlayerController::getPlayerAvatarForegroundIcon(&zoe), "Avatars/Foreground/06");
  PlayerData stateless;
  // A player without a state, or no player at all, gives the bare folder path with no code behind
  // it.
  EXPECT_EQ(PlayerController::getPlayerAvatarBackgroundIcon(&stateless), "Avatars/Background/");
  EXPECT_EQ(PlayerController::getPlayerAvatarForegroundIcon(nullptr), "Avatars/Foreground/");
}

TEST_F(ProgressionTest, GrantRequestHasOneWinRecordPerId) {
  // Compared as text, so field order counts, and so does the empty lastUpdated being written as
  // null instead of left out. Each id gets a count of 1 and its own outcome record, in the order
  // given.
  EXPECT_EQ(
      json::writeCompact(PlayerController::grantRequestFor({"actionLootLocation05", "actionLootLocation12"})),
      R"([{"id":"actionLootLocation05","count":1,"customData":[{"key":"outcome","value":"win","lastUpdated":null,"version":0}]},)"
      R"({"id":"actionLootLocation12","count":1,"customData":[{"key":"outcome","value":"win","lastUpdated":null,"version":0}]}])");
}

TEST_F(ProgressionTest, ActiveMissionComesFromTheGivenCompendiumOrTheShared) {
  PlayerData& maya = *MainController::getActivePlayer();
  maya.activeMissionId = "mission03";
  auto shared = PlayerController::getPlayerActiveMission(maya, nullptr);
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->getId(), "mission03");
  InventoryItemCompendium empty;
  // A given compendium is used even when it is empty: the lookup finds nothing and does not fall
  // back to the shared one, which a null pointer selects.
  EXPECT_FALSE(PlayerController::getPlayerActiveMission(maya, &empty));
  maya.activeMissionId.reset();
  EXPECT_FALSE(PlayerController::getPlayerActiveMission(maya, nullptr));
}

}  // namespace
}  // namespace corvane::game
