// The rank tab through corvane-host: the boards as the emulator ranks them, and a ride recorded on
// the backend shows on the next visit of the tab.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

// Runs one host process against one emulator and reads the leaderboard lists back through the
// pipe. Commands go out as JSON lines, answer() blocks for the reply, and ok(), text() and
// openRank() build on it. The emulator must start first, because the load line carries its port.
// The ride is posted straight to the emulator, so the first row can change only if the second
// visit of the tab fetches the boards again.
class HostRankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::GUEST_WITH_THREE));
  }
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }
  rapidjson::Document answer(const std::string& command) {
    host->writeLine(command);
    rapidjson::Document doc;
    while (auto line = host->readLine(std::chrono::seconds(30))) {
      // Answers are JSON objects, so a leading quote marks a text of the module. The empty check
      // guards front().
      if (!line->empty() && line->front() == '"') continue;  // the module's own texts
      doc.Parse(line->data(), line->size());
      return doc;
    }
    // The failure is recorded here, and the empty object makes ok() false, so the caller's own
    // assertion stops the test.
    ADD_FAILURE() << "no answer to " << command << "\n" << host->stderrText();
    doc.SetObject();
    return doc;
  }
  bool ok(const rapidjson::Document& doc) { return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool(); }
  std::string text(const std::string& path) {
    auto doc = answer(R"({"cmd":"read","path":")" + path + R"("})");
    return ok(doc) && doc.HasMember("text") ? doc["text"].GetString() : "<none>";
  }
  // The tab in front with its refresh over.
  void openRank() {
    ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"TabBarView/RankTab"})")));
    ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Rank","ms":5000})")));
    // Reaching the node does not mean the boards are in, so this runs up to 400 * 5 = 2000 frames
    // until the loading sign is gone.
    for (int i = 0; i < 400; ++i) {
      auto screen = answer(R"({"cmd":"screen"})");
      if (ok(screen) && !screen["loading"]["shown"].GetBool()) return;
      ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":5})")));
    }
    FAIL() << "the boards did not finish refreshing";
  }

  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
};

TEST_F(HostRankTest, ARideOnTheBackendLeadsTheBoardOnTheNextVisit) {
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));
  // A fatal assertion inside openRank() returns from that helper alone; this wrapper makes it end
  // the test too.
  ASSERT_NO_FATAL_FAILURE(openRank());
  ASSERT_TRUE(ok(answer(R"({"cmd":"swipe","path":"RankView.scrollRect","page":1})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"RankWidget2/Modes/TopButton"})")));
  EXPECT_EQ(text("RankWidget2.listContainer[0].rankText"), "#1");
  // The baseline: another name leads before the ride, so the later match shows a change.
  EXPECT_NE(text("RankWidget2.listContainer[0].username"), "MightyMo");

  emulator->call("POST", "/_admin/ride", R"({"artifactId":"32318ef0-69ef-4c05-a403-2c3e6e1397ac","points":1000000})");
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"TabBarView/HomeTab"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));
  ASSERT_NO_FATAL_FAILURE(openRank());
  // The mode stayed; the refresh brought the new leader, of today's board too.
  EXPECT_EQ(text("RankWidget2.listContainer[0].username"), "MightyMo");
  // The first widget sits on page 0 and has its own mode buttons, so its mode is tapped
  // separately.
  ASSERT_TRUE(ok(answer(R"({"cmd":"swipe","path":"RankView.scrollRect","page":0})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"RankWidget1/Modes/TopButton"})")));
  EXPECT_EQ(text("RankWidget1.listContainer[0].username"), "MightyMo");
}

}  // namespace
}  // namespace corvane
