// The blaster sync window on the engine's own clock: where its edge lies and what a language change
// does to a running window, with the phone's NFC answers given by the test.
#include <gtest/gtest.h>

#include "core/bridge/native_bridge.h"
#include "game/controllers/main_controller.h"
#include "game/views/blastersync/sync_blaster_view.h"
#include "main_scene_fixture.h"

namespace corvane {
namespace {

class BlasterSyncWindowTest : public testing::MainSceneTest {
 protected:
  // The home panel's sync of the active player, answered with success: the window opens.
  game::SyncBlasterView* syncFromHome() {
    command(R"({"cmd":"tap","path":"HomeView/BlasterPanel/BlasterButton"})");
    std::string id;
    EXPECT_TRUE(settle([&] {
      for (const auto& text : hostTexts) {
        auto message = json::read<GameletMessage>(text);
        if (message.type.value_or("") == "NFC_WRITE") id = message.correlationId.value_or("");
      }
      return !id.empty();
    }));
    NativeBridge::getInstance().processMessageFromNative(R"({"type":"NFC_WRITE_RESULT","status":"SUCCESS","correlationId":")" + id +
                                                         R"("})");
    frames(3);
    return game::SyncBlasterView::instance;
  }
};

TEST_F(BlasterSyncWindowTest, SyncingAgainIsAllowedOnlyOnceTheWindowIsPast) {
  ASSERT_NO_FATAL_FAILURE(reachHome());
  auto* view = syncFromHome();
  ASSERT_NE(view, nullptr);
  const int64_t syncedAt = game::MainController::getLastBlasterSyncTime();
  ASSERT_GT(syncedAt, 0);
  ASSERT_EQ(game::MainController::getTitleData()->getArtifactSyncTTL(), 300);
  // Only the wall clock moves, so the running countdown does not end the window first.
  clock.setUnixMs((syncedAt + 300) * 1000);
  EXPECT_FALSE(view->isSyncAllowed()) << "exactly at the window's length";
  clock.setUnixMs((syncedAt + 301) * 1000);
  EXPECT_TRUE(view->isSyncAllowed());
}

TEST_F(BlasterSyncWindowTest, ALanguageChangeLeavesARunningWindowItsTime) {
  ASSERT_NO_FATAL_FAILURE(reachHome());
  auto* view = syncFromHome();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->timerIsRunning);
  frames(100, 1000);
  const int64_t before = view->secondsLeft();
  EXPECT_LE(before, 201);
  game::MainController::setActiveLanguage("es-ES");
  frames(1);
  EXPECT_LE(view->secondsLeft(), before) << "before " << before << " countdown " << view->countdown;
  // And the window still ends when its time is up.
  frames(210, 1000);
  EXPECT_FALSE(view->timerIsRunning);
  EXPECT_TRUE(game::MainController::getLastBlasterSyncedPlayers().empty());
  EXPECT_EQ(game::MainController::getLastBlasterSyncTime(), 0);
}

}  // namespace
}  // namespace corvane
