/*
 * Checks how player, key-value, inventory and leaderboard records read from JSON, write back and
 * answer queries when data is missing, duplicated or of an unexpected kind. Most tests parse a
 * small inline text, query the resulting record and compare optional results, where absent is a
 * different answer from zero or empty. Reading is lenient with unusable numbers, which become
 * absent, but throws when a text or list field holds another kind of value. The avatar tests also
 * share the global ModelContext, which their fixture resets after each test.
 */
#include "core/models/player_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/models/leaderboard.h"
#include "core/models/model_context.h"
#include "core/models/title_data.h"

using namespace corvane;

namespace {

TEST(PlayerStateJson, RoundTripWithExactKeys) {
  const std::string text = R"({"displayName": "Maya", "avatarURL": "0102", "_id": "db1", "playerId": "p1",
      "gameProviderObjectVersion": 3, "artifactIds": ["a1", "a2"], "tags": ["t"],
      "statistics": [{"id": "total_points", "amount": 5230, "version": 14}],
      "currencies": [{"id": "coins", "amount": 2}],
      "inventoryItems": [{"class": "mission", "id": "m1", "count": 2, "created": "1768694407919", "instanceId": "X",
                          "name": "M", "customData": [{"key": "state", "value": 2, "lastUpdated": 1768694407919,
                                                       "version": 0}]}],
      "playerData": [{"key": "items.active.perks", "value": ["p1", "p2"]}, {"key": "obj", "value": {"a": [1, "b"]}}],
      "syncControl": {"pulled": 1, "updated": 2, "remoteUpdated": "r"},
      "metadata": {"gameId": "g", "publisherId": "pub"}})";
  PlayerState state = json::read<PlayerState>(text);
  EXPECT_EQ(state.ID, "db1");
  EXPECT_EQ(state.inventoryItems->at(0).itemClass, "mission");
  // The compact form has no spaces, so exact key and value pairs can be searched for. The nested
  // object under "obj" shows this: its input has a space after the comma, the output does not, and
  // its structure is kept.
  const std::string compact = json::writeCompact(state);
  EXPECT_NE(compact.find(R"("_id":"db1")"), std::string::npos);
  EXPECT_NE(compact.find(R"("avatarURL":"0102")"), std::string::npos);
  EXPECT_NE(compact.find(R"("class":"mission")"), std::string::npos);
  EXPECT_NE(compact.find(R"("value":{"a":[1,"b"]})"), std::string::npos);
  // Text that was read from the compact form must write back identically, so repeated saves do not
  // drift.
  EXPECT_EQ(json::writeCompact(json::read<PlayerState>(compact)), compact);
  EXPECT_EQ(json::writeCompact(json::read<PlayerState>(json::writeIndented(state))), compact);
}

TEST(PlayerStateJson, ConstructorsForPlayersNotYetAnswered) {
  PlayerState known("p1", std::optional<std::string>("art"));
  EXPECT_EQ(known.playerId, "p1");
  EXPECT_EQ(known.artifactIds, std::vector<std::string>{"art"});
  // A player built from an id gets an empty inventory, not an absent one. The default-constructed
  // record at the end of this test leaves it absent, so the two cases stay distinguishable.
  ASSERT_TRUE(known.inventoryItems);
  EXPECT_TRUE(known.inventoryItems->empty());
  EXPECT_FALSE(known.displayName);

  PlayerState noArtifact("p2", std::nullopt);
  // No artifact leaves the whole list absent; it does not become a list holding an empty entry.
  EXPECT_FALSE(noArtifact.artifactIds);
  EXPECT_FALSE(noArtifact.getLastArtifactId());

  PlayerState named("p3", std::optional<std::string>("Maya"), std::optional<std::string>("0102"), std::nullopt);
  EXPECT_EQ(named.displayName, "Maya");
  EXPECT_EQ(named.avatarURL, "0102");
  EXPECT_TRUE(named.inventoryItems);

  PlayerState parsed;
  EXPECT_FALSE(parsed.inventoryItems || parsed.playerId || parsed.artifactIds);
}

