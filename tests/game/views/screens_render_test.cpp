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
#include "game/views/framework/views_controller.h"
#include "game/views/home/home_view.h"
#include "main_scene_fixture.h"

namespace corvane {
namespace {

using testing::parsed;

// Walks the running game from node to node and checks a drawn frame at each stop. A step usually
// presses a widget through the command interface, waits until the node has changed, and then hands
// the settled screen to `look`, which renders it and works out layout and paint order again to
// judge it. All steps of one test share the same scene, so each relies on the one before having
// left the right node open. The helpers use fatal asserts, which leave only the helper itself, so
// the walks wrap calls to `click` and `reach` in ASSERT_NO_FATAL_FAILURE to stop there. `look` is
// called bare, so a bad picture is reported and the walk goes on.
constexpr int W = 1080, H = 1920;

// The parameter is the locale tag, "en-US" or "es-ES", so each test body runs once per language
// with a fixture of its own.
class ScreensRenderTest : public testing::MainSceneTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The language goes in before the base set-up, so that whatever the base starts already finds it
  // on the platform.
  void SetUp() override {
    runtime.platform().systemLanguage = GetParam();
    MainSceneTest::SetUp();
  }

  // Draws the frame and checks it; the stage names the picture.
  void look(const std::string& stage, bool pressable = true) {
    // Adds the stage to each failure reported below, since the same checks run for many screens.
    SCOPED_TRACE(stage);
    frames(3);
    // The cast comes first so the product is computed in size_t. It makes 1080 * 1920 * 4 =
    // 8,294,400 bytes, and a row is W * 4 = 4320 bytes, the stride passed to the render.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(W) * H * 4);
    ASSERT_TRUE(game::frame::render(pixels.data(), W, H, W * 4));
    // The report describes the render just made, so it is read before the screenshot at the end is
    // taken.
    const auto& report = game::frame::lastReport();
    auto roots = runtime.scenes().rootObjects();
    // Layout uses the same W and H as the render, so the rectangles and the canvas below belong to
    // the picture that was checked.
    const auto scale = engine::render::layoutFrame(roots, W, H);
    const auto items = engine::render::paintOrder(roots, scale.canvas);
    // Items come in paint order, so a later backdrop lies over earlier items. With an opaque
    // backdrop at 4 and a translucent one at 9, images and texts are checked from 4 on, as they
    // still show through, but presses only from 9 on. With no backdrop both stay 0 and the whole
    // list counts.
    std::size_t lastBackdrop = 0, lastOpaqueBackdrop = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (auto* backdrop = items[i].object->getComponent<engine::ui::Backdrop>()) {
        lastBackdrop = i;
        // The low byte of the colour is its alpha; only a full 0xFF hides what was painted before.
        if ((backdrop->color & 0xFFu) == 0xFFu) lastOpaqueBackdrop = i;
      }
    }
    // What an opaque screen (the loading screen) covers is not seen, so it cannot look wrong.
    std::set<const engine::GameObject*> seen;
    for (std::size_t i = lastOpaqueBackdrop; i < items.size(); ++i) seen.insert(items[i].object);
    for (auto* object : report.missingImages) {
      if (seen.count(object)) ADD_FAILURE() << "no image at " << game::frame::pathOf(*object);
    }
    // Text cut under an opaque backdrop is passed over in the same way as a missing image there.
    for (auto* object : report.overflowingTexts) {
      if (!seen.count(object)) continue;
      ADD_FAILURE() << "text cut at " << game::frame::pathOf(*object) << ": "
                    << object->getComponent<engine::ui::Text>()->text;
    }
    int reachable = 0;
    // Starts at the last backdrop of either kind: widgets painted before it lie under a popup or
    // the loading screen and are not expected to take a press.
    for (std::size_t i = lastBackdrop; i < items.size(); ++i) {
      const auto& item = items[i];
      if (!item.reachable || !item.object->getComponent<engine::ui::Selectable>()) continue;
      const auto r = engine::ui::rectOf(*item.object);
      // The part of the widget left after clipping. Its share of the full area decides whether the
      // widget counts as on show.
      const auto shown = r.intersect(item.clip);
      // A row scrolled out of its list's viewport is reached by scrolling first.
      if (shown.width * shown.height < r.width * r.height * 0.99f) continue;
      const std::string path = game::frame::pathOf(*item.object);
      EXPECT_TRUE(r.inside(scale.canvas)) << path << " lies off the screen";
      EXPECT_GT(r.width * r.height, 0.0f) << path << " has no size";
      const engine::ui::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
      // The whole list is passed, not just the items from the backdrop on, so anything that covers
      // the centre is found as the hit and reported by its path.
      auto* hit = engine::render::PointerInput::widgetAt(centre, items);
      EXPECT_EQ(hit, item.object) << "a press at the centre of " << path << " reaches "
                                  << (hit ? game::frame::pathOf(*hit) : std::string("nothing"));
      // Counts the widget even if one of the checks above failed, so a misplaced button does not
      // also raise the failure about nothing to press.
      ++reachable;
    }
    // With `pressable` false the rule is turned round: not one widget may be reachable. The else
    // belongs to this if because gtest's macros guard against a dangling else.
    if (pressable) EXPECT_GT(reachable, 0) << "nothing a finger can press";
    else EXPECT_EQ(reachable, 0) << "a finger reaches under the loading screen";
    // Without the variable no file is written and the checks above are all that runs.
    if (const char* dir = std::getenv("CORVANE_SCREENS_DIR")) {
      // CORVANE_SCREENS_SIZE ("540x960") scales the pictures; the checks above ran at full size.
      int width = W, height = H;
      // sscanf changes only the numbers it can read, so text that does not parse leaves the full
      // size in place.
      if (const char* size = std::getenv("CORVANE_SCREENS_SIZE")) std::sscanf(size, "%dx%d", &width, &height);
      // Does nothing if the directory is already there, so each stage can call it.
      std::filesystem::create_directories(dir);
      // Gives names such as "es-ES-home-points.png". Two stages with one name would overwrite each
      // other's picture, so a new stage needs a name not used in any test here.
      const auto file = std::filesystem::path(dir) / (std::string(GetParam()) + "-" + stage + ".png");
      // An empty string means success; otherwise the returned text appears in the failure.
      EXPECT_EQ(game::frame::screenshot(file.string(), width, height), "");
    }
  }

