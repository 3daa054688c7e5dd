// The main scene end to end in one process: the emulator on 127.0.0.1 with the demo content, a
// full facade for the family guest, and the screens driven the way the host pipe drives them.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <algorithm>

#include "core/bridge/messages.h"
#include "core/corvane.h"
#include "core/models/title_data.h"
#include "core/store/corvane_data.h"
#include "engine/assets/asset_system.h"
#include "engine/json/json.h"
#include "engine/ui/flow.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/game_scenes.h"
#include "game/views/framework/error_view.h"
#include "game/views/framework/loading_view.h"
#include "game/views/framework/views_controller.h"
#include "game/views/home/home_view.h"
#include "game/views/home/notifications_view.h"
#include "game/views/main_scene_fixture.h"
#include "game/views/screen_probe.h"

namespace corvane {
namespace {

using HomeScreenTest = testing::MainSceneTest;
using testing::parsed;

TEST_F(HomeScreenTest, TheHomeScreenTellsTheHostItIsLoadedAndThenReportsItsPageView) {
  auto pageView = [&]() -> std::optional<std::string> {
    for (const auto& t : hostTexts) {
      auto message = json::read<GameletMessage>(t);
      // The quotes are part of the search, so a payload that merely mentions "HomeView" does not
      // match.
      if (message.type == "ANALYTIC_EVENT" && message.payload &&
          message.payload->find("\"Home\"") != std::string::npos) {
        return message.payload;
      }
    }
    return std::nullopt;
  };
  ASSERT_TRUE(settle([&] { return pageView().has_value(); }));
  ASSERT_FALSE(hostTexts.empty());
  // The loaded message has to be the very first text sent to the host, ahead of any analytics. It
  // is compared byte for byte, including the line breaks and the two-space indent.
  EXPECT_EQ(hostTexts.front(), "{\n  \"type\": \"ON_GAME_LOADED\"\n}");
  auto doc = parsed(*pageView());
  std::vector<std::string> keys;
  // Collected in document order, so the comparison fixes the order of the members as well as their
  // names.
  for (auto& m : doc.GetObject()) keys.emplace_back(m.name.GetString());
  EXPECT_EQ(keys, (std::vector<std::string>{"eventType", "eventValue", "referrer", "timestamp"}));
  EXPECT_STREQ(doc["eventType"].GetString(), "page_view");
  EXPECT_STREQ(doc["eventValue"].GetString(), "Home");
  EXPECT_STREQ(doc["referrer"].GetString(), "HomeView");
  // The event carries whole seconds while the clock counts milliseconds, hence the division.
  EXPECT_EQ(doc["timestamp"].GetInt64(), clock.unixMs() / 1000);
}

TEST_F(HomeScreenTest, AfterTheStartUpLoadingTheHomeShowsTheActivePlayerAndTheFirstVisitPopupOnce) {
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; })) << node();
  const PlayerState* state = game::MainController::getActivePlayerState();
  ASSERT_NE(state, nullptr);
  ASSERT_TRUE(state->displayName.has_value());
  EXPECT_EQ(read("HomeView.userName"), "Hi, " + *state->displayName + "!");
  EXPECT_EQ(read("HomeView.points"), std::to_string(state->getTotalPoints()));
  EXPECT_EQ(read("HomeView.missionHeader"), game::MainController::getLocalizedText("missions.main.header.missions"));
  // The launch stops counting as the first as soon as the pop-up is on screen, before it has been
  // closed.
  EXPECT_FALSE(game::MainController::isFirstLaunch());

  // The pop-up lies over the home screen until it is closed.
  auto blocked = parsed(command(R"({"cmd":"tap","path":"HomeView/PointsButton"})"));
  EXPECT_FALSE(blocked["ok"].GetBool());
  EXPECT_STREQ(blocked["error"].GetString(), "under an overlay (FirstTime)");
  EXPECT_EQ(parsed(command(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})"))["ok"].GetBool(), true);
  frames(2);
  EXPECT_EQ(node(), "Main");

  // A second start of the main scene does not offer it again.
  runtime.scenes().activate(engine::SceneLoadResult{game::ViewsController::MAIN_SCENE, true});
  // Waiting for the node alone could end before the player's data is drawn, so the points must
  // also hold real text; "<no text>" is what the probe can answer instead of a value. The 30
  // frames after it give a pop-up that comes late the time to appear and fail the check.
  ASSERT_TRUE(settle(
      [&] { return node() == "Main" && read("HomeView.points") != "" && read("HomeView.points") != "<no text>"; }));
  frames(30);
  EXPECT_EQ(node(), "Main");
}

