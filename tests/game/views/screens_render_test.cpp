// Every built screen drawn at the reference phone size in both demo languages: nothing missing or
// cut, every widget a finger can reach lies on screen and a press at its centre reaches it, and
// the way there goes by pixel clicks. With CORVANE_SCREENS_DIR set, the frames are written there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/render/pointer.h"
#include "engine/ui/widgets.h"
#include "game/controllers/main_controller.h"
#include "game/views/frame.h"
#include "game/views/home/home_view.h"
#include "main_scene_fixture.h"

namespace corvane {
namespace {

using testing::parsed;

constexpr int W = 1080, H = 1920;

class ScreensRenderTest : public testing::MainSceneTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    runtime.platform().systemLanguage = GetParam();
    MainSceneTest::SetUp();
  }

  // Draws the frame and checks it; the stage names the picture.
  void look(const std::string& stage, bool pressable = true) {
    SCOPED_TRACE(stage);
    frames(3);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(W) * H * 4);
    ASSERT_TRUE(game::frame::render(pixels.data(), W, H, W * 4));
    const auto& report = game::frame::lastReport();
    auto roots = runtime.scenes().rootObjects();
    const auto scale = engine::render::layoutFrame(roots, W, H);
    const auto items = engine::render::paintOrder(roots, scale.canvas);
    std::size_t lastBackdrop = 0, lastOpaqueBackdrop = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (auto* backdrop = items[i].object->getComponent<engine::ui::Backdrop>()) {
        lastBackdrop = i;
        if ((backdrop->color & 0xFFu) == 0xFFu) lastOpaqueBackdrop = i;
      }
    }
    // What an opaque screen (the loading screen) covers is not seen, so it cannot look wrong.
    std::set<const engine::GameObject*> seen;
    for (std::size_t i = lastOpaqueBackdrop; i < items.size(); ++i) seen.insert(items[i].object);
    for (auto* object : report.missingImages) {
      if (seen.count(object)) ADD_FAILURE() << "no image at " << game::frame::pathOf(*object);
    }
    for (auto* object : report.overflowingTexts) {
      if (!seen.count(object)) continue;
      ADD_FAILURE() << "text cut at " << game::frame::pathOf(*object) << ": " << object->getComponent<engine::ui::Text>()->text;
    }
    int reachable = 0;
    for (std::size_t i = lastBackdrop; i < items.size(); ++i) {
      const auto& item = items[i];
      if (!item.reachable || !item.object->getComponent<engine::ui::Selectable>()) continue;
      const auto r = engine::ui::rectOf(*item.object);
      const auto shown = r.intersect(item.clip);
      // A row scrolled out of its list's viewport is reached by scrolling first.
      if (shown.width * shown.height < r.width * r.height * 0.99f) continue;
      const std::string path = game::frame::pathOf(*item.object);
      EXPECT_TRUE(r.inside(scale.canvas)) << path << " lies off the screen";
      EXPECT_GT(r.width * r.height, 0.0f) << path << " has no size";
      const engine::ui::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
      auto* hit = engine::render::PointerInput::widgetAt(centre, items);
      EXPECT_EQ(hit, item.object) << "a press at the centre of " << path << " reaches "
                                  << (hit ? game::frame::pathOf(*hit) : std::string("nothing"));
      ++reachable;
    }
    if (pressable) EXPECT_GT(reachable, 0) << "nothing a finger can press";
    else EXPECT_EQ(reachable, 0) << "a finger reaches under the loading screen";
    if (const char* dir = std::getenv("CORVANE_SCREENS_DIR")) {
      // CORVANE_SCREENS_SIZE ("540x960") scales the pictures; the checks above ran at full size.
      int width = W, height = H;
      if (const char* size = std::getenv("CORVANE_SCREENS_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
      std::filesystem::create_directories(dir);
      const auto file = std::filesystem::path(dir) / (std::string(GetParam()) + "-" + stage + ".png");
      EXPECT_EQ(game::frame::screenshot(file.string(), width, height), "");
    }
  }

  // A click by pixel at the centre of the widget the path names, as the pipe's read reports it.
  void click(const std::string& path) {
    auto widget = parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
    ASSERT_TRUE(widget["ok"].GetBool()) << path;
    const auto& rect = widget["rect"];
    const double x = rect["x"].GetDouble() + rect["width"].GetDouble() / 2;
    const double y = rect["y"].GetDouble() + rect["height"].GetDouble() / 2;
    auto answer = parsed(command(R"({"cmd":"click","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}"));
    ASSERT_TRUE(answer["ok"].GetBool());
    ASSERT_TRUE(answer["acted"].GetBool()) << path << " at " << x << "," << y << " hit "
                                           << (answer["hit"].IsString() ? answer["hit"].GetString() : "nothing");
    frames(2);
  }
  void reach(const std::string& wanted) { ASSERT_TRUE(settle([&] { return node() == wanted; })) << node() << " not " << wanted; }
  void back() {
    command(R"({"cmd":"back"})");
    frames(2);
  }
};

TEST_P(ScreensRenderTest, EveryBuiltScreenLooksRightAndAnswersThePointer) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  // The demo's configuration names its own language; the screens follow the one asked for here.
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_TRUE(game::LoadingView::Instance && game::LoadingView::Instance->isShown());
  look("loading", false);
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; })) << node();
  look("home-first-time");
  ASSERT_NO_FATAL_FAILURE(click("FirstLaunchView/CloseButton"));
  ASSERT_EQ(node(), "Main");
  look("home");

  struct Popup {
    const char* button;
    const char* node;
    const char* stage;
  };
  for (const Popup& p : {Popup{"HomeView/PointsButton", "MainPoints", "home-points"},
                         Popup{"HomeView/LevelButton", "MainLevels", "home-levels"},
                         Popup{"HomeView/NotificationsButton", "MainNotifications", "home-notifications"}}) {
    ASSERT_NO_FATAL_FAILURE(click(p.button));
    ASSERT_NO_FATAL_FAILURE(reach(p.node));
    look(p.stage);
    back();
  }
  runtime.scenes().findComponents<game::HomeView>().front()->showErrorPopup(
      "The connection to the park was lost. Check your network and try again.");
  ASSERT_NO_FATAL_FAILURE(reach("MainError"));
  look("error");
  ASSERT_NO_FATAL_FAILURE(click("ErrorView/CloseButton"));
  ASSERT_EQ(node(), "Main");

  ASSERT_NO_FATAL_FAILURE(click("HomeView/LabButton"));
  ASSERT_NO_FATAL_FAILURE(reach("Lab"));
  ASSERT_TRUE(settle([&] { return !parsed(command(R"({"cmd":"read","path":"LabMainView.specButton"})"))["active"].GetBool(); }));
  look("lab");
  ASSERT_NO_FATAL_FAILURE(click("LabMainView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LabHelp"));
  look("lab-help");
  back();
  ASSERT_NO_FATAL_FAILURE(click("LabMainView.standardButton"));
  look("lab-standard");
  ASSERT_NO_FATAL_FAILURE(click("LabMainView.specButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LabStandardLauncher"));
  look("lab-launchers");
  ASSERT_NO_FATAL_FAILURE(click("StandardLaunchersView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LabStandardLauncherHelp"));
  look("lab-launchers-help");
  back();
  // The fart launcher has skins; the falcon has none.
  ASSERT_NO_FATAL_FAILURE(click("StandardLaunchersView.listContainer[1].title"));
  ASSERT_NO_FATAL_FAILURE(reach("SkinDetails"));
  frames(30);
  look("lab-skin-detail");
  back();
  ASSERT_NO_FATAL_FAILURE(click("StandardLaunchersView.listContainer[3].title"));
  ASSERT_NO_FATAL_FAILURE(reach("LabStandardLauncherDetails"));
  look("lab-launcher-detail");
  back();
  back();
  back();
  ASSERT_EQ(node(), "Main");

  ASSERT_NO_FATAL_FAILURE(click("TabBarView/TrophiesTab"));
  ASSERT_NO_FATAL_FAILURE(reach("Badges"));
  ASSERT_TRUE(settle([&] { return read("TrophiesView.listContainer[0].trophyName") != "<no text>"; }));
  look("trophies");
  ASSERT_NO_FATAL_FAILURE(click("TrophiesView.listContainer[0].trophyName"));
  ASSERT_NO_FATAL_FAILURE(reach("BadgesDetails"));
  look("trophies-detail");
  back();
  ASSERT_NO_FATAL_FAILURE(click("TrophiesView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("BadgesHelp"));
  look("trophies-help");
}

TEST_P(ScreensRenderTest, TheRankScreensLookRightAndAnswerThePointer) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_NO_FATAL_FAILURE(reachHome());
  ASSERT_NO_FATAL_FAILURE(click("TabBarView/RankTab"));
  ASSERT_NO_FATAL_FAILURE(reach("Rank"));
  ASSERT_TRUE(settle([&] { return loadingDone() && read("RankWidget1.listContainer[0].username") != "<no text>"; }));
  frames(70);
  look("rank");
  ASSERT_NO_FATAL_FAILURE(click("RankWidget1/Tabs/AllTimeTab"));
  ASSERT_NO_FATAL_FAILURE(click("RankWidget2/Modes/TopButton"));
  look("rank-alltime-top");
  ASSERT_NO_FATAL_FAILURE(click("RankWidget2/Tabs/SeasonalTab"));
  ASSERT_NO_FATAL_FAILURE(click("RankWidget3/Modes/FollowingButton"));
  look("rank-seasonal-following");
  // The second row of the top list is another player's whoever leads.
  ASSERT_NO_FATAL_FAILURE(click("RankWidget3/Tabs/AllTimeTab"));
  const std::string own = game::MainController::getActivePlayerState()->displayName.value_or("");
  const std::string row = read("RankWidget2.listContainer[0].username") == own ? "RankWidget2.listContainer[1].username"
                                                                              : "RankWidget2.listContainer[0].username";
  ASSERT_NO_FATAL_FAILURE(click(row));
  ASSERT_NO_FATAL_FAILURE(reach("RankFollowPlayers"));
  look("rank-follow");
  back();
  ASSERT_NO_FATAL_FAILURE(click("RankView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("RankHelp"));
  look("rank-help");
}

TEST_P(ScreensRenderTest, TheSameStateDrawsTheSamePixelsTwice) {
  ASSERT_NO_FATAL_FAILURE(reachHome());
  frames(3);
  std::vector<uint8_t> first(static_cast<std::size_t>(W) * H * 4), second(first.size());
  ASSERT_TRUE(game::frame::render(first.data(), W, H, W * 4));
  ASSERT_TRUE(game::frame::render(second.data(), W, H, W * 4));
  EXPECT_TRUE(first == second);
}

INSTANTIATE_TEST_SUITE_P(Locales, ScreensRenderTest, ::testing::Values("en-US", "es-ES"),
                         [](const auto& info) { return std::string(info.param) == "en-US" ? "English" : "Spanish"; });

}  // namespace
}  // namespace corvane
