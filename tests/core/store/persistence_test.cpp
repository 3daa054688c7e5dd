/*
 * Drives the store through real files in a temporary folder: save a record, look at the exact
 * bytes, load it again and compare. Other tests write bytes by hand first, to see how load()
 * treats old, damaged, empty or missing files. Outcomes are judged by three things together,
 * namely the returned optional, what is left in the folder and which log lines at which level
 * appeared. The fixture's clock stands still between calls, which makes the time in the names of
 * kept copies predictable.
 */
#include "core/store/persistence.h"

#include <gtest/gtest.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <functional>
#include <string>
#include <vector>

#include "store_fixture.h"

using namespace corvane;
using corvane::testing::fileNamed;
using corvane::testing::readBytes;
using corvane::testing::writeBytes;
using engine::LogLevel;
using namespace std::string_literals;

namespace {

// GoogleTest makes a new fixture object for each test, so every test gets its own store, built
// after the StoreTest part that it relies on.
class PersistenceTest : public corvane::testing::StoreTest {
 protected:
  Persistence store{fileNamed("corvane.json")};
};

// Compact text writes absent values as null, so equal texts mean equal records, absent vs empty included.
std::string fingerprint(const CorvaneData& data) { return json::writeCompact(data); }

// Mixes filled, empty and absent values on purpose: the leaderboard sets are present but empty,
// allTime is an empty list, and followees and the session token are never set. The exact text in
// the shape test depends on each of these.
CorvaneData onePlayerRecord() {
  CorvaneData data;
  PlayerData player("p-1", std::nullopt, std::string("ART-1"));
  player.activeMissionId = "mission_1";
  player.viewedItemIds = std::vector<std::string>{"item_a"};
  player.onlyFollowedLeaderboards = LeaderboardTypeSet{};
  player.playerAroundLeaderboards = LeaderboardTypeSet{};
  NotificationEntry entry;
  entry.type = "level_up";
  entry.description = "Level 2";
  entry.timestamp = 1767225600000;
  player.notificationsData = NotificationsData(true, {entry});
  data.players = std::vector<PlayerData>{player};
  data.activePlayerId = "p-1";
  data.titleData = TitleData{};
  data.titleData->gameId = "g-1";
  data.catalog = std::vector<CatalogItem>{};
  data.leaderboards = LeaderboardTypeSet{};
  data.leaderboards->allTime = std::vector<LeaderboardEntry>{};
  data.lastHardwareSyncTime = HardwareSyncUpdates{1767225600, std::vector<std::string>{"p-1"}};
  return data;
}

// Pins the file format byte for byte. Absent values have no key, while empty lists and records
// stay as [] and {}. Values nobody set, such as isDirty and lastLocalUpdateTime, are written
// because they are not optional. Reordering a record's fields changes this text.
TEST_F(PersistenceTest, FileHasTheExactShapeAndKeyOrder) {
  store.save(onePlayerRecord());
  EXPECT_EQ(readBytes(dataPath()), R"({
  "players": [
    {
      "id": "p-1",
      "state": {
        "inventoryItems": [],
        "gameProviderObjectVersion": 0,
        "playerId": "p-1",
        "artifactIds": [
          "ART-1"
        ]
      },
      "isDirty": false,
      "activeMissionId": "mission_1",
      "viewedItemIds": [
        "item_a"
      ],
      "onlyFollowedLeaderboards": {},
      "playerAroundLeaderboards": {},
      "selectedItemIds": [],
      "notificationsData": {
        "hasNewNotifications": true,
        "notifications": [
          {
            "type": "level_up",
            "description": "Level 2",
            "timestamp": 1767225600000
          }
        ]
      },
      "lastLocalUpdateTime": 0
    }
  ],
  "activePlayerId": "p-1",
  "titleData": {
    "gameId": "g-1"
  },
  "catalog": [],
  "firstLaunchMark": false,
  "leaderboards": {
    "allTime": []
  },
  "lastHardwareSyncTime": {
    "syncTime": 1767225600,
    "syncedPlayers": [
      "p-1"
    ]
  }
})");
  // A save that works says nothing in the log.
  EXPECT_TRUE(logs.entries().empty());
}

