// "INITIAL_LOAD" end to end: corvane-host and corvane-emulator as separate processes, the host's
// standard output, the requests the emulator saw and the saved data file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/bridge/messages.h"
#include "core/roster/emulator_harness.h"
#include "core/store/corvane_data.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"
#include "tools/host/pipe_protocol.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::LoggedRequest;
using testing::TempDir;

constexpr auto BOUND = std::chrono::seconds(20);

using testing::initialLoadLine;
using testing::readText;

struct Launch {
  std::vector<std::string> notices;  // decoded texts the host received
  std::string stdoutText;
  std::string stderrText;
};

class InitialLoadE2ETest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path dataDir = dir.path() / "data";
  std::filesystem::path dataFile = dataDir / "corvane-data.json";
  std::unique_ptr<EmulatorHarness> emulator = std::make_unique<EmulatorHarness>(dir.path());

  // The roster's start-up is over: every list it asks for has been asked for, and the top list
  // and the active player's list around them are in the file. (The game's own start-up saves
  // too, with the lists still empty, so their presence alone says nothing.)
  bool saved() const {
    std::error_code ec;
    if (!std::filesystem::exists(dataFile, ec)) return false;
    try {
      auto data = json::read<CorvaneData>(readText(dataFile));
      if (!data.players || data.players->empty()) return false;
      auto filled = [](const std::optional<LeaderboardTypeSet>& set) {
        return set && set->allTime && !set->allTime->empty();
      };
      if (!filled(data.leaderboards) || !filled(data.players->front().playerAroundLeaderboards)) return false;
      return only(requestLines(), "Leaderboard").size() == 3 + 6 * data.players->size();
    } catch (const std::exception&) {
      return false;
    }
  }

  // Runs one launch of the host: INITIAL_LOAD, then waits (bounded) until `done` holds, then quits.
  template <class Done>
  Launch launch(int port, const std::string& guestId, Done done) {
    // Without its art the game's start-up would wait for it for good.
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    ChildProcess host(CORVANE_HOST_PATH, {"--data-dir", dataDir.string(), "--frame-ms", "5", "--linger-ms", "50"});
    // The start scene runs its first frame before the host speaks, as on a phone.
    host.writeLine(R"({"cmd":"frames","n":2})");
    EXPECT_EQ(host.readLine(BOUND), R"({"ok":true})");
    host.writeLine(initialLoadLine(port, guestId));
    auto deadline = std::chrono::steady_clock::now() + BOUND;
    while (!done(host) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(done(host)) << host.stderrText();
    host.writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host.wait(BOUND), 0) << host.stderrText();
    Launch run;
    while (auto line = host.readLine(std::chrono::milliseconds(500))) {
      if (!line->empty() && line->front() == '{') continue;  // the pipe's own answers (quit's)
      run.stdoutText += *line + "\n";
      run.notices.push_back(json::read<std::string>(*line));
    }
    run.stderrText = host.stderrText();
    return run;
  }
  Launch launchUntilSaved(const std::string& guestId) {
    return launch(emulator->port(), guestId, [this](ChildProcess&) { return saved(); });
  }

  // The requests of the roster and its identity service, without the art bundle check.
  std::vector<std::string> requestLines() const {
    std::vector<std::string> lines;
    for (const auto& r : emulator->requests()) {
      if (r.name().rfind("/assets/", 0) != 0) lines.push_back(r.name() + " " + r.body.value_or(""));
    }
    return lines;
  }
  // The roster's notices are indented; the game's start-up refresh sends compact ones.
  static std::vector<std::string> rosterNotices(const Launch& run, std::string_view part) {
    std::vector<std::string> out;
    for (const auto& n : run.notices) {
      if (n.rfind("{\n", 0) == 0 && n.find(part) != std::string::npos) out.push_back(n);
    }
    return out;
  }
  static std::vector<std::string> only(const std::vector<std::string>& lines, std::string_view part) {
    std::vector<std::string> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out),
                 [&](const std::string& l) { return l.find(part) != std::string::npos; });
    return out;
  }
  static std::vector<std::string> boardRequestsFor(const std::vector<std::string>& artifactIds) {
    std::vector<std::string> out;
    for (const char* statistic : {"total_points", "daily_points", "seasonal_points"}) {
      out.push_back(std::string("/vantle/getGeneralLeaderboard {\"statisticId\":\"") + statistic + "\"}");
    }
    for (const auto& artifact : artifactIds) {
      for (const char* op : {"getGeneralLeaderboardAroundPlayer", "getFolloweesLeaderboard"}) {
        for (const char* statistic : {"total_points", "daily_points", "seasonal_points"}) {
          out.push_back(std::string("/vantle/") + op + " {\"artifactId\":\"" + artifact + "\",\"statisticId\":\"" +
                        statistic + "\"}");
        }
      }
    }
    return out;
  }
  CorvaneData savedData() const { return json::read<CorvaneData>(readText(dataFile)); }
  static std::vector<std::string> artifactsOf(const CorvaneData& data) {
    std::vector<std::string> out;
    for (const auto& p : data.players.value_or(std::vector<PlayerData>{}))
      out.push_back(p.getArtifactId().value_or(""));
    return out;
  }
  void expectNoSecrets(const Launch& run, const std::vector<std::string>& tokens) const {
    const std::string file = readText(dataFile);
    for (const auto& token : tokens) {
      SCOPED_TRACE(token.substr(0, 6));
      EXPECT_EQ(file.find(token), std::string::npos);
      EXPECT_EQ(run.stdoutText.find(token), std::string::npos);
      EXPECT_EQ(run.stderrText.find(token), std::string::npos);
    }
  }
  // The session token the backend holds for the player of this artifact.
  std::string backendTokenOf(const std::string& artifactId) const {
    auto answer = emulator->vantle("login", R"({"artifactId":")" + artifactId + R"("})");
    return json::read<PlayerCreatedResponseLike>(answer).sessionToken.value_or("?");
  }
  struct PlayerCreatedResponseLike {
    std::optional<std::string> sessionToken;
    static constexpr auto jsonFields() {
      return std::make_tuple(json::field("sessionToken", &PlayerCreatedResponseLike::sessionToken));
    }
  };
};

