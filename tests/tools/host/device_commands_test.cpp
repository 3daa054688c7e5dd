// The device commands through corvane-host: readings fed to the module's platform, the GPS
// entity's states as the host's location answers change, and a player added by scanning the QR
// code another device shows, against the emulator.
#include <gtest/gtest.h>
#include <png.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>

#include "core/devices/device_entities.h"
#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

// The RGBA picture as a PNG file.
void writePng(const std::filesystem::path& file, const engine::Texture2D& picture) {
  // libpng's simplified write interface wants the struct zeroed and the version set before any
  // other use; with another version it refuses to write.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 means rows packed without gaps, so the picture must hold width * 4 bytes a
  // row: 64 * 48 * 4 = 12288 bytes for the blank one. A failure here returns from this helper
  // only, and the calling test goes on.
  ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, picture.rgba.data(), 0, nullptr)) << image.message;
}

// The demo's "INITIAL_LOAD" with GPS as asked.
std::string initialLoadWithGps(int port, bool gps) {
  std::string line = testing::initialLoadLine(port, testing::GUEST_WITH_THREE);
  // The payload is encoded as a text inside an object that is itself encoded as a text, so each
  // quote of the configuration is escaped twice: " becomes \" and then \\\". The search has to use
  // that form.
  const std::string off = R"(\\\"GPS\\\": false)";
  auto at = line.find(off);
  // The switch must be found even when GPS is to stay off: the check then proves that the demo's
  // configuration really has it off.
  if (at == std::string::npos) ADD_FAILURE() << "no GPS switch in " << line;
  else if (gps) line.replace(at, off.size(), R"(\\\"GPS\\\": true)");
  return line;
}

// Each test gets its own folder, emulator and host process, so no saved data or device reading
// carries over from one test to the next.
class HostDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the child starts, because a process gets its environment at its start; the final
    // 1 replaces a value that is already there.
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    // The answer shows that the loop runs before the test sends anything. It must be read here, or
    // the first command of the test would take it for its own. If this fails, the test body is
    // skipped, but TearDown still runs.
    host->writeLine(R"({"cmd":"frames","n":2})");
    ASSERT_EQ(host->readLine(), R"({"ok":true})");
  }
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }
  // Reads nothing back: texts the module sends because of the load are collected by the next call
  // of answer().
  void initialLoad(bool gps) { host->writeLine(initialLoadWithGps(emulator->port(), gps)); }

  // The module's texts pile up in `texts` over all commands of a test, so they can be searched at
  // its end.
  rapidjson::Document answer(const std::string& command) { return testing::pipeAnswer(*host, command, texts); }
  // The type is checked first because rapidjson asserts on a member lookup in anything but an
  // object, such as the null left by a line that did not parse.
  static bool ok(const rapidjson::Document& doc) {
    return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool();
  }
  // Asks for the devices until the answer satisfies the condition, 20 ms of loop time apart, for at most 10 s.
  rapidjson::Document devicesUntil(const std::function<bool(const rapidjson::Document&)>& condition) {
    rapidjson::Document doc;
    for (int i = 0; i < 500; ++i) {
      doc = answer(R"({"cmd":"devices"})");
      if (ok(doc) && doc.HasMember("gps") && condition(doc)) return doc;
      host->writeLine(R"({"cmd":"wait","ms":20})");
    }
    ADD_FAILURE() << "the devices never reached the state asked for\n" << host->stderrText();
    return doc;
  }
  // Needs an answer that has "gps", which devicesUntil checks before it calls its condition. The
  // value is null while the configuration has GPS off, which reads as "none".
  static std::string gpsStatus(const rapidjson::Document& doc) {
    return doc["gps"].IsObject() ? doc["gps"]["status"].GetString() : "none";
  }

  // Members are destroyed in reverse order: the host process goes first, then the emulator it
  // talks to, and last the folder both were given.
  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
};

