// Motion entities over the platform's readings as the host feeds them.
#include <gtest/gtest.h>

#include "core/devices/device_entities.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

class MotionTest : public testing::RuntimeFixture {
 protected:
  engine::MotionSensors& motion() { return runtime.devices().motion; }
};

TEST_F(MotionTest, WithoutReadingsEverythingIsZeroAndTheRotationIsTheConstant) {
  AccelerometerEntity accelerometer;
  GyroscopeEntity gyroscope;
  EXPECT_EQ(accelerometer.getDirection(), (Vector3{0.f, 0.f, 0.f}));
  // With no attitude fed, the result is the constant itself, as if the attitude were the identity.
  EXPECT_EQ(gyroscope.getRotation(), (Quaternion{0.f, 0.f, 1.f, 0.f}));
  EXPECT_EQ(gyroscope.getGravity(), (Vector3{0.f, 0.f, 0.f}));
  EXPECT_EQ(gyroscope.getAcceleration(), (Vector3{0.f, 0.f, 0.f}));
  EXPECT_EQ(gyroscope.getRotationRate(), (Vector3{0.f, 0.f, 0.f}));
}

struct DirectionCase {
  const char* name;
  Vector3 acceleration;
  Vector3 direction;
};

// Takes the runtime from MotionTest and the case from WithParamInterface, so each orientation runs
// against a fresh fixture.
class AccelerometerDirection : public MotionTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(AccelerometerDirection, FollowsHowTheDeviceLies) {
  AccelerometerEntity accelerometer;
  motion().feedAcceleration(GetParam().acceleration);
  EXPECT_TRUE(accelerometer.supported());
  EXPECT_EQ(accelerometer.getDirection(), GetParam().direction);
}

// The dominant axis decides the mapping. Face up (z = -0.98) gives (x, z, y), face down (z = 0.98)
// gives (x, z, -y), and upright (y = -0.98) gives (x, y, -z). For example, FaceDown turns (0.1,
// 0.2, 0.98) into (0.1, 0.98, -0.2).
INSTANTIATE_TEST_SUITE_P(Orientations, AccelerometerDirection,
                         ::testing::Values(DirectionCase{"FaceUp", {0.1f, 0.2f, -0.98f}, {0.1f, -0.98f, 0.2f}},
                                           DirectionCase{"FaceDown", {0.1f, 0.2f, 0.98f}, {0.1f, 0.98f, -0.2f}},
                                           DirectionCase{"Upright", {0.1f, -0.98f, 0.2f}, {0.1f, -0.98f, -0.2f}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotionTest, GyroscopeRotationIsTheAttitudeTimesTheConstant) {
  GyroscopeEntity gyroscope;
  // A quarter turn about x: (sin 45°, 0, 0, cos 45°).
  const float h = 0.70710678f;
  // Components are in x, y, z, w order. Attitude (h, 0, 0, h) times the constant (0, 0, 1, 0)
  // gives y = -h and z = h, with x and w zero. The order of the factors matters: swapped, y would
  // come out as +h.
  motion().feedGyroscope({0.5f, -0.25f, 1.f}, Quaternion{h, 0.f, 0.f, h});
  motion().feedAcceleration({0.f, -1.f, 0.f});
  ASSERT_TRUE(gyroscope.supported());
  auto r = gyroscope.getRotation();
  // Compared with a tolerance because h is a rounded float, while the readings below are expected
  // back exactly.
  EXPECT_NEAR(r[0], 0.f, 1e-6);
  EXPECT_NEAR(r[1], -h, 1e-6);
  EXPECT_NEAR(r[2], h, 1e-6);
  EXPECT_NEAR(r[3], 0.f, 1e-6);
  EXPECT_EQ(gyroscope.getRotationRate(), (Vector3{0.5f, -0.25f, 1.f}));
  EXPECT_EQ(gyroscope.getGravity(), (Vector3{0.f, -1.f, 0.f}));
}

}  // namespace
}  // namespace corvane
