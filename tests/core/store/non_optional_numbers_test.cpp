// Every number and boolean that a saved record does not make optional is in the written text, as 0
// or false when the record never got a value, and reads back as that value; optional ones stay out.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/models/catalog.h"
#include "core/models/leaderboard.h"
#include "core/models/player_state.h"
#include "core/models/title_data.h"
#include "core/store/corvane_data.h"
#include "engine/json/json.h"

namespace corvane {
namespace {

// Hides the record's type behind two functions, so that one parameterised test can run over many
// unrelated types.
struct RecordCase {
  const char* record;
  // The record as it is before anything is set, written in the local file's form.
  std::function<std::string()> writeEmpty;
  // Writes what reading `text` gives, in the same form.
  std::function<std::string(const std::string&)> readAndWrite;
  // Keys to look for: the first suite demands that they are present, the second that they are
  // absent.
  std::vector<std::string> keys;
};
// GoogleTest finds this by its name and prints the record's name for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.record; }

template <class T>
RecordCase recordCase(const char* name, std::vector<std::string> keys) {
  // Neither function captures anything, since T is fixed when the template is instantiated. T must
  // be default constructible, because T{} is the record that never got a value.
  return {name, [] { return json::writeIndented(T{}); },
          [](const std::string& text) { return json::writeIndented(json::read<T>(text)); }, std::move(keys)};
}

rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document doc;
  // A text that fails to parse leaves the document null, so the IsObject() checks in the tests
  // catch bad JSON as well as a wrong root.
  doc.Parse(text.c_str());
  return doc;
}

class NotOptionalTest : public ::testing::TestWithParam<RecordCase> {};

// Writes an untouched record, looks up each key in the parsed text, then reads that text and
// writes it once more. Equal texts at the end show that reading neither drops a zero nor adds a
// key.
TEST_P(NotOptionalTest, IsWrittenAsZeroOrFalseAndReadBack) {
  const auto& c = GetParam();
  const std::string text = c.writeEmpty();
  const auto doc = parsed(text);
  ASSERT_TRUE(doc.IsObject()) << text;
  for (const auto& key : c.keys) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(doc.HasMember(key.c_str())) << text;
    const auto& value = doc[key.c_str()];
    // The key lists mix booleans and numbers, so the parsed value decides which check applies. Any
    // other kind, null included, fails at IsNumber().
    if (value.IsBool()) {
      EXPECT_FALSE(value.GetBool());
    } else {
      ASSERT_TRUE(value.IsNumber()) << text;
      EXPECT_EQ(value.GetInt64(), 0);
    }
  }
  EXPECT_EQ(c.readAndWrite(text), text) << "what is read back is written the same";
}

// The lambda at the end names each case after its record. GoogleTest wants these names unique
// within a suite, so a record appears once, with all its keys in one list. A new number or boolean
// that is not optional belongs in its record's list here.
INSTANTIATE_TEST_SUITE_P(
    SavedRecords, NotOptionalTest,
    ::testing::Values(
        // The local data record.
        recordCase<CorvaneData>("CorvaneData", {"firstLaunchMark"}),
        recordCase<PlayerData>("PlayerData", {"isDirty", "lastLocalUpdateTime"}),
        recordCase<NotificationsData>("NotificationsData", {"hasNewNotifications"}),
        recordCase<NotificationEntry>("NotificationEntry", {"timestamp"}), recordCase<ItemData>("ItemData", {"count"}),
        // Game configuration.
        recordCase<Date>("Date", {"month", "day"}), recordCase<Level>("Level", {"id", "minAmount"}),
        recordCase<PerksPerLevel>("PerksPerLevel", {"limit", "minLevel"}),
        recordCase<Limit>("Limit", {"playersPerMobileDevice", "artifactSyncTTL"}),
        recordCase<StringComponents>("StringComponents", {"startIndex", "length"}),
        recordCase<LandData>("LandData", {"isDefault"}), recordCase<Locale>("Locale", {"isDefault"}),
        // Catalog.
        recordCase<CatalogItem>("CatalogItem", {"canBecomeCharacter", "isStackable", "isTradable", "isLimitedEdition",
                                                "initialLimitedEditionCount"}),
        recordCase<MobileApp>("MobileApp", {"order"}), recordCase<AmountUpdate>("AmountUpdate", {"amount"}),
        recordCase<CustomDataUpdate>("CustomDataUpdate", {"value"}), recordCase<State>("State", {"id"}),
        // Player state.
        recordCase<PlayerState>("PlayerState", {"gameProviderObjectVersion"}),
        recordCase<StatisticKeyValue>("StatisticKeyValue", {"amount"}),
        recordCase<SyncControl>("SyncControl", {"pulled", "updated"}),
        // Leaderboards.
        recordCase<LeaderboardEntry>("LeaderboardEntry", {"position", "value"}),
        recordCase<LeaderboardData>("LeaderboardData", {"isPrimary"})),
    [](const auto& info) { return std::string(info.param.record); });

// A type of its own gives this suite its own list of cases. StatisticKeyValue and Date are in
// both: "amount" has to be written where "version" may be missing, and "month" and "day" where
// "type" may be.
class StillOptionalTest : public ::testing::TestWithParam<RecordCase> {};

// Works on the indented form, which leaves an absent value out altogether. A field that lost its
// optional type would be written as 0 or false and fail here.
TEST_P(StillOptionalTest, IsLeftOutWhenAbsent) {
  const auto& c = GetParam();
  const auto doc = parsed(c.writeEmpty());
  ASSERT_TRUE(doc.IsObject());
  for (const auto& key : c.keys) EXPECT_FALSE(doc.HasMember(key.c_str())) << key;
}

// An optional number must be able to say "not given", which a written 0 would turn into a real
// value.
INSTANTIATE_TEST_SUITE_P(SavedRecords, StillOptionalTest,
                         ::testing::Values(recordCase<HardwareSyncUpdates>("HardwareSyncUpdates", {"syncTime"}),
                                           recordCase<StatisticKeyValue>("StatisticKeyValue", {"version"}),
                                           recordCase<KeyValueData>("KeyValueData", {"lastUpdated", "version"}),
                                           recordCase<InventoryItem>("InventoryItem", {"count"}),
                                           recordCase<SeasonData>("SeasonData", {"priority"}),
                                           recordCase<RewardStatistics>("RewardStatistics", {"amount", "repeat"}),
                                           recordCase<RewardItemStatistic>("RewardItemStatistic", {"minAmount"}),
                                           recordCase<RequiredItem>("RequiredItem", {"minAmount"}),
                                           recordCase<Date>("Date", {"type"}),
                                           recordCase<TextDetail>("TextDetail", {"rarity"})),
                         [](const auto& info) { return std::string(info.param.record); });

// Written in the compact form (absent values as null) the same numbers are 0, so a record and the
// same record read back from the file compare equal.
TEST(NotOptionalCompactTest, AbsentIsWrittenAsZeroAndOptionalAsNull) {
  // The whole text is compared, so the order of the keys counts too: the absent id and version are
  // null, and the plain amount is 0.
  EXPECT_EQ(json::writeCompact(StatisticKeyValue{}), R"({"id":null,"amount":0,"version":null})");
  const std::string entry = json::writeCompact(LeaderboardEntry{});
  // The comma after the 0 rules out a longer number such as 0.5, and shows that another key
  // follows.
  EXPECT_NE(entry.find(R"("position":0,)"), std::string::npos) << entry;
  EXPECT_NE(entry.find(R"("value":0)"), std::string::npos) << entry;
}

}  // namespace
}  // namespace corvane
