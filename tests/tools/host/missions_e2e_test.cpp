// The missions family through corvane-host against the emulator: every state a mission shows,
// the context action on each, rides that attempt and complete the active mission, the reveal of
// a locked mission and a backend failure while the choice is sent.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <chrono>
#include <memory>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

// ZoeZap of the family guest: 320 points (level 2), she holds mission01 only; mission02 is a
// level 1 reward, mission03 comes at level 4 (700 points).
constexpr const char* ZOE = "6ceca0d4fd893aabf6c68b02";
constexpr const char* ZOE_ARTIFACT = "RB-0193D984";

class MissionsPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    host->writeLine(R"({"cmd":"frames","n":2})");
    ASSERT_EQ(host->readLine(), R"({"ok":true})");
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::GUEST_WITH_THREE));
  }
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }

  rapidjson::Document answer(const std::string& command) { return testing::pipeAnswer(*host, command, texts); }
  static bool ok(const rapidjson::Document& doc) {
    return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool();
  }
  bool run(const std::string& command) {
    auto doc = answer(command);
    if (!ok(doc)) ADD_FAILURE() << command << " -> " << (doc.HasMember("error") ? doc["error"].GetString() : "?");
    return ok(doc);
  }
  std::string textAt(const std::string& path) {
    auto doc = answer(R"({"cmd":"read","path":")" + path + R"("})");
    if (!ok(doc) || !doc.HasMember("text")) return "<" + path + " unreadable>";
    return doc["text"].GetString();
  }
  bool flag(const std::string& path, const char* member) {
    auto doc = answer(R"({"cmd":"read","path":")" + path + R"("})");
    return ok(doc) && doc.HasMember(member) && doc[member].GetBool();
  }
  bool until(const std::string& node, int ms = 5000) {
    return ok(answer(R"({"cmd":"until","node":")" + node + R"(","ms":)" + std::to_string(ms) + "}"));
  }
  bool untilText(const std::string& path, const std::string& value, int ms = 5000) {
    return ok(answer(R"({"cmd":"until","path":")" + path + R"(","equals":")" + value + R"(","ms":)" +
                     std::to_string(ms) + "}"));
  }

  // Past the first-visit pop-up with ZoeZap active and the missions list in front.
  void openMissionsAsZoe() {
    ASSERT_TRUE(until("MainFirstTime", 20000)) << host->stderrText();
    ASSERT_TRUE(run(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})"));
    ASSERT_TRUE(until("Main"));
    ASSERT_TRUE(run(std::string(R"({"cmd":"switchPlayer","playerId":")") + ZOE + R"("})"));
    ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
    ASSERT_TRUE(run(R"({"cmd":"tap","path":"HomeView/MissionsButton"})"));
    ASSERT_TRUE(until("MissionsMain")) << host->stderrText();
    ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
  }
  void openMission(int row) {
    const std::string path = "MissionsView.listContainer[" + std::to_string(row) + "].cellButton";
    ASSERT_TRUE(run(R"({"cmd":"tap","path":")" + path + R"("})"));
  }

  // The server copy of the active mission: the player's "items.active.mission" entry.
  std::string serverActiveMission() {
    rapidjson::Document doc;
    const std::string body = emulator->vantle("getPlayerState",
                                              std::string(R"({"artifactId":")") + ZOE_ARTIFACT + R"("})");
    doc.Parse(body.data(), body.size());
    if (!doc.IsObject() || !doc.HasMember("state") || !doc["state"].HasMember("playerData")) return "<no state>";
    for (const auto& entry : doc["state"]["playerData"].GetArray()) {
      if (std::string(entry["key"].GetString()) != "items.active.mission") continue;
      if (!entry["value"].IsArray() || entry["value"].Empty()) return "";
      return entry["value"][0].GetString();
    }
    return "";
  }
  // Closing the list sends the choice; it has reached the backend once the server copy says so.
  bool serverMissionBecomes(const std::string& wanted) {
    for (int i = 0; i < 400; ++i) {
      if (serverActiveMission() == wanted) return true;
      if (!ok(answer(R"({"cmd":"frames","n":5})"))) return false;
    }
    return serverActiveMission() == wanted;
  }

  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
};

TEST_F(MissionsPipeTest, EveryStateShowsItsButtonAndItsActionReachesTheBackend) {
  openMissionsAsZoe();
  EXPECT_EQ(textAt("MissionsView.header"), "Missions");
  EXPECT_EQ(textAt("MissionsView.activeMissionName"), "No mission selected");
  EXPECT_EQ(textAt("MissionsView.activeMissionDescription"), "");
  EXPECT_EQ(textAt("MissionsView.listContainer[0].missionName"), "Warm-Up Round");
  // Earned missions whose detail this device never showed carry the badge; mission03 is not
  // earned yet.
  EXPECT_TRUE(flag("MissionsView.listContainer[0].notification", "notify"));
  EXPECT_TRUE(flag("MissionsView.listContainer[1].notification", "notify"));
  EXPECT_FALSE(flag("MissionsView.listContainer[1].lockedOverlay", "active"));
  EXPECT_TRUE(flag("MissionsView.listContainer[2].lockedOverlay", "active"));

  struct Step {
    const char* name;
    int row;
    const char* button;       // the context button's label before the press
    const char* activeAfter;  // the list's panel after the press
    const char* serverAfter;  // the backend's copy once the list is left
  };
  const Step steps[] = {
      {"accept an unlocked mission", 0, "Accept", "Warm-Up Round", "mission01"},
      {"accept a newly unlocked one in its place", 1, "Accept", "Bullseye Run", "mission02"},
      {"abandon the active one", 1, "Abandon", "No mission selected", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    openMission(step.row);
    ASSERT_TRUE(until("MissionsDetails1"));
    EXPECT_EQ(textAt("MissionDetailView.missionAction"), step.button);
    EXPECT_TRUE(flag("MissionDetailView.contextButton", "active"));
    ASSERT_TRUE(run(R"({"cmd":"tap","path":"MissionDetailView.contextButton"})"));
    ASSERT_TRUE(until("MissionsMain"));
    EXPECT_TRUE(untilText("MissionsView.activeMissionName", step.activeAfter))
        << textAt("MissionsView.activeMissionName");
    // Leaving the list sends the choice; coming back shows the list again.
    ASSERT_TRUE(run(R"({"cmd":"back"})"));
    ASSERT_TRUE(until("Main"));
    EXPECT_TRUE(serverMissionBecomes(step.serverAfter)) << serverActiveMission();
    ASSERT_TRUE(run(R"({"cmd":"tap","path":"HomeView/MissionsButton"})"));
    ASSERT_TRUE(until("MissionsMain"));
    ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
  }
  // Their details have been seen: the badges are gone on the next fill.
  EXPECT_FALSE(flag("MissionsView.listContainer[0].notification", "notify"));
  EXPECT_FALSE(flag("MissionsView.listContainer[1].notification", "notify"));

  // A locked mission opens the locked pop-up, never the detail.
  openMission(2);
  ASSERT_TRUE(until("SecretMission"));
  EXPECT_EQ(textAt("SecretMissionView.missionName"), "Combo Craze");
  EXPECT_EQ(textAt("SecretMissionView.closeText"), "Close");
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("MissionsMain"));

  // A language switch while the list shows.
  ASSERT_TRUE(run(R"({"cmd":"setLanguage","language":"es-ES"})"));
  EXPECT_TRUE(untilText("MissionsView.header", "Misiones"));
  EXPECT_EQ(textAt("MissionsView.activeMissionName"), "Ninguna misión seleccionada");
}

TEST_F(MissionsPipeTest, RidesCountAsAttemptsAndACompletionNotifiesAndOpensItsDetail) {
  openMissionsAsZoe();
  openMission(0);
  ASSERT_TRUE(until("MissionsDetails1"));
  EXPECT_EQ(textAt("MissionDetailView.missionAttemps"), "Attempts: 1");
  EXPECT_EQ(textAt("MissionDetailView.missionCompletions"), "Completed: 0");
  EXPECT_EQ(textAt("MissionDetailView.rewardDescription").rfind("Reward: ", 0), 0u);
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"MissionDetailView.contextButton"})"));
  ASSERT_TRUE(until("MissionsMain"));
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("Main"));
  ASSERT_TRUE(serverMissionBecomes("mission01")) << serverActiveMission();

  // A ride below the target is an attempt: the mission stays active.
  emulator->call("POST", "/_admin/ride", std::string(R"({"artifactId":")") + ZOE_ARTIFACT + R"(","points":120})");
  ASSERT_TRUE(run(R"({"cmd":"advance","ms":61000})"));
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"HomeView/MissionsButton"})"));
  ASSERT_TRUE(until("MissionsMain"));
  openMission(0);
  ASSERT_TRUE(until("MissionsDetails1"));
  EXPECT_TRUE(untilText("MissionDetailView.missionAttemps", "Attempts: 2"))
      << textAt("MissionDetailView.missionAttemps");
  EXPECT_EQ(textAt("MissionDetailView.missionAction"), "Abandon");
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("MissionsMain"));
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("Main"));

  // A ride past the target completes it: the active mission is cleared, a notification tells.
  emulator->call("POST", "/_admin/ride", std::string(R"({"artifactId":")") + ZOE_ARTIFACT + R"(","points":350})");
  ASSERT_TRUE(run(R"({"cmd":"advance","ms":61000})"));
  ASSERT_TRUE(untilText("HomeView.missionName", "No active mission", 10000)) << textAt("HomeView.missionName");
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"HomeView/NotificationsButton"})"));
  ASSERT_TRUE(until("MainNotifications"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
  int completedRow = -1;
  for (int i = 0; i < 8 && completedRow < 0; ++i) {
    if (textAt("NotificationsView.listContainer[" + std::to_string(i) + "].notificacionTitle") ==
        "Mission complete: Warm-Up Round")
      completedRow = i;
  }
  ASSERT_GE(completedRow, 0);
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"NotificationsView.listContainer[)" + std::to_string(completedRow) +
                  R"(].cellButton"})"));
  ASSERT_TRUE(until("MissionsDetails1"));
  EXPECT_EQ(textAt("MissionDetailView.missionName"), "Warm-Up Round");
  EXPECT_EQ(textAt("MissionDetailView.missionAttemps"), "Attempts: 3");
  EXPECT_EQ(textAt("MissionDetailView.missionCompletions"), "Completed: 1");
  EXPECT_EQ(textAt("MissionDetailView.missionAction"), "Play again");

  // Replaying makes it the active mission once more.
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"MissionDetailView.contextButton"})"));
  EXPECT_TRUE(untilText("HomeView.missionName", "Warm-Up Round")) << textAt("HomeView.missionName");
}