// Comparing compact texts tells an absent list (null) from an empty one ([]), which the indented
// file shows by a missing key. All cases use one store, so each save also has to replace the
// longer or shorter file before it.
TEST_F(PersistenceTest, RecordsSurviveTheRoundTrip) {
  struct Case {
    const char* name;
    std::function<CorvaneData()> make;
  };
  const Case cases[] = {
      {"new record", [] { return CorvaneData{}; }},
      {"one full player", onePlayerRecord},
      {"player without followees or lists",
       [] {
         CorvaneData data;
         // Made by the default constructor, so its lists are absent and not empty.
         PlayerData player;
         player.state = PlayerState{};
         player.state->playerId = "p-2";
         data.players = std::vector<PlayerData>{player};
         return data;
       }},
      {"empty lists stay empty, marks and stamps kept",
       [] {
         CorvaneData data;
         PlayerData player("p-3", std::nullopt, std::string("A"));
         player.followees = std::vector<FolloweeData>{};
         // This is 2^53 + 1; a reader that went through a double would return 9007199254740992.
         player.lastLocalUpdateTime = 9007199254740993;  // beyond a double's exact range
         player.isDirty = true;
         data.players = std::vector<PlayerData>{player};
         data.firstLaunchMark = true;
         data.lastHardwareSyncTime = HardwareSyncUpdates{std::nullopt, std::vector<std::string>{}};
         return data;
       }},
      {"texts outside ASCII and needing escapes",
       [] {
         CorvaneData data;
         // Holds a two-byte and a four-byte UTF-8 character, followed by a quote, a backslash, a
         // tab and a line break, which JSON has to escape.
         data.activePlayerId = "Zo\xC3\xAB \xF0\x9F\x9A\x80 \"quoted\" \\ tab\t line\n";
         return data;
       }},
  };
  for (const auto& c : cases) {
    CorvaneData original = c.make();
    store.save(original);
    auto loaded = store.load();
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_EQ(fingerprint(*loaded), fingerprint(original)) << c.name;
  }
  EXPECT_TRUE(logs.entries().empty());
}

// A file large enough to go to the disk in several chunks is still exactly the indented form of
// RapidJSON's PrettyWriter, less the session tokens.
TEST_F(PersistenceTest, LargeFileIsTheIndentedFormWithoutTokens) {
  CorvaneData data = onePlayerRecord();
  for (int p = 0; p < 40; ++p) {
    PlayerData player("big-" + std::to_string(p), "token-" + std::to_string(p), "ART-" + std::to_string(p));
    player.viewedItemIds = std::vector<std::string>{};
    // An item takes about 32 bytes with its indent and escapes, so 40 players with 2000 items each
    // make roughly 2.6 million bytes, above the limit checked below.
    for (int i = 0; i < 2000; ++i) player.viewedItemIds->push_back("item-" + std::to_string(i) + " \"seen\" \xC3\xA9");
    data.players->push_back(std::move(player));
  }
  store.save(data);

  // The expected text is built from a copy, because the original with its tokens is needed again
  // for the last comparison.
  CorvaneData withoutTokens = data;
  for (auto& player : *withoutTokens.players) player.sessionToken.reset();
  rapidjson::StringBuffer expected;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> pretty(expected);
  pretty.SetIndent(' ', 2);
  json::writeTo(pretty, withoutTokens, true);
  const std::string written = readBytes(dataPath());
  EXPECT_GT(written.size(), 2000000U);
  // Compared inside EXPECT_TRUE, since a failing EXPECT_EQ would print both texts, each over two
  // million bytes long.
  EXPECT_TRUE(written == std::string_view(expected.GetString(), expected.GetSize()));
  EXPECT_EQ(written.find("token-"), std::string::npos);

  auto loaded = store.load();
  ASSERT_TRUE(loaded);
  // Compared with the record that still has its tokens. The file holds none, so load() must put
  // them back from elsewhere.
  EXPECT_EQ(fingerprint(*loaded), fingerprint(data));
}

TEST_F(PersistenceTest, NewRecordWritesOnlyTheFirstLaunchMark) {
  store.save(CorvaneData{});
  // firstLaunchMark is the one field of the outer record that is not optional, so it is all that
  // is left when nothing is set.
  EXPECT_EQ(readBytes(dataPath()), "{\n  \"firstLaunchMark\": false\n}");
}

