/*
 * Calls the player operations of the emulator and checks both the form of the answers and what
 * they change. A table-driven suite sends one request per row and hands the parsed answer to that
 * row's check; the tests after it run sequences in which a later call has to see the effect of an
 * earlier one. Both rely on the seeded players P-ALPHA (artifacts art-alpha-1 and art-alpha-2),
 * P-BRAVO and P-CHARLIE. Key order is part of the expected form, so the json type in use has to
 * keep keys in the order they were written.
 */
#include <fstream>
#include <functional>

#include "tools/emulator/emulator_fixture.h"

namespace corvane::emulator::testing {
namespace {

// The keys of a player state, in the order the backend writes them.
const std::vector<std::string> STATE_KEYS = {
    "displayName", "avatarURL",  "statistics",  "inventoryItems", "gameProviderObjectVersion",
    "_id",         "playerId",   "artifactIds", "syncControl",    "playerData",
    "tags",        "currencies", "metadata"};

// Lists the keys in the order the object iterates them. STATE_KEYS is not alphabetical, so a json
// type that sorts its keys would fail the comparisons made with this.
std::vector<std::string> keysOf(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Checks the form of a full player state. It fits only players who have every optional field: a
// newly created player has no displayName and would fail the key check. The ASSERT leaves this
// helper only, so the caller's remaining checks still run.
void expectState(const json& state, const std::string& playerId) {
  ASSERT_TRUE(state.is_object()) << state;
  EXPECT_EQ(keysOf(state), STATE_KEYS);
  EXPECT_EQ(state["playerId"], playerId);
  EXPECT_TRUE(state["artifactIds"].is_array());
  for (const auto& s : state["statistics"]) {
    EXPECT_TRUE(s["id"].is_string());
    // Amounts must be whole numbers in the JSON itself: 5 passes, 5.0 does not.
    EXPECT_TRUE(s["amount"].is_number_integer());
  }
}

// Checks the keys of each leaderboard entry, then the players. The ids are gathered first and
// compared as one list, so a missing, extra or misplaced player shows up in a single message.
void expectEntries(const json& entries, const std::vector<std::string>& playerIds) {
  ASSERT_TRUE(entries.is_array()) << entries;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const json& e = entries[i];
    EXPECT_EQ(keysOf(e),
              (std::vector<std::string>{"avatarURL", "displayName", "playerId", "position", "statistics", "value"}))
        << e;
    EXPECT_TRUE(e["value"].is_number_integer());
    ids.push_back(e["playerId"]);
  }
  EXPECT_EQ(ids, playerIds);
}

// Reads a file from the same content folder the tests seed from, so catalog and title data are
// compared with their source and not with a copy kept here. A file that is missing or not JSON
// makes parse throw, which fails the test.
json fileJson(const std::string& name) {
  std::ifstream in(fixtureContent() / name);
  return json::parse(in);
}

// One row of the table: what to send and how to judge the answer.
struct OperationCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits and underscores, as GoogleTest demands.
  std::string name;
  std::string operation;
  json body;
  httplib::Headers headers;
  // Runs only after the status was 200 and the body could be parsed, so it may read fields
  // straight away.
  std::function<void(const json&)> check;
};

// Gives the tests readable names instead of numbers, so that one can be picked by filter, for
// example PlayerBackend/EveryOperation.AnswersInTheShapeTheClientReads/Catalog.
std::string caseName(const ::testing::TestParamInfo<OperationCase>& info) { return info.param.name; }

// Joins the emulator fixture, itself not parameterised, with GoogleTest's parameter interface,
// which TEST_P needs. Each row runs as a test of its own.
class EveryOperation : public EmulatorTest, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(EveryOperation, AnswersInTheShapeTheClientReads) {
  const OperationCase& c = GetParam();
  Reply reply = http().vantle(c.operation, c.body, c.headers);
  ASSERT_EQ(reply.status, 200) << reply.body;
  // A body that is not valid JSON shows up as a discarded value; stopping here prints the raw text
  // instead of a confusing failure inside the check.
  ASSERT_FALSE(reply.parsed.is_discarded()) << reply.body;
  c.check(reply.parsed);
}

// Used by the rows whose operation takes no parameters.
const json NO_BODY = nullptr;

// A row that changes something is written against the seeded state, not against the outcome of the
// row before it. To cover a new operation, add a row with its request and a check; getPlayerState
// has two rows because it accepts an artifact id or a player id.
INSTANTIATE_TEST_SUITE_P(
    PlayerBackend, EveryOperation,
    ::testing::Values(
        OperationCase{
            "Catalog", "getGameCatalog", NO_BODY, {}, [](const json& r) { EXPECT_EQ(r, fileJson("catalog.json")); }},
        OperationCase{"Configuration",
                      "getGameConfiguration",
                      NO_BODY,
                      {},
                      [](const json& r) { EXPECT_EQ(r, fileJson("title-data.json")); }},
        OperationCase{"LoginOfKnownArtifact",
                      "login",
                      {{"artifactId", "art-bravo"}},
                      {},
                      [](const json& r) {
                        EXPECT_EQ(keysOf(r), (std::vector<std::string>{"_id", "lastLoginTime", "isNewlyCreated",
                                                                       "playerId", "sessionToken"}));
                        // In a login answer _id holds the artifact id; the player is named
                        // separately in playerId.
                        EXPECT_EQ(r["_id"], "art-bravo");
                        EXPECT_EQ(r["isNewlyCreated"], false);
                        EXPECT_EQ(r["playerId"], "P-BRAVO");
                        // A known artifact gets its seeded token, not a new one.
                        EXPECT_EQ(r["sessionToken"], "session-bravo-secret");
                      }},
        OperationCase{"SetPlayerName",
                      "setPlayerName",
                      {{"artifactId", "art-bravo"}, {"displayName", "Bravissimo"}},
                      {},
                      [](const json& r) {
                        // The answer to a change is the player's full state, so a client need not
                        // read it again.
                        expectState(r, "P-BRAVO");
                        EXPECT_EQ(r["displayName"], "Bravissimo");
                      }},
        OperationCase{"SetPlayerAvatar",
                      "setPlayerAvatar",
                      {{"artifactId", "art-bravo"}, {"URL", "0201"}},
                      {},
                      [](const json& r) {
                        expectState(r, "P-BRAVO");
                        // The request calls this field URL, the state avatarURL. It is kept as
                        // text, so the leading zero survives.
                        EXPECT_EQ(r["avatarURL"], "0201");
                      }},
        OperationCase{"SetPlayerData",
                      "setPlayerData",
                      {{"artifactId", "art-bravo"},
                       {"data", json::array({{{"key", "items.active.perk"},
                                              {"value", json::array()},
                                              {"lastUpdated", nullptr},
                                              {"version", 0}}})}},
                      {},
                      [](const json& r) {
                        expectState(r, "P-BRAVO");
                        // A null lastUpdated is dropped while version 0 stays: null counts as not
                        // given, zero as a value.
                        EXPECT_EQ(r["playerData"],
                                  json::parse(R"([{"key":"items.active.perk","value":[],"version":0}])"));
                      }},
        OperationCase{"GrantPlayerItems",
                      "grantPlayerItems",
                      {{"artifactId", "art-bravo"}, {"items", json::parse(R"([{"id":"lootGem","count":1,
                           "customData":[{"key":"outcome","value":"win","lastUpdated":null,"version":0}]}])")}},
                      {},
                      [](const json& r) {
                        expectState(r, "P-BRAVO");
                        // P-BRAVO starts with an empty inventory, so the granted item is the only
                        // one.
                        ASSERT_EQ(r["inventoryItems"].size(), 1u);
                        const json& item = r["inventoryItems"][0];
                        // The request gave just id, count and customData; the backend adds the
                        // other fields.
                        EXPECT_EQ(keysOf(item), (std::vector<std::string>{"class", "id", "count", "created",
                                                                          "instanceId", "name", "customData"}));
                        EXPECT_EQ(item["class"], "loot");
                        EXPECT_EQ(item["count"], 1);
                        // Custom data follows the same rule as player data: the null goes, the
                        // zero stays.
                        EXPECT_EQ(item["customData"], json::parse(R"([{"key":"outcome","value":"win","version":0}])"));
                        // The creation time is text holding milliseconds since the epoch. The
                        // bound has 13 digits, so a time in seconds, with 10, would fail.
                        EXPECT_GT(std::stoll(item["created"].get<std::string>()), 1'600'000'000'000LL);
                      }},
        OperationCase{"PlayerStateByArtifactId",
                      "getPlayerState",
                      {{"artifactId", "art-alpha-1"}},
                      {},
                      [](const json& r) {
                        // This operation wraps the state in an object beside fresh, whereas the
                        // setters return the bare state.
                        EXPECT_EQ(keysOf(r), (std::vector<std::string>{"fresh", "state"}));
                        expectState(r["state"], "P-ALPHA");
                        // Asking with one artifact returns both, because the state belongs to the
                        // player and not to the artifact.
                        EXPECT_EQ(r["state"]["artifactIds"], json::parse(R"(["art-alpha-1","art-alpha-2"])"));
                        EXPECT_EQ(r["state"]["tags"], json::parse(R"(["vip"])"));
                      }},
        OperationCase{"PlayerStateByPlayerId",
                      "getPlayerState",
                      {{"playerId", "P-ALPHA"}},
                      {{"sessionToken", "session-alpha-secret"}},
                      [](const json& r) {
                        // Here the player id replaces the artifact id, and the request carries
                        // that player's own session token as a header.
                        expectState(r["state"], "P-ALPHA");
                        EXPECT_EQ(r["state"]["displayName"], "Alpha");
                      }},
        OperationCase{"ListPlayers",
                      "listPlayers",
                      {{"displayName", "Bravo"}, {"resultLimit", 100}, {"allowPartialMatch", false}},
                      {},
                      [](const json& r) {
                        // With partial matching off, the one player of exactly that name is found,
                        // as a full state inside an array.
                        ASSERT_EQ(r.size(), 1u) << r;
                        expectState(r[0], "P-BRAVO");
                      }},
        OperationCase{"PlayerFollowees",
                      "getPlayerFollowees",
                      {{"artifactId", "art-alpha-2"}},
                      {},
                      [](const json& r) {
                        // The profile spells its key avatarUrl, unlike the avatarURL of a player
                        // state; both spellings are part of the form. The empty publisherId has to
                        // be present too.
                        EXPECT_EQ(r, json::parse(R"([{"displayName":"Bravo","playerId":"P-BRAVO",
                            "profile":{"avatarUrl":"0102","displayName":"Bravo","playerId":"P-BRAVO","publisherId":""}}])"));
                      }},
        OperationCase{"FollowPlayer",
                      "followPlayer",
                      {{"artifactId", "art-alpha-2"}, {"followeePlayerId", "P-CHARLIE"}},
                      {},
                      [](const json& r) {
                        // The answer is the complete list after the change: the seeded followee
                        // first, the new one behind it.
                        ASSERT_EQ(r.size(), 2u) << r;
                        EXPECT_EQ(r[0]["playerId"], "P-BRAVO");
                        EXPECT_EQ(r[1]["playerId"], "P-CHARLIE");
                        EXPECT_EQ(r[1]["profile"]["displayName"], "Charlie");
                      }},
        OperationCase{"UnfollowPlayer",
                      "unfollowPlayer",
                      {{"artifactId", "art-alpha-2"}, {"followeePlayerId", "P-BRAVO"}},
                      {},
                      [](const json& r) { EXPECT_EQ(r, json::array()); }},
        OperationCase{"AllLeaderboards",
                      "getAllLeaderboards",
                      {{"artifactId", "art-charlie"}, {"statisticId", "total_points"}},
                      {},
                      [](const json& r) {
                        // One call answers three boards. General and around-player each hold the
                        // three seeded players; the followees board has two rows, P-CHARLIE and
                        // the P-ALPHA it follows.
                        EXPECT_EQ(keysOf(r), (std::vector<std::string>{"general", "generalAroundPlayer", "followees"}));
                        EXPECT_EQ(r["general"].size(), 3u);
                        EXPECT_EQ(r["generalAroundPlayer"].size(), 3u);
                        EXPECT_EQ(r["followees"].size(), 2u);
                      }},
        OperationCase{"TopLeaderboard",
                      "getGeneralLeaderboard",
                      {{"statisticId", "total_points"}},
                      {},
                      [](const json& r) {
                        // In a leaderboard entry statistics is a list of ids, not the list of
                        // objects found in a player state.
                        EXPECT_EQ(r[0], json::parse(R"({"avatarURL":"0102","displayName":"Alpha","playerId":"P-ALPHA",
                            "position":1,"statistics":["total_points"],"value":500})"));
                        EXPECT_EQ(r.size(), 3u);
                      }},
        OperationCase{"AroundPlayerLeaderboard",
                      "getGeneralLeaderboardAroundPlayer",
                      {{"artifactId", "art-bravo"}, {"statisticId", "total_points"}},
                      {},
                      [](const json& r) {
                        // The board is shorter than the eleven-row window, so all of it comes back
                        // and P-BRAVO sits in the middle.
                        ASSERT_EQ(r.size(), 3u);
                        EXPECT_EQ(r[1]["playerId"], "P-BRAVO");
                        EXPECT_EQ(r[1]["position"], 2);
                      }},
        OperationCase{"FolloweesLeaderboard",
                      "getFolloweesLeaderboard",
                      {{"artifactId", "art-alpha-1"}, {"statisticId", "total_points"}},
                      {},
                      [](const json& r) {
                        // The asking player is part of the followees board, ranked together with
                        // those followed.
                        expectEntries(r, {"P-ALPHA", "P-BRAVO"});
                        EXPECT_EQ(r[1]["position"], 2);
                      }},
        OperationCase{"Analytics",
                      "analytics",
                      {{"artifactId", "art-bravo"},
                       {"analyticType", "VIEW_ENTER"},
                       {"talerisId", "guest-one"},
                       {"viewName", "Home"}},
                      {},
                      [](const json& r) { EXPECT_TRUE(r.is_object()); }}),
    caseName);

