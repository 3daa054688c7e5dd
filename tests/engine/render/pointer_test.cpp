/*
 * Plays presses, moves and releases into one PointerInput and checks which object each event
 * reaches, what it triggers and how far lists and carousels move. Every event is sent with a paint
 * list built just before it, so a hit answers to the layout as the previous event left it. The
 * first fixture lays out the whole tree. The second builds on it with a 200-row list and the
 * layout that skips rows out of view, and checks that painting, places and taps still agree there.
 */
#include "engine/render/pointer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/lists.h"
#include "engine/ui/style.h"
#include "engine/ui/view.h"
#include "engine/ui/widgets.h"

namespace corvane::engine::render {
namespace {

using ui::Rect;
using ui::Vec2;

class PointerTest : public testing::Test {
 protected:
  GameObject canvas{"Canvas"};
  PointerInput pointer;
  int clicks = 0;

  // With both anchors and the pivot at zero, r is the rectangle's offset from the parent's top
  // left corner plus its size. Offsets add up through the tree: a child at 100, 100 in a parent at
  // 100, 100 lands at 200, 200.
  static GameObject& placed(GameObject& parent, const std::string& name, Rect r) {
    auto& object = parent.addChild(name);
    auto& rt = object.addComponent<ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.anchoredPosition = {r.x, r.y};
    rt.sizeDelta = {r.width, r.height};
    return object;
  }
  ui::Button& button(GameObject& parent, const std::string& name, Rect r) {
    auto& b = placed(parent, name, r).addComponent<ui::Button>();
    b.addClickListener([this] { ++clicks; });
    return b;
  }
  // Layout has to run before paintOrder, which works from the rectangles it sets.
  std::vector<PaintItem> items() {
    const Rect phone{0, 0, 1080, 1920};
    ui::layoutTree(canvas, phone);
    return paintOrder({&canvas}, phone);
  }
  PointerHit send(PointerPhase phase, Vec2 p) { return pointer.handle(phase, p, items()); }
  PointerHit click(Vec2 p) {
    send(PointerPhase::Press, p);
    return send(PointerPhase::Release, p);
  }
};

// The point 150, 120 lies in both buttons, and the later sibling wins because it is painted on
// top. The label starts at 200, 200, so it is not under the finger.
TEST_F(PointerTest, AClickPressesTheTopmostWidgetAndOnlyThere) {
  button(canvas, "Below", {0, 0, 500, 500});
  auto& above = button(canvas, "Above", {100, 100, 200, 200});
  placed(above.gameObject(), "Label", {100, 100, 200, 50}).addComponent<ui::Text>().text = "Go";
  auto hit = click({150, 120});
  EXPECT_EQ(hit.object, &above.gameObject());
  EXPECT_TRUE(hit.acted);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(click({800, 800}).object, nullptr);
  EXPECT_EQ(clicks, 1);
}

// The second gesture ends 10 units from its press and still inside the button. What rules the
// click out is the move 200 units away in between, so the drag must be remembered until the
// release.
TEST_F(PointerTest, AReleaseElsewhereOrAfterADragPressesNothing) {
  button(canvas, "Button", {0, 0, 500, 500});
  send(PointerPhase::Press, {100, 100});
  send(PointerPhase::Release, {700, 700});
  send(PointerPhase::Press, {100, 100});
  send(PointerPhase::Move, {100, 300});
  send(PointerPhase::Release, {100, 110});
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, APopUpsBackdropAndViewsNotShownKeepTheFingerOff) {
  button(canvas, "Below", {0, 0, 1080, 1920});
  auto& popup = placed(canvas, "Popup", {0, 0, 1080, 1920});
  auto& view = popup.addComponent<ui::View>();
  popup.addComponent<ui::Backdrop>();
  button(popup, "Close", {400, 400, 200, 100});
  view.show();  // still showing: drawn, but out of reach, and its backdrop blocks
  EXPECT_EQ(click({450, 450}).object, nullptr);
  EXPECT_EQ(click({50, 50}).object, nullptr);
  view.update();
  EXPECT_EQ(click({450, 450}).object->name(), "Close");
  EXPECT_EQ(click({50, 50}).object, nullptr);
  view.hideInstantly();
  EXPECT_EQ(click({50, 50}).object->name(), "Below");
}

// The button reaches to x 1000 but the mask ends at 500, so 700 is on the button and yet out of
// reach, while 300 is inside both.
TEST_F(PointerTest, AMaskCutsWhatAFingerCanReach) {
  auto& viewport = placed(canvas, "Viewport", {0, 0, 500, 500});
  viewport.addComponent<ui::RectMask>();
  button(viewport, "Wide", {0, 0, 1000, 200});
  EXPECT_EQ(click({700, 100}).object, nullptr);
  EXPECT_EQ(click({300, 100}).object->name(), "Wide");
}

TEST_F(PointerTest, NotInteractableTakesTheTouchButDoesNothing) {
  button(canvas, "Below", {0, 0, 500, 500});
  button(canvas, "Off", {0, 0, 500, 500}).interactable = false;
  auto hit = click({100, 100});
  EXPECT_EQ(hit.object->name(), "Off");
  EXPECT_FALSE(hit.acted);
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, DraggingScrollsTheListUnderTheFingerAndSwipingTurnsTheCarousel) {
  auto& scroll = placed(canvas, "Scroll", {0, 0, 1080, 400});
  auto& list = scroll.addComponent<ui::ScrollList>();
  scroll.addComponent<ui::RectMask>();
  auto& content = scroll.addChild("Content");
  auto& rt = content.addComponent<ui::RectTransform>();
  // The default anchors stretch over the parent on both axes. Setting the maximum to 1, 0 keeps
  // the full width and leaves the height to the fitter, which takes it from the rows.
  rt.anchorMax = {1, 0};
  content.addComponent<ui::LayoutGroup>();
  content.addComponent<ui::ContentSizeFitter>();
  list.content = &content;
  for (int i = 0; i < 8; ++i) {
    auto& row = content.addChild("Row");
    row.addComponent<ui::LayoutElement>().preferredHeight = 100;
    row.addComponent<ui::Button>().addClickListener([this] { ++clicks; });
  }
  items();  // the list learns its sizes: 800 of content in 400
  send(PointerPhase::Press, {500, 300});
  auto hit = send(PointerPhase::Move, {500, 100});
  EXPECT_EQ(hit.kind, "list");
  send(PointerPhase::Release, {500, 100});
  // The finger went up 200 of the 400 units that overflow, which is half the way. The release
  // counts as the end of a drag, so the row button under it stays unpressed.
  EXPECT_FLOAT_EQ(list.position(), 0.5f);
  EXPECT_EQ(clicks, 0);

  auto& strip = placed(canvas, "Strip", {0, 1000, 1080, 400});
  auto& carousel = strip.addComponent<ui::Carousel>();
  for (int i = 0; i < 3; ++i) placed(strip, "Page", {0, 0, 600, 400});
  // A swipe of 500 to the left with 10 of vertical drift still counts as sideways, and turns one
  // page on from the first.
  send(PointerPhase::Press, {800, 1200});
  send(PointerPhase::Move, {500, 1210});
  hit = send(PointerPhase::Release, {300, 1210});
  EXPECT_EQ(hit.kind, "carousel");
  EXPECT_EQ(carousel.page(), 1u);
}

// A list far longer than its viewport, laid out and painted the way a frame is: only the rows in
// view, yet scrolling brings the others in where they belong.
class RowsInViewTest : public PointerTest {
 protected:
  static constexpr int ROWS = 200;
  // Both pointers refer to objects in the canvas tree and are set by SetUp, so they are valid for
  // the length of a test.
  ui::ScrollList* list = nullptr;
  GameObject* content = nullptr;
  // Rows count from 0, so -1 means that no row was tapped.
  int tapped = -1;

