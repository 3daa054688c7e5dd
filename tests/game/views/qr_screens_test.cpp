// The QR screen bases on a live facade: the scan's ending (time-out or a code) as the screen sees
// it, adding the scanned player, and a player's own code shown for another device to read.
#include <gtest/gtest.h>

#include "core/devices/device_entities.h"
#include "core/devices/qr_reader.h"
#include "engine/runtime.h"
#include "game/game_fixture.h"
#include "game/views/qr/qr_screens.h"

namespace corvane {
namespace {

using game::AddPlayerQRScanView;
using game::ExposePlayerQRView;
using game::ScanPlayerQRView;

// Both endings go into one ordered list, so comparing the whole vector also catches a second
// report or a time-out that follows a success.
class RecordingScan : public ScanPlayerQRView {
 public:
  std::vector<std::string> events;

 protected:
  void onSuccess(const std::string& value) override { events.push_back("success " + value); }
  void onTimeout() override { events.push_back("timeout"); }
};

class FacadeScan : public AddPlayerQRScanView {
 public:
  // Must be set before a scan can end with a code, because getCorvane dereferences it without a
  // check.
  std::shared_ptr<Corvane> facade;
  std::vector<std::string> outcomes;

 protected:
  Corvane& getCorvane() override { return *facade; }
  void onTimeout() override { outcomes.push_back("timeout"); }
  void onPlayerAdded(const std::string& artifactId, const std::string& failure) override {
    // An empty failure text means the player was added. Otherwise the text is kept after the id,
    // giving "refused <id>: <reason>".
    outcomes.push_back(failure.empty() ? "added " + artifactId : "refused " + artifactId + ": " + failure);
  }
};

class PlayerCode : public ExposePlayerQRView {
 public:
  std::optional<PlayerData> player;

 protected:
  std::optional<PlayerData> getPlayer() override { return player; }
};

class QRScreensTest : public testing::EmulatorGameTest {
 protected:
  // Puts the code in front of the emulated cameras as a 256 by 256 frame. The frame stays there
  // after it is read, so a later scan finds the same code without another call.
  void showCode(const std::string& value) {
    runtime.devices().cameras->setFrame(std::make_shared<engine::Texture2D>(QRWriter{}.getQRTexture(value, 256, 256)));
  }
  // Stands in for the scene wiring: the image and fitter are assigned before the first frame runs,
  // so code run in that frame already finds them.
  template <class Screen>
  Screen& place(const std::string& name) {
    auto& object = runtime.scenes().createObject(name);
    auto& screen = object.addComponent<Screen>();
    screen.background = &object.addComponent<engine::ui::RawImage>();
    screen.fit = &object.addComponent<engine::ui::AspectRatioFitter>();
    frames(1);
    return screen;
  }
};

TEST_F(QRScreensTest, ATimedOutScanStopsTheCameraAndSaysSoOnce) {
  auto& scan = place<RecordingScan>("Scan");
  scan.start(5);
  frames(3);
  EXPECT_TRUE(scan.events.empty());
  ASSERT_TRUE(scan.qrReader->deviceCamera);
  EXPECT_TRUE(scan.qrReader->deviceCamera->getSelectedCamera()->isPlaying());
  EXPECT_EQ(scan.background->feed, scan.qrReader->deviceCamera->getSelectedCamera());
  // One long step of 5000 uses up the limit of 5 given to start, and the frames after it would
  // expose a time-out that is reported again.
  frames(1, 5000);
  frames(3);
  EXPECT_EQ(scan.events, std::vector<std::string>{"timeout"});
  EXPECT_FALSE(scan.qrReader->deviceCamera->getSelectedCamera()->isPlaying());
}

TEST_F(QRScreensTest, ACodeEndsTheScanWithItsText) {
  auto& scan = place<RecordingScan>("Scan");
  scan.start(30);
  // The scan runs two frames with no code in view first, so the code is picked up by a camera that
  // is already playing.
  frames(2);
  showCode("RB-0193D984");
  frames(2);
  EXPECT_EQ(scan.events, std::vector<std::string>{"success RB-0193D984"});
  EXPECT_FALSE(scan.qrReader->deviceCamera->getSelectedCamera()->isPlaying());
}

TEST_F(QRScreensTest, TheScannedArtifactJoinsTheDeviceAndAPlayerAlreadyHereIsNotAddedTwice) {
  facade = startFacade(testing::FAMILY_GUEST);
  // The count is taken relative to the start because the guest may already bring players of its
  // own.
  const auto before = Corvane::getPlayers().size();
  auto& scan = place<FacadeScan>("Scan");
  scan.facade = facade;
  scan.start(30);
  showCode(testing::MAYA_WRISTBAND);
  ASSERT_TRUE(settle([&] { return !scan.outcomes.empty(); }));
  EXPECT_EQ(scan.outcomes, std::vector<std::string>{std::string("added ") + testing::MAYA_WRISTBAND});
  EXPECT_EQ(Corvane::getPlayers().size(), before + 1);
  EXPECT_TRUE(facade->getPlayerByArtifactId(testing::MAYA_WRISTBAND));

  // The same screen scans again with the wristband still in view. This time the player is already
  // here, so the outcome is a refusal and the player count stays put.
  scan.start(30);
  frames(2);
  ASSERT_TRUE(settle([&] { return scan.outcomes.size() == 2; }));
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the reason text free.
  EXPECT_EQ(scan.outcomes[1].rfind(std::string("refused ") + testing::MAYA_WRISTBAND, 0), 0u) << scan.outcomes[1];
  EXPECT_EQ(Corvane::getPlayers().size(), before + 1);
}

TEST_F(QRScreensTest, APlayersOwnCodeReadsBackAsItsCurrentArtifactId) {
  facade = startFacade(testing::MAYA_GUEST);
  auto& object = runtime.scenes().createObject("PlayerQR");
  auto& screen = object.addComponent<PlayerCode>();
  screen.qrImage = &object.addChild("QRCode").addComponent<engine::ui::RawImage>();
  frames(1);
  screen.player = Corvane::getPlayers().front();
  screen.showPlayerQr();
  ASSERT_TRUE(screen.qrImage->texture);
  EXPECT_EQ(screen.qrImage->texture->width, ExposePlayerQRView::QR_SIZE);
  EXPECT_EQ(screen.qrImage->texture->height, ExposePlayerQRView::QR_SIZE);
  // No camera is needed here, since the reader only decodes the frame handed to it.
  QRReader reader(nullptr);
  EXPECT_EQ(reader.decodeAll(*screen.qrImage->shownFrame()), std::vector<std::string>{*screen.player->getArtifactId()});

  // A blank player follows one whose code is showing, so the old texture has to be taken away and
  // not merely left unreplaced.
  screen.player = PlayerData{};
  screen.showPlayerQr();
  EXPECT_FALSE(screen.qrImage->texture);
}

}  // namespace
}  // namespace corvane