// At the top level PlayerController's own counter text ends in "/ 0", as in "250 / 0". The home
// screen has to leave that threshold out and show the bare number.
TEST_F(HomeScreenTest, AtTheTopLevelThePointsCounterShowsThePointsAlone) {
  reachHome();
  const PlayerState* state = game::MainController::getActivePlayerState();
  ASSERT_NE(state, nullptr);
  const std::string points = std::to_string(state->getTotalPoints());
  // A reference to the live list: the level appended below becomes part of the title data at once.
  auto& levels = *game::MainController::getLocalData()->titleData->levels;
  const int64_t level = game::PlayerController::getActivePlayerLevelID();
  // The test rests on the player having no next level. If the demo content gained one, this stops
  // the test here instead of letting the counter check fail for an unclear reason.
  ASSERT_TRUE(std::none_of(levels.begin(), levels.end(), [&](const Level& l) { return l.id == level + 1; }))
      << "the demo family's first player has passed the last level";
  EXPECT_EQ(read("HomeView.pointsCounter"), points);

  // A level above the player's brings the threshold back.
  Level next;
  next.id = level + 1;
  // The minimum lies 1000 above the current total, so the player stays on the same level: 9000
  // points would read "9000 / 10000".
  next.minAmount = state->getTotalPoints() + 1000;
  levels.push_back(next);
  // Appending the level redraws nothing by itself. Fetching the player's state again makes the
  // home screen draw its counter anew, and as the answer takes time the check has to wait for it.
  game::MainController::syncActivePlayerStateFromRemote();
  const std::string expected = points + " / " + std::to_string(*next.minAmount);
  EXPECT_TRUE(settle([&] { return read("HomeView.pointsCounter") == expected; })) << read("HomeView.pointsCounter");
}

TEST_F(HomeScreenTest, AFailedStartUpDownloadShowsTheGeneralErrorOnceTheLoadingHasClosed) {
  // The start-up's requests leave at the next frame: the catalog fails past all its retries.
  failNext("getGameCatalog", 1000, 503);
  // Both conditions are needed: the error pop-up may open only after the loading screen has gone,
  // and the node alone would not show that.
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainError"; })) << node();
  EXPECT_EQ(read("ErrorView.error"), game::MainController::getLocalizedText("loading.generalError"));
  EXPECT_FALSE(read("ErrorView.error").empty());
  EXPECT_TRUE(game::MainController::isFirstLaunch()) << "the first visit is offered once loading has worked";
}

TEST_F(HomeScreenTest, ATapOpensItsPopupAndReportsTheButtonToTheBackend) {
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; }));
  command(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})");
  frames(2);
  drain();
  // Taken after the drain so that reports already received are left out of the search. A late one
  // can still arrive behind this index, which is why the search goes by button name and not by
  // position.
  const auto before = analyticsBodies().size();
  // In these paths a dot leads to a field of the screen and a slash to a child object. This one
  // names the points text, yet the tap counts as a press of the PointsButton around it.
  auto tapped = parsed(command(R"({"cmd":"tap","path":"HomeView.points"})"));
  // The streamed command runs only when the assertion fails, so dumping the screen costs a passing
  // run nothing.
  ASSERT_TRUE(tapped["ok"].GetBool()) << command(R"({"cmd":"screen"})");
  frames(2);
  EXPECT_EQ(node(), "MainPoints");
  const PlayerState* state = game::MainController::getActivePlayerState();
  EXPECT_EQ(read("PointsView.overallPointsText"), std::to_string(state->getTotalPoints()));
  EXPECT_EQ(read("PointsView.title"), *state->displayName + "'s points");
  command(R"({"cmd":"back"})");
  frames(2);
  EXPECT_EQ(node(), "Main");

  // Sends overlap: the close button's report may arrive after this one.
  auto pointsPress = [&]() -> std::optional<std::string> {
    auto bodies = analyticsBodies();
    for (std::size_t i = before; i < bodies.size(); ++i) {
      if (bodies[i].find("\"PointsButton\"") != std::string::npos) return bodies[i];
    }
    return std::nullopt;
  };
  ASSERT_TRUE(settle([&] { return pointsPress().has_value(); }));
  auto body = parsed(*pointsPress());
  EXPECT_STREQ(body["analyticType"].GetString(), "BUTTON_PRESSED");
  EXPECT_STREQ(body["buttonName"].GetString(), "PointsButton");
  EXPECT_STREQ(body["viewName"].GetString(), "Home");
}

