/*
 * Tests FlowGraph, which shows and hides groups of views by named node, and two widgets. The
 * fixture puts screens under one canvas that also carries the graph. Calls to activate and back
 * change the current node at once and set the views' states moving; a frame then settles them at
 * Visible or Hidden. NavigationTest builds a larger set of nodes on top of this, replays lists of
 * steps and compares the history and a log filled by listeners. The widget tests bring their own
 * runtime.
 */
#include "engine/ui/flow.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/ui/view.h"
#include "engine/ui/widgets.h"
#include "support/runtime_fixture.h"

namespace corvane::engine::ui {
namespace {

class FlowTest : public testing::RuntimeFixture {
 protected:
  GameObject& canvas = runtime.scenes().createObject("Canvas");
  FlowGraph& flow = canvas.addComponent<FlowGraph>();
  // A pop-up is marked in two places: its view gets overlay here, and its node gets true as the
  // third argument of addNode.
  GameObject& screen(const std::string& name, bool overlay = false) {
    auto& object = canvas.addChild(name);
    object.addComponent<View>().overlay = overlay;
    return object;
  }
  // The object must carry a View, since the lookup gives null without one and the result is used
  // unchecked.
  static VisibilityState stateOf(GameObject& object) { return object.getComponent<View>()->state(); }
};

TEST_F(FlowTest, ShowingAndHidingPassThroughTheirAnimationStatesInOrder) {
  auto& home = screen("Home");
  std::vector<VisibilityState> seen;
  // Added before the first activate, because the view is already IsShowing when that call returns.
  home.getComponent<View>()->addVisibilityListener([&](VisibilityState s) { seen.push_back(s); });
  flow.addNode("Main", {&home});
  flow.addNode("Other", {});
  ASSERT_TRUE(flow.activate("Main"));
  EXPECT_EQ(stateOf(home), VisibilityState::IsShowing);
  frames(1);
  EXPECT_EQ(stateOf(home), VisibilityState::Visible);
  flow.activate("Other");
  frames(1);
  EXPECT_EQ(seen, (std::vector<VisibilityState>{VisibilityState::IsShowing, VisibilityState::Visible,
                                                VisibilityState::IsHiding, VisibilityState::Hidden}));
  // The object stays active while hidden: its components keep running.
  EXPECT_TRUE(home.activeSelf());
}

TEST_F(FlowTest, APopupKeepsTheScreenBelowAndBackRestoresIt) {
  auto& home = screen("Home");
  auto& footer = screen("Footer");
  auto& points = screen("Points", true);
  auto& rank = screen("Rank");
  flow.addNode("Main", {&home, &footer});
  flow.addNode("MainPoints", {&points}, true);
  flow.addNode("Rank", {&rank, &footer});
  flow.activate("Main");
  flow.activate("MainPoints");
  frames(1);
  EXPECT_EQ(stateOf(home), VisibilityState::Visible);
  EXPECT_EQ(stateOf(points), VisibilityState::Visible);
  // The pop-up must have the higher order, as both views are visible at the same time.
  EXPECT_GT(points.getComponent<View>()->shownOrder(), home.getComponent<View>()->shownOrder());
  EXPECT_TRUE(flow.back());
  frames(1);
  EXPECT_EQ(flow.currentNode(), "Main");
  EXPECT_EQ(stateOf(points), VisibilityState::Hidden);
  EXPECT_EQ(stateOf(home), VisibilityState::Visible);
  // Footer belongs to Main and Rank alike, so it stays visible while Home hides and Rank shows.
  flow.activate("Rank");
  frames(1);
  EXPECT_EQ(stateOf(home), VisibilityState::Hidden);
  EXPECT_EQ(stateOf(footer), VisibilityState::Visible);
  EXPECT_EQ(flow.history(), (std::vector<std::string>{"Main", "Rank"}));
}

TEST_F(FlowTest, UnknownNodesAndBackAtTheFirstNodeChangeNothing) {
  auto& home = screen("Home");
  flow.addNode("Main", {&home});
  EXPECT_FALSE(flow.back());
  flow.activate("Main");
  EXPECT_FALSE(flow.activate("Nowhere"));
  EXPECT_FALSE(flow.back());
  // This call names no graph, so the graph has to pick it up by itself; at its first node it stays
  // where it is.
  FlowGraph::fireGlobalBack();
  EXPECT_EQ(flow.currentNode(), "Main");
  EXPECT_EQ(flow.history().size(), 1u);
}

TEST_F(FlowTest, ScreensPlacedLaterJoinTheirNodeAndShowWhenItIsCurrent) {
  flow.addNode("Main", {});
  flow.activate("Main");
  auto& late = screen("Late");
  // Main is already current and is not activated again, so joining the node must be enough to get
  // the view shown.
  flow.addToNode("Main", late);
  frames(1);
  EXPECT_EQ(stateOf(late), VisibilityState::Visible);
}

// The footer's tabs (Main, Rank, Badges), a Lab family two screens deep with a detail pop-up, and
// pop-ups over the home screen and the trophies list. Every view's events go to one log.
class NavigationTest : public FlowTest {
 protected:
  void SetUp() override {
    for (const char* name :
         {"Home", "Footer", "Points", "Lab", "LabList", "LabDetail", "Badges", "BadgesDetail", "Rank"}) {
      // Points, LabDetail and BadgesDetail become overlays; the other six are plain screens.
      auto& object = screen(name,
                            std::string(name) == "Points" || std::string(name).find("Detail") != std::string::npos);
      // The pointer is captured by value and refers to a string literal, so it stays good after
      // the loop, for as long as the listener exists.
      object.getComponent<View>()->addVisibilityListener(
          [this, name](VisibilityState s) { log.push_back(std::string(name) + ":" + std::string(visibilityName(s))); });
      views[name] = &object;
    }
    // A tab opened from another tab takes its place in the history: Main, Badges becomes Main,
    // Rank, and one back leads to Main. The first screen is kept although Main is a tab too.
    flow.setTabNodes({"Main", "Rank", "Badges", "MainOptions"});
    flow.addNode("Main", {views["Home"], views["Footer"]});
    flow.addNode("MainPoints", {views["Points"]}, true);
    flow.addNode("Lab", {views["Lab"]});
    flow.addNode("LabStandardLauncher", {views["LabList"]});
    flow.addNode("LabStandardLauncherDetails", {views["LabDetail"]}, true);
    flow.addNode("Badges", {views["Badges"], views["Footer"]});
    flow.addNode("BadgesDetails", {views["BadgesDetail"]}, true);
    flow.addNode("Rank", {views["Rank"], views["Footer"]});
    flow.activate("Main");
    frames(1);
    log.clear();
  }
  // A step is a node to activate or "back"; a frame passes after each.
  void run(const std::vector<std::string>& steps) {
    // Results are not checked here, so a step that changes nothing, such as back at the first
    // screen, is just followed by its frame.
    for (const auto& step : steps) {
      if (step == "back") FlowGraph::fireGlobalBack();
      else flow.activate(step);
      frames(1);
    }
  }
  std::map<std::string, GameObject*> views;
  std::vector<std::string> log;
};

TEST_F(NavigationTest, BackShowsTheScreenReturnedToAgainAndTheHistoryFollowsWhereAPersonWent) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::string> history;
    // Every view's events after the home screen settled, in order; empty: not checked.
    std::vector<std::string> events;
  };
  // Within a step the leaving views report IsHiding first, then the arriving ones IsShowing in
  // their node's order; the frame then settles them in the order SetUp created them. Returning to
  // a node announces all its views again, even those that never hid: after Points closes, Home and
  // Footer report IsShowing and Visible once more. Activating Main from Badges is such a return as
  // well, because Main is in the history, whereas going from Badges to Rank leaves Footer silent.
  const Case cases[] = {
      {"screen, pop-up, back",
       {"MainPoints", "back"},
       {"Main"},
       {"Points:IsShowing", "Points:Visible", "Points:IsHiding", "Home:IsShowing", "Footer:IsShowing", "Home:Visible",
        "Footer:Visible", "Points:Hidden"}},
      {"tab, tab, back",
       {"Badges", "Rank", "back"},
       {"Main"},
       {"Home:IsHiding", "Badges:IsShowing", "Home:Hidden", "Badges:Visible", "Badges:IsHiding", "Rank:IsShowing",
        "Badges:Hidden", "Rank:Visible", "Rank:IsHiding", "Home:IsShowing", "Footer:IsShowing", "Home:Visible",
        "Footer:Visible", "Rank:Hidden"}},
      {"detail over a list, back",
       {"Lab", "LabStandardLauncher", "LabStandardLauncherDetails", "back"},
       {"Main", "Lab", "LabStandardLauncher"},
       {"Home:IsHiding", "Footer:IsHiding", "Lab:IsShowing", "Home:Hidden", "Footer:Hidden", "Lab:Visible",
        "Lab:IsHiding", "LabList:IsShowing", "Lab:Hidden", "LabList:Visible", "LabDetail:IsShowing",
        "LabDetail:Visible", "LabDetail:IsHiding", "LabList:IsShowing", "LabList:Visible", "LabDetail:Hidden"}},
      {"a tab back to the first screen ends the round, back goes nowhere",
       {"Lab", "Badges", "Main", "back"},
       {"Main"},
       {"Home:IsHiding", "Footer:IsHiding", "Lab:IsShowing", "Home:Hidden", "Footer:Hidden", "Lab:Visible",
        "Lab:IsHiding", "Badges:IsShowing", "Footer:IsShowing", "Footer:Visible", "Lab:Hidden", "Badges:Visible",
        "Badges:IsHiding", "Home:IsShowing", "Footer:IsShowing", "Home:Visible", "Footer:Visible", "Badges:Hidden"}},
      {"back from a tab opened deeper leads to the screen that opened it",
       {"Lab", "Badges", "Rank", "back"},
       {"Main", "Lab"},
       {}},
      {"a tab replaces the tab's own pop-ups too", {"Badges", "BadgesDetails", "Rank"}, {"Main", "Rank"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one graph, so each first goes back to Main and unwinds what is left. The
    // frames let pending changes settle before the log is cleared; otherwise their events would
    // count towards this case.
    flow.activate("Main");
    frames(1);
    while (flow.back()) frames(1);
    frames(1);
    log.clear();
    run(c.steps);
    EXPECT_EQ(flow.history(), c.history);
    // Each case must list at least one history entry, since back() on an empty vector is
    // undefined.
    EXPECT_EQ(flow.currentNode(), c.history.back());
    if (!c.events.empty()) {
      EXPECT_EQ(log, c.events);
    }
  }
}

TEST_F(NavigationTest, NoHistoryGrowsWhileMovingAround) {
  for (int round = 0; round < 50; ++round) {
    // A round goes several nodes deep, but activating Main, which is still in the history, drops
    // everything after it, so each round ends with one entry.
    run({"MainPoints", "back", "Lab", "LabStandardLauncher", "Badges", "BadgesDetails", "Rank", "Main", "Badges",
         "Main"});
    ASSERT_EQ(flow.history(), std::vector<std::string>{"Main"}) << round;
  }
}

TEST(WidgetTest, AGroupKeepsExactlyOneToggleOn) {
  // Declared before the runtime so that the directory is still there while the runtime shuts down.
  testing::TempDir dir;
  Runtime runtime{PlatformSettings{dir.path(), "d", "en-US", 16}};
  auto& bar = runtime.scenes().createObject("Bar");
  auto& group = bar.addComponent<ToggleGroup>();
  Toggle* toggles[3];
  for (int i = 0; i < 3; ++i) {
    toggles[i] = &bar.addChild("T" + std::to_string(i)).addComponent<Toggle>();
    toggles[i]->setGroup(&group);
  }
  int presses = 0;
  toggles[2]->addPressedListener([&] { ++presses; });
  toggles[0]->setOn(true);
  toggles[2]->press();
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[2]->isOn());
  toggles[2]->press();  // a grouped toggle stays on when tapped again
  EXPECT_TRUE(toggles[2]->isOn());
  // The second press changes no state but is still told to the listener, hence 2.
  EXPECT_EQ(presses, 2);
}

TEST(WidgetTest, TypingIsCutAtTheCharacterLimitCountingCharactersNotBytes) {
  struct Case {
    std::size_t limit;
    std::string typed;
    std::string value;
  };
  // A limit of 0 means no limit. In UTF-8 "ñ" takes two bytes and the emoji four, so cutting
  // "ñañaña" at 3 keeps five bytes and two emoji keep eight; a cut by bytes would split a
  // character.
  const Case cases[] = {
      {0, "no limit at all", "no limit at all"},
      {5, "Valentina", "Valen"},
      {3, "ñañaña", "ñañ"},
      {4, "ab", "ab"},
      {2, "😀😀😀", "😀😀"},
  };
  testing::TempDir dir;
  Runtime runtime{PlatformSettings{dir.path(), "d", "en-US", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto& input = runtime.scenes().createObject("Input").addComponent<InputField>();
    input.characterLimit = c.limit;
    std::vector<std::string> changes;
    input.addChangeListener([&](const std::string& v) { changes.push_back(v); });
    input.type(c.typed);
    EXPECT_EQ(input.value(), c.value);
    // One call to type tells the listener once, with the text already cut and not as it was typed.
    EXPECT_EQ(changes, std::vector<std::string>{c.value});
  }
}

}  // namespace
}  // namespace corvane::engine::ui
