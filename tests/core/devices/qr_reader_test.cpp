// QR codes through the cameras: frames fed to the platform's cameras, read with zbar, and the
// timed reader's states with the engine clock moved.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/devices/device_camera_entity.h"
#include "core/devices/device_entities.h"
#include "core/devices/qr_reader.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

using engine::Texture2D;

// A white frame with the given pictures pasted at their places.
std::shared_ptr<Texture2D> frameWith(int width, int height,
                                     std::initializer_list<std::pair<const Texture2D*, int>> atX) {
  auto frame = std::make_shared<Texture2D>();
  frame->width = width;
  frame->height = height;
  // Every byte is 0xff, which makes the background white and opaque. The cast widens the product
  // before it can overflow an int.
  frame->rgba.assign(static_cast<std::size_t>(width) * height * 4, '\xff');
  // Pictures are held by pointer and must live until this returns. Later ones overwrite earlier
  // ones where they overlap.
  for (auto [picture, x0] : atX) {
    // The bounds clip a picture that runs past the right or bottom edge. A negative x0 is not
    // handled, so callers pass zero or more.
    for (int y = 0; y < picture->height && y < height; ++y) {
      for (int x = 0; x < picture->width && x0 + x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
          // Pixels are stored row by row, four bytes each. In a 440-wide frame with x0 = 240, the
          // picture's pixel (0, 1) lands at byte (440 + 240) * 4 = 2720.
          frame->rgba[(static_cast<std::size_t>(y) * width + x0 + x) * 4 + c] =
              picture->rgba[(static_cast<std::size_t>(y) * picture->width + x) * 4 + c];
        }
      }
    }
  }
  return frame;
}

class QRCameraTest : public testing::RuntimeFixture {
 protected:
  // The frame belongs to the runtime's camera set rather than to one camera, so it can be shown
  // before or after a camera entity is built.
  void show(std::shared_ptr<const Texture2D> frame) { runtime.devices().cameras->setFrame(std::move(frame)); }
  void showCode(const std::string& value, int size = 256) {
    show(std::make_shared<Texture2D>(QRWriter{}.getQRTexture(value, size, size)));
  }
  // Goes through the whole path of camera entity, selected camera and reader. The camera has to
  // play first, since a stopped one yields nothing. An empty optional means no single text could
  // be read.
  std::optional<std::string> readOnce() {
    // The null pointers stand for the background image and the aspect fitter, which a read does
    // not need.
    DeviceCameraEntity camera(nullptr, nullptr, CamType::all);
    camera.play();
    QRReader reader(camera.getSelectedCamera());
    return reader.readQRCode();
  }
};

struct Payload {
  const char* name;
  std::string value;
};

class QRRoundTrip : public QRCameraTest, public ::testing::WithParamInterface<Payload> {};

TEST_P(QRRoundTrip, TheWritersImageReadsBackThroughTheCamera) {
  showCode(GetParam().value);
  // Compares whole strings, so text outside ASCII has to come back byte for byte.
  EXPECT_EQ(readOnce(), GetParam().value);
}