  // A click by pixel at the centre of the widget the path names, as the pipe's read reports it.
  void click(const std::string& path) {
    // The path is put into the JSON as it stands, so it must hold no quotes or backslashes.
    auto widget = parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
    ASSERT_TRUE(widget["ok"].GetBool()) << path;
    const auto& rect = widget["rect"];
    // A widget at x 100 with width 300 is pressed at 250. The position is read afresh for each
    // click, so a moved or scrolled widget is pressed where it is now.
    const double x = rect["x"].GetDouble() + rect["width"].GetDouble() / 2;
    const double y = rect["y"].GetDouble() + rect["height"].GetDouble() / 2;
    auto answer = parsed(command(R"({"cmd":"click","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + "}"));
    ASSERT_TRUE(answer["ok"].GetBool());
    // `ok` only says that the command was carried out. `acted` says that the press had an effect,
    // and `hit` names what lay under the pixel when it had none.
    ASSERT_TRUE(answer["acted"].GetBool()) << path << " at " << x << "," << y << " hit "
                                           << (answer["hit"].IsString() ? answer["hit"].GetString() : "nothing");
    // Lets the press take effect before the caller looks at the node or reads the next widget.
    frames(2);
  }
  // Waits for the node instead of comparing at once, as some screens open only after further
  // frames or an answer. On failure it names the node where the walk got stuck.
  void reach(const std::string& wanted) {
    ASSERT_TRUE(settle([&] { return node() == wanted; })) << node() << " not " << wanted;
  }
  // Checks nothing itself: a back that led elsewhere shows up in the caller's next `reach`,
  // `click` or node check.
  void back() {
    command(R"({"cmd":"back"})");
    frames(2);
  }
};

