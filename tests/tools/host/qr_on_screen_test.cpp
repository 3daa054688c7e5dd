// A player's own QR code as the screen draws it is what another device's camera reads: the
// picture corvane-host writes of the code screen, fed back as the camera's frame, names that player.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::TempDir;

TEST(QrOnScreen, TheDrawnCodeOfTheActivePlayerIsReadBackByTheCamera) {
  TempDir dir;
  testing::EmulatorHarness emulator(dir.path());
  const std::filesystem::path source = CORVANE_SOURCE_DIR;
  setenv("CORVANE_ASSETS_DIR", (source / "assets").c_str(), 1);
  ChildProcess host(CORVANE_HOST_PATH, {"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms",
                                        "0", "--initial-load", (source / "examples" / "initial-load.json").string(),
                                        "--emulator-port", std::to_string(emulator.port())});
  auto answer = [&](const std::string& command) {
    host.writeLine(command);
    std::optional<std::string> line;
    while ((line = host.readLine(std::chrono::seconds(30))) && line->front() == '"') {
    }
    rapidjson::Document doc;
    if (line) testing::parsePadded(doc, *line);
    if (!doc.IsObject()) doc.SetObject();
    return doc;
  };
  auto ok = [](const rapidjson::Document& doc) { return doc.HasMember("ok") && doc["ok"].GetBool(); };
  const std::string picture = (dir.path() / "own-code.png").string();

  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host.stderrText();
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"navigate","node":"OptionsPlayerQR"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"OptionsPlayerQR","ms":5000})")));
  // At the size of a small phone's screen, as another device's camera would see it.
  ASSERT_TRUE(ok(answer(R"({"cmd":"screenshot","file":")" + picture + R"(","width":540,"height":960})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"back"})")));

  ASSERT_TRUE(ok(answer(R"({"cmd":"navigate","node":"OptionsAddPlayerQR"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"OptionsAddPlayerQR","ms":5000})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"camera","file":")" + picture + R"("})")));
  // The code names the active player, who is on this device already: the scan is refused as such,
  // which only a code read back whole can give.
  auto shown = answer(
      R"({"cmd":"until","path":"ErrorView.error","equals":"That player is already on this device","ms":5000})");
  EXPECT_TRUE(ok(shown)) << host.stderrText();
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
}

}  // namespace
}  // namespace corvane