TEST_F(InitialLoadE2ETest, NewDeviceForAFamilyWithThreeWearables) {
  auto run = launchUntilSaved(testing::GUEST_WITH_THREE);

  const std::vector<std::string> wearables{"RB-74BABBAD", "RB-0193D984", "RB-234237C2"};
  auto lines = requestLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "/taleris/oidc/connect/token grant_type=client_credentials&scope=default");
  EXPECT_EQ(lines[1],
            std::string("/taleris/instances/") + testing::GUEST_WITH_THREE + "/games/blaster-demo/wearables ");
  EXPECT_EQ(only(lines, "Leaderboard"), boardRequestsFor(wearables));
  // Every wearable is known to the guest already: nobody is created, assigned or announced.
  EXPECT_TRUE(only(lines, "/vantle/login").empty());
  EXPECT_TRUE(only(lines, "assign-wearable").empty());
  EXPECT_TRUE(rosterNotices(run, "ADD_PLAYER").empty());
  // The game's start-up refresh names the players it refreshed: only these wearables.
  for (const auto& notice : only(run.notices, "ADD_PLAYER")) {
    auto named = json::read<GameletMessage>(notice).payload.value_or("");
    EXPECT_NE(std::find(wearables.begin(), wearables.end(), named), wearables.end()) << notice;
  }

  auto data = savedData();
  EXPECT_EQ(artifactsOf(data), wearables);
  EXPECT_EQ(data.activePlayerId, data.players->at(0).state->playerId);
  EXPECT_TRUE(data.players->at(0).playerAroundLeaderboards);
  EXPECT_FALSE(data.leaderboards->allTime.value_or(std::vector<LeaderboardEntry>{}).empty());
  expectNoSecrets(run, {testing::DEMO_VANTLE_TOKEN, testing::DEMO_TALERIS_CREDENTIAL});
}