TEST(PlayerStateJson, NumbersAsTextOrOutOfRangeReadAsAbsent) {
  // Each number here is unusable for a different reason: 5000000000 is above the 32-bit maximum of
  // 2147483647, "12" and "3" are text, 1.5 is not whole, "soon" is no number at all and 1e12 is
  // too large for the version of a custom data entry.
  PlayerState state = json::read<PlayerState>(R"({"gameProviderObjectVersion": 5000000000,
      "statistics": [{"id": "total_points", "amount": "12", "version": 1.5}],
      "inventoryItems": [{"id": "x", "count": "3", "customData": [{"key": "k", "lastUpdated": "soon", "version": 1e12}]}]})");
  EXPECT_FALSE(state.gameProviderObjectVersion);
  EXPECT_FALSE(state.statistics->at(0).amount);
  EXPECT_FALSE(state.statistics->at(0).version);
  EXPECT_FALSE(state.inventoryItems->at(0).count);
  EXPECT_FALSE(state.inventoryItems->at(0).customData->at(0).lastUpdated);
  EXPECT_FALSE(state.inventoryItems->at(0).customData->at(0).version);
  // The entry for total_points exists but its amount was dropped, so the total falls back to 0.
  EXPECT_EQ(state.getTotalPoints(), 0);
  // Leniency ends at numbers: a text in place of a list, or a number in place of a text, rejects
  // the whole record.
  EXPECT_THROW(json::read<PlayerState>(R"({"artifactIds": "a1"})"), json::ReadError);
  EXPECT_THROW(json::read<PlayerState>(R"({"playerId": 12})"), json::ReadError);
}

TEST(PlayerStateQueries, Statistics) {
  PlayerState state = json::read<PlayerState>(R"({"statistics": [
      {"id": "total_points", "amount": 5230, "version": 14}, {"id": "best_points", "amount": 1820},
      {"id": "last_points", "amount": 760, "version": 7}, {"id": "last_points", "amount": 1, "version": 8},
      {"id": "wide", "amount": 1, "version": 4294967297}, {"id": "noAmount"}]})");
  EXPECT_EQ(state.getTotalPoints(), 5230);
  EXPECT_EQ(state.getBestPoints(), 1820);
  // With two last_points entries the first one wins, for the amount as well as the version: 760
  // and 7, not 1 and 8.
  EXPECT_EQ(state.getLastPoints(), 760);
  EXPECT_EQ(state.getLastPointsVersion(), 7);
  // An entry without a version gives -1, while a statistic that is not there gives 0, so callers
  // can tell the two apart.
  EXPECT_EQ(state.getStatisticVersion("best_points"), -1);
  EXPECT_EQ(state.getStatisticVersion("missing"), 0);
  // The stored version is 2^32 + 1; narrowed to 32 bits it leaves 1.
  EXPECT_EQ(state.getStatisticVersion("wide"), 1);
  EXPECT_EQ(state.getStatisticValue("noAmount"), 0);
  EXPECT_EQ(PlayerState{}.getTotalPoints(), 0);
  EXPECT_EQ(PlayerState{}.getLastPointsVersion(), 0);
}

TEST(PlayerStateQueries, LastArtifactAndPlayerData) {
  PlayerState state = json::read<PlayerState>(R"({"artifactIds": ["old", "current"],
      "playerData": [{"key": "a", "value": 1}, {"key": "a", "value": 2}]})");
  // The newest artifact is the last in the list, and an empty list has none.
  EXPECT_EQ(state.getLastArtifactId(), "current");
  EXPECT_FALSE(json::read<PlayerState>(R"({"artifactIds": []})").getLastArtifactId());
  // Duplicate keys resolve to the first entry, so the value is 1 and not 2.
  EXPECT_EQ(state.getPlayerDataByKey("a")->getValueAsLong(), 1);
  EXPECT_FALSE(state.getPlayerDataByKey("b"));
}

TEST(KeyValueDataConversions, TableOfValues) {
  // One row gives the raw JSON of a value and what both conversions must return; nullopt means
  // that the conversion has no answer.
  struct Case {
    const char* value;  // JSON text of "value"; nullptr: absent
    std::optional<std::string> asString;
    std::optional<int64_t> asLong;
  };
  // Text comes back without quotes and escapes, and other values as their JSON spelling, so 2.0
  // stays "2.0". The integer conversion accepts whole numbers and numeric text, with surrounding
  // spaces and a plus sign allowed: " +9 " gives 9. It refuses fractions, trailing letters,
  // booleans and anything beyond 64 signed bits, such as 18446744073709551615, which is 2^64 - 1.
  const std::vector<Case> cases{
      {nullptr, std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
      {R"("win")", "win", std::nullopt},
      {"42", "42", 42},
      {"-7", "-7", -7},
      {R"("123")", "123", 123},
      {R"(" +9 ")", " +9 ", 9},
      {R"("12abc")", "12abc", std::nullopt},
      {R"("")", "", std::nullopt},
      {"2.0", "2.0", 2},
      {"2.5", "2.5", std::nullopt},
      {"1e30", "1e30", std::nullopt},
      {"18446744073709551615", "18446744073709551615", std::nullopt},
      {"true", "true", std::nullopt},
      {R"(["a"])", R"(["a"])", std::nullopt},
      {R"({"k":1})", R"({"k":1})", std::nullopt},
      {R"("say \"hi\"\n")", "say \"hi\"\n", std::nullopt},
  };
  for (const auto& c : cases) {
    // The row's text is spliced in unquoted, so it must be valid JSON itself. A nullptr row leaves
    // the key out, which is a different input from an explicit null but must give the same
    // answers.
    std::string text = c.value ? std::string(R"({"key": "k", "value": )") + c.value + "}" : R"({"key": "k"})";
    KeyValueData entry = json::read<KeyValueData>(text);
    EXPECT_EQ(entry.getValueAsString(), c.asString) << text;
    EXPECT_EQ(entry.getValueAsLong(), c.asLong) << text;
  }
}