// Covers the start, the home popups, the launcher part of the lab and the trophies. The loading
// screen has to be looked at first, because the later steps wait until it is gone.
TEST_P(ScreensRenderTest, EveryBuiltScreenLooksRightAndAnswersThePointer) {
  // The title data is dereferenced just below, so it must have arrived.
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  // The demo's configuration names its own language; the screens follow the one asked for here.
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_TRUE(game::LoadingView::Instance && game::LoadingView::Instance->isShown());
  // The one stage at which no widget may be reachable.
  look("loading", false);
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; })) << node();
  look("home-first-time");
  ASSERT_NO_FATAL_FAILURE(click("FirstLaunchView/CloseButton"));
  ASSERT_EQ(node(), "Main");
  look("home");

  // One home popup: the button that opens it, the node it opens and the name of its picture.
  struct Popup {
    const char* button;
    const char* node;
    const char* stage;
  };
  // Each round ends with a back, so the next one finds the home buttons uncovered again.
  for (const Popup& p : {Popup{"HomeView/PointsButton", "MainPoints", "home-points"},
                         Popup{"HomeView/LevelButton", "MainLevels", "home-levels"},
                         Popup{"HomeView/NotificationsButton", "MainNotifications", "home-notifications"}}) {
    ASSERT_NO_FATAL_FAILURE(click(p.button));
    ASSERT_NO_FATAL_FAILURE(reach(p.node));
    look(p.stage);
    back();
  }
  // The popup is raised by a direct call, since no button on the walk leads to it. The
  // two-sentence message also gives the check for cut text something to measure.
  runtime.scenes().findComponents<game::HomeView>().front()->showErrorPopup(
      "The connection to the park was lost. Check your network and try again.");
  ASSERT_NO_FATAL_FAILURE(reach("MainError"));
  look("error");
  ASSERT_NO_FATAL_FAILURE(click("ErrorView/CloseButton"));
  ASSERT_EQ(node(), "Main");

  ASSERT_NO_FATAL_FAILURE(click("HomeView/LabButton"));
  ASSERT_NO_FATAL_FAILURE(reach("Lab"));
  // Reaching the node is not enough: the picture is to show the lab before a tile is chosen, with
  // `specButton` inactive.
  ASSERT_TRUE(settle(
      [&] { return !parsed(command(R"({"cmd":"read","path":"LabMainView.specButton"})"))["active"].GetBool(); }));
  look("lab");
  ASSERT_NO_FATAL_FAILURE(click("LabMainView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LabHelp"));
  look("lab-help");
  back();
  // Choosing a tile stays on the lab screen; the press on `specButton` afterwards opens the list
  // for the chosen tile.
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
  // Gives the detail screen more frames than the three that `look` runs by itself.
  frames(30);
  look("lab-skin-detail");
  back();
  ASSERT_NO_FATAL_FAILURE(click("StandardLaunchersView.listContainer[3].title"));
  ASSERT_NO_FATAL_FAILURE(reach("LabStandardLauncherDetails"));
  look("lab-launcher-detail");
  // Three steps back: from the details to the launcher list, from there to the lab, and then home.
  // The node check after them catches a step too many or too few.
  back();
  back();
  back();
  ASSERT_EQ(node(), "Main");

  ASSERT_NO_FATAL_FAILURE(click("TabBarView/TrophiesTab"));
  ASSERT_NO_FATAL_FAILURE(reach("Badges"));
  // The node can change before the rows are filled, and a row without its text reads as "<no
  // text>".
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