TEST_F(InitialLoadE2ETest, NewDeviceForAGuestWithoutWearablesCreatesAnnouncesAndAssignsAFirstPlayer) {
  auto run = launchUntilSaved(testing::GUEST_WITH_NONE);

  auto data = savedData();
  ASSERT_EQ(data.players->size(), 1u);
  const auto artifactId = data.players->at(0).getArtifactId().value();
  EXPECT_EQ(artifactId.size(), 36u);
  EXPECT_EQ(data.activePlayerId, data.players->at(0).state->playerId);
  EXPECT_FALSE(data.firstLaunchMark);

  auto adds = rosterNotices(run, "ADD_PLAYER");
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0], "{\n  \"type\": \"ADD_PLAYER\",\n  \"payload\": \"" + artifactId + "\"\n}");

  auto lines = requestLines();
  auto position = [&](std::string_view part) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& l) { return l.find(part) != std::string::npos; }) -
           lines.begin();
  };
  EXPECT_LT(position("wearables"), position("/vantle/login"));
  EXPECT_LT(position("/vantle/login"), position("/vantle/getPlayerState"));
  EXPECT_LT(position("/vantle/getPlayerState"), position("/assign-wearable"));
  EXPECT_EQ(only(lines, "/assign-wearable").size(), 1u);
  EXPECT_NE(only(lines, "/assign-wearable")[0].find(artifactId), std::string::npos);
  EXPECT_EQ(only(lines, "Leaderboard"), boardRequestsFor({artifactId}));
  expectNoSecrets(run, {testing::DEMO_VANTLE_TOKEN, testing::DEMO_TALERIS_CREDENTIAL, backendTokenOf(artifactId)});
}

TEST_F(InitialLoadE2ETest, ReturningDeviceKeepsItsPlayersAndARestartWithoutNetworkKeepsEveryone) {
  launchUntilSaved(testing::GUEST_WITH_THREE);
  const auto first = savedData();

  // Second launch on the same folder. The top lists are dropped from the file, so that the final
  // save of this launch is recognisable.
  {
    std::string text = readText(dataFile);
    auto data = json::read<CorvaneData>(text);
    data.leaderboards.reset();
    std::ofstream(dataFile) << json::writeIndented(data);
  }
  emulator->clearRequests();
  auto run = launchUntilSaved(testing::GUEST_WITH_THREE);
  const auto second = savedData();
  ASSERT_EQ(second.players->size(), 3u);
  // The same players in the same order; the game's start-up may meanwhile have replaced a
  // temporary id by the backend's.
  EXPECT_EQ(artifactsOf(second), artifactsOf(first));
  EXPECT_EQ(second.players->at(0).state->playerId, first.players->at(0).state->playerId);
  EXPECT_EQ(second.activePlayerId, first.activePlayerId);
  EXPECT_TRUE(rosterNotices(run, "PLAYER").empty());
  EXPECT_TRUE(only(requestLines(), "/vantle/login").empty());

  // Third launch with the network gone: the guest's wearables cannot be listed.
  const std::string before = readText(dataFile);
  const int port = emulator->port();
  emulator.reset();
  auto offline = launch(port, testing::GUEST_WITH_THREE, [](ChildProcess& host) {
    return host.stderrText().find("Could not list the wearables of Taleris ID") != std::string::npos;
  });
  EXPECT_NE(offline.stderrText.find(std::string("Could not list the wearables of Taleris ID ") +
                                    testing::GUEST_WITH_THREE + ": no HTTP answer"),
            std::string::npos);
  EXPECT_EQ(readText(dataFile), before);
  EXPECT_EQ(artifactsOf(savedData()), artifactsOf(second));
}

}  // namespace
}  // namespace corvane
