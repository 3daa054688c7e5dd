// The GPS entity's states over the platform's location service, with the engine clock moved.
#include <gtest/gtest.h>

#include "core/devices/device_entities.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

using engine::LocationPermission;

class GPSEntityTest : public testing::RuntimeFixture {
 protected:
  // Reads the service from the fixture's runtime on each call, so the test feeds the one the
  // entity is expected to consult.
  engine::LocationService& location() { return runtime.devices().location; }
  void feed(LocationPermission permission, bool enabledByUser = true) {
    // The fix is the same for each permission, so the tests differ only in permission and user
    // switch. Its first value, 46.5, is the latitude read back later.
    location().feed(permission, engine::LocationFix{46.5, 6.6, 372.0, 5.f, 8.f, 1767225600.0}, enabledByUser);
  }
  GPSEntity gps;
};

TEST_F(GPSEntityTest, WithoutALocationServiceStartStaysUninitializedAndNeverRuns) {
  engine::detach(gps.start());
  EXPECT_EQ(gps.status, GPSStatus::notSupported);
  EXPECT_FALSE(gps.isInitialized);
  engine::detach(gps.start());
  EXPECT_EQ(gps.status, GPSStatus::notSupported);
  EXPECT_FALSE(gps.enabled);
  // A service reported later still gets its initialization.
  feed(LocationPermission::Granted);
  // This start only initializes, the two earlier ones having left isInitialized false. Running
  // takes one start more.
  engine::detach(gps.start());
  EXPECT_TRUE(gps.isInitialized);
  engine::detach(gps.start());
  EXPECT_EQ(gps.status, GPSStatus::running);
}

TEST_F(GPSEntityTest, GrantedInitializesFirstAndRunsOnTheSecondStartThenStops) {
  feed(LocationPermission::Granted);
  auto first = gps.start();
  // With permission already granted there is nothing to wait for, so the task is done before a
  // frame has run.
  EXPECT_TRUE(first.done());
  EXPECT_TRUE(gps.enabled);
  EXPECT_TRUE(gps.isInitialized);
  EXPECT_EQ(gps.status, GPSStatus::notStarted);
  engine::detach(gps.start());
  EXPECT_EQ(gps.status, GPSStatus::running);
  ASSERT_TRUE(gps.getCurrentLocation());
  EXPECT_DOUBLE_EQ(gps.getCurrentLocation()->latitude, 46.5);
  gps.stop();
  EXPECT_EQ(gps.status, GPSStatus::stopped);
  engine::detach(gps.start());
  EXPECT_EQ(gps.status, GPSStatus::running);
}

TEST_F(GPSEntityTest, APendingPermissionIsAskedForAndAwaitedOneSecondAtATime) {
  feed(LocationPermission::Pending);
  auto started = gps.start();
  EXPECT_EQ(gps.status, GPSStatus::awaitingPermissions);
  EXPECT_EQ(location().permissionRequests(), 1);
  // The request count pins the polling step: one at start, still one after 999 ms, two at 1000 ms.
  frames(1, 999);
  EXPECT_EQ(location().permissionRequests(), 1);
  frames(1, 1);
  EXPECT_EQ(location().permissionRequests(), 2);
  feed(LocationPermission::Granted);
  // The grant is noticed only when the current one-second wait ends. Initializing leaves the
  // status as it was, so another start would be needed to reach running.
  frames(1, 1000);
  EXPECT_TRUE(started.done());
  EXPECT_TRUE(gps.isInitialized);
  EXPECT_EQ(gps.status, GPSStatus::awaitingPermissions);
}

TEST_F(GPSEntityTest, TwentyUnansweredSecondsTimeOut) {
  feed(LocationPermission::Pending);
  auto started = gps.start();
  // One request at the start plus one after each of 19 waits makes 20. The twentieth wait then
  // ends the start without success.
  frames(19, 1000);
  EXPECT_FALSE(started.done());
  EXPECT_EQ(location().permissionRequests(), 20);
  frames(1, 1000);
  EXPECT_TRUE(started.done());
  EXPECT_EQ(gps.status, GPSStatus::timedout);
  EXPECT_FALSE(gps.isInitialized);
  EXPECT_FALSE(gps.enabled);
}

TEST_F(GPSEntityTest, ARefusedPermissionTimesOut) {
  feed(LocationPermission::Pending);
  auto started = gps.start();
  // A refusal ends the start at the next check, after one second instead of twenty.
  feed(LocationPermission::Denied);
  frames(1, 1000);
  EXPECT_TRUE(started.done());
  EXPECT_EQ(gps.status, GPSStatus::timedout);
}

TEST_F(GPSEntityTest, LocationTurnedOffShowsNotEnabledForASecondThenInitializes) {
  feed(LocationPermission::Granted, false);
  auto started = gps.start();
  EXPECT_EQ(gps.status, GPSStatus::notEnabled);
  EXPECT_FALSE(started.done());
  // The user's switch stays off throughout, so the passing second alone completes the start.
  frames(1, 1000);
  EXPECT_TRUE(started.done());
  EXPECT_TRUE(gps.enabled);
  EXPECT_EQ(gps.status, GPSStatus::notEnabled);
}

TEST_F(GPSEntityTest, AWaitOutlivingItsEntityEndsQuietly) {
  feed(LocationPermission::Pending);
  auto owned = std::make_unique<GPSEntity>();
  auto started = owned->start();
  // Destroys the entity while its start is suspended. The frames that follow resume the wait,
  // which has to finish without touching the entity.
  owned.reset();
  frames(3, 1000);
  EXPECT_TRUE(started.done());
}

}  // namespace
}  // namespace corvane