// No followees key in the file must load as absent and not as an empty list, while
// selectedItemIds, saved as [], comes back present and empty.
TEST_F(PersistenceTest, PlayerWithoutFolloweesHasNoKeyAndLoadsAbsent) {
  CorvaneData data = onePlayerRecord();
  store.save(data);
  EXPECT_EQ(readBytes(dataPath()).find("\"followees\""), std::string::npos);
  auto loaded = store.load();
  ASSERT_TRUE(loaded && loaded->players && loaded->players->size() == 1);
  EXPECT_FALSE((*loaded->players)[0].followees);
  EXPECT_FALSE((*loaded->players)[0].selectedItemIds->size());
}

TEST_F(PersistenceTest, MissingKeysLoadAsAbsentAndUnknownKeysAreIgnored) {
  // A file as another release might have left it: one unknown key with nested content, and a
  // player that has nothing but a state.
  writeBytes(dataPath(), R"({"activePlayerId":"p","futureKey":{"x":[1,2]},"players":[{"state":{"playerId":"p"}}]})");
  auto loaded = store.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->activePlayerId, "p");
  EXPECT_FALSE(loaded->firstLaunchMark);
  EXPECT_FALSE(loaded->catalog);
  const PlayerData& player = (*loaded->players)[0];
  EXPECT_FALSE(player.viewedItemIds);
  EXPECT_EQ(player.lastLocalUpdateTime, 0);
}

TEST_F(PersistenceTest, ByteOrderMarkIsAcceptedButNeverWritten) {
  // The three bytes in front are the UTF-8 byte order mark. After a load and a save the file has
  // to start with the brace.
  writeBytes(dataPath(), "\xEF\xBB\xBF{\"activePlayerId\":\"p\"}");
  auto loaded = store.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->activePlayerId, "p");
  store.save(*loaded);
  EXPECT_EQ(readBytes(dataPath()).rfind("{", 0), 0U);
}

// For each kind of damage load() returns nothing, warns, and moves the file aside with its bytes
// unchanged, so the next save can't overwrite what might still be recovered.
TEST_F(PersistenceTest, DamagedFilesLoadAsAbsentAndAreKeptAside) {
  store.save(onePlayerRecord());
  const std::string good = readBytes(dataPath());
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The s suffix on the zero byte case keeps the whole text; a plain literal would end at the
  // zero. The last case would exhaust the stack of a reader that recurses once per bracket without
  // a limit.
  const Case cases[] = {
      {"truncated mid-way", good.substr(0, good.size() / 2)},
      {"not UTF-8", "{\"activePlayerId\": \"\xFF\xFE\"}"},
      {"overlong UTF-8", "{\"activePlayerId\": \"\xC0\xAF\"}"},
      {"UTF-16 surrogate in UTF-8", "{\"activePlayerId\": \"\xED\xA0\x80\"}"},
      {"sequence cut at the end", "{\"activePlayerId\": \"\xF0\x9F\x9A"},
      {"zero byte inside", "{\"activePlayerId\": \"a\0b\"}"s},
      {"not JSON", "players = none"},
      {"two values", "{} {}"},
      {"root is a list", "[1, 2]"},
      {"list where a record belongs", R"({"players": 5})"},
      {"text where a boolean belongs", R"({"firstLaunchMark": "yes"})"},
      {"fraction where a stamp belongs", R"({"players": [{"lastLocalUpdateTime": 1.5}]})"},
      {"nested a million deep", "{\"players\": " + std::string(1000000, '[')},
  };
  const std::filesystem::path aside = root / "corvane.json.20260101T000000Z.corrupt";
  for (const auto& c : cases) {
    logs.clear();
    // The clock doesn't move, so a copy left from the case before would push this one to a name
    // ending in "-2".
    std::filesystem::remove(aside);
    writeBytes(dataPath(), c.bytes);

    EXPECT_FALSE(store.load()) << c.name;

    auto warnings = logs.texts(LogLevel::Warning);
    ASSERT_GE(warnings.size(), 2U) << c.name;
    EXPECT_EQ(warnings[0], "error loading data") << c.name;
    EXPECT_EQ(warnings[1].rfind("error: ", 0), 0U) << c.name;
    // "error: " is 7 characters long, so a reason has to follow it.
    EXPECT_GT(warnings[1].size(), 7U) << c.name;
    EXPECT_TRUE(logged(LogLevel::Warning, "damaged save file kept as " + aside.string())) << c.name;
    EXPECT_EQ(readBytes(aside), c.bytes) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dataPath())) << c.name;
  }

  // The next save starts afresh and leaves the kept copy alone.
  store.save(CorvaneData{});
  EXPECT_TRUE(store.load());
  // The last case's copy is the one still there, as each round removed the copy before it.
  EXPECT_EQ(readBytes(aside), cases[std::size(cases) - 1].bytes);
}