// LongestId has 36 characters, the length of a GUID with its hyphens. The last argument turns each
// payload's name into the test's suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Payloads, QRRoundTrip,
    ::testing::Values(Payload{"ArtifactGuid", "c56e8e53-b383-4bda-ac5c-8d8004c64cc3"},
                      Payload{"ShortArtifact", "RB-7B748BC1"}, Payload{"OneCharacter", "x"},
                      Payload{"Accents", "Jérôme Ørsted-Müller"}, Payload{"Japanese", "東京タワーの射手"},
                      Payload{"LatinOneLookalike", "\xc3\xa9t\xc3\xa9"}, Payload{"Emoji", "🎯 blaster 🔫"},
                      // The longest text the screens show: a player's artifact id, which is a GUID;
                      // and well beyond it, in case an id form ever grows.
                      Payload{"LongestId", std::string(36, 'F')}, Payload{"TwoHundredBytes", std::string(200, 'q')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QRCameraTest, AFrameWithoutACodeReadsNothing) {
  show(frameWith(320, 240, {}));
  EXPECT_EQ(readOnce(), std::nullopt);
}

TEST_F(QRCameraTest, TwoDifferentCodesInOneFrameReadNothingButTwoEqualOnesReadTheirText) {
  auto a = QRWriter{}.getQRTexture("RB-7B748BC1", 200, 200);
  auto b = QRWriter{}.getQRTexture("RB-74BABBAD", 200, 200);
  // The 440 pixels hold two 200-pixel codes with a white gap of 40 between them, from 200 to 240,
  // so that each can be located by itself.
  show(frameWith(440, 200, {{&a, 0}, {&b, 240}}));
  // decodeAll works on the frame it is given, so this reader needs no camera. It shows that both
  // codes are found, and that the empty result below comes from their disagreement, not from a
  // failed decode.
  QRReader probe(nullptr);
  EXPECT_EQ(probe.decodeAll(*runtime.devices().cameras->frame()).size(), 2u);
  EXPECT_EQ(readOnce(), std::nullopt);
  show(frameWith(440, 200, {{&a, 0}, {&a, 240}}));
  // Equal texts count as one answer, so the same code seen twice is not ambiguous.
  EXPECT_EQ(readOnce(), "RB-7B748BC1");
}

TEST_F(QRCameraTest, ADamagedCodeReadsNothing) {
  auto code = QRWriter{}.getQRTexture("c56e8e53-b383-4bda-ac5c-8d8004c64cc3", 256, 256);
  // Wipe out a band through the middle, finder patterns and data alike.
  for (int y = 100; y < 160; ++y) {
    for (int x = 0; x < 256; ++x) {
      // Only the three colour channels are whitened and alpha is left alone. The band covers 60 of
      // the 256 rows.
      for (int c = 0; c < 3; ++c) code.rgba[(static_cast<std::size_t>(y) * 256 + x) * 4 + c] = '\xff';
    }
  }
  show(std::make_shared<Texture2D>(code));
  EXPECT_EQ(readOnce(), std::nullopt);
}

TEST_F(QRCameraTest, AStoppedCameraShowsNothingToRead) {
  showCode("RB-7B748BC1");
  DeviceCameraEntity camera(nullptr, nullptr, CamType::all);
  // The reader is made once and used before and after play, so the playing state has to be checked
  // at each read, not when the reader is built.
  QRReader reader(camera.getSelectedCamera());
  EXPECT_EQ(reader.readQRCode(), std::nullopt);
  camera.play();
  EXPECT_EQ(reader.readQRCode(), "RB-7B748BC1");
}

TEST_F(QRCameraTest, CamerasWrapAroundBothWaysAndTheDisplayFollowsTheFeed) {
  // The flag marks a front camera: "b" is the only one, which is why the front filter below finds
  // one device and the back filter two. The list is set before the entity is built, as the entity
  // is checked for it straight away.
  runtime.devices().cameras->setDevices({{"a", false}, {"b", true}, {"c", false}});
  engine::GameObject object("Camera");
  auto& background = object.addComponent<engine::ui::RawImage>();
  auto& fit = object.addComponent<engine::ui::AspectRatioFitter>();
  DeviceCameraEntity camera(&background, &fit, CamType::all);
  ASSERT_EQ(camera.availableCameras.size(), 3u);
  camera.play();
  // From index 0, one step back wraps to 2, the last of three. Playback moves along: the newly
  // selected camera plays and the one left behind stops.
  camera.switchToPrevCamera();
  EXPECT_EQ(camera.selectedCamIndex, 2);
  EXPECT_EQ(camera.getSelectedCamera()->deviceName(), "c");
  EXPECT_TRUE(camera.getSelectedCamera()->isPlaying());
  EXPECT_FALSE(camera.availableCameras[0]->isPlaying());
  // One step forward from 2 wraps to 0, and the background is given the new camera's feed.
  camera.switchToNextCamera();
  EXPECT_EQ(camera.selectedCamIndex, 0);
  EXPECT_EQ(background.feed, camera.availableCameras[0]);
  show(frameWith(320, 240, {}));
  // The fitter's ratio is taken from the current frame, here 320 / 240, about 1.333.
  camera.updateWithFeed();
  EXPECT_FLOAT_EQ(fit.aspectRatio, 320.f / 240.f);
  EXPECT_EQ(DeviceCameraEntity(nullptr, nullptr, CamType::front).availableCameras.size(), 1u);
  EXPECT_EQ(DeviceCameraEntity(nullptr, nullptr, CamType::back).availableCameras.size(), 2u);
}

class QRTimedReaderTest : public QRCameraTest {
 protected:
  // Must stay declared above the reader, because members are initialized in declaration order and
  // the reader is built from this pointer.
  std::shared_ptr<DeviceCameraEntity> camera = std::make_shared<DeviceCameraEntity>(nullptr, nullptr, CamType::all);
  QRTimedReader reader{camera};
};

TEST_F(QRTimedReaderTest, ScansUntilACodeShowsAndStartsAfreshAfterSuccess) {
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::CREATED);
  EXPECT_EQ(reader.getReadValue(), std::nullopt);
  reader.startScanning(30);
  EXPECT_TRUE(camera->getSelectedCamera()->isPlaying());
  // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
  // type.
  EXPECT_THROW(
      {
        try {
          reader.startScanning(30);
        } catch (const std::logic_error& e) {
          EXPECT_STREQ(e.what(), "QRTimedReader is already scanning!");
          throw;
        }
      },
      std::logic_error);
  // No code has been shown yet, and an update that finds none keeps the scan going.
  reader.updateWithFeed();
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::SCANNING);
  showCode("RB-0193D984");
  reader.updateWithFeed();
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::SUCCESS);
  EXPECT_EQ(reader.getReadValue(), "RB-0193D984");
  // A finished scan may be started again without the error above. The code is still in view, but
  // the old value is cleared and nothing is read until the next update.
  reader.startScanning(30);
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::SCANNING);
  EXPECT_EQ(reader.getReadValue(), std::nullopt);
}

TEST_F(QRTimedReaderTest, TheTimeOutOnTheMonotonicClockEndsTheScan) {
  reader.startScanning(10);
  // The wall clock jumping a day either way is no reason to stop, nor to go on longer.
  clock.setUnixMs(clock.unixMs() + 86'400'000);
  // The limit of 10 seconds is 10000 ms: at 9999 the scan still runs, and the one further
  // millisecond below ends it.
  clock.advance(9'999);
  reader.updateWithFeed();
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::SCANNING);
  clock.setUnixMs(clock.unixMs() - 2 * 86'400'000);
  clock.advance(1);
  reader.updateWithFeed();
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::TIMEOUT);
  EXPECT_FALSE(camera->getSelectedCamera()->isPlaying());
  // A code that shows afterwards changes nothing.
  showCode("RB-0193D984");
  reader.updateWithFeed();
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::TIMEOUT);
  EXPECT_EQ(reader.getReadValue(), std::nullopt);
  // The code is still in the frame, so a new scan reads it at its first update.
  reader.startScanning(10);
  reader.updateWithFeed();
  EXPECT_EQ(reader.getStatus(), QRTimedReaderStatus::SUCCESS);
}

}  // namespace
}  // namespace corvane
