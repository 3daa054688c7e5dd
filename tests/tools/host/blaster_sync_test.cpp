// Writing the loadout to a blaster through corvane-host, with the pipe playing the phone's NFC
// service: each kind of answer (or none) leads to its screen, the sync window is kept in the local
// file, survives a restart and ends on the module's clock, and the home panel syncs on its own.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

bool ok(const rapidjson::Value& doc) { return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool(); }

class BlasterSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
  }
  void TearDown() override {
    if (host) quit();
  }

  void launch() {
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH, std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "20",
                                                    "--linger-ms", "50"});
  }
  void quit() {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
    host.reset();
  }
  // A first start on a new phone: the first-visit pop-up is closed and the home screen loaded.
  void startFresh(const std::string& guest) {
    launch();
    host->writeLine(testing::initialLoadLine(emulator->port(), guest));
    ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":30000})"))) << host->stderrText();
    ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})")));
    ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));
  }
  void restart(const std::string& guest) {
    quit();
    texts.clear();
    launch();
    host->writeLine(testing::initialLoadLine(emulator->port(), guest));
    ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":30000})"))) << host->stderrText();
    waitFor([&] { return !readText("HomeView.missionName").empty(); }, "the home screen filled");
  }

  rapidjson::Document answer(const std::string& command) {
    return testing::pipeAnswer(*host, command, texts, std::chrono::seconds(60));
  }
  // A finger's tap; the reason it could not reach the widget otherwise.
  std::string tap(const std::string& path) {
    // The periodic refresh shows the loading screen for a moment.
    waitFor(
        [&] {
          auto screen = answer(R"({"cmd":"screen"})");
          return ok(screen) && !screen["loading"]["shown"].GetBool();
        },
        "the loading screen gone");
    auto doc = answer(R"({"cmd":"tap","path":")" + path + "\"}");
    if (ok(doc)) return "";
    return doc.HasMember("error") && doc["error"].IsString() ? doc["error"].GetString() : "no answer";
  }
  std::string readText(const std::string& path) {
    auto doc = answer(R"({"cmd":"read","path":")" + path + "\"}");
    return ok(doc) && doc.HasMember("text") && doc["text"].IsString() ? doc["text"].GetString() : std::string();
  }
  std::string node() {
    auto doc = answer(R"({"cmd":"screen"})");
    return ok(doc) ? doc["node"].GetString() : std::string();
  }
  size_t pendingRequests() {
    auto doc = answer(R"({"cmd":"screen"})");
    return ok(doc) ? doc["requests"].Size() : 0;
  }
  // Runs turns 20 ms of loop time apart until the condition holds, for at most 20 s of loop time.
  void waitFor(const std::function<bool()>& condition, const std::string& what) {
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return;
      answer(R"({"cmd":"wait","ms":20})");
    }
    ADD_FAILURE() << "never: " << what << "\n" << host->stderrText();
  }
  // The "NFC_WRITE" requests the module sent so far, as records.
  std::vector<rapidjson::Document> writes() {
    std::vector<rapidjson::Document> found;
    for (const auto& text : texts) {
      rapidjson::Document doc;
      doc.Parse(text.data(), text.size());
      if (doc.IsObject() && doc.HasMember("type") && doc["type"].IsString() &&
          std::string(doc["type"].GetString()) == "NFC_WRITE") {
        found.push_back(std::move(doc));
      }
    }
    return found;
  }
  // Taps the home panel's sync button and waits for its "NFC_WRITE".
  void syncFromHome() {
    const size_t before = writes().size();
    ASSERT_EQ(tap("HomeView/BlasterPanel/BlasterButton"), "") << host->stderrText();
    waitFor([&] { return writes().size() > before; }, "an NFC_WRITE");
  }
  // The stored sync window of the local file.
  struct Stored {
    std::optional<int64_t> syncTime;
    std::vector<std::string> syncedPlayers;
  };
  Stored stored() {
    Stored result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path() / "data")) {
      if (entry.path().filename() != "corvane-data.json") continue;
      const std::string content = testing::readText(entry.path());
      rapidjson::Document doc;
      doc.Parse(content.data(), content.size());
      if (!doc.IsObject() || !doc.HasMember("lastHardwareSyncTime") || !doc["lastHardwareSyncTime"].IsObject())
        return result;
      const auto& sync = doc["lastHardwareSyncTime"];
      if (sync.HasMember("syncTime") && sync["syncTime"].IsInt64()) result.syncTime = sync["syncTime"].GetInt64();
      if (sync.HasMember("syncedPlayers") && sync["syncedPlayers"].IsArray()) {
        for (const auto& name : sync["syncedPlayers"].GetArray()) result.syncedPlayers.emplace_back(name.GetString());
      }
    }
    return result;
  }
  // The "syncResult" of each after-sync event.
  std::vector<std::string> afterSyncResults() {
    auto reply = emulator->request("GET", "/_admin/analytics");
    std::vector<std::string> results;
    rapidjson::Document doc;
    doc.Parse(reply.body.data(), reply.body.size());
    if (!doc.IsArray()) return results;
    for (const auto& event : doc.GetArray()) {
      const auto& body = event["body"];
      if (body.IsObject() && body.HasMember("syncResult") && body["syncResult"].IsString())
        results.emplace_back(body["syncResult"].GetString());
    }
    return results;
  }
  std::vector<std::string> analyticsTypes() {
    auto reply = emulator->request("GET", "/_admin/analytics");
    std::vector<std::string> types;
    rapidjson::Document doc;
    doc.Parse(reply.body.data(), reply.body.size());
    if (!doc.IsArray()) return types;
    for (const auto& event : doc.GetArray()) {
      const auto& body = event["body"];
      if (body.IsObject() && body.HasMember("analyticType")) types.emplace_back(body["analyticType"].GetString());
    }
    return types;
  }
  bool rowSynced(int row) {
    auto blaster = answer(R"({"cmd":"read","path":"SyncBlasterView.listContainer[)" + std::to_string(row) +
                          R"(].blasterButton"})");
    auto sync = answer(R"({"cmd":"read","path":"SyncBlasterView.listContainer[)" + std::to_string(row) +
                       R"(].syncButton"})");
    EXPECT_NE(ok(blaster), ok(sync)) << "a row keeps exactly one of its marks";
    return ok(blaster);
  }

  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
};