// Covers the three other lab tiles, which share one walk driven by a table, and then the perk
// slots of a second player.
TEST_P(ScreensRenderTest, TheLabLoadoutScreensLookRightAndAnswerThePointer) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; })) << node();
  ASSERT_NO_FATAL_FAILURE(click("FirstLaunchView/CloseButton"));
  ASSERT_NO_FATAL_FAILURE(click("HomeView/LabButton"));
  ASSERT_NO_FATAL_FAILURE(reach("Lab"));
  ASSERT_TRUE(settle(
      [&] { return !parsed(command(R"({"cmd":"read","path":"LabMainView.specButton"})"))["active"].GetBool(); }));

  // What differs between the tiles. `container` is a column of its own because the perk list is
  // held in `perksListContainer` and the others in `listContainer`.
  struct Category {
    const char* tile;
    const char* list;
    const char* listView;
    const char* container;
    const char* helpNode;
    const char* detailNode;
    const char* stage;
  };
  for (const Category& c : {Category{"ultimateButton", "LabUltimateBlasts", "UltimateBlastersView", "listContainer",
                                     "LabUltimateBlastsHelp", "LabUltimateBlastsDetails", "lab-ultimates"},
                            Category{"elementalButton", "LabElementalBlasts", "ElementalsView", "listContainer",
                                     "LabElementalBlastsHelp", "LabElementalBlastsDetails", "lab-elementals"},
                            Category{"perkButton", "LabPerks", "PerksView", "perksListContainer", "LabPerksHelp",
                                     "LabPerksDetails", "lab-perks"}}) {
    // Held as std::string so that the suffixes can be joined with +: "lab-perks" gives
    // "lab-perks-summary", "lab-perks-help" and "lab-perks-detail".
    const std::string stage = c.stage;
    const std::string view = c.listView;
    ASSERT_NO_FATAL_FAILURE(click(std::string("LabMainView.") + c.tile));
    look(stage + "-summary");
    ASSERT_NO_FATAL_FAILURE(click("LabMainView.specButton"));
    ASSERT_NO_FATAL_FAILURE(reach(c.list));
    // The perk slots follow 0.2 s after the fill.
    frames(20);
    look(stage);
    ASSERT_NO_FATAL_FAILURE(click(view + "/HelpButton"));
    ASSERT_NO_FATAL_FAILURE(reach(c.helpNode));
    look(stage + "-help");
    back();
    // For the perks this becomes "PerksView.perksListContainer[0].title".
    ASSERT_NO_FATAL_FAILURE(click(view + "." + c.container + "[0].title"));
    ASSERT_NO_FATAL_FAILURE(reach(c.detailNode));
    look(stage + "-detail");
    // Back from the details to the list, then to the lab, where the next round presses its tile.
    back();
    back();
    ASSERT_EQ(node(), "Lab");
  }
  // A player of a low level: free and locked perk slots.
  for (const auto& player : game::MainController::getPlayers()) {
    // A player may have no state, so that is tested before the name. If nobody matches, the active
    // player stays as it was.
    if (player.state && player.state->displayName == "ZoeZap")
      game::MainController::switchPlayerById(PlayerData(player));
  }
  drain();
  ASSERT_NO_FATAL_FAILURE(click("LabMainView.perkButton"));
  ASSERT_NO_FATAL_FAILURE(click("LabMainView.specButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LabPerks"));
  // The same wait for the perk slots as in the loop above.
  frames(20);
  look("lab-perks-slots");
}