TEST_F(MissionsPipeTest, ALockedMissionIsRevealedOnceItsLevelIsReached) {
  openMissionsAsZoe();
  EXPECT_TRUE(flag("MissionsView.listContainer[2].lockedOverlay", "active"));
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("Main"));
  // 320 + 450 points: level 4, whose reward is mission03.
  emulator->call("POST", "/_admin/ride", std::string(R"({"artifactId":")") + ZOE_ARTIFACT + R"(","points":450})");
  ASSERT_TRUE(run(R"({"cmd":"advance","ms":61000})"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":5})"));
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"HomeView/MissionsButton"})"));
  ASSERT_TRUE(until("MissionsMain"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
  EXPECT_FALSE(flag("MissionsView.listContainer[2].lockedOverlay", "active"));
  EXPECT_TRUE(flag("MissionsView.listContainer[2].notification", "notify"));
  openMission(2);
  ASSERT_TRUE(until("MissionsDetails1"));
  EXPECT_EQ(textAt("MissionDetailView.missionName"), "Combo Craze");
  EXPECT_EQ(textAt("MissionDetailView.missionAction"), "Accept");
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("MissionsMain"));
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("Main"));

  // A mission earned by level comes with the level: the home screen tells of the level-up.
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"HomeView/NotificationsButton"})"));
  ASSERT_TRUE(until("MainNotifications"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
  bool levelUp = false;
  for (int i = 0; i < 8 && !levelUp; ++i) {
    levelUp = textAt("NotificationsView.listContainer[" + std::to_string(i) + "].notificacionTitle") ==
              "You reached level 4!";
  }
  EXPECT_TRUE(levelUp);
}

TEST_F(MissionsPipeTest, PausingTheAppWhileTheListShowsSendsTheChoice) {
  openMissionsAsZoe();
  openMission(0);
  ASSERT_TRUE(until("MissionsDetails1"));
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"MissionDetailView.contextButton"})"));
  ASSERT_TRUE(until("MissionsMain"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":20})"));
  EXPECT_EQ(serverActiveMission(), "");
  ASSERT_TRUE(run(R"({"cmd":"pause","on":true})"));
  EXPECT_TRUE(serverMissionBecomes("mission01")) << serverActiveMission();
  ASSERT_TRUE(run(R"({"cmd":"pause","on":false})"));
}

