// The screens through corvane-host: the pipe's screen commands against the live module, with the
// emulator as the backend, and the module's own texts on the same standard output.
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

rapidjson::Document parsedLine(const std::string& line) {
  rapidjson::Document doc;
  doc.Parse(line.data(), line.size());
  return doc;
}

class HostScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH, std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    host->writeLine(R"({"cmd":"frames","n":2})");
    ASSERT_EQ(host->readLine(), R"({"ok":true})");
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::kGuestWithThree));
  }
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }

  // The next answer of a pipe command; the module's texts on the way are kept.
  rapidjson::Document answer(const std::string& command) {
    host->writeLine(command);
    rapidjson::Document doc;
    while (auto line = host->readLine(std::chrono::seconds(30))) {
      if (!line->empty() && line->front() == '"') {
        texts.push_back(json::read<std::string>(*line));
        continue;
      }
      doc.Parse(line->data(), line->size());
      return doc;
    }
    ADD_FAILURE() << "no answer to " << command << "\n" << host->stderrText();
    doc.SetObject();
    return doc;
  }
  bool ok(const rapidjson::Document& doc) { return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool(); }

  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
};

TEST_F(HostScreensTest, ThePageViewReachesTheHostAndTapsMoveBetweenScreens) {
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();
  bool pageView = false;
  for (const auto& text : texts) {
    if (text.find("\"type\":\"ANALYTIC_EVENT\"") != std::string::npos &&
        text.find(R"(\"eventType\":\"page_view\",\"eventValue\":\"Home\",\"referrer\":\"HomeView\")") != std::string::npos) {
      pageView = true;
    }
  }
  EXPECT_TRUE(pageView) << ::testing::PrintToString(texts);

  auto name = answer(R"({"cmd":"read","path":"HomeView.userName"})");
  ASSERT_TRUE(ok(name));
  EXPECT_STREQ(name["kind"].GetString(), "text");
  const std::string greeting = name["text"].GetString();
  EXPECT_EQ(greeting.rfind("Hi, ", 0), 0u) << greeting;

  EXPECT_FALSE(ok(answer(R"({"cmd":"tap","path":"HomeView/LevelButton"})")));
  EXPECT_TRUE(ok(answer(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})")));
  EXPECT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));
  EXPECT_TRUE(ok(answer(R"({"cmd":"tap","path":"HomeView/LevelButton"})")));
  EXPECT_TRUE(ok(answer(R"({"cmd":"until","node":"MainLevels","ms":5000})")));
  auto screen = answer(R"({"cmd":"screen"})");
  ASSERT_TRUE(ok(screen));
  EXPECT_STREQ(screen["node"].GetString(), "MainLevels");
  EXPECT_FALSE(screen["loading"]["shown"].GetBool());
  EXPECT_TRUE(screen["error"].IsNull());
  EXPECT_TRUE(ok(answer(R"({"cmd":"back"})")));
  EXPECT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));

  auto timedOut = answer(R"({"cmd":"until","path":"HomeView.userName","equals":"nobody","ms":30})");
  EXPECT_FALSE(ok(timedOut));
  EXPECT_STREQ(timedOut["error"].GetString(), "timed out");
  EXPECT_EQ(timedOut["last"].GetString(), greeting);
}

TEST_F(HostScreensTest, ScreenCommandsWithWrongArgumentsAreReportedAndSkipped) {
  for (const char* line : {R"({"cmd":"read"})", R"({"cmd":"tap","path":""})", R"({"cmd":"until","node":"Main"})",
                           R"({"cmd":"swipe","path":"X","dir":"up"})", R"({"cmd":"pause","on":"yes"})",
                           R"({"cmd":"type","path":"X"})", R"({"cmd":"drag","path":"X"})"}) {
    host->writeLine(line);
  }
  // Each bad one answers with its reason, in order, before the next command's answer.
  for (const char* named : {"\"read\"", "\"tap\"", "\"until\"", "\"swipe\"", "\"pause\"", "\"type\"", "\"drag\""}) {
    auto line = host->readLine(std::chrono::seconds(30));
    ASSERT_TRUE(line) << named << "\n" << host->stderrText();
    auto refused = parsedLine(*line);
    ASSERT_FALSE(ok(refused)) << named;
    EXPECT_EQ(std::string(refused["error"].GetString()).find(std::string("command ") + named), 0u) << refused["error"].GetString();
  }
  auto screen = answer(R"({"cmd":"screen"})");
  EXPECT_TRUE(ok(screen));
  EXPECT_TRUE(screen.HasMember("node"));
  const auto& err = host->stderrText();
  for (const char* named : {"line 3: command \"read\"", "line 4: command \"tap\"", "line 5: command \"until\"",
                            "line 6: command \"swipe\"", "line 7: command \"pause\"", "line 8: command \"type\"",
                            "line 9: command \"drag\""}) {
    EXPECT_NE(err.find(named), std::string::npos) << named << "\n" << err;
  }
}

}  // namespace
}  // namespace corvane
