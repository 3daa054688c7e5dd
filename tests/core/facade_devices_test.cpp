// The facade's device operations: what the configuration allows, and the pass-throughs over the
// platform's readings.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/devices/device_camera_entity.h"
#include "core/devices/device_entities.h"
#include "core/devices/qr_reader.h"
#include "support/facade_fixture.h"

namespace corvane {
namespace {

class FacadeDevicesTest : public testing::FacadeFixture {};

TEST_F(FacadeDevicesTest, GPSOperationsAreRefusedWhenTheConfigurationLeavesGPSOff) {
  auto facade = Corvane::initialize(testing::offlineConfig());
  EXPECT_FALSE(facade->gps());
  // Wrapping each call in a function puts all five through the same check of type and message.
  // ADD_FAILURE does not stop the loop, so one run reports each operation that goes through.
  for (auto& operation : std::vector<std::function<void()>>{
           [&] { facade->getGPS(); }, [&] { facade->isGPSEnabled(); }, [&] { facade->getGPSStatus(); },
           [&] { facade->getCurrentLocation(); }, [&] { facade->stopGPS(); }}) {
    try {
      operation();
      ADD_FAILURE() << "a GPS operation went through";
    } catch (const NotAvailableError& e) {
      EXPECT_STREQ(e.what(), "GPS can't be accessed by configuration");
    }
  }
  // Starting is asynchronous, so the refusal is read from the task's result.
  EXPECT_THROW(facade->startGPS().result(), NotAvailableError);
}

TEST_F(FacadeDevicesTest, GPSOnStartsInitializingWhenTheFacadeIsBuiltAndRunsOnStartGPS) {
  // Fed before the facade is built, because building it already makes the first, initializing
  // start and that start needs the permission.
  runtime.devices().location.feed(engine::LocationPermission::Granted, engine::LocationFix{1.5, 2.5}, true);
  auto config = testing::offlineConfig();
  config.hardwareAccess = HardwareAccessConfig{true};
  auto facade = Corvane::initialize(config);
  EXPECT_TRUE(facade->isGPSEnabled());
  // Building has used up the initializing start, so the entity is ready but not running. The
  // startGPS below is the second start, which runs it.
  EXPECT_EQ(facade->getGPSStatus(), GPSStatus::notStarted);
  auto started = facade->startGPS();
  EXPECT_TRUE(started.done());
  EXPECT_EQ(facade->getGPSStatus(), GPSStatus::running);
  EXPECT_DOUBLE_EQ(facade->getCurrentLocation()->longitude, 2.5);
  facade->stopGPS();
  EXPECT_EQ(facade->getGPSStatus(), GPSStatus::stopped);
}

TEST_F(FacadeDevicesTest, MotionAndQRPassThrough) {
  auto facade = Corvane::initialize(testing::offlineConfig());
  EXPECT_FALSE(facade->isAccelerometerSupported());
  // Without gyroscope readings the rotation falls back to the entity's constant.
  EXPECT_EQ(facade->getDeviceLocalRotation(), GyroscopeEntity::rotation);
  // The reading arrives after the facade was built, so support must be looked up at each call. The
  // values are a device lying face up, where (x, y, z) becomes (x, z, y).
  runtime.devices().motion.feedAcceleration({0.1f, 0.2f, -0.98f});
  EXPECT_TRUE(facade->isAccelerometerSupported());
  EXPECT_EQ(facade->getDeviceCurrentDirection(), (Vector3{0.1f, -0.98f, 0.2f}));

  auto reader = facade->createQRReader(nullptr, nullptr, CamType::back);
  reader->startScanning(30);
  // The picture is set after scanning has begun, and the update that follows picks it up.
  runtime.devices().cameras->setFrame(
      std::make_shared<engine::Texture2D>(facade->getQRTexture("RB-74BABBAD", 256, 256)));
  reader->updateWithFeed();
  EXPECT_EQ(reader->getReadValue(), "RB-74BABBAD");
}

TEST_F(FacadeDevicesTest, ABareFacadeReadsAsADeviceWithoutSensorsAndMakesNoQRImages) {
  auto facade = Corvane::initialize(CorvaneConfig{});
  // A reading exists on the platform, so the zero direction below comes from the bare facade and
  // not from a lack of data.
  runtime.devices().motion.feedAcceleration({0.f, 0.f, -1.f});
  EXPECT_FALSE(facade->isAccelerometerSupported());
  EXPECT_EQ(facade->getDeviceCurrentDirection(), (Vector3{0.f, 0.f, 0.f}));
  EXPECT_THROW(facade->getQRTexture("x", 8, 8), NotAvailableError);
  EXPECT_THROW(facade->getGPS(), NotAvailableError);
}

}  // namespace
}  // namespace corvane