// Follows one mission from the list through its details and back, then opens a secret one and the
// help.
TEST_P(ScreensRenderTest, TheMissionsScreensLookRight) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_NO_FATAL_FAILURE(reachHome());
  // ZoeZap has every kind of mission: available ones and some not earned yet.
  ASSERT_TRUE(parsed(command(R"({"cmd":"switchPlayer","playerId":"6ceca0d4fd893aabf6c68b02"})"))["ok"].GetBool());
  frames(3);
  ASSERT_NO_FATAL_FAILURE(click("HomeView/MissionsButton"));
  ASSERT_NO_FATAL_FAILURE(reach("MissionsMain"));
  // Waits for the first row's text, as the row is pressed by its name next.
  ASSERT_TRUE(settle([&] { return read("MissionsView.listContainer[0].missionName") != "<no text>"; }));
  look("missions");
  ASSERT_NO_FATAL_FAILURE(click("MissionsView.listContainer[0].missionName"));
  ASSERT_NO_FATAL_FAILURE(reach("MissionsDetails1"));
  frames(10);
  look("missions-detail");
  // This press also leads back to the list, so no `back` is needed, and the list is drawn a second
  // time in its new state.
  ASSERT_NO_FATAL_FAILURE(click("MissionDetailView.contextButton"));
  ASSERT_NO_FATAL_FAILURE(reach("MissionsMain"));
  look("missions-active");
  // The row decides which node opens: the first led to MissionsDetails1, while this one leads to
  // SecretMission. The index counts on the order of the list after the press above.
  ASSERT_NO_FATAL_FAILURE(click("MissionsView.listContainer[2].missionName"));
  ASSERT_NO_FATAL_FAILURE(reach("SecretMission"));
  look("missions-secret");
  back();
  ASSERT_NO_FATAL_FAILURE(click("MissionsView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("MissionsHelp"));
  look("missions-help");
}

// Goes through the options tab, returning to its main screen after each branch except the last.
TEST_P(ScreensRenderTest, EveryBuiltScreenOfTheOptionsTabLooksRightAndAnswersThePointer) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; })) << node();
  ASSERT_NO_FATAL_FAILURE(click("FirstLaunchView/CloseButton"));
  drain();
  ASSERT_NO_FATAL_FAILURE(click("TabBarView/OptionsTab"));
  ASSERT_NO_FATAL_FAILURE(reach("MainOptions"));
  look("options");
  ASSERT_NO_FATAL_FAILURE(click("OptionsMainView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("OptionsHelp"));
  look("options-help");
  back();
  ASSERT_NO_FATAL_FAILURE(click("OptionsMainView/PlayerSettingsButton"));
  ASSERT_NO_FATAL_FAILURE(reach("OptionsPlayerSettings"));
  frames(30);
  look("options-player-settings");
  back();
  ASSERT_NO_FATAL_FAILURE(click("OptionsMainView/FollowPlayersButton"));
  ASSERT_NO_FATAL_FAILURE(reach("OptionsFollowPlayers"));
  // Both conditions are needed: the rows can have their text while the loading screen still covers
  // them, and the press would then not reach them.
  ASSERT_TRUE(
      settle([&] { return read("FollowPlayersView.listContainer[0].userName") != "<no text>" && loadingDone(); }));
  look("options-follow");
  // Opens the question only. The walk goes back without confirming, so the followed player stays
  // in the list.
  ASSERT_NO_FATAL_FAILURE(click("FollowPlayersView.listContainer[0].unfollowButton"));
  ASSERT_NO_FATAL_FAILURE(reach("OptionsUnFollowPlayer"));
  look("options-unfollow");
  back();
  // Shown again, the follow list reloads behind the loading screen.
  ASSERT_TRUE(settle([&] { return loadingDone(); }));
  back();
  ASSERT_NO_FATAL_FAILURE(reach("MainOptions"));
  ASSERT_NO_FATAL_FAILURE(click("OptionsMainView/TopicsButton"));
  ASSERT_NO_FATAL_FAILURE(reach("OptionsTopics"));
  look("options-topics");
  ASSERT_NO_FATAL_FAILURE(click("OptionTopicsView/CollectingLootButton"));
  ASSERT_NO_FATAL_FAILURE(reach("OptionsTopic2"));
  look("options-topic");
}

// Plays the host's part: the game sends writes, and the test answers them with success or a
// timeout to bring up each screen of the sync.
TEST_P(ScreensRenderTest, TheBlasterSyncScreensLookRight) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_NO_FATAL_FAILURE(reachHome());
  // How many of the game's writes have been answered so far. `hostTexts` is searched from its
  // start each time, so this count keeps an old write from being answered again.
  std::size_t answered = 0;
  // Answers the next write the module sent with the host's answer of that type and status.
  auto answerWrite = [&](const char* type, const char* status) {
    std::string id;
    // A failed assert leaves only the lambda, which is why the calls to it are wrapped as well.
    ASSERT_TRUE(settle([&] {
      std::size_t writes = 0;
      for (const auto& text : hostTexts) {
        auto message = json::read<GameletMessage>(text);
        // Messages of another type end the test at its first half and are not counted. With one
        // write answered, the first write makes `writes` 1, which is not above 1, so it is
        // skipped; the second makes it 2 and its id is taken.
        if (message.type.value_or("") != "NFC_WRITE" || ++writes <= answered) continue;
        id = message.correlationId.value_or("");
        return true;
      }
      return false;
    }));
    ++answered;
    // The answer carries the id of the write it belongs to, which is how the two are matched.
    NativeBridge::getInstance().processMessageFromNative(std::string(R"({"type":")") + type + R"(","status":")" +
                                                         status + R"(","correlationId":")" + id + R"("})");
    frames(3);
  };
  ASSERT_NO_FATAL_FAILURE(click("HomeView/BlasterPanel/BlasterButton"));
  ASSERT_NO_FATAL_FAILURE(answerWrite("NFC_WRITE_RESULT", "SUCCESS"));
  ASSERT_NO_FATAL_FAILURE(reach("BlasterSync"));
  look("blaster-sync");
  // Finds the first row whose `blasterButton` cannot be read. If rows 0 and 1 have one and row 2
  // does not, the loop stops at 2. It also stops past the end of the list, and then the click
  // below fails because there is no such row.
  int unsynced = 0;
  while (parsed(command(R"({"cmd":"read","path":"SyncBlasterView.listContainer[)" + std::to_string(unsynced) +
                        R"(].blasterButton"})"))["ok"]
             .GetBool()) {
    ++unsynced;
  }
  ASSERT_NO_FATAL_FAILURE(click("SyncBlasterView.listContainer[" + std::to_string(unsynced) + "].userName"));
  // A timeout in place of a success brings up the question about the blaster.
  ASSERT_NO_FATAL_FAILURE(answerWrite("NFC_TIMEOUT", "ERROR"));
  ASSERT_NO_FATAL_FAILURE(reach("BlasterDialogQuestion"));
  look("blaster-question");
  ASSERT_NO_FATAL_FAILURE(click("SyncBlasterWaitView/HaveBlasterButton"));
  ASSERT_NO_FATAL_FAILURE(reach("BlasterDirections"));
  look("blaster-directions");
  // The retry was of the active player, synced already: it opened the list under the directions.
  back();
  ASSERT_NO_FATAL_FAILURE(reach("BlasterSync"));
  // The same row is pressed again to get the question a second time, now for its other answer.
  ASSERT_NO_FATAL_FAILURE(click("SyncBlasterView.listContainer[" + std::to_string(unsynced) + "].userName"));
  ASSERT_NO_FATAL_FAILURE(answerWrite("NFC_TIMEOUT", "ERROR"));
  ASSERT_NO_FATAL_FAILURE(reach("BlasterDialogQuestion"));
  ASSERT_NO_FATAL_FAILURE(click("SyncBlasterWaitView/NoButton"));
  ASSERT_NO_FATAL_FAILURE(reach("BlasterWait"));
  look("blaster-wait");
}

