// The screens through corvane-host: the pipe's screen commands against the live module, with the
// emulator as the backend, and the module's own texts on the same standard output.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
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
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    host->writeLine(R"({"cmd":"frames","n":2})");
    // This answer must be read here, or the test's first command would take it for its own.
    ASSERT_EQ(host->readLine(), R"({"ok":true})");
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::GUEST_WITH_THREE));
  }
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }

  // The next answer of a pipe command; the module's texts on the way are kept.
  rapidjson::Document answer(const std::string& command) { return testing::pipeAnswer(*host, command, texts); }
  // The type and the member are checked first because RapidJSON asserts on a missing member; a
  // line that did not parse simply gives false.
  bool ok(const rapidjson::Document& doc) { return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool(); }
  // The roster's start-up (which settles the active player) is over once it has asked for every
  // leaderboard: the top lists and the two per player of the guest's three.
  void waitForRoster() {
    auto boards = [&] {
      std::size_t n = 0;
      // The shared part of the operation names catches the top lists and the per-player boards
      // alike; each match adds 1.
      for (const auto& path : emulator->requestPaths()) n += path.find("Leaderboard") != std::string::npos;
      return n;
    };
    // The target is 3 + 6 * 3 = 21 requests: three top lists, then two kinds of board times three
    // statistics for each of three players. The loop gives up after 400 * 5 = 2000 frames.
    for (int i = 0; i < 400 && boards() < 3 + 6 * 3; ++i) ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":5})")));
    ASSERT_GE(boards(), 3u + 6 * 3);
  }
  // Writes a whole answer back to JSON for failure messages; it does not read a field from the
  // screen.
  static std::string text(const rapidjson::Document& doc) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    doc.Accept(w);
    return buffer.GetString();
  }

  // Members are destroyed in reverse order, so the host goes before the emulator it talks to, and
  // the directory goes last.
  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
};

TEST_F(HostScreensTest, ThePageViewReachesTheHostAndTapsMoveBetweenScreens) {
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();
  bool pageView = false;
  for (const auto& text : texts) {
    // The event is JSON held as a string inside the message's JSON. The outer type therefore has
    // plain quotes, while the event's own quotes still carry backslashes, and the two searches are
    // written differently.
    if (text.find("\"type\":\"ANALYTIC_EVENT\"") != std::string::npos &&
        text.find(R"(\"eventType\":\"page_view\",\"eventValue\":\"Home\",\"referrer\":\"HomeView\")") !=
            std::string::npos) {
      pageView = true;
    }
  }
  EXPECT_TRUE(pageView) << ::testing::PrintToString(texts);

  auto name = answer(R"({"cmd":"read","path":"HomeView.userName"})");
  ASSERT_TRUE(ok(name));
  EXPECT_STREQ(name["kind"].GetString(), "text");
  const std::string greeting = name["text"].GetString();
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(greeting.rfind("Hi, ", 0), 0u) << greeting;

  // The pop-up is still in front, so the tap must be refused. The same tap succeeds below once the
  // pop-up is closed.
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

  // The value can never match, which forces a time-out after 30 ms. The answer must then carry the
  // last value seen, here the greeting read earlier.
  auto timedOut = answer(R"({"cmd":"until","path":"HomeView.userName","equals":"nobody","ms":30})");
  EXPECT_FALSE(ok(timedOut));
  EXPECT_STREQ(timedOut["error"].GetString(), "timed out");
  EXPECT_EQ(timedOut["last"].GetString(), greeting);
}

// Past the first-visit pop-up, with the home screen in front.
#define REACH_HOME()                                                                                       \
  do {                                                                                                     \
    ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText(); \
    ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})")));                      \
    ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));                                 \
    ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":2})")));                                                  \
  } while (false)

