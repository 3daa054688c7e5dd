/*
 * Builds player records through their different constructors and checks which fields come out
 * absent, empty or filled, since the saved text keeps those apart. It also covers the drawn
 * temporary ids, the artifact lookups over absent and present lists, the time stamp of a
 * notification and the compact text of an item. Most tests need no surroundings; the stamp test
 * uses the store fixture because its time comes from the engine clock that the fixture controls.
 */
#include "core/store/corvane_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "store_fixture.h"

using namespace corvane;

namespace {

using PlayerDataTest = corvane::testing::StoreTest;

TEST(PlayerDataConstruction, DefaultHasEverythingAbsent) {
  PlayerData player;
  EXPECT_FALSE(player.id);
  EXPECT_FALSE(player.state);
  EXPECT_FALSE(player.isDirty);
  EXPECT_FALSE(player.viewedItemIds);
  EXPECT_FALSE(player.selectedItemIds);
  EXPECT_FALSE(player.sessionToken);
  EXPECT_EQ(player.lastLocalUpdateTime, 0);
}

// The player's own id stays absent while the state gets a drawn one, so the two must not be taken
// for the same thing. The lists exist but are empty, unlike in a default player, where they are
// absent.
TEST(PlayerDataConstruction, ArtifactOnlyPlayerGetsTemporaryIdAndEmptyLists) {
  PlayerData player(std::nullopt, std::string("ART-1"));
  EXPECT_FALSE(player.id);
  ASSERT_TRUE(player.state);
  ASSERT_TRUE(player.state->playerId);
  EXPECT_EQ(player.state->artifactIds, std::vector<std::string>{"ART-1"});
  ASSERT_TRUE(player.viewedItemIds);
  EXPECT_TRUE(player.viewedItemIds->empty());
  ASSERT_TRUE(player.selectedItemIds);
  EXPECT_TRUE(player.selectedItemIds->empty());
  EXPECT_FALSE(player.activeMissionId);
  EXPECT_FALSE(player.sessionToken);
}

// The form with three arguments takes id, token and artifact. The one with five has the display
// name and the avatar after the id, and leaves the token absent here.
TEST(PlayerDataConstruction, BackendPlayerFormsCarryIdTokenAndNames) {
  PlayerData created("p-1", std::string("tok"), std::string("ART-1"));
  EXPECT_EQ(created.id, "p-1");
  ASSERT_TRUE(created.state);
  EXPECT_EQ(created.state->playerId, "p-1");
  EXPECT_EQ(created.state->artifactIds, std::vector<std::string>{"ART-1"});
  EXPECT_EQ(created.sessionToken, "tok");
  EXPECT_TRUE(created.viewedItemIds && created.viewedItemIds->empty());

  PlayerData named("p-2", std::string("Ana"), std::string("0102"), std::nullopt, std::string("ART-2"));
  EXPECT_EQ(named.id, "p-2");
  ASSERT_TRUE(named.state);
  EXPECT_EQ(named.state->playerId, "p-2");
  EXPECT_EQ(named.state->displayName, "Ana");
  EXPECT_EQ(named.state->avatarURL, "0102");
  EXPECT_FALSE(named.sessionToken);
  EXPECT_TRUE(named.selectedItemIds && named.selectedItemIds->empty());
}

// Players made in one burst (a roster rebuilt from several wearables) must not share an id.
TEST(PlayerDataConstruction, TemporaryIdsAreCanonicalInRangeAndSpread) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    std::string id = PlayerData(std::nullopt, std::string("A")).state->playerId.value();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
    // Reading the id as a number and writing it back finds leading zeros: "0042" would come back
    // as "42".
    unsigned long value = std::stoul(id);
    EXPECT_LT(value, 99999999UL);
    EXPECT_EQ(std::to_string(value), id) << "no leading zeros";
    seen.insert(id);
  }
  // 2000 even draws from about 100 million values give 0.02 repeats on average, so ten allow for
  // chance, while a generator seeded anew for each player would fall far below.
  EXPECT_GT(seen.size(), 1990U);
  EXPECT_NE(PlayerData::drawTemporaryPlayerId(), PlayerData::drawTemporaryPlayerId());
}

// A missing state and a missing list both count as "no artifact". Matches are exact, in case and
// in length, and getArtifactId() gives the last id of the list: "B" for A, B.
TEST(PlayerDataQueries, ArtifactLookups) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> artifactIds;
    bool hasState;
    const char* probe;
    bool contains;
    std::optional<std::string> last;
  };
  const Case cases[] = {
      {"no state", std::nullopt, false, "A", false, std::nullopt},
      {"no artifact list", std::nullopt, true, "A", false, std::nullopt},
      {"empty list", std::vector<std::string>{}, true, "A", false, std::nullopt},
      {"two ids, first", std::vector<std::string>{"A", "B"}, true, "A", true, "B"},
      {"two ids, last", std::vector<std::string>{"A", "B"}, true, "B", true, "B"},
      {"case differs", std::vector<std::string>{"A", "B"}, true, "b", false, "B"},
      {"prefix only", std::vector<std::string>{"AB"}, true, "A", false, "AB"},
  };
  for (const auto& c : cases) {
    PlayerData player;
    if (c.hasState) {
      // The state has to be created before its list can be set; without it the case's artifactIds
      // value is not used.
      player.state = PlayerState{};
      player.state->artifactIds = c.artifactIds;
    }
    EXPECT_EQ(player.containsArtifactID(c.probe), c.contains) << c.name;
    EXPECT_EQ(player.getArtifactId(), c.last) << c.name;
  }
}

TEST_F(PlayerDataTest, NotificationEntryIsStampedByTheEngineClock) {
  // The constructor takes no time, so the stamp has to equal this setting to the millisecond.
  clock.setUnixMs(1767225600123);
  NotificationEntry entry(std::string(NotificationEntryType::LEVEL_UP), "Level 3");
  EXPECT_EQ(entry.type, "level_up");
  EXPECT_EQ(entry.description, "Level 3");
  EXPECT_EQ(entry.timestamp, 1767225600123);
}

TEST(ItemDataJson, GrantEntryWritesItsThreeKeys) {
  ItemData item{.id = "perk_speed", .count = 1, .customData = std::vector<KeyValueData>{}};
  // The compact form writes absent values as null, so a further field would show up here. The
  // empty list stays [] and does not turn into null.
  EXPECT_EQ(json::writeCompact(item), R"({"id":"perk_speed","count":1,"customData":[]})");
}

}  // namespace