using PlayerBackend = EmulatorTest;

// The first login creates the player; the second has to find the same one with the same token, or
// a client would lose its progress each time it starts.
TEST_F(PlayerBackend, LoginCreatesAPlayerOnceForAnUnknownArtifact) {
  Reply first = http().vantle("login", {{"artifactId", "art-new"}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.parsed["isNewlyCreated"], true);
  const std::string playerId = first.parsed["playerId"];
  const std::string token = first.parsed["sessionToken"];
  EXPECT_FALSE(playerId.empty());
  EXPECT_FALSE(token.empty());

  Reply again = http().vantle("login", {{"artifactId", "art-new"}});
  EXPECT_EQ(again.parsed["isNewlyCreated"], false);
  EXPECT_EQ(again.parsed["playerId"], playerId);
  EXPECT_EQ(again.parsed["sessionToken"], token);

  // The id and token just issued must work together for reading the state.
  Reply byId = http().vantle("getPlayerState", {{"playerId", playerId}}, {{"sessionToken", token}});
  ASSERT_EQ(byId.status, 200) << byId.body;
  const json& state = byId.parsed["state"];
  EXPECT_EQ(state["artifactIds"], json::array({"art-new"}));
  // Lists of a new player are empty arrays and not left out, so a client can loop over them at
  // once.
  EXPECT_EQ(state["statistics"], json::array());
  EXPECT_EQ(state["inventoryItems"], json::array());
  // The name is the opposite case: the key is absent until a name is set.
  EXPECT_FALSE(state.contains("displayName"));
}

// Only login creates players; reading the state of an unknown artifact is a 404.
TEST_F(PlayerBackend, UnknownArtifactIsNotFound) {
  Reply reply = http().vantle("getPlayerState", {{"artifactId", "art-nobody"}});
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
}

TEST_F(PlayerBackend, GrantingAnOwnedItemAddsToItsCountAndMergesCustomData) {
  // Grants through art-alpha-2, while the last check reads through art-alpha-1, which shows that
  // both artifacts share one inventory.
  auto grant = [&](const char* items) {
    return http().vantle("grantPlayerItems", {{"artifactId", "art-alpha-2"}, {"items", json::parse(items)}});
  };
  ASSERT_EQ(grant(R"([{"id":"mission01","count":1,"customData":[{"key":"state","value":1}]}])").status, 200);
  Reply second = grant(
      R"([{"id":"mission01","count":2,"customData":[{"key":"state","value":2},{"key":"outcome","value":"win"}]}])");
  ASSERT_EQ(second.status, 200) << second.body;

  const json& inventory = second.parsed["inventoryItems"];
  ASSERT_EQ(inventory.size(), 2u) << inventory;
  EXPECT_EQ(inventory[0]["id"], "launcherGeneral");  // the seeded item keeps its place
  EXPECT_EQ(inventory[1]["id"], "mission01");
  // Counts add up, 1 from the first grant and 2 from the second, and the item stays a single
  // entry.
  EXPECT_EQ(inventory[1]["count"], 3);
  // Custom data merges by key: state goes from 1 to 2 in its place, and outcome, new in the second
  // grant, is added behind it.
  EXPECT_EQ(inventory[1]["customData"], json::parse(R"([{"key":"state","value":2},{"key":"outcome","value":"win"}])"));
  EXPECT_EQ(stateOf("art-alpha-1")["inventoryItems"], inventory);
}

TEST_F(PlayerBackend, AGrantNamingAnUnknownItemChangesNothing) {
  // lootGem comes first and could be granted alone, so an implementation that stores items one by
  // one would leave it behind when the second id fails.
  Reply reply = http().vantle(
      "grantPlayerItems",
      {{"artifactId", "art-bravo"}, {"items", json::parse(R"([{"id":"lootGem"},{"id":"noSuchItem"}])")}});
  EXPECT_EQ(reply.status, 404);
  EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  // The inventory is still empty: a grant takes effect as a whole or not at all.
  EXPECT_EQ(stateOf("art-bravo")["inventoryItems"], json::array());
}

TEST_F(PlayerBackend, PlayerDataIsReplacedByKeyInPlace) {
  Reply reply = http().vantle(
      "setPlayerData",
      {{"artifactId", "art-alpha-1"}, {"data", json::parse(R"([{"key":"items.active.mission","value":["mission01"]},
                                {"key":"items.active.launcher","value":["launcherOther"],"lastUpdated":5}])")}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The request names mission before launcher, yet launcher comes first in the result because it
  // was already there and is replaced in place. Keys not seen before go to the end.
  EXPECT_EQ(reply.parsed["playerData"], json::parse(R"([
      {"key":"items.active.launcher","value":["launcherOther"],"lastUpdated":5},
      {"key":"items.active.mission","value":["mission01"]}])"));
}

TEST_F(PlayerBackend, ListPlayersMatchesExactlyOrByPartOfTheName) {
  // Returns the names found, in answer order, so that the expected lists below also fix the
  // sorting.
  auto names = [&](const std::string& name, bool partial) {
    Reply reply = http().vantle("listPlayers",
                                {{"displayName", name}, {"resultLimit", 100}, {"allowPartialMatch", partial}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::vector<std::string> found;
    for (const auto& state : reply.parsed) found.push_back(state["displayName"]);
    return found;
  };
  EXPECT_EQ(names("Bravo", false), std::vector<std::string>{"Bravo"});
  // An exact search respects upper and lower case; the partial search on the next line ignores it.
  EXPECT_EQ(names("bravo", false), std::vector<std::string>{});
  EXPECT_EQ(names("RAV", true), std::vector<std::string>{"Bravo"});
  EXPECT_EQ(names("a", true), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
  // The percent sign is plain text and not a wildcard: no seeded name contains one, so nothing
  // matches. Passed unescaped to a LIKE pattern it would match every name.
  EXPECT_EQ(names("%", true), std::vector<std::string>{});
}

TEST_F(PlayerBackend, TextsReachTheStoreAsDataOnly) {
  // The quote would end a text literal if the id were pasted into an SQL statement, and the rest
  // would run as a command of its own.
  const std::string artifact = "art'); DELETE FROM players; --";
  // Mixes both kinds of quotes, the LIKE wildcards % and _, accented letters and a character that
  // takes four bytes in UTF-8. The name has to come back unchanged.
  const std::string name = "O'Brien \"Zap\" 100% _ \u00e9\u00e8 \xF0\x9F\x8E\xAF";
  ASSERT_EQ(http().vantle("login", {{"artifactId", artifact}}).status, 200);
  Reply renamed = http().vantle("setPlayerName", {{"artifactId", artifact}, {"displayName", name}});
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(renamed.parsed["displayName"], name);
  EXPECT_EQ(renamed.parsed["artifactIds"], json::array({artifact}));

  Reply found = http().vantle("listPlayers",
                              {{"displayName", name}, {"resultLimit", 10}, {"allowPartialMatch", false}});
  // The exact search must find the name again, so it is handled the same way when stored and when
  // searched.
  ASSERT_EQ(found.parsed.size(), 1u) << found.body;
  // One match, the renamed player, whose name contains a real percent sign; as a wildcard it would
  // return the seeded players too.
  EXPECT_EQ(http().vantle("listPlayers", {{"displayName", "%"}, {"allowPartialMatch", true}}).parsed.size(), 1u);
  // P-BRAVO can still be read, so the statement inside the artifact id was stored as text and
  // never ran.
  EXPECT_EQ(stateOf("art-bravo")["displayName"], "Bravo");
}

TEST_F(PlayerBackend, AnalyticsEventsAreKeptAsSent) {
  const json event = {
      {"artifactId", "art-bravo"}, {"analyticType", "BLASTER_SYNC"}, {"talerisId", "guest-one"}, {"tagData", "0102"}};
  ASSERT_EQ(http().vantle("analytics", event).status, 200);
  // Stored events are read back through an admin path, as the analytics answer itself is only
  // checked to be an object.
  Reply stored = http().get("/_admin/analytics");
  ASSERT_EQ(stored.parsed.size(), 1u) << stored.body;
  // The player is looked up from the event's artifact id and kept beside the body, not written
  // into it.
  EXPECT_EQ(stored.parsed[0]["playerId"], "P-BRAVO");
  // The body has to equal what was sent, fields specific to this kind of event included.
  EXPECT_EQ(stored.parsed[0]["body"], event);
}

}  // namespace
}  // namespace corvane::emulator::testing
