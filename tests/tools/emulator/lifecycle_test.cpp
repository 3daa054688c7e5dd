// Start-up, restart and shutdown of the process, and its command line.

#include <fstream>

#include "tools/emulator/emulator_fixture.h"

namespace corvane::emulator::testing {
namespace {

using Lifecycle = EmulatorTest;

TEST_F(Lifecycle, AnnouncesItsPortOnTheFirstLine) {
  // The whole line is compared, so nothing may follow the port number.
  EXPECT_EQ(emulator_->firstLine(),
            "corvane-emulator listening on http://127.0.0.1:" + std::to_string(emulator_->port()));
}

// Makes one change of each kind (login, name, item, followee, points, wearable), stops the
// process, starts it on the same database and reads the changes back.
TEST_F(Lifecycle, ARestartWithTheSameDatabaseKeepsEverything) {
  Reply created = http().vantle("login", {{"artifactId", "art-kept"}});
  ASSERT_EQ(created.status, 200);
  ASSERT_EQ(http().vantle("setPlayerName", {{"artifactId", "art-kept"}, {"displayName", "Keeper"}}).status, 200);
  ASSERT_EQ(http().vantle("grantPlayerItems", {{"artifactId", "art-kept"}, {"items", {{{"id", "lootGem"}}}}}).status,
            200);
  ASSERT_EQ(http().vantle("followPlayer", {{"artifactId", "art-kept"}, {"followeePlayerId", "P-ALPHA"}}).status, 200);
  // 900 points put this player ahead of P-ALPHA's seeded 500, which the leaderboard check after
  // the restart relies on.
  ASSERT_EQ(http().admin("ride", {{"artifactId", "art-kept"}, {"points", 900}}).status, 200);
  // Taken after the last change to this player, so it is the state the restart has to bring back.
  const json before = stateOf("art-kept");
  const std::string token = http().identityToken();
  ASSERT_EQ(http()
                .identityPost("instances/guest-one/games/7/unassign-wearable", {{"wearable_id", "art-bravo"}}, token)
                .status,
            200);
  // The first process must have ended, with its data written, before another opens the same
  // database.
  ASSERT_EQ(stop(), 0);

  // A second start must not seed again: this content folder would not even seed.
  TempDir emptyContent;
  start(emptyContent.path());
  json after = stateOf("art-kept");
  // syncControl is left out on both sides; every other field has to be equal.
  after.erase("syncControl");
  json expected = before;
  expected.erase("syncControl");
  EXPECT_EQ(after, expected);
  Reply login = http().vantle("login", {{"artifactId", "art-kept"}});
  // A known artifact gets its stored session token back, so a client's earlier login stays usable.
  EXPECT_EQ(login.parsed["sessionToken"], created.parsed["sessionToken"]);
  EXPECT_EQ(http().vantle("getPlayerFollowees", {{"artifactId", "art-kept"}}).parsed[0]["playerId"], "P-ALPHA");
  EXPECT_EQ(http().vantle("getGeneralLeaderboard", {{"statisticId", "total_points"}}).parsed[0]["playerId"],
            created.parsed["playerId"]);
  // The identity token outlives the restart, as the module keeps using it.
  Reply wearables = http().identityGet("instances/guest-one/games/7/wearables", token);
  ASSERT_EQ(wearables.status, 200);
  // guest-one was seeded with two wearables and lost one above; a second seeding would show two
  // again.
  EXPECT_EQ(wearables.parsed[0]["wearables"].size(), 1u);
  // The content folder is empty now, so these five catalog items can only come from the database.
  EXPECT_EQ(http().vantle("getGameCatalog", nullptr).parsed.size(), 5u);
}

// An exit code of 0 means the signal was handled, not that it ended the process.
TEST_F(Lifecycle, StopsCleanlyOnInterrupt) { EXPECT_EQ(stop(SIGINT), 0); }

// Each case departs from a valid command line in one point. Exit status 2 covers folders that do
// not exist as well as malformed options.
TEST(CommandLine, BadOptionsExitWithStatus2AndOneLine) {
  TempDir dir;
  // The cases share this path, so one look at the end shows whether any of them created the
  // database.
  const std::string db = (dir.path() / "e.db").string();
  const std::string content = fixtureContent().string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  for (const Case& c : std::vector<Case>{
           {"unknown option", {"--port", "0", "--db", db, "--content", content, "--verbose"}},
           {"port not a number", {"--port", "http", "--db", db, "--content", content}},
           {"port out of range", {"--port", "70000", "--db", db, "--content", content}},
           {"negative port", {"--port", "-1", "--db", db, "--content", content}},
           {"no port", {"--db", db, "--content", content}},
           {"no database", {"--port", "0", "--content", content}},
           {"no content", {"--port", "0", "--db", db}},
           {"content folder missing", {"--port", "0", "--db", db, "--content", (dir.path() / "none").string()}},
           {"database folder missing",
            {"--port", "0", "--db", (dir.path() / "none" / "e.db").string(), "--content", content}},
           {"token lifetime zero", {"--port", "0", "--db", db, "--content", content, "--token-ttl", "0"}},
           {"empty bearer token", {"--port", "0", "--db", db, "--content", content, "--vantle-token", ""}},
           {"option without value", {"--port", "0", "--db", db, "--content", content, "--taleris-credential"}},
       }) {
    SCOPED_TRACE(c.name);
    // The time limit matters if a bad option is accepted, since the emulator would then keep
    // serving instead of ending.
    Finished run = runToEnd(c.args, std::chrono::seconds(10));
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
    // Must come before the next check: for an empty text, size() - 1 wraps around to npos, which
    // is also what find returns, and the comparison would pass.
    ASSERT_FALSE(run.err.empty());
    // The first line break is also the last character, so there is exactly one line and it is
    // complete.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(db));
}

TEST(CommandLine, ContentThatCannotSeedStopsTheStart) {
  TempDir dir;
  std::filesystem::copy(fixtureContent(), dir.path() / "content");
  // Replaces the copied file with a player who follows somebody not in it. The unnamed stream
  // closes at the end of the statement, so the text is on disk before the process starts.
  std::ofstream(dir.path() / "content" / "players.json") << R"([{"playerId":"P1","sessionToken":"t",
      "state":{"artifactIds":["a"]},"followees":["P-MISSING"]}])";
  Finished run = runToEnd(
      {"--port", "0", "--db", (dir.path() / "e.db").string(), "--content", (dir.path() / "content").string()},
      std::chrono::seconds(10));
  // Status 1, unlike the 2 for bad options: the command line was fine but the start failed.
  EXPECT_EQ(run.exitCode, 1);
  // Entries are counted from 0, so this names the only player in the file.
  EXPECT_NE(run.err.find("players.json entry 0"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(CommandLine, APortInUseIsReported) {
  TempDir dir;
  const std::string content = fixtureContent().string();
  // Port 0 lets the system pick a free port; port() then tells which one to collide with. The two
  // processes have separate databases, so the port is all they share.
  EmulatorProcess first({"--port", "0", "--db", (dir.path() / "a.db").string(), "--content", content},
                        dir.path() / "a.txt");
  Finished second = runToEnd(
      {"--port", std::to_string(first.port()), "--db", (dir.path() / "b.db").string(), "--content", content},
      std::chrono::seconds(10));
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos)
      << second.err;
  // Refused before the database is seeded: the next start with a free port still seeds it.
  EXPECT_EQ(second.err.find("seeded"), std::string::npos) << second.err;
  // The failed second start must leave the first process running and able to stop normally.
  EXPECT_EQ(first.stop(SIGTERM), 0);
}

TEST(CommandLine, AMistypedOptionIsNamedAndNoArgumentsShowTheUsage) {
  TempDir dir;
  Finished mistyped = runToEnd(
      {"--prot", "0", "--db", (dir.path() / "e.db").string(), "--content", fixtureContent().string()},
      std::chrono::seconds(10));
  EXPECT_EQ(mistyped.exitCode, 2);
  // The required --port is missing here too, but the message has to name the word that was
  // mistyped.
  EXPECT_NE(mistyped.err.find("--prot"), std::string::npos) << mistyped.err;

  // Without arguments the usage text takes the place of the one-line error. It still goes to the
  // error stream with status 2, and standard output stays empty.
  Finished bare = runToEnd({}, std::chrono::seconds(10));
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.out, "");
  for (const char* option : {"Usage:", "--port", "--db", "--content"}) {
    EXPECT_NE(bare.err.find(option), std::string::npos) << bare.err;
  }
}

}  // namespace
}  // namespace corvane::emulator::testing