// Goes from the first launch to the scanner screen, shows it an empty picture and then a code, and
// follows the player from the screen change to the text sent to the host, the saved file and the
// log.
TEST_F(HostDevicesTest, APlayerIsAddedByScanningTheCodeAnotherDeviceShows) {
  initialLoad(false);
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":5000})")));
  ASSERT_TRUE(ok(answer(R"({"cmd":"navigate","node":"OptionsAddPlayerQR"})"))) << host->stderrText();
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"OptionsAddPlayerQR","ms":5000})")));

  // Nothing to read at first: the screen keeps scanning.
  engine::Texture2D blank{64, 48, std::string(64 * 48 * 4, '\xff')};
  writePng(dir.path() / "blank.png", blank);
  ASSERT_TRUE(ok(answer(R"({"cmd":"camera","file":")" + (dir.path() / "blank.png").string() + "\"}")));
  // A few turns of the loop give the scanner the chance to look at the blank picture; without them
  // the screen check below would prove nothing.
  ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":5})")));
  EXPECT_STREQ(answer(R"({"cmd":"screen"})")["node"].GetString(), "OptionsAddPlayerQR");

  // The other device's player: the guest with one wristband.
  writePng(dir.path() / "frame.png", QRWriter{}.getQRTexture("RB-7B748BC1", 256, 256));
  ASSERT_TRUE(ok(answer(R"({"cmd":"camera","file":")" + (dir.path() / "frame.png").string() + "\"}")));
  // No command leaves the scanner screen here: reaching Main is the effect of the code being read.
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"Main","ms":20000})"))) << host->stderrText();
  bool told = false;
  for (const auto& text : texts)
    told |= text.find("ADD_PLAYER") != std::string::npos && text.find("RB-7B748BC1") != std::string::npos;
  EXPECT_TRUE(told) << ::testing::PrintToString(texts);
  // The write runs on the module's writer thread: the file catches up within a few turns.
  auto saved = [&] {
    return testing::readText(dir.path() / "data" / "corvane-data.json").find("RB-7B748BC1") != std::string::npos;
  };
  // The limit is wall-clock time because the writer thread does not keep step with the loop's
  // frames. Each round asks for one more frame, and the file is read once more after the loop to
  // decide the result.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!saved() && std::chrono::steady_clock::now() < deadline) answer(R"({"cmd":"frames","n":1})");
  EXPECT_TRUE(saved());
  EXPECT_NE(host->stderrText().find("info: added the scanned player RB-7B748BC1"), std::string::npos)
      << host->stderrText();
}