// Needs a synced player first, then looks at the screen for switching and at the one for removing
// a player.
TEST_P(ScreensRenderTest, TheSwitchPlayerScreensLookRightAndAnswerThePointer) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_NO_FATAL_FAILURE(reachHome());
  // One player synced in the running window, so both marks show.
  ASSERT_NO_FATAL_FAILURE(click("HomeView/BlasterPanel/BlasterButton"));
  std::string id;
  // Keeps the id of the last write found, which is enough here because only one write is answered
  // in this test.
  ASSERT_TRUE(settle([&] {
    for (const auto& text : hostTexts) {
      auto message = json::read<GameletMessage>(text);
      if (message.type.value_or("") == "NFC_WRITE") id = message.correlationId.value_or("");
    }
    return !id.empty();
  }));
  NativeBridge::getInstance().processMessageFromNative(
      R"({"type":"NFC_WRITE_RESULT","status":"SUCCESS","correlationId":")" + id + R"("})");
  frames(3);
  ASSERT_NO_FATAL_FAILURE(reach("BlasterSync"));
  back();
  // Only a player's creation leads here in the app; the walk opens the node itself.
  ASSERT_NE(game::ViewsController::instance, nullptr);
  game::ViewsController::instance->NavigateToView("MainSwitchPlayerAll");
  frames(3);
  ASSERT_NO_FATAL_FAILURE(reach("MainSwitchPlayerAll"));
  ASSERT_TRUE(
      settle([&] { return loadingDone() && read("SwitchPlayerMainView.listContainer[0].userName") != "<no text>"; }));
  look("switch-player");
  ASSERT_NO_FATAL_FAILURE(click("SwitchPlayerMainView/CloseButton"));
  // Waits only for the screen to be left, whichever node follows, as the tab bar is pressed next.
  ASSERT_TRUE(settle([&] { return node() != "MainSwitchPlayerAll"; }));
  ASSERT_NO_FATAL_FAILURE(click("TabBarView/OptionsTab"));
  ASSERT_NO_FATAL_FAILURE(reach("MainOptions"));
  ASSERT_TRUE(settle([&] { return loadingDone(); }));
  ASSERT_NO_FATAL_FAILURE(click("OptionsMainView/RemovePlayerButton"));
  ASSERT_NO_FATAL_FAILURE(reach("SwitchPlayerList"));
  look("switch-player-remove");
  // The list for removing uses the same button name and the same question node as the follow list.
  // The test ends at the question, so nobody is removed.
  ASSERT_NO_FATAL_FAILURE(click("SwitchPlayerView.listContainer[0].unfollowButton"));
  ASSERT_NO_FATAL_FAILURE(reach("OptionsUnFollowPlayer"));
  look("switch-player-remove-confirm");
}