  void SetUp() override {
    // 450 of viewport for rows of 100: five rows show, the fifth in part.
    auto& scroll = placed(canvas, "Scroll", {0, 100, 1080, 450});
    list = &scroll.addComponent<ui::ScrollList>();
    scroll.addComponent<ui::RectMask>();
    content = &scroll.addChild("Content");
    auto& rt = content->addComponent<ui::RectTransform>();
    rt.anchorMax = {1, 0};
    content->addComponent<ui::LayoutGroup>();
    content->addComponent<ui::ContentSizeFitter>();
    list->content = content;
    for (int i = 0; i < ROWS; ++i) {
      auto& row = content->addChild("Row" + std::to_string(i));
      row.addComponent<ui::LayoutElement>().preferredHeight = 100;
      row.addComponent<ui::Button>().addClickListener([this, i] { tapped = i; });
      // Fills the row but for a margin, so that it is placed by the row's own layout.
      auto& label = row.addChild("Label");
      // The stretched default anchors make a negative sizeDelta an inset: in a row of 1080 by 100
      // the label is 1040 by 80 and starts 20, 10 inside it.
      label.addComponent<ui::RectTransform>().sizeDelta = {-40, -20};
      label.addComponent<ui::Text>().text = "Row " + std::to_string(i);
    }
  }
  // Uses layoutInView where the base fixture's items() uses layoutTree. Rows can be skipped once
  // their sizes are known, so tests call this twice before they look at what is painted.
  std::vector<PaintItem> inView() {
    const Rect phone{0, 0, 1080, 1920};
    ui::layoutInView(canvas, phone);
    return paintOrder({&canvas}, phone);
  }
  PointerHit sendInView(PointerPhase phase, Vec2 p) { return pointer.handle(phase, p, inView()); }
  // Keeps paint order. All labels share one name, so for the prefix "Label" the parent's name is
  // added, as in "Label@Row3".
  static std::vector<std::string> painted(const std::vector<PaintItem>& items, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& item : items) {
      const auto& name = item.object->name();
      if (name.starts_with(prefix))
        names.push_back(name + (prefix == "Label" ? "@" + item.object->parent()->name() : ""));
    }
    return names;
  }
  GameObject& row(int i) const { return *content->children()[static_cast<std::size_t>(i)]; }
};

TEST_F(RowsInViewTest, OnlyTheRowsInViewArePaintedAndTheRestKeepTheirPlaces) {
  inView();  // the first layout measures every row
  const auto items = inView();
  const std::vector<std::string> rows{"Row0", "Row1", "Row2", "Row3", "Row4"};
  EXPECT_EQ(painted(items, "Row"), rows);
  // One label for each painted row shows that a skipped row takes its children out of the paint
  // list too.
  EXPECT_EQ(painted(items, "Label").size(), rows.size());
  // A row out of view is still placed: the list's length and a row's place do not depend on it.
  EXPECT_EQ(ui::rectOf(row(150)), (Rect{0, 100 + 150 * 100, 1080, 100}));
  EXPECT_TRUE(row(150).getComponent<ui::RectTransform>()->outOfView());
  // 200 rows of 100 make 20000, less the viewport's 450 leaves 19550 to scroll.
  EXPECT_FLOAT_EQ(list->overflow(), ROWS * 100 - 450);
}

TEST_F(RowsInViewTest, ARowScrolledIntoViewIsLaidOutWhereItLandsAndTakesATap) {
  inView();
  inView();
  // To the middle of the list, rows the last layout left out with everything under them.
  list->setPosition(0.5f);
  auto items = inView();
  // Half of 19550 is 9775, so the first row in view is 97. Its top is at 100 + 9700 - 9775 = 25,
  // which leaves its last 25 units showing below the viewport's top at 100.
  const float offset = 0.5f * list->overflow();
  const int first = static_cast<int>(offset / 100);
  ASSERT_FALSE(painted(items, "Row").empty());
  EXPECT_EQ(painted(items, "Row").front(), "Row" + std::to_string(first));
  for (int i = first; i < first + 4; ++i) {
    const Rect r = ui::rectOf(row(i));
    EXPECT_FLOAT_EQ(r.y, 100 + i * 100 - offset) << i;
    EXPECT_EQ(ui::rectOf(*row(i).children()[0]), (Rect{r.x + 20, r.y + 10, r.width - 40, r.height - 20})) << i;
  }
  // Then the finger drags the list up by three rows and taps the row under it.
  sendInView(PointerPhase::Press, {500, 400});
  sendInView(PointerPhase::Move, {500, 250});
  sendInView(PointerPhase::Move, {500, 100});
  sendInView(PointerPhase::Release, {500, 100});
  items = inView();
  // Position 1 is the top of the list and 0 its end, so 1 - position is the share scrolled past.
  // The offset grows from 9775 to 10075 and the difference comes out as -300.
  const float moved = 0.5f * list->overflow() - (1.0f - list->position()) * list->overflow();
  EXPECT_NEAR(moved, -300, 0.01);
  // Adds the 300 dragged and the finger's y of 300 to the old offset and takes off the viewport's
  // top at 100: 10275 / 100 gives row 102. That row now spans y 225 to 325, so the tap falls
  // inside it and inside its label.
  const int under = static_cast<int>((offset + 300 + 300 - 100) / 100);
  sendInView(PointerPhase::Press, {500, 300});
  const auto hit = sendInView(PointerPhase::Release, {500, 300});
  EXPECT_EQ(hit.object, &row(under));
  EXPECT_EQ(tapped, under);
  EXPECT_TRUE(ui::rectOf(*row(under).children()[0]).contains(500, 300));
}

// Row 5 starts at 600, below the viewport's end at 550, but its badge spans 530 to 570. Leaving
// rows out by their own rectangle alone would lose the badge, so what lies under a row counts as
// well, and the row is painted with it.
TEST_F(RowsInViewTest, ARowOutOfViewThatReachesIntoItIsStillPainted) {
  // A badge over the row above it: the row below the viewport shows it in the viewport's last 20.
  auto& badge = placed(row(5), "Badge", {0, -70, 100, 40});
  badge.addComponent<ui::Panel>();
  inView();
  const auto items = inView();
  EXPECT_EQ(painted(items, "Badge").size(), 1u);
  EXPECT_EQ(ui::rectOf(badge), (Rect{0, 100 + 500 - 70, 100, 40}));
  EXPECT_EQ(painted(items, "Row").back(), "Row5");
}

}  // namespace
}  // namespace corvane::engine::render