TEST_F(HostScreensTest, EveryCommandAnswersOneLineAndAFailureSaysWhy) {
  REACH_HOME();
  struct Case {
    std::string command;
    // The error's beginning; empty: the command succeeds.
    std::string error;
  };
  // Mixes unknown commands, missing or bad arguments, absent targets and broken JSON with two
  // valid waits, one of zero length. Since one host runs them all in turn, a refused line must
  // leave the pipe usable for the next. The nested case puts 300 arrays inside the object, well
  // past the 256 levels named in its error.
  const Case cases[] = {
      {R"({"cmd":"scren"})", "unknown command \"scren\""},
      {R"({"cmd":"wait","ms":20})", ""},
      {R"({"cmd":"wait","ms":0})", ""},
      {R"({"cmd":"advance"})", "command \"advance\" needs \"ms\""},
      {R"({"cmd":"answer","status":"MAYBE"})", "command \"answer\" needs \"status\""},
      {R"({"cmd":"answer","status":"SUCCESS"})", "command \"answer\": no pending host request"},
      {R"({"cmd":"answer","status":"ERROR","correlationId":"nope"})",
       "command \"answer\": no pending host request \"nope\""},
      {R"({"cmd":"switchPlayer"})", "command \"switchPlayer\" needs"},
      {R"({"cmd":"switchPlayer","index":99})", "no player 99"},
      {R"({"cmd":"switchPlayer","playerId":"nobody"})", "no player nobody"},
      {R"({"cmd":"setLanguage"})", "command \"setLanguage\" needs"},
      {R"({"cmd":"read","path":"HomeView.userName")", "not a JSON string or object"},
      {"{\"cmd\":\"read\",\"x\":" + std::string(300, '[') + std::string(300, ']') + "}",
       "nested deeper than 256 levels"},
      {R"({"cmd":"until","path":"HomeView.nope","equals":"x","ms":30})", "timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto doc = answer(c.command);
    // Fatal, because the lines below index into the answer and need an object.
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("ok"));
    EXPECT_EQ(ok(doc), c.error.empty());
    if (!c.error.empty()) {
      const std::string error = doc["error"].GetString();
      // Comparing the beginning alone lets an entry such as the one for "switchPlayer" stop at
      // "needs", whatever argument list follows.
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
  // A time-out says why the condition never held.
  auto noField = answer(R"({"cmd":"until","path":"HomeView.nope","equals":"x","ms":30})");
  EXPECT_STREQ(noField["reason"].GetString(), "no field nope in HomeView.nope");
  auto otherNode = answer(R"({"cmd":"until","node":"Lab","ms":30})");
  EXPECT_STREQ(otherNode["reason"].GetString(), "the flow node is Main");
}

// Two steps of 30000 ms make up the minute. The second must bring a new state request, although
// far less real time has passed.
TEST_F(HostScreensTest, AdvanceReachesTheHomeRefreshInLoopTimeAlone) {
  REACH_HOME();
  // The roster's own state fetches are over: what comes after the minute is the refresh.
  ASSERT_NO_FATAL_FAILURE(waitForRoster());
  const auto refreshes = [&] {
    std::size_t n = 0;
    // The path is compared whole, so other player requests do not count. Start-up has already
    // asked for states, which is why the test compares two counts instead of expecting zero at
    // first.
    for (const auto& path : emulator->requestPaths()) n += path == "/vantle/getPlayerState";
    return n;
  };
  auto advanced = answer(R"({"cmd":"advance","ms":30000})");
  ASSERT_TRUE(ok(advanced));
  EXPECT_GE(advanced["after_ms"].GetInt64(), 30000);
  // Half way the refresh has not come: the start-up's own fetches are all there is.
  ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":20})")));
  // Taken after 20 further frames. A refresh that came too early would be included here and could
  // not satisfy the check below.
  const std::size_t before = refreshes();
  ASSERT_TRUE(ok(answer(R"({"cmd":"advance","ms":30000})")));
  bool refreshed = false;
  // The request travels to another process and may arrive after the answer to "advance", so the
  // log is polled for up to 200 * 5 = 1000 frames.
  for (int i = 0; i < 200 && !refreshed; ++i) {
    ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":5})")));
    refreshed = refreshes() > before;
  }
  EXPECT_TRUE(refreshed) << ::testing::PrintToString(emulator->requestPaths());
}