TEST_F(HomeScreenTest, NotificationsShowOneCellEachAndAPressOpensWhatTheEntryIsAbout) {
  ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; }));
  command(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})");
  frames(2);
  const int64_t day = 1767312000000;  // 2026-01-02T00:00:00Z
  auto entry = [&](const char* type, const char* description) {
    NotificationEntry e(type, description);
    // A fixed time makes the date shown in the cells predictable, whatever the test clock says.
    e.timestamp = day;
    return e;
  };
  // The last argument marks the entries as new, which lights the badge that is checked at the end.
  game::MainController::setActivePlayerNotifications(
      {entry("level_up", "7"), entry("item_unlocked", "lootGoldCoin"), entry("new_score", "4200")}, true);
  const TitleData* titleData = game::MainController::getTitleData();
  ASSERT_NE(titleData, nullptr);

  struct Case {
    int cell;
    std::string destination;
  };
  // A level entry opens the levels pop-up once the list is gone; an item without a detail
  // screen only closes it; a score opens the points pop-up.
  const Case cases[] = {{0, "MainLevels"}, {1, "Main"}, {2, "MainPoints"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"HomeView/NotificationsButton"})"))["ok"].GetBool())
        << command(R"({"cmd":"tap","path":"HomeView/NotificationsButton"})") << command(R"({"cmd":"screen"})");
    frames(2);
    ASSERT_EQ(node(), "MainNotifications");
    auto list = parsed(command(R"({"cmd":"read","path":"NotificationsView.listContainer"})"));
    // Holds in every round: opening the list marks the entries seen but does not remove them, and
    // opening it again must not add a second set of cells.
    ASSERT_EQ(list["children"].Size(), 3u);
    // The level goes into the text as a parameter. A missing text key turns the expectation into
    // "?", so the check fails instead of comparing two empty strings.
    EXPECT_EQ(
        read("NotificationsView.listContainer[0].notificacionTitle"),
        titleData->getAppLocalizedText("home.notifications.button.playerLevelUp", {{"level", "7"}}).value_or("?"));
    EXPECT_EQ(read("NotificationsView.listContainer[2].notificacionTime"), "1/2/2026");
    EXPECT_FALSE(
        parsed(command(R"({"cmd":"read","path":"NotificationsView.noNewNotifications"})"))["active"].GetBool());
    // The tap aims at the title inside the cell and has to reach the cell's own press handler.
    auto pressed = parsed(command(R"({"cmd":"tap","path":"NotificationsView.listContainer[)" + std::to_string(c.cell) +
                                  R"(].notificacionTitle"})"));
    ASSERT_TRUE(pressed["ok"].GetBool());
    frames(4);
    EXPECT_EQ(node(), c.destination);
    // The item entry has already led back to the home screen, so there is no pop-up left to close
    // in that round.
    if (node() != "Main") command(R"({"cmd":"back"})");
    frames(2);
  }
  // A finger that drags the list does not press the cell it went down on.
  std::vector<NotificationEntry> many;
  // Ten entries make the content taller than the viewport; three might leave nothing to scroll.
  for (int i = 0; i < 10; ++i) many.push_back(entry("new_score", "100"));
  game::MainController::setActivePlayerNotifications(many, true);
  command(R"({"cmd":"tap","path":"HomeView/NotificationsButton"})");
  frames(2);
  ASSERT_EQ(node(), "MainNotifications");
  auto dragged = parsed(
      command(R"({"cmd":"drag","path":"NotificationsView.listContainer[2].notificacionTitle","dy":240})"));
  ASSERT_TRUE(dragged["ok"].GetBool());
  // The list moves by the share of its overflow (content past the viewport) that the drag covers.
  auto viewport =
      parsed(command(R"({"cmd":"read","path":"NotificationsView.scrollRect"})"))["rect"]["height"].GetDouble();
  auto content =
      parsed(command(R"({"cmd":"read","path":"NotificationsView.listContainer"})"))["rect"]["height"].GetDouble();
  // The content must overflow by more than the drag, or the list would stop at its end and the
  // position would no longer follow the formula below.
  ASSERT_GT(content, viewport + 240);
  // Position 1 is the top of the list. With a content height of 1600 and a viewport of 1000, a
  // drag of 240 would give 1 - 240 / 600 = 0.6.
  EXPECT_NEAR(dragged["position"].GetDouble(), 1.0 - 240 / (content - viewport), 1e-4);
  frames(4);
  // A press on the new_score cell would have opened the points pop-up, so still being on this node
  // shows that the drag was not taken as a tap.
  EXPECT_EQ(node(), "MainNotifications");
  auto scroll = parsed(command(R"({"cmd":"read","path":"NotificationsView.scrollRect"})"));
  EXPECT_STREQ(scroll["kind"].GetString(), "list");
  EXPECT_EQ(scroll["children"].Size(), 10u);
  command(R"({"cmd":"back"})");
  frames(2);

  // Seen once shown: the badge clears.
  ASSERT_NE(game::MainController::getActivePlayer(), nullptr);
  EXPECT_FALSE(game::MainController::getActivePlayer()->notificationsData->hasNewNotifications);
}