TEST(KeyValueDataConversions, ValueAsATypedRecord) {
  auto array = json::read<KeyValueData>(R"({"key": "items.active.perks", "value": ["perk01"]})");
  EXPECT_EQ(array.getValueAs<std::vector<std::string>>(), std::vector<std::string>{"perk01"});
  // Written by an older client as a JSON text inside a string.
  auto nested = json::read<KeyValueData>(R"({"key": "k", "value": "[\"a\",\"b\"]"})");
  // A string that does not fit the requested type is parsed again as JSON, which turns the text of
  // a list into two elements.
  EXPECT_EQ(nested.getValueAs<std::vector<std::string>>(), (std::vector<std::string>{"a", "b"}));
  // Unlike json::read, this conversion reports a mismatch as absent and does not throw, both for
  // text that is not JSON and for a list of numbers where texts are wanted.
  EXPECT_FALSE(json::read<KeyValueData>(R"({"key": "k", "value": "not json"})").getValueAs<std::vector<std::string>>());
  EXPECT_FALSE(json::read<KeyValueData>(R"({"key": "k", "value": [1]})").getValueAs<std::vector<std::string>>());
  EXPECT_FALSE(KeyValueData{}.getValueAs<std::vector<std::string>>());
}

TEST(KeyValueDataConversions, ValuesBuiltInCode) {
  // stringValue takes plain text and does the escaping, so the quote is written as \" and read
  // back as a bare quote.
  KeyValueData outcome("outcome", KeyValueData::stringValue("w\"in"));
  outcome.version = 0;
  // The compact writer spells an absent lastUpdated as null, while a version of 0 is a real value
  // and is kept as 0.
  EXPECT_EQ(json::writeCompact(outcome), R"({"key":"outcome","value":"w\"in","lastUpdated":null,"version":0})");
  EXPECT_EQ(outcome.getValueAsString(), "w\"in");
  KeyValueData state("state", KeyValueData::numberValue(-3));
  // The indented writer leaves absent fields out, so neither lastUpdated nor version appears.
  EXPECT_EQ(json::writeIndented(state), "{\n  \"key\": \"state\",\n  \"value\": -3\n}");
  EXPECT_EQ(state.getValueAsLong(), -3);
}

TEST(InventoryItemQueries, CurrentStateAndSuccesses) {
  auto item = json::read<InventoryItem>(R"({"id": "x", "count": 1, "customData": [
      {"key": "other", "value": 9}, {"key": "state", "value": "5"}, {"key": "state", "value": 1}]})");
  // The first "state" entry decides, and its numeric text counts as a number: the answer is 5, not
  // 1.
  EXPECT_EQ(item.getCurrentStateId(), 5);
  EXPECT_EQ(item.getCustomDataByKey("other")->getValueAsLong(), 9);
  EXPECT_FALSE(item.getCustomDataByKey("missing"));
  // Successes are one less than the count: a count of 1 gives 0 and 4 gives 3. An absent count
  // gives 0, not -1.
  EXPECT_EQ(item.getTimesSucceeded(), 0);
  EXPECT_EQ(json::read<InventoryItem>(R"({"count": 4})").getTimesSucceeded(), 3);
  EXPECT_EQ(InventoryItem{}.getTimesSucceeded(), 0);
  EXPECT_FALSE(InventoryItem{}.getCurrentStateId());
  // A state entry with no value, or with text that is not a number, is treated like having no
  // state.
  EXPECT_FALSE(json::read<InventoryItem>(R"({"customData": [{"key": "state"}]})").getCurrentStateId());
  EXPECT_FALSE(json::read<InventoryItem>(R"({"customData": [{"key": "state", "value": "gold"}]})").getCurrentStateId());
}

// Player states, followees and leaderboard rows share one avatar rule.
class Avatars : public testing::Test {
 protected:
  // A background comes first on purpose of the check: the default foreground must be the first of
  // its type, "03", and not the first in the list.
  TitleData title = json::read<TitleData>(R"({"images.avatars": [
      {"id": "10", "type": "background"}, {"id": "03", "type": "foreground"}, {"id": "11", "type": "background"}]})");
  TitleData noAvatars;
  // The installed callback captures this fixture, so it must be removed before the fixture is
  // destroyed, or later tests could call into a dead object.
  void TearDown() override { ModelContext::current() = ModelContext{}; }
};