TEST_F(HostScreensTest, TheScreenListsThePlacedGroupsAndTheTestAidsSwitchPlayerAndLanguage) {
  REACH_HOME();
  // The roster's start-up settles the active player, so a switch made before it is over could be
  // undone.
  ASSERT_NO_FATAL_FAILURE(waitForRoster());
  auto screen = answer(R"({"cmd":"screen"})");
  ASSERT_TRUE(ok(screen));
  ASSERT_TRUE(screen["groups"].IsArray());
  // Exactly one group: the closed pop-up must not be listed any longer.
  ASSERT_EQ(screen["groups"].Size(), 1u) << text(screen);
  EXPECT_STREQ(screen["groups"][0]["asset"].GetString(), "Views/Home");
  ASSERT_TRUE(screen["requests"].IsArray());
  EXPECT_EQ(screen["requests"].Size(), 0u);

  auto switched = answer(R"({"cmd":"switchPlayer","index":1})");
  ASSERT_TRUE(ok(switched)) << text(switched) << "\n" << host->stderrText();
  ASSERT_TRUE(switched["displayName"].IsString());
  // The expected greeting is built from the name in the answer, so the test does not depend on
  // which player has index 1.
  const std::string greeting = std::string("Hi, ") + switched["displayName"].GetString() + "!";
  // encodeTextLine() adds the quotes and escapes the name, so the raw text around it has no quotes
  // of its own.
  auto greeted = answer(R"({"cmd":"until","path":"HomeView.userName","equals":)" + host::encodeTextLine(greeting) +
                        R"(,"ms":10000})");
  EXPECT_TRUE(ok(greeted)) << text(greeted) << "\n" << host->stderrText();

  const std::string header = answer(R"({"cmd":"read","path":"HomeView.missionHeader"})")["text"].GetString();
  // Needed for the next wait to mean anything: with a header that was empty from the start, it
  // would hold at once.
  ASSERT_FALSE(header.empty());
  // No text of the demo content is in this language: the texts go empty, and come back.
  ASSERT_TRUE(ok(answer(R"({"cmd":"setLanguage","language":"xx-XX"})")));
  auto emptied = answer(R"({"cmd":"until","path":"HomeView.missionHeader","equals":"","ms":5000})");
  EXPECT_TRUE(ok(emptied)) << text(emptied) << "\n" << host->stderrText();
  ASSERT_TRUE(ok(answer(R"({"cmd":"setLanguage","language":"en-US"})")));
  auto back = answer(R"({"cmd":"until","path":"HomeView.missionHeader","equals":)" + host::encodeTextLine(header) +
                     R"(,"ms":5000})");
  EXPECT_TRUE(ok(back)) << text(back) << "\n" << host->stderrText();
}

// Needs no fixture, as the process prints its help and exits without an emulator or a data
// directory. The reading loop ends when no further line comes within 200 ms.
TEST(HostHelp, HelpGoesToStandardOutputAndPointsToTheProtocol) {
  testing::ChildProcess host(CORVANE_HOST_PATH, {"--help"});
  EXPECT_EQ(host.wait(), 0);
  std::string out;
  while (auto line = host.readLine(std::chrono::milliseconds(200))) out += *line + "\n";
  EXPECT_NE(out.find("--frame-ms"), std::string::npos) << out;
  EXPECT_NE(out.find("docs/host-pipe.md"), std::string::npos) << out;
}

TEST_F(HostScreensTest, ScreenCommandsWithWrongArgumentsAreReportedAndSkipped) {
  // All seven bad lines are written before any answer is read, so the replies show that the order
  // is kept. answer() would not do here, because it sends a command of its own.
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
    EXPECT_EQ(std::string(refused["error"].GetString()).find(std::string("command ") + named), 0u)
        << refused["error"].GetString();
  }
  // A valid command after the seven refusals shows that they were skipped and left no stray answer
  // in the pipe.
  auto screen = answer(R"({"cmd":"screen"})");
  EXPECT_TRUE(ok(screen));
  EXPECT_TRUE(screen.HasMember("node"));
  const auto& err = host->stderrText();
  for (const char* named :
       {"line 3: command \"read\"", "line 4: command \"tap\"", "line 5: command \"until\"", "line 6: command \"swipe\"",
        "line 7: command \"pause\"", "line 8: command \"type\"", "line 9: command \"drag\""}) {
    EXPECT_NE(err.find(named), std::string::npos) << named << "\n" << err;
  }
}

