/*
 * Checks that generated QR images can be read by an independent decoder, and that device entities
 * on a desktop runtime report no hardware. Each value is drawn by the writer, reduced to
 * grayscale, scanned with zbar and compared with the original text. The device test needs a
 * runtime, while the writer tests run without one.
 */
#include <gtest/gtest.h>
#include <zbar.h>

#include <string>

#include "core/devices/device_entities.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

// Reads the image back with a real QR decoder.
std::string decode(const QRWriter::Image& image) {
  std::string gray(static_cast<std::size_t>(image.width) * image.height, '\0');
  // Takes the first channel of each pixel as its brightness, which is enough for a black and white
  // picture.
  for (std::size_t i = 0; i < gray.size(); ++i) gray[i] = image.rgba[i * 4];
  zbar::ImageScanner scanner;
  scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::Image frame(image.width, image.height, "Y800", gray.data(), gray.size());
  // The scan returns the number of symbols found, or a negative value on error; both failures
  // become an empty string.
  if (scanner.scan(frame) <= 0) return "";
  return frame.symbol_begin()->get_data();
}

TEST(QRWriter, ImagesDecodeToTheirValue) {
  QRWriter writer;
  for (const std::string value : {"0f3c2a1e-5b7d-4c11-9a2e-6d8f0b1c2d3e", "ART-0001", "x"}) {
    SCOPED_TRACE(value);
    auto image = writer.getQRTexture(value, 256, 256);
    ASSERT_EQ(image.rgba.size(), 256u * 256u * 4u);
    EXPECT_EQ(decode(image), value);
  }
}

TEST(QRWriter, EmptySizeGivesAnEmptyImage) {
  auto image = QRWriter{}.getQRTexture("a", 0, 10);
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.rgba.empty());
}

class DeviceEntities : public testing::RuntimeFixture {};

TEST_F(DeviceEntities, DesktopHasNoSensorsAndNoLocation) {
  EXPECT_FALSE(AccelerometerEntity{}.supported());
  EXPECT_FALSE(GyroscopeEntity{}.supported());
  GPSEntity gps;
  auto started = gps.start();
  EXPECT_TRUE(started.done());
  EXPECT_EQ(gps.status, GPSStatus::notSupported);
}

}  // namespace
}  // namespace corvane