// Custom values may hold any JSON, so nesting well past our own records' depth still loads.
TEST_F(PersistenceTest, DeepCustomValueStillLoads) {
  // 200 lists around a string that itself holds brackets and an escaped quote. A depth count that
  // took those for structure would go wrong.
  const std::string deep = std::string(200, '[') + "\"a]{\\\"[\"" + std::string(200, ']');
  writeBytes(dataPath(), R"({"players":[{"state":{"playerData":[{"key":"k","value":)" + deep + "}]}}]}");
  auto loaded = store.load();
  ASSERT_TRUE(loaded);
  // The custom value is kept as its JSON text, so it must match character for character.
  EXPECT_EQ((*loaded->players)[0].state->playerData->at(0).value->text, deep);
}

// Both copies would get the same name within one second, so the second takes "-2" and the first is
// not overwritten.
TEST_F(PersistenceTest, SecondDamageInTheSameSecondKeepsBothCopies) {
  writeBytes(dataPath(), "first {");
  EXPECT_FALSE(store.load());
  writeBytes(dataPath(), "second {");
  EXPECT_FALSE(store.load());
  EXPECT_EQ(readBytes(root / "corvane.json.20260101T000000Z.corrupt"), "first {");
  EXPECT_EQ(readBytes(root / "corvane.json.20260101T000000Z-2.corrupt"), "second {");
}

// A file with no bytes, or with white space alone, loads as absent without a log line and stays
// where it is. reset() leaves such a file behind, so this must not count as damage.
TEST_F(PersistenceTest, EmptyFileIsNoDataRatherThanDamage) {
  for (const char* bytes : {"", "  \n"}) {
    writeBytes(dataPath(), bytes);
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(std::filesystem::exists(dataPath()));
  }
  EXPECT_TRUE(logs.entries().empty());
}

// Two ways of having no file: a missing folder gives one warning with the path, while a missing
// file in an existing folder gives two notes at Info level.
TEST_F(PersistenceTest, FirstLaunchLogsWhatIsMissing) {
  Persistence nested(fileNamed("saves/profile/corvane.json"));
  const std::string nestedPath = (root / "saves/profile/corvane.json").string();
  EXPECT_EQ(nested.path(), root / "saves/profile/corvane.json");

  EXPECT_FALSE(nested.load());
  EXPECT_EQ(logs.texts(LogLevel::Warning), std::vector<std::string>{"Save file not found in " + nestedPath});

  // Folder there, file not: every first launch. Noted, never warned about.
  logs.clear();
  EXPECT_FALSE(store.load());
  EXPECT_TRUE(logs.texts(LogLevel::Warning).empty());
  auto notes = logs.texts(LogLevel::Info);
  ASSERT_EQ(notes.size(), 2U);
  EXPECT_EQ(notes[0], "error loading data");
  EXPECT_EQ(notes[1], "error: cannot read " + dataPath().string() + ": No such file or directory");
}

TEST_F(PersistenceTest, SaveCreatesMissingFolders) {
  Persistence nested(fileNamed("saves/profile/corvane.json"));
  nested.save(onePlayerRecord());
  auto loaded = nested.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->activePlayerId, "p-1");
  EXPECT_TRUE(logs.entries().empty());
}