TEST_F(HostScreensTest, ScreenshotsAndClicksByPixelReachTheScreensAsDrawn) {
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();
  const auto file = dir.path() / "first.png";
  auto shot = answer(R"({"cmd":"screenshot","file":")" + file.string() + R"("})");
  ASSERT_TRUE(ok(shot)) << host->stderrText();
  // Without a width and height in the command, the picture has the full size of 1080 by 1920.
  EXPECT_EQ(shot["width"].GetInt(), 1080);
  EXPECT_EQ(shot["height"].GetInt(), 1920);
  const std::string png = testing::readText(file);
  // A PNG file opens with an 8-byte signature whose bytes 1 to 3 spell the format's name, so a
  // valid picture must be longer than that.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  // A half-size frame: rectangles and clicks count in its pixels.
  ASSERT_TRUE(ok(answer(R"({"cmd":"screenshot","file":")" + (dir.path() / "half.png").string() +
                        R"(","width":540,"height":960})")));
  auto close = answer(R"({"cmd":"read","path":"FirstLaunchView/CloseButton"})");
  ASSERT_TRUE(ok(close));
  const auto& rect = close["rect"];
  // The middle of the button: an x of 200 with a width of 40 would give 220.
  const double x = rect["x"].GetDouble() + rect["width"].GetDouble() / 2,
               y = rect["y"].GetDouble() + rect["height"].GetDouble() / 2;
  // A rectangle still measured in the full-size picture could reach beyond these half-size limits.
  EXPECT_LE(rect["x"].GetDouble() + rect["width"].GetDouble(), 540);
  EXPECT_LE(rect["y"].GetDouble() + rect["height"].GetDouble(), 960);
  // The pop-up's backdrop keeps the finger off the home screen under it.
  auto under = answer(R"({"cmd":"click","x":5,"y":5})");
  ASSERT_TRUE(ok(under));
  // A click that meets nothing is still a successful command; the null hit is what tells the two
  // apart.
  EXPECT_TRUE(under["hit"].IsNull());
  auto clicked = answer(R"({"cmd":"click","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}");
  ASSERT_TRUE(ok(clicked));
  EXPECT_TRUE(clicked["acted"].GetBool());
  EXPECT_STREQ(clicked["kind"].GetString(), "button");
  // The hit is reported under a different path from the one used for reading the button, so only
  // its ending part is looked for.
  EXPECT_NE(std::string(clicked["hit"].GetString()).find("FirstTime/CloseButton"), std::string::npos)
      << clicked["hit"].GetString();
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));

  auto level = answer(R"({"cmd":"read","path":"HomeView/LevelButton"})");
  // A point 20 pixels in from the corner is enough to be on the button; it need not be the middle.
  const double lx = level["rect"]["x"].GetDouble() + 20, ly = level["rect"]["y"].GetDouble() + 20;
  // This tail closes the JSON object, so the three pointer commands below leave theirs open.
  const std::string at = R"(,"x":)" + std::to_string(lx) + R"(,"y":)" + std::to_string(ly) + "}";
  auto pressed = answer(R"({"cmd":"pointer","phase":"press")" + at);
  // Pressing alone must not act; the button acts on release. The move in between stays on the same
  // point, so the gesture remains a tap.
  EXPECT_FALSE(pressed["acted"].GetBool());
  EXPECT_TRUE(ok(answer(R"({"cmd":"pointer","phase":"move")" + at)));
  EXPECT_TRUE(answer(R"({"cmd":"pointer","phase":"release")" + at)["acted"].GetBool());
  EXPECT_TRUE(ok(answer(R"({"cmd":"until","node":"MainLevels","ms":5000})")));
}

TEST_F(HostScreensTest, DrawingAndPointerCommandsWithWrongArgumentsAreReportedAndSkipped) {
  for (const char* line : {R"({"cmd":"screenshot"})", R"({"cmd":"screenshot","file":"x.png","width":0})",
                           R"({"cmd":"click","x":3})", R"({"cmd":"pointer","phase":"hover","x":1,"y":1})"}) {
    EXPECT_FALSE(ok(answer(line))) << line;
  }
  EXPECT_TRUE(ok(answer(R"({"cmd":"screen"})")));
  const auto& err = host->stderrText();
  for (const char* named : {"line 3: command \"screenshot\"", "line 4: command \"screenshot\"",
                            "line 5: command \"click\"", "line 6: command \"pointer\""}) {
    EXPECT_NE(err.find(named), std::string::npos) << named << "\n" << err;
  }
  // The arguments are well formed here, but the parent directories do not exist. The failure comes
  // from writing the file, so its message differs from the argument errors above.
  auto unwritable = answer(R"({"cmd":"screenshot","file":")" + (dir.path() / "no" / "such" / "dir.png").string() +
                           R"("})");
  EXPECT_FALSE(ok(unwritable));
  EXPECT_NE(std::string(unwritable["error"].GetString()).find("cannot write"), std::string::npos);
}

}  // namespace
}  // namespace corvane
