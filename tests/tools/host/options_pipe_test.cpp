// The options tab through corvane-host: a player made from the settings screen, a follow by name,
// the scan screen reached from the options screen and the host's settings asked for, each checked
// on the emulator's state and on the texts the host receives.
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

// Takes the length from the string instead of relying on a terminator. Text that isn't JSON leaves
// the document null, so the callers' IsArray checks catch a bad reply before anything is indexed.
rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  return doc;
}

// Each test gets its own folder, emulator and host process, driven by one-line JSON commands. The
// helpers build on answer, which sends a line and reads its reply, so a test body is a strict
// sequence in which each step starts from the screen the previous one left.
class HostOptionsTest : public ::testing::Test {
 protected:
  // The order matters: the assets variable has to be set before the host process starts, and the
  // emulator has to exist before its port can go into the initial load line.
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::GUEST_WITH_THREE));
  }
  // Also runs when an ASSERT has ended the test body early, so the host is still told to quit and
  // its exit status is still checked.
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }
  // The only place that hands out texts, so hostTexts knows nothing newer than the last command
  // answered through here.
  rapidjson::Document answer(const std::string& command) { return testing::pipeAnswer(*host, command, texts); }
  // Members are checked before they are read, because rapidjson's operator[] asserts on a missing
  // one. A refusal is recorded here with the command and its error; the caller's ASSERT_TRUE is
  // what stops the test.
  bool ok(const std::string& command) {
    auto doc = answer(command);
    const bool good = doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool();
    EXPECT_TRUE(good) << command << " -> "
                      << (doc.IsObject() && doc.HasMember("error") ? doc["error"].GetString() : "");
    return good;
  }
  // Waits until the loading screen has closed again.
  bool loaded() {
    // Asks before running frames, so a screen already closed costs none. Gives up after 600 rounds
    // of 5 frames, 3000 in all; a reply without "loading" counts as not closed yet.
    for (int i = 0; i < 600; ++i) {
      auto screen = answer(R"({"cmd":"screen"})");
      if (screen.IsObject() && screen.HasMember("loading") && !screen["loading"]["shown"].GetBool()) return true;
      answer(R"({"cmd":"frames","n":5})");
    }
    return false;
  }
  // The path goes into the JSON unescaped, so it must hold no quotes or backslashes. A failed read
  // gives an empty string, the same as an empty field.
  std::string value(const std::string& path) {
    auto doc = answer(R"({"cmd":"read","path":")" + path + R"("})");
    return doc.IsObject() && doc.HasMember("value") ? doc["value"].GetString() : "";
  }
  // Counts over the whole test, since texts is never cleared. The quotes around the type keep a
  // longer name that merely contains it from matching.
  std::size_t hostTexts(const std::string& type) {
    std::size_t n = 0;
    for (const auto& t : texts) n += t.find("\"" + type + "\"") != std::string::npos;
    return n;
  }

  // Members are destroyed in reverse order: the host goes before the emulator it talks to, and the
  // folder both use goes last.
  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
};

TEST_F(HostOptionsTest, APlayerIsMadeAFollowFoundTheScanReachedAndTheHostSettingsAskedFor) {
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"MainFirstTime","ms":20000})")) << host->stderrText();
  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"Main","ms":5000})"));
  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"TabBarView/OptionsTab"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"MainOptions","ms":5000})"));
  ASSERT_TRUE(ok(R"({"cmd":"frames","n":3})"));

  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"OptionsMainView/AddPlayerButton"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"OptionsPlayerSettings","ms":5000})"));
  ASSERT_TRUE(ok(R"({"cmd":"frames","n":3})"));
  // Nothing has been typed, so this is the name the view itself offers; it is kept to find the
  // player on the backend after saving.
  const std::string name = value("ConfigurePlayerView.input");
  ASSERT_EQ(name.size() > 7, true) << name;
  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"ConfigurePlayerView/SaveButton"})"));
  // A new player is offered the switch-player screen once; closing it comes back to the options.
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"MainSwitchPlayerAll","ms":20000})"));
  ASSERT_TRUE(loaded());
  ASSERT_TRUE(ok(R"({"cmd":"back"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"MainOptions","ms":5000})"));
  // An exact match with room for five results, so a player created twice would show up as a size
  // of 2.
  auto named = parsed(emulator->vantle(
      "listPlayers", R"({"displayName":")" + name + R"(","resultLimit":5,"allowPartialMatch":false})"));
  ASSERT_TRUE(named.IsArray());
  ASSERT_EQ(named.Size(), 1u) << name;
  // The emptiness check also protects the index below: Size() is unsigned, and 0 - 1 would wrap
  // around.
  const auto& artifacts = named[0]["artifactIds"];
  ASSERT_TRUE(artifacts.IsArray() && !artifacts.Empty());
  const std::string newArtifact = artifacts[artifacts.Size() - 1].GetString();

  // The new player is the active one: its follow goes to its own list on the backend.
  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"OptionsMainView/FollowPlayersButton"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"OptionsFollowPlayers","ms":5000})"));
  ASSERT_TRUE(loaded());
  ASSERT_TRUE(ok(R"({"cmd":"type","path":"FollowPlayersView.input","text":"PixelPenny"})"));
  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"FollowPlayersView/FollowButton"})"));
  // The backend is asked only once the followed name has appeared in the first row, as the tap's
  // own answer doesn't show that the follow has finished.
  ASSERT_TRUE(
      ok(R"({"cmd":"until","path":"FollowPlayersView.listContainer[0].userName","equals":"PixelPenny","ms":20000})"));
  auto followees = parsed(emulator->vantle("getPlayerFollowees", R"({"artifactId":")" + newArtifact + R"("})"));
  ASSERT_TRUE(followees.IsArray());
  ASSERT_EQ(followees.Size(), 1u);
  EXPECT_STREQ(followees[0]["displayName"].GetString(), "PixelPenny");
  ASSERT_TRUE(ok(R"({"cmd":"back"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"MainOptions","ms":5000})"));
  ASSERT_TRUE(loaded());

  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"OptionsMainView/ScanPlayerButton"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"OptionsAddPlayerQR","ms":5000})"));
  ASSERT_TRUE(ok(R"({"cmd":"back"})"));
  ASSERT_TRUE(ok(R"({"cmd":"until","node":"MainOptions","ms":5000})"));
  ASSERT_TRUE(ok(R"({"cmd":"frames","n":3})"));

  // Zero before the tap ties the single request counted afterwards to this button.
  EXPECT_EQ(hostTexts("OPEN_SETTINGS"), 0u);
  ASSERT_TRUE(ok(R"({"cmd":"tap","path":"OptionsMainView/HostSettingsButton"})"));
  ASSERT_TRUE(ok(R"({"cmd":"frames","n":5})"));
  EXPECT_EQ(hostTexts("OPEN_SETTINGS"), 1u) << ::testing::PrintToString(texts);
  EXPECT_EQ(hostTexts("QUIT_GAMELET"), 0u);
}

}  // namespace
}  // namespace corvane