TEST_F(HomeScreenTest, ClosingAPopupShowsTheHomeAgainSoItsBadgeFollowsTheNotifications) {
  reachHome();
  auto badge = [&] {
    return parsed(command(R"({"cmd":"read","path":"HomeView.notificationIcon"})"))["notify"].GetBool();
  };
  EXPECT_FALSE(badge());
  NotificationEntry entry("level_up", "7");
  entry.timestamp = 1767312000000;
  game::MainController::setActivePlayerNotifications({entry}, true);

  struct Step {
    const char* opens;
    const char* node;
    bool badgeAfterClosing;
  };
  // The points pop-up leaves the notifications unseen; the notifications pop-up marks them seen.
  const Step steps[] = {{"HomeView/PointsButton", "MainPoints", true},
                        {"HomeView/NotificationsButton", "MainNotifications", false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.node);
    ASSERT_TRUE(parsed(command(std::string(R"({"cmd":"tap","path":")") + step.opens + R"("})"))["ok"].GetBool());
    frames(2);
    ASSERT_EQ(node(), step.node);
    command(R"({"cmd":"back"})");
    frames(2);
    EXPECT_EQ(node(), "Main");
    EXPECT_EQ(badge(), step.badgeAfterClosing);
  }
  // Closed pop-ups must leave no trace in the history, otherwise a later back would step through
  // them.
  EXPECT_EQ(engine::ui::FlowGraph::active()->history(), std::vector<std::string>{"Main"});
}

TEST_F(HomeScreenTest, AWatcherThatFiresWhileTheHomeStartsShowingIsNotDropped) {
  reachHome();
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"HomeView/PointsButton"})"))["ok"].GetBool());
  frames(2);
  // No frames follow on purpose. One or two more could finish the transition, and the state
  // asserted below would be gone.
  command(R"({"cmd":"back"})");
  auto* home = runtime.scenes().findComponents<game::HomeView>().front();
  ASSERT_EQ(home->viewComponent()->state(), engine::ui::VisibilityState::IsShowing);
  PlayerState* state = game::MainController::getActivePlayerState();
  ASSERT_NE(state, nullptr);
  // Written straight into the state, which tells no watcher, so the screen keeps the old name
  // until something makes it redraw.
  state->displayName = "Zed";
  // A language change also tells the player-state watchers: the home redraws its player.
  game::MainController::setActiveLanguage("en-US");
  // Read without running a frame, so the redraw has to happen within the language call itself,
  // although the view is still on its way in.
  EXPECT_EQ(read("HomeView.userName"), "Hi, Zed!");
}

