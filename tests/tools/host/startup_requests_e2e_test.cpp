// The start-up's requests on the wire, end to end: corvane-host and corvane-emulator as separate
// processes, from the host's "INITIAL_LOAD" for the family with three wearables on a new device.
// Nothing is asked twice, the requests that wait for one another reach the backend in that order,
// and the ones that do not wait for each other are outstanding together.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "core/roster/emulator_harness.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

constexpr auto BOUND = std::chrono::seconds(20);
// Longer than any wait of these tests: a stalled answer never arrives while a test looks.
constexpr int STALL_MS = 60000;

const std::vector<std::string> WEARABLES{"RB-74BABBAD", "RB-0193D984", "RB-234237C2"};

class StartupRequestsE2ETest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path dataDir = dir.path() / "data";
  std::unique_ptr<EmulatorHarness> emulator = std::make_unique<EmulatorHarness>(dir.path());
  std::unique_ptr<ChildProcess> host;

  void SetUp() override {
    // Without its art the game's start-up would wait for it for good.
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
  }
  void TearDown() override {
    if (!host) return;
    host->writeLine(R"({"cmd":"quit"})");
    host->wait(BOUND);
  }

  void start() {
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", dataDir.string(), "--frame-ms", "5", "--linger-ms", "50"});
    // The start scene runs its first frames before the host speaks, as on a phone.
    host->writeLine(R"({"cmd":"frames","n":2})");
    ASSERT_EQ(host->readLine(BOUND), R"({"ok":true})");
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::GUEST_WITH_THREE));
  }
  // Waits (bounded) until `done` holds for the emulator's request log.
  template <class Done>
  bool waitForLog(Done done) {
    auto deadline = std::chrono::steady_clock::now() + BOUND;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done(lines())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done(lines());
  }
  void stall(const std::string& operation, int count) {
    emulator->call("POST", "/_admin/fail",
                   R"({"path":"/vantle/)" + operation + R"(","count":)" + std::to_string(count) + R"(,"stall_ms":)" +
                       std::to_string(STALL_MS) + "}");
  }

  // "path body" of every request the emulator saw, in the order they reached it.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& r : emulator->requests()) out.push_back(r.name() + " " + r.body.value_or(""));
    return out;
  }
  static std::ptrdiff_t position(const std::vector<std::string>& lines, const std::string& part) {
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    return at == lines.end() ? -1 : at - lines.begin();
  }
  static std::vector<std::string> only(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [&](const std::string& l) { return l.find(part) != std::string::npos; });
    return out;
  }
  static std::string byArtifact(const std::string& operation, const std::string& artifactId) {
    return "/vantle/" + operation + " {\"artifactId\":\"" + artifactId + "\"";
  }
};

// Both the roster's work (boards for every player) and the game's (states, then followees) are over.
bool startupOver(const std::vector<std::string>& lines) {
  auto count = [&](const char* part) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  return count("Leaderboard") == 3 + 6 * static_cast<std::ptrdiff_t>(WEARABLES.size()) &&
         count("/vantle/getPlayerFollowees") == static_cast<std::ptrdiff_t>(WEARABLES.size());
}

TEST_F(StartupRequestsE2ETest, NothingIsAskedTwiceAndWhatWaitsForAnAnswerComesAfterIt) {
  start();
  ASSERT_TRUE(waitForLog(startupOver)) << host->stderrText();
  const auto seen = lines();

  std::map<std::string, int> counts;
  for (const auto& line : seen) ++counts[line];
  for (const auto& [line, n] : counts) EXPECT_EQ(n, 1) << line;

  // The identity service: its token, then the guest's wearables, then the roster's boards.
  const auto token = position(seen, "/taleris/oidc/connect/token");
  const auto wearables = position(seen, "/wearables");
  ASSERT_GE(token, 0);
  EXPECT_LT(token, wearables);
  std::vector<std::string> boards;
  for (const char* statistic : {"total_points", "daily_points", "seasonal_points"}) {
    boards.push_back(std::string("/vantle/getGeneralLeaderboard {\"statisticId\":\"") + statistic + "\"}");
  }
  for (const auto& artifact : WEARABLES) {
    for (const char* op : {"getGeneralLeaderboardAroundPlayer", "getFolloweesLeaderboard"}) {
      for (const char* statistic : {"total_points", "daily_points", "seasonal_points"}) {
        boards.push_back(byArtifact(op, artifact) + ",\"statisticId\":\"" + statistic + "\"}");
      }
    }
  }
  EXPECT_EQ(only(seen, "Leaderboard"), boards);
  EXPECT_LT(wearables, position(seen, "Leaderboard"));

  // The game's refresh: every player's state in roster order, then, once the catalog, the
  // configuration and all states are in, every player's followees in roster order.
  std::vector<std::ptrdiff_t> states, followees;
  for (const auto& artifact : WEARABLES) {
    states.push_back(position(seen, byArtifact("getPlayerState", artifact)));
    followees.push_back(position(seen, byArtifact("getPlayerFollowees", artifact)));
  }
  EXPECT_TRUE(std::is_sorted(states.begin(), states.end())) << ::testing::PrintToString(seen);
  EXPECT_TRUE(std::is_sorted(followees.begin(), followees.end())) << ::testing::PrintToString(seen);
  EXPECT_GE(states.front(), 0);
  for (const char* before : {"/vantle/getGameCatalog", "/vantle/getGameConfiguration"}) {
    EXPECT_GE(position(seen, before), 0) << before;
    EXPECT_LT(position(seen, before), followees.front()) << before;
  }
  EXPECT_LT(states.back(), followees.front());
}

// Requests held unanswered at the backend, all of which must reach it while none has its answer.
struct Overlap {
  const char* name;
  std::vector<std::pair<const char*, int>> stalled;  // operation, how many of its requests
  std::vector<std::string> together;                 // parts of the request lines that must all arrive
};

class StartupOverlapE2ETest : public StartupRequestsE2ETest, public ::testing::WithParamInterface<Overlap> {};

TEST_P(StartupOverlapE2ETest, RequestsThatDoNotWaitForEachOtherAreOutstandingTogether) {
  for (const auto& [operation, count] : GetParam().stalled) stall(operation, count);
  start();
  const auto& together = GetParam().together;
  EXPECT_TRUE(waitForLog([&](const std::vector<std::string>& seen) {
    return std::all_of(together.begin(), together.end(),
                       [&](const std::string& part) { return position(seen, part) >= 0; });
  })) << ::testing::PrintToString(lines());
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupOverlapE2ETest,
    ::testing::Values(
        // The game's three refreshes are started back to back.
        Overlap{"CatalogConfigurationAndFirstState",
                {{"getGameCatalog", 1}, {"getGameConfiguration", 1}, {"getPlayerState", 1}},
                {"/vantle/getGameCatalog", "/vantle/getGameConfiguration", "/vantle/getPlayerState"}},
        // The roster's boards and the game's refresh do not wait for each other.
        Overlap{"RosterBoardsBesideTheGameRefresh",
                {{"getGeneralLeaderboard", 1}, {"getGameCatalog", 1}, {"getGameConfiguration", 1}},
                {"/vantle/getGeneralLeaderboard", "/vantle/getGameCatalog", "/vantle/getGameConfiguration"}}),
    [](const ::testing::TestParamInfo<Overlap>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
