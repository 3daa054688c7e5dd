// The start scene's splash and the views controller that lives from the start scene on: the art
// server is checked once the host has configured the module, and the splash opens the main scene
// after its animation, or stays and says why.
#include <gtest/gtest.h>

#include "core/corvane.h"
#include "core/scene_controller.h"
#include "engine/runtime.h"
#include "game/game_fixture.h"
#include "game/game_scenes.h"
#include "game/views/framework/views_controller.h"
#include "game/views/framework/welcome_animation.h"

namespace corvane {
namespace {

class WelcomeTest : public testing::EmulatorGameTest {
 protected:
  void SetUp() override {
    EmulatorGameTest::SetUp();
    game::loadStartScene(runtime.scenes());
    frames(1);
  }
  // The host's configuration arrives (after the start scene built its bare facade), with the art
  // bundle at this address of the emulator.
  void configure(const std::string& bundlePath) {
    auto c = config();
    c.gameAssets->assetSource = url(bundlePath);
    facade = Corvane::initialize(c);
  }
  game::WelcomeAnimation* splash() {
    auto found = runtime.scenes().findComponents<game::WelcomeAnimation>();
    return found.empty() ? nullptr : found.front();
  }
  std::string scene() { return runtime.scenes().activeSceneName(); }
};

TEST_F(WelcomeTest, TheStartSceneHoldsTheViewsControllerAndTheSplash) {
  ASSERT_NE(game::ViewsController::instance, nullptr);
  EXPECT_EQ(scene(), game::START_SCENE);
  ASSERT_NE(splash(), nullptr);
  // Before the host has said where the art lives nothing is checked, and the splash waits.
  frames(200);
  EXPECT_FALSE(game::ViewsController::instance->assetsPrepared());
  EXPECT_EQ(scene(), game::START_SCENE);
}

TEST_F(WelcomeTest, TheSplashOpensTheMainSceneAfterItsAnimation) {
  configure("/assets/");
  ASSERT_TRUE(settle([&] { return game::ViewsController::instance->assetsPrepared(); }));
  EXPECT_FALSE(game::ViewsController::instance->errorOnCDN());
  ASSERT_NE(splash(), nullptr);
  const double seconds = splash()->animationSeconds;
  frames(static_cast<int>(seconds * 1000 / 16) / 2);
  EXPECT_EQ(scene(), game::START_SCENE);
  ASSERT_TRUE(settle([&] { return scene() == game::ViewsController::MAIN_SCENE; }));
  EXPECT_EQ(SceneController::instance->scenesLoaded,
            (std::vector<std::string>{game::START_SCENE, game::ViewsController::MAIN_SCENE}));
  // Leaving the game shows the start scene again; its splash does not start the game anew.
  SceneController::instance->exit(false);
  ASSERT_TRUE(settle([&] { return scene() == game::START_SCENE && splash(); }));
  frames(300);
  EXPECT_EQ(scene(), game::START_SCENE);
  EXPECT_EQ(SceneController::instance->scenesLoaded, std::vector<std::string>{game::START_SCENE});
}

TEST_F(WelcomeTest, AnUnreachableArtServerKeepsTheSplashWithItsErrorInsteadOfOpeningTheGame) {
  configure("/no-such-bundle/");
  ASSERT_TRUE(settle([&] { return game::ViewsController::instance->errorOnCDN(); }));
  frames(300);  // well past the animation
  EXPECT_EQ(scene(), game::START_SCENE);
  ASSERT_TRUE(splash() && splash()->message && splash()->fillImage);
  EXPECT_EQ(splash()->message->text, game::WelcomeAnimation::ERROR_MESSAGE);
  EXPECT_FLOAT_EQ(splash()->fillImage->fillAmount, 0.0f);
}

}  // namespace
}  // namespace corvane