TEST_F(HomeScreenTest, ATabWithoutItsScreenLeavesTheFooterAndTabsDoNotStack) {
  reachHome();
  auto on = [&](const char* tab) {
    return parsed(command(std::string(R"({"cmd":"read","path":"TabBarView/)") + tab + R"("})"))["on"].GetBool();
  };
  // Every tab has its screen now; a build without the options screens is made by taking their
  // group out before it was ever placed.
  auto& groups = game::ViewsController::instance->viewsGroups;
  auto options = std::find_if(groups.begin(), groups.end(), [](const game::ViewsGroup& g) {
    return std::find(g.nodesContained.begin(), g.nodesContained.end(), "MainOptions") != g.nodesContained.end();
  });
  ASSERT_NE(options, groups.end());
  // Copied before the erase, which destroys the element and invalidates the iterator. The copy
  // goes back in once the missing tab has been checked.
  game::ViewsGroup optionsGroup = *options;
  groups.erase(options);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"TabBarView/OptionsTab"})"))["ok"].GetBool());
  frames(2);
  // With no group offering the node, the tap itself still succeeds, but the screen stays and the
  // footer must return to the tab of the screen that is really shown.
  EXPECT_EQ(node(), "Main");
  EXPECT_TRUE(on("HomeTab"));
  EXPECT_FALSE(on("OptionsTab"));
  groups.push_back(optionsGroup);

  command(R"({"cmd":"tap","path":"TabBarView/TrophiesTab"})");
  // The first visit to a tab may have to place its group of screens, so this waits for the node
  // instead of counting frames.
  ASSERT_TRUE(settle([&] { return node() == "Badges"; }));
  frames(2);
  EXPECT_TRUE(on("TrophiesTab"));
  command(R"({"cmd":"tap","path":"TabBarView/RankTab"})");
  // The boards refresh behind the loading screen first.
  ASSERT_TRUE(settle([&] { return node() == "Rank" && loadingDone(); }));
  frames(2);
  EXPECT_TRUE(on("RankTab"));
  command(R"({"cmd":"tap","path":"TabBarView/HomeTab"})");
  ASSERT_TRUE(settle([&] { return node() == "Main"; }));
  frames(2);
  EXPECT_TRUE(on("HomeTab"));
  // After Main, Badges, Rank and Main again the history holds a single entry: changing tabs
  // replaces it instead of adding to it. That is also why the back below has nowhere to go and
  // stays on Main.
  EXPECT_EQ(engine::ui::FlowGraph::active()->history(), std::vector<std::string>{"Main"});
  command(R"({"cmd":"back"})");
  frames(2);
  EXPECT_EQ(node(), "Main");
}

TEST_F(HomeScreenTest, TheErrorPopupStillFollowsTheLanguageAfterTheHomeClearsTheWatchers) {
  reachHome();
  auto* popup = game::ErrorView::instance();
  ASSERT_TRUE(popup && popup->closeText);
  // A marker that no language contains. If the pop-up's watcher had been lost together with the
  // others, this text would still be there after the language call.
  popup->closeText->text = "stale";
  game::MainController::setActiveLanguage("en-US");
  EXPECT_EQ(read("ErrorView.closeText"), game::MainController::getLocalizedText("all.misc.button.close"));
}

