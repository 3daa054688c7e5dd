/*
 * Checks small helpers against fixed inputs: random ids, timestamps, date texts, merged maps,
 * watcher lists and resource files. Most tests stand alone and build their own data, passing it to
 * static functions or to a local watcher list. The resource test differs: it points the runtime's
 * platform settings at a temporary folder, and this must happen before the first read.
 */
#include "core/utility.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "core/observer.h"

namespace corvane {
namespace {

TEST(Utility, RandomValuesAreLowerCaseGuids) {
  std::set<std::string> seen;
  const std::regex guid("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  for (int i = 0; i < 200; ++i) {
    auto v = Utility::getRandomValue();
    EXPECT_TRUE(std::regex_match(v, guid)) << v;
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Utility, TimestampsTruncateTowardZero) {
  using namespace std::chrono;
  // Rounding down would give -1 and -2 for the two negative times; dropping the fraction gives 0
  // and -1.
  EXPECT_EQ(Utility::dateTimeToTimestamp(Utility::DateTime(milliseconds(1900))), 1);
  EXPECT_EQ(Utility::dateTimeToTimestamp(Utility::DateTime(milliseconds(-500))), 0);
  EXPECT_EQ(Utility::dateTimeToTimestamp(Utility::DateTime(milliseconds(-1500))), -1);
}

TEST(Utility, DateTextsParse) {
  struct Case {
    const char* text;
    int64_t seconds;
  };
  // A text without a zone counts as UTC, and an offset is taken off: 19:30 at -0430 is 24:00 UTC,
  // the start of June 1. Slashed dates put the month first, and fractions of a second are dropped.
  // 1:30 PM adds 48600 seconds to midnight.
  const Case cases[] = {
      {"2024-06-01T00:00:00", 1717200000},
      {"2024-06-01", 1717200000},
      {"2024-06-01 00:00:00", 1717200000},
      {"2024-06-01T00:00:00Z", 1717200000},
      {"2024-06-01T02:00:00+02:00", 1717200000},
      {"2024-05-31T19:30:00-0430", 1717200000},
      {"2024-06-01T00:00:00.999", 1717200000},
      {"2024-06-01T10:15", 1717236900},
      {"6/1/2024", 1717200000},
      {"06/01/2024 12:00:00 AM", 1717200000},
      {"6/1/2024 1:30:00 PM", 1717248600},
      {" 2024-06-01 ", 1717200000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utility::stringToTimestamp(c.text), c.seconds);
  }
}

TEST(Utility, UnreadableDatesRaise) {
  // February 30 fails even in a leap year, so days are checked against their month. Trailing text
  // and an hour of 13 with PM are refused too.
  for (const char* text : {"", "soon", "2024-13-01", "2024-02-30", "2024-06-01T25:00:00", "2024-06-01T00:00:00+99:00",
                           "13/45/2024", "2024-06-01x", "6/1/2024 13:00:00 PM"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Utility::stringToTimestamp(text), DateParseError);
  }
}

TEST(Utility, UnionKeepsTheFirstMapsValues) {
  std::optional<json::OrderedMap<int>> a = json::OrderedMap<int>{{"a", 1}, {"b", 2}};
  std::optional<json::OrderedMap<int>> b = json::OrderedMap<int>{{"b", 3}, {"c", 4}};
  auto u = Utility::getUnionOfDictionaries(a, b);
  ASSERT_TRUE(u);
  EXPECT_EQ(*u, (json::OrderedMap<int>{{"a", 1}, {"b", 2}, {"c", 4}}));
  // With one map absent the other comes back unchanged; with both absent the result is absent, not
  // an empty map.
  EXPECT_EQ(Utility::getUnionOfDictionaries(a, std::optional<json::OrderedMap<int>>{}), a);
  EXPECT_EQ(Utility::getUnionOfDictionaries(std::optional<json::OrderedMap<int>>{}, b), b);
  EXPECT_FALSE(
      Utility::getUnionOfDictionaries(std::optional<json::OrderedMap<int>>{}, std::optional<json::OrderedMap<int>>{}));
}

TEST(Observer, CallsInOrderAndStopsAtTheFirstError) {
  WatcherList<int> list;
  std::vector<int> calls;
  list.add([&](const int& v) { calls.push_back(v); });
  list.add([&](const int&) { throw std::runtime_error("second"); });
  list.add([&](const int& v) { calls.push_back(v * 10); });
  EXPECT_THROW(Observer::callWatchers(7, list), std::runtime_error);
  // The 7 stays recorded although the walk failed; a third call would have added 70.
  EXPECT_EQ(calls, std::vector<int>{7});
}

TEST(Observer, ChangingTheListDuringTheWalkIsAnError) {
  WatcherList<void> list;
  int calls = 0;
  list.add([&] {
    ++calls;
    list.add([&] { ++calls; });
  });
  list.add([&] { ++calls; });
  EXPECT_THROW(Observer::callWatchers(list), WatcherListChanged);
  // Neither the watcher already waiting in the list nor the one just added gets called.
  EXPECT_EQ(calls, 1);
}

TEST(Observer, SameWatcherTwiceIsCalledTwice) {
  WatcherList<void> list;
  int calls = 0;
  auto w = [&] { ++calls; };
  list.add(w);
  list.add(w);
  Observer::callWatchers(list);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace corvane

#include <fstream>

#include "core/file_reader.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

class FileReaderTest : public testing::RuntimeFixture {};

struct Greeting {
  std::optional<std::string> text;
  static constexpr auto jsonFields() { return std::make_tuple(json::field("text", &Greeting::text)); }
};

TEST_F(FileReaderTest, ReadsResourcesByPathWithoutExtension) {
  auto root = dataDir.path() / "resources";
  runtime.platform().resourcesPath = root;
  std::filesystem::create_directories(root / "texts");
  std::ofstream(root / "texts" / "hello.json") << R"({"text":"hi"})";
  std::ofstream(root / "notes.txt") << "plain";
  EXPECT_EQ(FileReader::Read("notes"), "plain");
  EXPECT_EQ(FileReader::CreateObjectFromJson<Greeting>("texts/hello").text, "hi");
  // The second path leads back into the resource folder, so it must fail for its form and not
  // because the folder is absent.
  for (const char* bad : {"missing", "../resources/notes", "/etc/hostname", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(FileReader::Read(bad), ResourceNotFound);
  }
}

}  // namespace
}  // namespace corvane
