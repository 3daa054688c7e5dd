/*
 * Drives the scene stack in SceneController and compares its list of loaded scenes, the active
 * scene and the notices sent to the host. The fixture loads the start scene, which creates the
 * controller, and registers an empty scene to push on top. Tests change the stack through back,
 * exit, openScene or a host message, then run frames before they read the active scene.
 */
#include "core/corvane.h"

#include <gtest/gtest.h>

#include "core/scene_controller.h"
#include "core/store/corvane_data.h"
#include "core/store/persistence.h"
#include "engine/log.h"
#include "game/game_scenes.h"
#include "support/facade_fixture.h"

namespace corvane {
namespace {

using testing::offlineConfig;
using FacadeTest = testing::FacadeFixture;

class SceneStackTest : public FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    game::loadStartScene(runtime.scenes());
    frames(1);
    // A fatal failure in SetUp makes the test framework skip the test body, so stack() can
    // dereference the instance without a check.
    ASSERT_NE(SceneController::instance, nullptr);
    runtime.scenes().registerScene("Other", [](engine::SceneManager&) {});
  }
  SceneController& stack() { return *SceneController::instance; }
  // What the stack told the host; the main scene's screens send notices of their own.
  std::vector<std::string> stackNotices() const {
    std::vector<std::string> out;
    for (const auto& t : sent) {
      // A message without a type reads as an empty string and is filtered out.
      auto type = json::read<GameletMessage>(t).type.value_or("");
      if (type == "QUIT_GAMELET" || type == "OPEN_SETTINGS") out.push_back(t);
    }
    return out;
  }
  std::vector<std::string> noticeTypes() const {
    std::vector<std::string> types;
    for (const auto& t : stackNotices()) types.push_back(json::read<GameletMessage>(t).type.value_or(""));
    return types;
  }
};

TEST_F(SceneStackTest, StartSceneBuildsABareFacadeAndTheStack) {
  EXPECT_EQ(stack().scenesLoaded, std::vector<std::string>{game::START_SCENE});
  ASSERT_TRUE(Corvane::getInstance());
  EXPECT_FALSE(Corvane::getInstance()->isFull());
}

TEST_F(SceneStackTest, BackAndExitFollowTheStack) {
  struct Case {
    std::vector<std::string> pushed;
    bool useExit;
    bool settings;
    std::vector<std::string> expectedStack;
    std::vector<std::string> notices;
    std::string loaded;
  };
  const std::string start = game::START_SCENE, main = game::ViewsController::MAIN_SCENE;
  // back removes one scene and exit goes down to the start scene. From {start, main, Other}, back
  // leaves {start, main} and sends nothing, while exit leaves {start} and sends QUIT_GAMELET. A
  // notice is due only when the start scene is reached, and the settings flag turns it into
  // OPEN_SETTINGS. The last row starts with the start scene alone: back keeps it and still sends
  // QUIT_GAMELET.
  const Case cases[] = {
      {{main}, false, true, {start}, {"OPEN_SETTINGS"}, start},
      {{main}, false, false, {start}, {"QUIT_GAMELET"}, start},
      {{main, "Other"}, false, false, {start, main}, {}, main},
      {{main, "Other"}, true, false, {start}, {"QUIT_GAMELET"}, start},
      {{}, false, false, {start}, {"QUIT_GAMELET"}, start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pushed));
    stack().scenesLoaded = {start};
    for (const auto& s : c.pushed) stack().openScene(s);
    frames(2);
    // Cleared after the pushes, so that only notices caused by the back or exit call are compared.
    sent.clear();
    if (c.useExit) {
      stack().exit(c.settings);
    } else {
      stack().back(c.settings);
    }
    frames(2);
    EXPECT_EQ(stack().scenesLoaded, c.expectedStack);
    EXPECT_EQ(noticeTypes(), c.notices);
    EXPECT_EQ(runtime.scenes().activeSceneName(), c.loaded);
    for (const auto& t : stackNotices()) EXPECT_EQ(t.find("correlationId"), std::string::npos);
  }
}

TEST_F(SceneStackTest, UnknownSceneSetsTheBundleErrorAndKeepsTheName) {
  stack().openScene("NoSuchScene");
  frames(2);
  EXPECT_TRUE(stack().errorOnBundles);
  EXPECT_EQ(stack().scenesLoaded.back(), "NoSuchScene");
}

TEST_F(SceneStackTest, InitialLoadBuildsAFacadeAndOpensTheScene) {
  InitialLoad load;
  load.corvaneConfig = offlineConfig();
  load.sceneName = game::ViewsController::MAIN_SCENE;
  load.talerisId = "G-1";
  NativeMessage message;
  message.type = "INITIAL_LOAD";
  // The payload is JSON text inside a JSON message, so the load is encoded twice.
  message.payload = json::writeCompact(load);
  engine::LogCapture log;
  // No frame runs before the next checks: the facade, the guest id and the stack entry must be in
  // place when this call returns. Only the active scene is checked after frames.
  NativeBridge::getInstance().processMessageFromNative(json::writeCompact(message));
  auto facade = Corvane::getInstance();
  ASSERT_TRUE(facade && facade->isFull());
  EXPECT_EQ(NativeBridge::getInstance().manager(), facade);
  EXPECT_EQ(stack().scenesLoaded.back(), game::ViewsController::MAIN_SCENE);
  EXPECT_EQ(facade->getTalerisGuestId(), "G-1");
  frames(2);
  EXPECT_EQ(runtime.scenes().activeSceneName(), game::ViewsController::MAIN_SCENE);
  // The start scene's objects are gone, the persistent ones stay.
  EXPECT_NE(SceneController::instance, nullptr);
  EXPECT_NE(NativeListener::instance, nullptr);
}

}  // namespace
}  // namespace corvane
