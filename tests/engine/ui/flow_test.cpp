#include "engine/ui/flow.h"

#include <gtest/gtest.h>

#include "engine/ui/view.h"
#include "engine/ui/widgets.h"
#include "support/runtime_fixture.h"

namespace corvane::engine::ui {
namespace {

class FlowTest : public testing::RuntimeFixture {
 protected:
  GameObject& canvas = runtime.scenes().createObject("Canvas");
  FlowGraph& flow = canvas.addComponent<FlowGraph>();
  GameObject& screen(const std::string& name, bool overlay = false) {
    auto& object = canvas.addChild(name);
    object.addComponent<View>().overlay = overlay;
    return object;
  }
  static VisibilityState stateOf(GameObject& object) { return object.getComponent<View>()->state(); }
};

TEST_F(FlowTest, ShowingAndHidingPassThroughTheirAnimationStatesInOrder) {
  auto& home = screen("Home");
  std::vector<VisibilityState> seen;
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
  EXPECT_GT(points.getComponent<View>()->shownOrder(), home.getComponent<View>()->shownOrder());
  EXPECT_TRUE(flow.back());
  frames(1);
  EXPECT_EQ(flow.currentNode(), "Main");
  EXPECT_EQ(stateOf(points), VisibilityState::Hidden);
  EXPECT_EQ(stateOf(home), VisibilityState::Visible);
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
  FlowGraph::fireGlobalBack();
  EXPECT_EQ(flow.currentNode(), "Main");
  EXPECT_EQ(flow.history().size(), 1u);
}

TEST_F(FlowTest, ScreensPlacedLaterJoinTheirNodeAndShowWhenItIsCurrent) {
  flow.addNode("Main", {});
  flow.activate("Main");
  auto& late = screen("Late");
  flow.addToNode("Main", late);
  frames(1);
  EXPECT_EQ(stateOf(late), VisibilityState::Visible);
}

TEST(WidgetTest, AGroupKeepsExactlyOneToggleOn) {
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
  EXPECT_EQ(presses, 2);
}

TEST(WidgetTest, TypingIsCutAtTheCharacterLimitCountingCharactersNotBytes) {
  struct Case {
    std::size_t limit;
    std::string typed;
    std::string value;
  };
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
    EXPECT_EQ(changes, std::vector<std::string>{c.value});
  }
}

}  // namespace
}  // namespace corvane::engine::ui