TEST_F(HomeScreenTest, TheNotificationsStopLookingForDetailScreensOnceEachIsFoundOrCannotCome) {
  reachHome();
  auto lookups = [&] {
    auto found = runtime.scenes().findComponents<game::NotificationsView>();
    // 99 stands for a missing view. Answering 0 would let the final check pass when there is no
    // notifications screen at all.
    return found.empty() ? std::size_t{99} : found.front()->runningRoutines();
  };
  // Trophy, loot, Lab and mission details come with groups not placed yet: they are still looked for.
  frames(20, 100);
  EXPECT_EQ(lookups(), 1u);
  // The taps form a route in which each one needs the screen reached by the one before: the back
  // button leaves the loot screen so that the missions button can be pressed, and the home tab
  // leaves the missions so that the lab button can. Along the way the groups holding the detail
  // screens get placed.
  for (const char* tap : {"TabBarView/TrophiesTab", "TabBarView/HomeTab", "HomeView/LootButton", "LootView/BackButton",
                          "HomeView/MissionsButton", "TabBarView/HomeTab", "HomeView/LabButton"}) {
    SCOPED_TRACE(tap);
    ASSERT_TRUE(parsed(command(std::string(R"({"cmd":"tap","path":")") + tap + R"("})"))["ok"].GetBool());
    // Two frames let the navigation begin. Without them the wait below could find the loading done
    // before it had started.
    frames(2);
    ASSERT_TRUE(settle([&] { return loadingDone(); }));
    frames(2);
  }
  ASSERT_EQ(node(), "Lab");
  // Every detail with a group is placed now; the others have no group and never come.
  frames(20, 100);
  EXPECT_EQ(lookups(), 0u);
}

TEST_F(HomeScreenTest, TheFirstVisitPopupLeavesOnlyTheLastCameraAndAudioListenerEnabled) {
  // A second camera and listener in the loaded scene, made after the main camera's.
  auto& extra = runtime.scenes().createObject("ExtraCamera");
  auto& camera = extra.addComponent<engine::Camera>();
  auto& listener = extra.addComponent<engine::AudioListener>();
  reachHome();
  // Takes any list of component pointers, so cameras and listeners share it, and keeps the order
  // in which they were found.
  auto enabled = [&](auto components) {
    std::vector<bool> out;
    for (auto* c : components) out.push_back(c->enabled);
    return out;
  };
  auto cameras = runtime.scenes().findComponents<engine::Camera>();
  auto listeners = runtime.scenes().findComponents<engine::AudioListener>();
  // The rule goes by position in the search result, so the extra pair must really be last. The
  // exact vectors below also require that there are just two of each kind.
  ASSERT_EQ(cameras.back(), &camera);
  ASSERT_EQ(listeners.back(), &listener);
  EXPECT_EQ(enabled(cameras), (std::vector<bool>{false, true}));
  EXPECT_EQ(enabled(listeners), (std::vector<bool>{false, true}));
}

TEST_F(HomeScreenTest, ScreenCommandsExplainWhatTheyCannotReach) {
  ASSERT_TRUE(settle([&] { return node() == "Main" || node() == "MainFirstTime"; }));
  struct Case {
    const char* command;
    const char* error;
  };
  // The rows fail at different stages: finding the screen, a field, an object, a list element,
  // then the action itself. PointsView is found although it is closed, so a tap there is refused
  // for not being visible and not for being unknown. The lookup errors repeat the path as it was
  // sent.
  const Case cases[] = {
      {R"({"cmd":"read","path":"NoSuchView.field"})", "no screen NoSuchView"},
      {R"({"cmd":"read","path":"HomeView.noSuchField"})", "no field noSuchField in HomeView.noSuchField"},
      {R"({"cmd":"read","path":"HomeView/NoSuchObject"})", "no object NoSuchObject in HomeView/NoSuchObject"},
      {R"({"cmd":"tap","path":"PointsView/CloseButton"})", "view not visible"},
      {R"({"cmd":"read","path":"HomeView#3"})", "no screen HomeView#3"},
      {R"({"cmd":"type","path":"HomeView.userName","text":"x"})", "no input field there"},
      {R"({"cmd":"read","path":"HomeView/Header[9]"})", "no element 9 in HomeView/Header[9]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto answer = parsed(command(c.command));
    ASSERT_TRUE(answer.IsObject());
    EXPECT_FALSE(answer["ok"].GetBool());
    EXPECT_STREQ(answer["error"].GetString(), c.error);
  }
  // A path that names just a screen answers with the whole screen and its fields, each described
  // by its kind.
  auto whole = parsed(command(R"({"cmd":"read","path":"HomeView"})"));
  EXPECT_STREQ(whole["kind"].GetString(), "screen");
  EXPECT_TRUE(whole["fields"].HasMember("levelProgressImage"));
  EXPECT_STREQ(whole["fields"]["levelProgressImage"]["kind"].GetString(), "sprite");
}

}  // namespace
}  // namespace corvane