TEST_F(HostDevicesTest, ReadingsReachTheFacadeAndBadOnesAreRefusedWithTheirReason) {
  initialLoad(false);
  auto before = devicesUntil([](const auto&) { return true; });
  EXPECT_FALSE(before["accelerometer"]["supported"].GetBool());
  EXPECT_TRUE(before["gps"].IsNull());
  EXPECT_TRUE(ok(answer(R"({"cmd":"sensor","kind":"accelerometer","x":0.1,"y":0.2,"z":-0.98})")));
  EXPECT_TRUE(ok(answer(R"({"cmd":"sensor","kind":"gyroscope","x":0.5,"y":0,"z":0,"attitude":[0,0,0,1]})")));
  auto after = answer(R"({"cmd":"devices"})");
  ASSERT_TRUE(ok(after));
  EXPECT_TRUE(after["accelerometer"]["supported"].GetBool());
  // The reading was x 0.1, y 0.2, z -0.98, and the direction has y and z swapped: index 1 holds
  // -0.98 and index 2 holds 0.2.
  EXPECT_NEAR(after["accelerometer"]["direction"][1].GetDouble(), -0.98, 1e-6);
  EXPECT_NEAR(after["accelerometer"]["direction"][2].GetDouble(), 0.2, 1e-6);
  // The expected 1.0 matches the last of the four attitude numbers, not the 0.5 given as x.
  EXPECT_NEAR(after["gyroscope"]["rotation"][2].GetDouble(), 1.0, 1e-6);

  std::filesystem::path notPng = dir.path() / "frame.png";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the host opens the file.
  std::ofstream(notPng) << "not a picture";
  struct Bad {
    std::string line;
    std::string reason;
  };
  // Each line is paired with a fragment of the reason expected for it, not the whole wording.
  // Latitude 91 is just past the limit of 90, and the gyroscope line lacks only "z".
  for (const Bad& bad :
       {Bad{R"({"cmd":"sensor","kind":"compass","x":1,"y":2,"z":3})", "\"accelerometer\" or \"gyroscope\""},
        Bad{R"({"cmd":"sensor","kind":"gyroscope","x":1,"y":2})", "\"x\", \"y\" and \"z\""},
        Bad{R"({"cmd":"location","permission":"maybe"})", "\"granted\", \"denied\" or \"pending\""},
        Bad{R"({"cmd":"location","permission":"granted","latitude":91,"longitude":0})", "-90 to 90"},
        Bad{R"({"cmd":"camera"})", "\"file\""},
        Bad{R"({"cmd":"camera","file":"/nonexistent/frame.png"})", "cannot read /nonexistent/frame.png"},
        Bad{R"({"cmd":"camera","file":")" + notPng.string() + "\"}", "is not a readable PNG image"},
        Bad{R"({"cmd":"navigate","node":"Nowhere"})", "no flow node Nowhere"},
        Bad{R"({"cmd":"nfc","op":"scan"})", "\"read\" or \"write\""},
        Bad{R"({"cmd":"nfc","op":"write","payload":{"a":1}})", "\"payload\", when given, to be a text"}}) {
    SCOPED_TRACE(bad.line);
    auto refused = answer(bad.line);
    ASSERT_FALSE(ok(refused));
    EXPECT_NE(std::string(refused["error"].GetString()).find(bad.reason), std::string::npos)
        << refused["error"].GetString();
  }
  // A refusal goes to the log as well as into the answer, there with the command's name in front.
  EXPECT_NE(host->stderrText().find("command \"camera\": cannot read /nonexistent/frame.png"), std::string::npos)
      << host->stderrText();
}

TEST_F(HostDevicesTest, TheGPSWaitsForThePermissionTheHostGrantsLater) {
  // Sent before the load, so that the GPS finds a location service whose permission is still open.
  // With no location command at all it reports notSupported, as the last test shows.
  ASSERT_TRUE(ok(answer(R"({"cmd":"location","permission":"pending"})")));
  initialLoad(true);
  devicesUntil([](const auto& doc) { return gpsStatus(doc) == "awaitingPermissions"; });
  ASSERT_TRUE(ok(answer(R"({"cmd":"location","permission":"granted","latitude":46.52,"longitude":6.63})")));
  auto ready = devicesUntil(
      [](const auto& doc) { return doc["gps"].IsObject() && doc["gps"]["initialized"].GetBool(); });
  EXPECT_TRUE(ready["gps"]["enabled"].GetBool());
  // The tight tolerance also shows that the latitude keeps double precision: the float nearest to
  // 46.52 is already about 5e-7 off.
  EXPECT_NEAR(ready["gps"]["location"]["latitude"].GetDouble(), 46.52, 1e-9);
}

TEST_F(HostDevicesTest, WithoutALocationServiceTheGPSIsNotSupportedAndStaysUninitialized) {
  initialLoad(true);
  // Any GPS object will do here, so that a wrong status shows up in the comparison below and not
  // as a timeout.
  auto doc = devicesUntil([](const auto& d) { return d["gps"].IsObject(); });
  EXPECT_EQ(gpsStatus(doc), "notSupported");
  EXPECT_FALSE(doc["gps"]["initialized"].GetBool());
}

}  // namespace
}  // namespace corvane