// ---- What each answer leads to ---------------------------------------------------------------

struct AnswerCase {
  const char* name;
  int64_t advanceBeforeMs;  // loop time that passes before the answer
  const char* answer;       // a pipe command, a raw host text (starting with '"'), or none
  int64_t advanceAfterMs;   // loop time that passes after it
  const char* node;         // where the module ends
  bool synced;              // whether the window was opened and stored
  const char* afterSync;    // the after-sync event's result; empty for an answer within about a second
};

class BlasterAnswerTest : public BlasterSyncTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BlasterAnswerTest, LeadsWhereTheAnswerSays) {
  const AnswerCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startFresh(testing::GUEST_WITH_ONE));
  waitFor([&] { return !readText("HomeView.userName").empty(); }, "the greeting");
  ASSERT_NO_FATAL_FAILURE(syncFromHome());

  auto sent = writes();
  ASSERT_EQ(sent.size(), 1u);
  const auto& write = sent.front();
  ASSERT_TRUE(write["correlationId"].IsString());
  rapidjson::Document request;
  const std::string payload = write["payload"].GetString();
  request.Parse(payload.data(), payload.size());
  ASSERT_TRUE(request.IsObject()) << payload;
  EXPECT_GT(std::string(request["tagData"].GetString()).size(), 10u) << payload;
  EXPECT_STREQ(request["alertMessage"].GetString(), "Hold your phone near the blaster.");
  const std::string success = request["successMessage"].GetString();
  EXPECT_EQ(success.rfind("Blaster ready for ", 0), 0u) << success;
  EXPECT_EQ(success.find("${playerId}"), std::string::npos) << success;

  if (c.advanceBeforeMs > 0) {
    ASSERT_TRUE(ok(answer(R"({"cmd":"advance","ms":)" + std::to_string(c.advanceBeforeMs) + "}")));
  }
  std::string line = c.answer;
  for (std::size_t at; (at = line.find("@ID@")) != std::string::npos;)
    line.replace(at, 4, write["correlationId"].GetString());
  if (!line.empty() && line.front() == '"') {
    host->writeLine(line);
  } else if (!line.empty()) {
    ASSERT_TRUE(ok(answer(line))) << line;
  }
  if (c.advanceAfterMs > 0) {
    ASSERT_TRUE(ok(answer(R"({"cmd":"advance","ms":)" + std::to_string(c.advanceAfterMs) + "}")));
  }
  ASSERT_TRUE(ok(answer(std::string(R"({"cmd":"until","node":")") + c.node + R"(","ms":5000})"))) << node() << "\n"
                                                                                                  << host->stderrText();
  answer(R"({"cmd":"frames","n":5})");
  answer(R"({"cmd":"wait","ms":100})");

  const Stored window = stored();
  EXPECT_EQ(window.syncTime.has_value(), c.synced);
  EXPECT_EQ(window.syncedPlayers.size(), c.synced ? 1u : 0u);
  EXPECT_EQ(writes().size(), 1u) << "one write per sync";
  auto screen = answer(R"({"cmd":"screen"})");
  // Only the pipe's own list may still hold a request the module gave up on.
  if (std::string(c.name) != "NeverAnswered" && std::string(c.name) != "UnreadableAnswer") {
    EXPECT_EQ(screen["requests"].Size(), 0u);
  }
  waitFor(
      [&] {
        auto types = analyticsTypes();
        return std::count(types.begin(), types.end(), "BLASTER_SYNC") >= (c.synced ? 2 : 1);
      },
      "the blaster sync analytics");
  const auto results = afterSyncResults();
  if (std::string(c.afterSync).empty()) {
    // Within the same second of the stamp there is none; across a second's turn there may be one.
    EXPECT_LE(results.size(), 1u);
  } else {
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front(), c.afterSync);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BlasterAnswerTest,
    ::testing::Values(AnswerCase{"Success", 0, R"({"cmd":"answer","status":"SUCCESS"})", 0, "Main", true, ""},
                      AnswerCase{"Error", 0, R"({"cmd":"answer","status":"ERROR"})", 0, "Main", false, ""},
                      AnswerCase{"TagTimeout", 0, R"({"cmd":"answer","status":"NFC_TIMEOUT"})", 0,
                                 "BlasterDialogQuestion", false, ""},
                      AnswerCase{"LateSuccess", 85000, R"({"cmd":"answer","status":"SUCCESS"})", 0, "Main", true,
                                 "SUCCESS"},
                      AnswerCase{"NeverAnswered", 0, "", 91000, "BlasterDialogQuestion", false, "NFC_TIMEOUT"},
                      // The status is no text: the answer to the pending write cannot be read, and the write failed.
                      AnswerCase{"UnreadableAnswer", 0,
                                 R"("{\"type\":\"NFC_WRITE_RESULT\",\"status\":7,\"correlationId\":\"@ID@\"}")", 0,
                                 "Main", false, ""}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ---- The window --------------------------------------------------------------------------------

TEST_F(BlasterSyncTest, AWindowMarksThePlayerUntilItEndsAndSurvivesARestart) {
  ASSERT_NO_FATAL_FAILURE(startFresh(testing::GUEST_WITH_ONE));
  waitFor([&] { return !readText("HomeView.userName").empty(); }, "the greeting");
  ASSERT_NO_FATAL_FAILURE(syncFromHome());
  ASSERT_TRUE(ok(answer(R"({"cmd":"answer","status":"SUCCESS"})")));
  answer(R"({"cmd":"wait","ms":200})");
  const Stored first = stored();
  ASSERT_TRUE(first.syncTime);
  ASSERT_EQ(first.syncedPlayers.size(), 1u);

  // A restart inside the window keeps it. (The new process's clock does not hold the time an
  // earlier advance skipped, so the clock is moved on only after it.)
  ASSERT_NO_FATAL_FAILURE(restart(testing::GUEST_WITH_ONE));
  EXPECT_EQ(stored().syncTime, first.syncTime);

  // Synced already: the home panel only opens the list, with the mark and the time left.
  ASSERT_TRUE(ok(answer(R"({"cmd":"advance","ms":100000})")));
  ASSERT_EQ(tap("HomeView/BlasterPanel/BlasterButton"), "") << node();
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterSync","ms":5000})"))) << host->stderrText();
  answer(R"({"cmd":"frames","n":3})");
  EXPECT_EQ(writes().size(), 0u) << "the restarted module sent no write";
  EXPECT_TRUE(rowSynced(0));
  const std::string left = readText("SyncBlasterView.countdownText");
  EXPECT_TRUE(left >= "3:15" && left <= "3:20") << left;

  // The end of the window clears the mark and the stored record.
  ASSERT_TRUE(ok(answer(R"({"cmd":"advance","ms":205000})")));
  answer(R"({"cmd":"frames","n":3})");
  EXPECT_FALSE(rowSynced(0));
  EXPECT_EQ(readText("SyncBlasterView.countdownText"), "");
  const Stored after = stored();
  EXPECT_FALSE(after.syncTime);
  EXPECT_TRUE(after.syncedPlayers.empty());

  // Closed, the home panel syncs again.
  ASSERT_TRUE(ok(answer(R"({"cmd":"back"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));
  ASSERT_NO_FATAL_FAILURE(syncFromHome());
  EXPECT_EQ(writes().size(), 1u);
}

TEST_F(BlasterSyncTest, TwoPlayersSyncInOneWindow) {
  ASSERT_NO_FATAL_FAILURE(startFresh(testing::GUEST_WITH_THREE));
  waitFor([&] { return !readText("HomeView.userName").empty(); }, "the greeting");
  ASSERT_NO_FATAL_FAILURE(syncFromHome());
  ASSERT_TRUE(ok(answer(R"({"cmd":"answer","status":"SUCCESS"})")));
  // More than one player: the list opens to sync the others.
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterSync","ms":5000})"))) << host->stderrText();
  answer(R"({"cmd":"frames","n":3})");
  const Stored first = stored();
  ASSERT_TRUE(first.syncTime);
  ASSERT_EQ(first.syncedPlayers.size(), 1u);

  int other = -1;
  for (int row = 0; row < 3 && other < 0; ++row) {
    if (!rowSynced(row)) other = row;
  }
  ASSERT_GE(other, 0);
  const std::string otherName = readText("SyncBlasterView.listContainer[" + std::to_string(other) + "].userName");
  ASSERT_TRUE(ok(answer(R"({"cmd":"advance","ms":3000})")));
  ASSERT_TRUE(ok(
      answer(R"({"cmd":"tap","path":"SyncBlasterView.listContainer[)" + std::to_string(other) + R"(].cellButton"})")));
  waitFor([&] { return writes().size() == 2; }, "the second NFC_WRITE");
  const std::string payload = writes().back()["payload"].GetString();
  EXPECT_NE(payload.find("Blaster ready for " + otherName + "!"), std::string::npos) << payload;
  ASSERT_TRUE(ok(answer(R"({"cmd":"answer","status":"SUCCESS"})")));
  answer(R"({"cmd":"frames","n":5})");
  answer(R"({"cmd":"wait","ms":100})");

  EXPECT_EQ(node(), "BlasterSync");
  EXPECT_TRUE(rowSynced(other));
  const Stored both = stored();
  EXPECT_EQ(both.syncTime, first.syncTime) << "the window runs from the first sync";
  EXPECT_EQ(both.syncedPlayers.size(), 2u);
}