// Collects one loot through an answered tag read, so that both the reward and the filled grid can
// be drawn.
TEST_P(ScreensRenderTest, EveryBuiltScreenOfTheLootFamily) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_NO_FATAL_FAILURE(reachHome());
  // The family's second player has found nothing yet: one loot is collected below.
  const auto players = game::MainController::getPlayers();
  // Guards the index 1 used next.
  ASSERT_GE(players.size(), 2u);
  game::MainController::switchPlayerById(players[1]);
  frames(3);
  ASSERT_NO_FATAL_FAILURE(click("HomeView/LootButton"));
  ASSERT_NO_FATAL_FAILURE(reach("Loot"));
  // Cell 3 can be read only once the grid holds at least four cells, which covers the cells 0 and
  // 2 pressed below.
  ASSERT_TRUE(settle(
      [&] { return parsed(command(R"({"cmd":"read","path":"LootWidget1.gridContainer[3]"})"))["ok"].GetBool(); }));
  ASSERT_NO_FATAL_FAILURE(click("LootView/CollectButton"));
  std::string correlationId;
  // There is no waiting here: the request has to be among the messages by the time `click` has run
  // its two frames. Of several reads the last one counts.
  for (const auto& text : hostTexts) {
    auto message = json::read<GameletMessage>(text);
    // An optional without a value compares unequal to the text, so a message without a type is
    // passed over, and the id is tested before it is dereferenced.
    if (message.type == "NFC_READ" && message.correlationId) correlationId = *message.correlationId;
  }
  ASSERT_FALSE(correlationId.empty());
  NativeResponse response(correlationId);
  response.type = "NFC_READ_RESULT";
  response.status = "SUCCESS";
  // The payload is itself JSON text with quotes in it, so the message is written by `writeCompact`
  // and not joined by hand as in the other tests.
  response.payload = R"({"payloads":["PARK-TAG-03"]})";
  NativeBridge::getInstance().processMessageFromNative(json::writeCompact(response));
  ASSERT_NO_FATAL_FAILURE(reach("LootConfirmation"));
  ASSERT_TRUE(settle([&] { return loadingDone(); }));
  look("loot-reward");
  ASSERT_NO_FATAL_FAILURE(click("LootConfirmationView/CloseButton"));
  ASSERT_NO_FATAL_FAILURE(reach("Loot"));
  look("loot");
  ASSERT_NO_FATAL_FAILURE(click("LootWidget1.gridContainer[2].cellButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LootDetails"));
  look("loot-detail");
  back();
  ASSERT_NO_FATAL_FAILURE(click("LootWidget1.gridContainer[0].cellButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LootDetails"));
  look("loot-detail-locked");
  back();
  ASSERT_NO_FATAL_FAILURE(click("LootWidget1.insideTitle"));
  // The wait is on the page number the scroll view reports, since this press turns a page inside
  // the loot screen.
  ASSERT_TRUE(settle(
      [&] { return parsed(command(R"({"cmd":"read","path":"LootView.scrollRect"})"))["page"].GetUint() == 1u; }));
  look("loot-inside");
  ASSERT_NO_FATAL_FAILURE(click("LootView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("LootHelp"));
  look("loot-help");
}

// Each rank widget has its own tabs and mode buttons, so a path has to begin with the widget now
// on show: the all-time tab of the first leads to the second, whose seasonal tab leads to the
// third.
TEST_P(ScreensRenderTest, TheRankScreensLookRightAndAnswerThePointer) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = GetParam();
  game::MainController::setActiveLanguage(GetParam());
  ASSERT_NO_FATAL_FAILURE(reachHome());
  ASSERT_NO_FATAL_FAILURE(click("TabBarView/RankTab"));
  ASSERT_NO_FATAL_FAILURE(reach("Rank"));
  ASSERT_TRUE(settle([&] { return loadingDone() && read("RankWidget1.listContainer[0].username") != "<no text>"; }));
  // Many more frames than elsewhere before the first picture of the ranking.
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
  // Picks a row that is not the active player's own. If the own name is in row 0, row 1 is
  // pressed; otherwise row 0 is.
  const std::string row = read("RankWidget2.listContainer[0].username") == own
                              ? "RankWidget2.listContainer[1].username"
                              : "RankWidget2.listContainer[0].username";
  ASSERT_NO_FATAL_FAILURE(click(row));
  ASSERT_NO_FATAL_FAILURE(reach("RankFollowPlayers"));
  look("rank-follow");
  back();
  ASSERT_NO_FATAL_FAILURE(click("RankView/HelpButton"));
  ASSERT_NO_FATAL_FAILURE(reach("RankHelp"));
  look("rank-help");
}

// No frames run between the two renders, so a difference can only come from the drawing itself,
// such as state kept from the first pass.
TEST_P(ScreensRenderTest, TheSameStateDrawsTheSamePixelsTwice) {
  ASSERT_NO_FATAL_FAILURE(reachHome());
  frames(3);
  // `first` is declared before `second` and is complete when its size is used.
  std::vector<uint8_t> first(static_cast<std::size_t>(W) * H * 4), second(first.size());
  ASSERT_TRUE(game::frame::render(first.data(), W, H, W * 4));
  ASSERT_TRUE(game::frame::render(second.data(), W, H, W * 4));
  EXPECT_TRUE(first == second);
}

// gtest does not allow the hyphen of "en-US" in a test name, hence the words. Everything other
// than "en-US" is named Spanish, so a third locale needs a name of its own, as names must be
// unique.
INSTANTIATE_TEST_SUITE_P(Locales, ScreensRenderTest, ::testing::Values("en-US", "es-ES"),
                         [](const auto& info) { return std::string(info.param) == "en-US" ? "English" : "Spanish"; });

}  // namespace
}  // namespace corvane