// Joining a path with an absolute one yields the absolute one, so such a name leaves the data
// folder out entirely.
TEST_F(PersistenceTest, RootedFileNameReplacesTheDataFolder) {
  const auto elsewhere = root / "elsewhere" / "data.json";
  Persistence rooted(fileNamed(elsewhere.string()));
  EXPECT_EQ(rooted.path(), elsewhere);
  rooted.save(CorvaneData{});
  EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

// A missing name, an empty one and one that ends in a slash are refused when the store is built,
// before any file is touched. This is a plain TEST, so it brings its own runtime.
TEST(PersistenceConfigCheck, FileNameIsRequired) {
  engine::Runtime runtime;
  EXPECT_THROW(Persistence(PersistenceConfig{}), std::invalid_argument);
  EXPECT_THROW(Persistence(fileNamed("")), std::invalid_argument);
  EXPECT_THROW(Persistence(fileNamed("saves/")), std::invalid_argument);
}

TEST_F(PersistenceTest, SaveIntoAFolderLogsBothErrorsAndReturns) {
  // Turns the data path into a folder with something in it, which a rename can't replace. The save
  // has to log this and return without throwing.
  std::filesystem::create_directories(dataPath() / "occupied");
  store.save(onePlayerRecord());
  auto errors = logs.texts(LogLevel::Error);
  ASSERT_EQ(errors.size(), 2U);
  EXPECT_EQ(errors[0], "error saving data to: " + dataPath().string());
  EXPECT_EQ(errors[1].rfind("error: cannot replace " + dataPath().string() + ": ", 0), 0U) << errors[1];
}

// Deleting is quiet in all three situations: the file exists, it is already gone, or its folder
// never existed.
TEST_F(PersistenceTest, DeleteRemovesTheFileQuietly) {
  store.save(onePlayerRecord());
  store.deleteFile();
  EXPECT_FALSE(std::filesystem::exists(dataPath()));
  store.deleteFile();  // already gone
  Persistence nowhere(fileNamed("missing/corvane.json"));
  nowhere.deleteFile();
  EXPECT_TRUE(logs.entries().empty());
}

// Removing a folder that isn't empty fails, which gives the error path. The order counts here: the
// Info line comes first, the Warning with the reason second.
TEST_F(PersistenceTest, DeleteFailureLogsInfoThenWarning) {
  writeBytes(dataPath() / "inside", "x");  // a non-empty folder where the file should be
  store.deleteFile();
  ASSERT_EQ(logs.entries().size(), 2U);
  EXPECT_EQ(logs.entries()[0].level, LogLevel::Info);
  EXPECT_EQ(logs.entries()[0].text, "error deleting file");
  EXPECT_EQ(logs.entries()[1].level, LogLevel::Warning);
  EXPECT_EQ(logs.entries()[1].text.rfind("error: ", 0), 0U);
}

// Without a file, reset() warns and creates none. With one, it cuts the file to zero bytes but
// leaves it in place, and the next load takes that as no data, without logging.
TEST_F(PersistenceTest, ResetLeavesAnEmptyFileOrWarnsWhenThereIsNone) {
  store.reset();
  EXPECT_EQ(logs.texts(LogLevel::Warning), std::vector<std::string>{"Save file not found in " + dataPath().string()});
  EXPECT_FALSE(std::filesystem::exists(dataPath()));

  store.save(onePlayerRecord());
  logs.clear();
  store.reset();
  EXPECT_TRUE(std::filesystem::exists(dataPath()));
  EXPECT_EQ(std::filesystem::file_size(dataPath()), 0U);
  EXPECT_FALSE(store.load());
  EXPECT_TRUE(logs.entries().empty());
}

// A record type unknown to the store. jsonFields() ties each key to its member, and the order in
// the tuple is the order in the file.
struct Settings {
  std::optional<std::string> language;
  bool muted = false;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("language", &Settings::language), json::field("muted", &Settings::muted));
  }
};

TEST_F(PersistenceTest, AnyRecordCanBeStored) {
  store.save(Settings{"de-DE", true});
  EXPECT_EQ(readBytes(dataPath()), "{\n  \"language\": \"de-DE\",\n  \"muted\": true\n}");
  auto loaded = store.load<Settings>();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->language, "de-DE");
  EXPECT_TRUE(loaded->muted);

  // The number 1 is not accepted as true, so the load fails like one of a damaged file.
  writeBytes(dataPath(), R"({"muted": 1})");
  EXPECT_FALSE(store.load<Settings>());
  EXPECT_TRUE(logged(LogLevel::Warning, "error loading data"));
}

}  // namespace