TEST_F(Avatars, CodeOrConfiguredFirstAvatar) {
  struct Case {
    std::optional<std::string> code;
    const TitleData* title;
    std::optional<std::string> foreground;
    std::optional<std::string> background;
  };
  // A code of exactly four characters splits into two halves, so "0102" gives foreground "01" and
  // background "02", even without a configuration and although neither is in the fixture's list.
  // Any other length tried here, or no code, falls back to the first configured avatar of each
  // type, "03" and "10". With no configuration to fall back on, the result is absent.
  const std::vector<Case> cases{
      {"0102", &title, "01", "02"},
      {"0102", nullptr, "01", "02"},
      {"012", &title, "03", "10"},
      {std::nullopt, &title, "03", "10"},
      {"01023", &title, "03", "10"},
      {"012", nullptr, std::nullopt, std::nullopt},
      {"", &noAvatars, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    PlayerState state;
    state.avatarURL = c.code;
    EXPECT_EQ(state.getAvatarForegroundID(c.title), c.foreground) << c.code.value_or("<absent>");
    EXPECT_EQ(state.getAvatarBackgroundID(c.title), c.background) << c.code.value_or("<absent>");

    LeaderboardEntry entry;
    entry.avatarURL = c.code;
    // Rows return a path and not an id, so an absent id leaves just the folder prefix.
    EXPECT_EQ(entry.getAvatarForeground(c.title), "Avatars/Foreground/" + c.foreground.value_or(""));
    EXPECT_EQ(entry.getAvatarBackground(c.title), "Avatars/Background/" + c.background.value_or(""));

    FolloweeData followee;
    // The avatar code is the first member of the profile; the other three are left absent.
    // Followees are compared with the leaderboard entry, which ties both to one rule.
    followee.profile = FolloweeProfile{c.code, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(followee.getAvatarForeground(c.title), entry.getAvatarForeground(c.title));
    EXPECT_EQ(followee.getAvatarBackground(c.title), entry.getAvatarBackground(c.title));
  }
  // A missing profile must act like a missing code: the configured default if there is one, else
  // the bare prefix.
  FolloweeData noProfile;
  EXPECT_EQ(noProfile.getAvatarForeground(&title), "Avatars/Foreground/03");
  EXPECT_EQ(noProfile.getAvatarBackground(nullptr), "Avatars/Background/");
}

TEST_F(Avatars, WithoutAnArgumentTheInstalledConfigurationIsUsed) {
  PlayerState state;
  FolloweeData followee;
  LeaderboardEntry entry;
  // Checked before the callback is installed, to show that having no configuration gives an absent
  // id or a bare prefix.
  EXPECT_FALSE(state.getAvatarForegroundID());
  EXPECT_EQ(followee.getAvatarForeground(), "Avatars/Foreground/");
  // The records already exist at this point, so the new answers below show that the configuration
  // is looked up at query time and not when a record is built.
  ModelContext::current().titleData = [this] { return &title; };
  EXPECT_EQ(state.getAvatarForegroundID(), "03");
  EXPECT_EQ(followee.getAvatarBackground(), "Avatars/Background/10");
  EXPECT_EQ(entry.getAvatarForeground(), "Avatars/Foreground/03");
}

TEST(LeaderboardJson, RoundTripsAndLenientNumbers) {
  const std::string text = R"({"allTime": [{"avatarURL": "0102", "displayName": "Maya", "playerId": "p",
      "position": 1, "statistics": ["total_points"], "value": 5230}], "daily": []})";
  LeaderboardTypeSet set = json::read<LeaderboardTypeSet>(text);
  EXPECT_EQ(set.allTime->at(0).value, 5230);
  // An empty board and a missing one stay distinct: daily is present with no rows, seasonal is
  // absent.
  EXPECT_TRUE(set.daily && set.daily->empty());
  EXPECT_FALSE(set.seasonal);
  EXPECT_EQ(json::writeIndented(json::read<LeaderboardTypeSet>(json::writeIndented(set))), json::writeIndented(set));
  EXPECT_EQ(json::writeCompact(set).find(R"("seasonal":null)") != std::string::npos, true);

  auto frames = json::read<LeaderboardTimeframeSet>(R"({"general": [{"position": "1", "value": 9999999999}],
      "generalAroundPlayer": [], "followees": [{"playerId": "f"}]})");
  // The position is text and 9999999999 does not fit 32 bits, so both read as absent while the row
  // itself survives.
  EXPECT_FALSE(frames.general->at(0).position);
  EXPECT_FALSE(frames.general->at(0).value);
  EXPECT_EQ(frames.followees->at(0).playerId, "f");
  // An object where a list of rows belongs is an error, not an empty board.
  EXPECT_THROW(json::read<LeaderboardTimeframeSet>(R"({"general": {}})"), json::ReadError);
}

}  // namespace
