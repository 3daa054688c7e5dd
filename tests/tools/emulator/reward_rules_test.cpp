// The demo content's reward rules that owned items set off: a loot location grants its loot item,
// collecting every outside loot earns the treasure trophy once, and a refused grant sets off nothing.
#include "tools/emulator/emulator_fixture.h"

namespace corvane::emulator::testing {
namespace {

constexpr const char* MAYA = "RB-7B748BC1";   // holds lootTap1 twice (and its location), no other outside loot
constexpr const char* TOMAS = "RB-FDF73BB2";  // holds lootTap3 only

class RewardRules : public EmulatorTest {
 protected:
  void SetUp() override { start(std::filesystem::path(CORVANE_SOURCE_DIR) / "content/demo"); }

  // `items` is the text of a JSON array of records with an `id` and an optional `count`. It has to
  // parse, as json::parse throws otherwise.
  Reply grant(const char* artifactId, const char* items) const {
    return http().vantle("grantPlayerItems", {{"artifactId", artifactId}, {"items", json::parse(items)}});
  }
  // The pointer leads into `state`, so it is valid only while that document lives unchanged; null
  // when the player does not hold the item.
  static const json* item(const json& state, const std::string& id) {
    for (const auto& entry : state.at("inventoryItems"))
      if (entry.at("id") == id) return &entry;
    return nullptr;
  }
  // Zero means the item is absent, while -1 means an entry is there without a `count`, so neither
  // can pass for a real amount.
  static std::int64_t count(const json& state, const std::string& id) {
    const json* found = item(state, id);
    return found ? found->value("count", std::int64_t{-1}) : 0;
  }
};

TEST_F(RewardRules, ALootLocationGrantsItsLootItemWithTheRulesCustomData) {
  Reply reply = grant(MAYA, R"([{"id":"actionLootLocation02","count":1}])");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(count(reply.parsed, "actionLootLocation02"), 1);
  // An ASSERT, not an EXPECT, because the next line dereferences what `item` returns, which is
  // null for a missing item.
  ASSERT_EQ(count(reply.parsed, "lootTap2"), 1) << reply.parsed["inventoryItems"];
  const json& loot = *item(reply.parsed, "lootTap2");
  EXPECT_EQ(loot["class"], "loot");
  EXPECT_EQ(loot["name"], "Golden Gear");
  EXPECT_EQ(loot["customData"], json::parse(R"([{"key":"outcome","value":"win"}])"));
  // A fresh read of the player has to match the grant's answer, which shows the loot was stored
  // and not just reported.
  EXPECT_EQ(stateOf(MAYA)["inventoryItems"], reply.parsed["inventoryItems"]);
}

TEST_F(RewardRules, ALocationCollectedAgainRaisesItsLootCountAndAnItemWithoutARuleGrantsNothingMore) {
  // No `count` is sent, and the expected amounts go from 2 to 3, so a missing count adds one.
  Reply again = grant(MAYA, R"([{"id":"actionLootLocation01"}])");
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(count(again.parsed, "actionLootLocation01"), 3);
  EXPECT_EQ(count(again.parsed, "lootTap1"), 3);

  const std::size_t before = again.parsed["inventoryItems"].size();
  Reply plain = grant(MAYA, R"([{"id":"lootRobotHead"}])");
  ASSERT_EQ(plain.status, 200) << plain.body;
  // Exactly one new entry: the item itself. A rule that fired here would add another entry or
  // raise a count, such as that of lootTap1 checked below.
  EXPECT_EQ(plain.parsed["inventoryItems"].size(), before + 1);
  EXPECT_EQ(count(plain.parsed, "lootTap1"), 3);
}

TEST_F(RewardRules, TheLastOutsideLootEarnsTheTreasureTrophyOnce) {
  ASSERT_EQ(grant(TOMAS, R"([{"id":"actionLootLocation01"},{"id":"actionLootLocation02"}])").status, 200);
  // Three of the four outside loots are held by now, lootTap3 from the start and two from this
  // grant, which is not enough for the trophy.
  EXPECT_EQ(count(stateOf(TOMAS), "trophyTreasureSeeker"), 0);
  Reply last = grant(TOMAS, R"([{"id":"actionLootLocation04"}])");
  ASSERT_EQ(last.status, 200) << last.body;
  EXPECT_EQ(count(last.parsed, "lootTap4"), 1);
  EXPECT_EQ(count(last.parsed, "trophyTreasureSeeker"), 1);
  // The trophy's rule grants it never again.
  Reply more = grant(TOMAS, R"([{"id":"actionLootLocation04"}])");
  ASSERT_EQ(more.status, 200) << more.body;
  // The repeated location still raises its loot to 2, so the location's rule did run and the
  // unchanged trophy count is not due to an ignored grant.
  EXPECT_EQ(count(more.parsed, "lootTap4"), 2);
  EXPECT_EQ(count(more.parsed, "trophyTreasureSeeker"), 1);
}

TEST_F(RewardRules, ARefusedGrantSetsOffNoRule) {
  const json before = stateOf(MAYA)["inventoryItems"];
  // The first id is a location like those granted above and the second is refused as unknown.
  // Putting the good one first would expose a grant that applies items one by one before it fails.
  Reply reply = grant(MAYA, R"([{"id":"actionLootLocation03"},{"id":"actionLootLocation99"}])");
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  // Comparing the whole inventory covers the location, its loot and any changed count at once.
  EXPECT_EQ(stateOf(MAYA)["inventoryItems"], before);
}

}  // namespace
}  // namespace corvane::emulator::testing
