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
  // Only the next command answers: the bad ones wrote nothing to standard output.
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

TEST_F(HostScreensTest, ScreenshotsAndClicksByPixelReachTheScreensAsDrawn) {
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();
  const auto file = dir.path() / "first.png";
  auto shot = answer(R"({"cmd":"screenshot","file":")" + file.string() + R"("})");
  ASSERT_TRUE(ok(shot)) << host->stderrText();
  EXPECT_EQ(shot["width"].GetInt(), 1080);
  EXPECT_EQ(shot["height"].GetInt(), 1920);
  const std::string png = testing::readText(file);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  // A half-size frame: rectangles and clicks count in its pixels.
  ASSERT_TRUE(ok(answer(R"({"cmd":"screenshot","file":")" + (dir.path() / "half.png").string() + R"(","width":540,"height":960})")));
  auto close = answer(R"({"cmd":"read","path":"FirstLaunchView/CloseButton"})");
  ASSERT_TRUE(ok(close));
  const auto& rect = close["rect"];
  const double x = rect["x"].GetDouble() + rect["width"].GetDouble() / 2, y = rect["y"].GetDouble() + rect["height"].GetDouble() / 2;
  EXPECT_LE(rect["x"].GetDouble() + rect["width"].GetDouble(), 540);
  EXPECT_LE(rect["y"].GetDouble() + rect["height"].GetDouble(), 960);
  // The pop-up's backdrop keeps the finger off the home screen under it.
  auto under = answer(R"({"cmd":"click","x":5,"y":5})");
  ASSERT_TRUE(ok(under));
  EXPECT_TRUE(under["hit"].IsNull());
  auto clicked = answer(R"({"cmd":"click","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}");
  ASSERT_TRUE(ok(clicked));
  EXPECT_TRUE(clicked["acted"].GetBool());
  EXPECT_STREQ(clicked["kind"].GetString(), "button");
  EXPECT_NE(std::string(clicked["hit"].GetString()).find("FirstTime/CloseButton"), std::string::npos) << clicked["hit"].GetString();
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));

  auto level = answer(R"({"cmd":"read","path":"HomeView/LevelButton"})");
  const double lx = level["rect"]["x"].GetDouble() + 20, ly = level["rect"]["y"].GetDouble() + 20;
  const std::string at = R"(,"x":)" + std::to_string(lx) + R"(,"y":)" + std::to_string(ly) + "}";
  auto pressed = answer(R"({"cmd":"pointer","phase":"press")" + at);
  EXPECT_FALSE(pressed["acted"].GetBool());
  EXPECT_TRUE(ok(answer(R"({"cmd":"pointer","phase":"move")" + at)));
  EXPECT_TRUE(answer(R"({"cmd":"pointer","phase":"release")" + at)["acted"].GetBool());
  EXPECT_TRUE(ok(answer(R"({"cmd":"until","node":"MainLevels","ms":5000})")));
}

TEST_F(HostScreensTest, DrawingAndPointerCommandsWithWrongArgumentsAreReportedAndSkipped) {
  for (const char* line : {R"({"cmd":"screenshot"})", R"({"cmd":"screenshot","file":"x.png","width":0})",
                           R"({"cmd":"click","x":3})", R"({"cmd":"pointer","phase":"hover","x":1,"y":1})"}) {
    host->writeLine(line);
  }
  EXPECT_TRUE(ok(answer(R"({"cmd":"screen"})")));
  const auto& err = host->stderrText();
  for (const char* named : {"line 3: command \"screenshot\"", "line 4: command \"screenshot\"", "line 5: command \"click\"",
                            "line 6: command \"pointer\""}) {
    EXPECT_NE(err.find(named), std::string::npos) << named << "\n" << err;
  }
  auto unwritable = answer(R"({"cmd":"screenshot","file":")" + (dir.path() / "no" / "such" / "dir.png").string() + R"("})");
  EXPECT_FALSE(ok(unwritable));
  EXPECT_NE(std::string(unwritable["error"].GetString()).find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace corvane