// ---- The screens around a time-out ------------------------------------------------------------

TEST_F(BlasterSyncTest, ATimeOutAsksAndLeadsToTheDirectionsOrTheWaitScreen) {
  ASSERT_NO_FATAL_FAILURE(startFresh(testing::GUEST_WITH_ONE));
  waitFor([&] { return !readText("HomeView.userName").empty(); }, "the greeting");
  ASSERT_NO_FATAL_FAILURE(syncFromHome());
  ASSERT_TRUE(ok(answer(R"({"cmd":"answer","status":"NFC_TIMEOUT"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterDialogQuestion","ms":5000})")));
  EXPECT_EQ(readText("SyncBlasterWaitView.header"), "No blaster found");

  // "I have a blaster": another try, with the directions shown while the host waits.
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"SyncBlasterWaitView/HaveBlasterButton"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterDirections","ms":5000})"))) << host->stderrText();
  waitFor([&] { return writes().size() == 2; }, "the retry's NFC_WRITE");
  EXPECT_NE(readText("SyncBlasterHelpView.text"), "");
  ASSERT_TRUE(ok(answer(R"({"cmd":"answer","status":"NFC_TIMEOUT"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterDialogQuestion","ms":5000})")));

  // "No": the wait screen; adding a player there opens the player settings, ready to create one
  // with a generated name.
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"SyncBlasterWaitView/NoButton"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterWait","ms":5000})")));
  EXPECT_EQ(readText("SyncBlasterHangView.header"), "Hang on!");
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"SyncBlasterHangView/AddPlayerButton"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"OptionsPlayerSettings","ms":20000})"))) << node() << "\n"
                                                                                          << host->stderrText();
  waitFor(
      [&] {
        auto doc = answer(R"({"cmd":"read","path":"ConfigurePlayerView.input"})");
        return ok(doc) && doc.HasMember("value") && std::string(doc["value"].GetString()).rfind("Blaster", 0) == 0;
      },
      "a generated name in the settings form");
}

TEST_F(BlasterSyncTest, TheWaitScreenLeadsToTheLab) {
  ASSERT_NO_FATAL_FAILURE(startFresh(testing::GUEST_WITH_ONE));
  waitFor([&] { return !readText("HomeView.userName").empty(); }, "the greeting");
  ASSERT_NO_FATAL_FAILURE(syncFromHome());
  ASSERT_TRUE(ok(answer(R"({"cmd":"answer","status":"NFC_TIMEOUT"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterDialogQuestion","ms":5000})")));
  ASSERT_EQ(tap("SyncBlasterWaitView/NoButton"), "");
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"BlasterWait","ms":5000})")));
  ASSERT_EQ(tap("SyncBlasterHangView/LabButton"), "");
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Lab","ms":10000})"))) << node() << "\n" << host->stderrText();
}

}  // namespace
}  // namespace corvane