TEST_F(MissionsPipeTest, ABackendFailureWhileTheChoiceIsSentKeepsItOnTheDeviceAndStoresNothing) {
  openMissionsAsZoe();
  openMission(0);
  ASSERT_TRUE(until("MissionsDetails1"));
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"MissionDetailView.contextButton"})"));
  ASSERT_TRUE(until("MissionsMain"));
  emulator->fail("/vantle/setPlayerData", 1, 500);
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(until("Main"));
  // The refused upload has been made once the failure rule is used up.
  auto refused = [&] {
    for (int i = 0; i < 400; ++i) {
      for (const auto& request : emulator->requests()) {
        if (request.name() == "/vantle/setPlayerData" && request.status == std::optional<int32_t>(500)) return true;
      }
      if (!ok(answer(R"({"cmd":"frames","n":5})"))) return false;
    }
    return false;
  };
  ASSERT_TRUE(refused());
  ASSERT_TRUE(run(R"({"cmd":"frames","n":10})"));
  EXPECT_EQ(serverActiveMission(), "");
  EXPECT_EQ(textAt("HomeView.missionName"), "Warm-Up Round");
  // The next time the list is left the choice goes up.
  ASSERT_TRUE(run(R"({"cmd":"tap","path":"HomeView/MissionsButton"})"));
  ASSERT_TRUE(until("MissionsMain"));
  EXPECT_EQ(textAt("MissionsView.activeMissionName"), "Warm-Up Round");
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  EXPECT_TRUE(serverMissionBecomes("mission01")) << serverActiveMission();
}

}  // namespace
}  // namespace corvane
