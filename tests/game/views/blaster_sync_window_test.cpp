// The blaster sync window on the engine's own clock: where its edge lies and what a language change
// does to a running window, with the phone's NFC answers given by the test.
#include <gtest/gtest.h>

#include "core/bridge/native_bridge.h"
#include "game/controllers/main_controller.h"
#include "game/views/blastersync/sync_blaster_view.h"
#include "game/views/blastersync/sync_dialogs.h"
#include "game/views/framework/views_controller.h"
#include "game/views/layout.h"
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
    NativeBridge::getInstance().processMessageFromNative(
        R"({"type":"NFC_WRITE_RESULT","status":"SUCCESS","correlationId":")" + id + R"("})");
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

// Once the options family has placed its player settings screen, the wait screen's add-player
// goes there and has it prepare a new player, instead of adding one itself.
TEST_F(BlasterSyncWindowTest, AddingAPlayerGoesToThePlayerSettingsOnceTheyExist) {
  ASSERT_NO_FATAL_FAILURE(reachHome());
  auto* controller = game::ViewsController::instance;
  ASSERT_NE(controller, nullptr);
  game::ViewsGroup settings;
  settings.nodesContained = {game::SyncBlasterHangView::PLAYER_SETTINGS_NODE};
  settings.groupAsset = "Views/Options";
  settings.build = [](engine::GameObject& canvas, engine::ui::FlowGraph& flow) {
    flow.addNode(game::SyncBlasterHangView::PLAYER_SETTINGS_NODE, {&game::layout::screen(canvas, "PlayerSettings")});
  };
  controller->viewsGroups.push_back(settings);
  int prepared = 0;
  game::SyncBlasterHangView::preparePlayerCreation = [&] { return ++prepared >= 2; };
  struct Unhook {
    ~Unhook() { game::SyncBlasterHangView::preparePlayerCreation = nullptr; }
  } unhook;
  const auto playersBefore = game::MainController::getPlayers().size();

  controller->NavigateToView(game::SyncBlasterHangView::NODE);
  ASSERT_TRUE(settle([&] { return node() == game::SyncBlasterHangView::NODE; })) << node();
  command(R"({"cmd":"tap","path":"SyncBlasterHangView/AddPlayerButton"})");
  ASSERT_TRUE(settle([&] { return node() == game::SyncBlasterHangView::PLAYER_SETTINGS_NODE; })) << node();
  frames(30, 100);
  EXPECT_EQ(prepared, 2) << "asked until the screens were there, then no more";
  EXPECT_EQ(game::MainController::getPlayers().size(), playersBefore) << "the settings screen creates the player";
}

}  // namespace
}  // namespace corvane
