// The roster under identity service faults and close guest ids, end to end: corvane-host and
// corvane-emulator as separate processes, the requests the emulator saw and the saved data file.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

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

// Launches the host against one emulator and one data directory, then judges the run by two
// outside records: the emulator's request log and the saved data file. launch() owns the process
// for a single run and polls a condition that usually combines saved() and requestsTo(). The
// directory outlives the process, so a second launch starts from what the first one saved. This
// bound applies to each wait separately, not to a whole launch.
constexpr auto BOUND = std::chrono::seconds(20);
// Its 36 characters matter: the test that cuts guest ids out of request paths relies on that
// length.
constexpr const char* OTHER_NEW_GUEST = "0d6f4a52-9b3e-4c1a-8e7d-2a5b6c7d8e9f";

class RosterFaultsE2ETest : public ::testing::Test {
 protected:
  // Declared first because the paths and the emulator below are initialised from it, in
  // declaration order.
  TempDir dir;
  std::filesystem::path dataDir = dir.path() / "data";
  std::filesystem::path dataFile = dataDir / "corvane-data.json";
  EmulatorHarness emulator{dir.path()};

  // Polled while the host may be writing, so a missing or unreadable file counts as "not yet"
  // instead of failing the test.
  std::optional<CorvaneData> saved() const {
    std::error_code ec;
    if (!std::filesystem::exists(dataFile, ec)) return std::nullopt;
    try {
      return json::read<CorvaneData>(testing::readText(dataFile));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  std::vector<LoggedRequest> requestsTo(std::string_view suffix) const {
    std::vector<LoggedRequest> out;
    for (const auto& r : emulator.requests()) {
      // Matching the end keeps "/getGeneralLeaderboard" apart from longer operation names that
      // begin the same way.
      if (r.name().ends_with(suffix)) out.push_back(r);
    }
    return out;
  }
  static std::string assignPath(const std::string& guestId) {
    return "/taleris/instances/" + guestId + "/games/blaster-demo/assign-wearable";
  }
  static std::string guestLine(const std::string& guestId) {
    // The message is encoded a second time as a JSON string, which sets it apart from the command
    // objects on the same pipe.
    return host::encodeTextLine(R"({"type":"RECEIVE_TALERIS_ID","payload":)" + json::writeCompact(guestId) + "}");
  }

  // One launch of the host: INITIAL_LOAD for the guest, the extra lines, then quits once `done`
  // holds (bounded). Returns the host's standard error.
  std::string launch(const std::string& guestId, const std::vector<std::string>& more,
                     const std::function<bool(ChildProcess&)>& done) {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    ChildProcess host(CORVANE_HOST_PATH, {"--data-dir", dataDir.string(), "--frame-ms", "5", "--linger-ms", "50"});
    host.writeLine(R"({"cmd":"frames","n":2})");
    // Waiting for this answer puts the load line after the first two frames.
    EXPECT_EQ(host.readLine(BOUND), R"({"ok":true})");
    host.writeLine(testing::initialLoadLine(emulator.port(), guestId));
    for (const auto& line : more) host.writeLine(line);
    auto deadline = std::chrono::steady_clock::now() + BOUND;
    while (!done(host) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The condition is evaluated once more here, so it must be repeatable. The check is not fatal,
    // so the host is still told to quit.
    EXPECT_TRUE(done(host)) << host.stderrText();
    host.writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host.wait(BOUND), 0) << host.stderrText();
    return host.stderrText();
  }
};

TEST_F(RosterFaultsE2ETest, AnAssignmentThatFailedAtOneLaunchIsMadeAtTheNextAndThePlayerStays) {
  emulator.fail(assignPath(testing::GUEST_WITH_NONE), 1, 503);
  const auto firstLog = launch(testing::GUEST_WITH_NONE, {}, [&](ChildProcess& host) {
    auto data = saved();
    // The log line alone is not enough: the next launch needs the pending assignment and the
    // player in the saved file.
    return host.stderrText().find("Could not assign wearable ") != std::string::npos && data &&
           data->pendingAssignments && data->players && data->players->size() == 1;
  });
  EXPECT_NE(firstLog.find(std::string(" to Taleris ID ") + testing::GUEST_WITH_NONE + ": HTTP 503"), std::string::npos);
  const auto first = saved().value();
  const auto artifactId = first.players->front().getArtifactId().value();
  // From here on the log covers the second launch alone.
  emulator.clearRequests();

  launch(testing::GUEST_WITH_NONE, {}, [&](ChildProcess&) {
    auto data = saved();
    // The file still holds the first launch's pending assignment, so this turns true only once the
    // new run has saved without it.
    return !requestsTo("/getGeneralLeaderboard").empty() && data && !data->pendingAssignments;
  });

  const auto second = saved().value();
  ASSERT_EQ(second.players->size(), 1u);
  EXPECT_EQ(second.players->front().state->playerId, first.players->front().state->playerId);
  // No login means that the saved player was reused, not created again.
  EXPECT_TRUE(requestsTo("/vantle/login").empty());
  auto assigns = requestsTo("/assign-wearable");
  ASSERT_EQ(assigns.size(), 1u);
  EXPECT_EQ(assigns[0].status, 200);
  EXPECT_NE(assigns[0].body->find(artifactId), std::string::npos);
}

TEST_F(RosterFaultsE2ETest, GuestIdsInARowEachAssignTheirOwnPlayerAndTheLastOneKeepsTheDevice) {
  launch(testing::GUEST_WITH_THREE, {guestLine(testing::GUEST_WITH_NONE), guestLine(OTHER_NEW_GUEST)},
         [&](ChildProcess&) {
           auto data = saved();
           return requestsTo("/assign-wearable").size() == 2 && !requestsTo("/getGeneralLeaderboard").empty() && data &&
                  data->players && data->players->size() == 1 && data->leaderboards;
         });

  auto assigns = requestsTo("/assign-wearable");
  ASSERT_EQ(assigns.size(), 2u);
  EXPECT_EQ(assigns[0].name(), assignPath(testing::GUEST_WITH_NONE));
  EXPECT_EQ(assigns[1].name(), assignPath(OTHER_NEW_GUEST));
  for (const auto& assign : assigns) {
    // The id in the path must also be in the body, so one guest's path with another's player data
    // fails.
    const auto guest = assign.name().substr(std::string("/taleris/instances/").size(), 36);
    EXPECT_NE(assign.body->find(R"("travel_party_guest_id":")" + guest + "\""), std::string::npos) << *assign.body;
  }
  EXPECT_EQ(requestsTo("/vantle/login").size(), 2u);
  // The device ends with the last guest's own player.
  const auto data = saved().value();
  ASSERT_EQ(data.players->size(), 1u);
  EXPECT_NE(assigns[1].body->find(data.players->front().getArtifactId().value()), std::string::npos);
  // The reverse check: the first guest's assignment must not name the player that the device ends
  // with.
  EXPECT_EQ(assigns[0].body->find(data.players->front().getArtifactId().value()), std::string::npos);
}

}  // namespace
}  // namespace corvane
