/*
 * Checks the rectangles worked out for anchored objects, canvas scaling, layout groups, scroll
 * lists and carousels, all on bare GameObjects without a runtime. A Rect is x, y, width, height,
 * with y growing downwards. The anchor and scale tests are tables with one expected result per
 * row. The layout tests call layoutTree and then read rectOf, so a changed setting or scroll
 * position shows in the rectangles only after another layoutTree.
 */
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "engine/ui/lists.h"

namespace corvane::engine::ui {
namespace {

struct AnchorCase {
  const char* name;
  Vec2 anchorMin, anchorMax, pivot, position, size;
  Rect parent;
  Rect expected;
};

class AnchorTable : public testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorTable, PlacesTheRectangleInItsParent) {
  const auto& c = GetParam();
  GameObject object("Object");
  auto& rt = object.addComponent<RectTransform>();
  rt.anchorMin = c.anchorMin, rt.anchorMax = c.anchorMax, rt.pivot = c.pivot;
  rt.anchoredPosition = c.position, rt.sizeDelta = c.size;
  EXPECT_EQ(rt.rectIn(c.parent), c.expected);
}

const Rect PHONE{0, 0, 1080, 1920};
// Its origin is not zero, so a result that forgets to add the parent's position fails.
const Rect CARD{100, 200, 800, 400};

// The anchors span a share of the parent, sizeDelta is added to that span, and the pivot says
// which point of the rectangle sits on the matching point of the span. For the inset card the
// width is 800 - 40 = 760 and x is 100 + 400 - 380 = 120. For the bottom right case x is 100 + 800
// - 10 - 200 = 690.
INSTANTIATE_TEST_SUITE_P(
    Anchors, AnchorTable,
    testing::Values(
        AnchorCase{"StretchFillsThePhone", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, PHONE, {0, 0, 1080, 1920}},
        AnchorCase{
            "StretchFillsAnOffsetCard", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, CARD, {100, 200, 800, 400}},
        AnchorCase{
            "StretchInsetBySizeDelta", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, CARD, {120, 220, 760, 360}},
        AnchorCase{"CentredFixedSize",
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0.5f, 0.5f},
                   {0, 0},
                   {200, 100},
                   CARD,
                   {400, 350, 200, 100}},
        AnchorCase{"TopLeftPivotTopLeft", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 100}, CARD, {110, 220, 200, 100}},
        AnchorCase{
            "BottomRightPivotBottomRight", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {200, 100}, CARD, {690, 480, 200, 100}},
        AnchorCase{"TopBandFullWidth", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 240}, PHONE, {0, 0, 1080, 240}},
        AnchorCase{"BottomBandFullWidth", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}, PHONE, {0, 1720, 1080, 200}},
        AnchorCase{"LeftHalf", {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, CARD, {100, 200, 400, 400}},
        AnchorCase{
            "PivotDoesNotMoveAStretchedRect", {0, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}, CARD, {100, 200, 800, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RectTransformTest, OffsetsRoundTripThroughPositionAndSize) {
  GameObject object("Object");
  auto& rt = object.addComponent<RectTransform>();
  rt.pivot = {0.25f, 0.75f};
  // Offsets are measured from the anchors, which by default span the whole parent: x is 100 + 30
  // and the width 800 - 30 - 50 = 720. The uneven pivot must cancel out of the result.
  rt.setOffsets({30, 40}, {-50, -60});
  EXPECT_EQ(rt.offsetMin(), (Vec2{30, 40}));
  EXPECT_EQ(rt.offsetMax(), (Vec2{-50, -60}));
  EXPECT_EQ(rt.rectIn(CARD), (Rect{130, 240, 720, 300}));
}

struct ScaleCase {
  const char* name;
  int width, height;
  float scale;
  Rect canvas;
};

class CanvasScaleTable : public testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScaleTable, FitsTheReferencePhoneAndCoversTheFrame) {
  const auto& c = GetParam();
  auto s = CanvasScale::forFrame(c.width, c.height);
  EXPECT_FLOAT_EQ(s.scale, c.scale);
  EXPECT_EQ(s.canvas, c.canvas);
}

// The scale is the smaller of width / 1080 and height / 1920, and the canvas is the frame divided
// by it. Landscape gives the smaller of 1.78 and 0.5625, so the canvas keeps its height of 1920
// and grows to about 3413 in width.
INSTANTIATE_TEST_SUITE_P(Frames, CanvasScaleTable,
                         testing::Values(ScaleCase{"Reference", 1080, 1920, 1.0f, {0, 0, 1080, 1920}},
                                         ScaleCase{"Half", 540, 960, 0.5f, {0, 0, 1080, 1920}},
                                         ScaleCase{"TallerPhone", 1080, 2400, 1.0f, {0, 0, 1080, 2400}},
                                         ScaleCase{"Landscape", 1920, 1080, 0.5625f, {0, 0, 1920 / 0.5625f, 1920}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A group of three children with preferred sizes 100x50, 200x80 and 150x30.
class LayoutGroupTest : public testing::Test {
 protected:
  GameObject root{"Root"};
  LayoutGroup& group = root.addComponent<LayoutGroup>();
  std::vector<GameObject*> kids;

  void SetUp() override {
    const Vec2 sizes[3] = {{100, 50}, {200, 80}, {150, 30}};
    for (int i = 0; i < 3; ++i) {
      auto& child = root.addChild("Child" + std::to_string(i));
      auto& rt = child.addComponent<RectTransform>();
      // With both anchors on one point the span is zero, so sizeDelta is the size itself.
      rt.anchorMin = rt.anchorMax = {0, 0};
      rt.sizeDelta = sizes[i];
      kids.push_back(&child);
    }
  }
  std::vector<Rect> rects() {
    layoutTree(root, Rect{0, 0, 1000, 600});
    std::vector<Rect> out;
    for (auto* k : kids) out.push_back(rectOf(*k));
    return out;
  }
};

TEST_F(LayoutGroupTest, VerticalStacksWithPaddingAndSpacingAcrossTheWidth) {
  // The order is left, right, top, bottom: rows start at x 10 and y 30 and are 1000 - 10 - 20 =
  // 970 wide. The second row begins at 30 + 50 + 5 = 85.
  group.padding = {10, 20, 30, 40};
  group.spacing = 5;
  EXPECT_EQ(rects(), (std::vector<Rect>{{10, 30, 970, 50}, {10, 85, 970, 80}, {10, 170, 970, 30}}));
  EXPECT_EQ(preferredSize(root), (Vec2{30 + 200, 70 + 160 + 10}));
}

TEST_F(LayoutGroupTest, VerticalWithOwnWidthsAlignsTheBlock) {
  group.controlChildCross = false;
  // The rows total 160 in height, so the stack starts at 600 - 160 = 440, and each row is pushed
  // to the right edge by its own width.
  group.childAlignment = Alignment::LowerRight;
  EXPECT_EQ(rects(), (std::vector<Rect>{{900, 440, 100, 50}, {800, 490, 200, 80}, {850, 570, 150, 30}}));
}

TEST_F(LayoutGroupTest, HorizontalCentresTheRowAndSharesFlexibleSpace) {
  group.kind = LayoutGroup::Kind::Horizontal;
  group.spacing = 10;
  group.childAlignment = Alignment::MiddleCenter;
  group.controlChildCross = false;
  // The row is 450 + 2 * 10 = 470 wide, which leaves 530 free and puts its start at 265. Each
  // child is centred vertically by its own height.
  EXPECT_EQ(rects(), (std::vector<Rect>{{265, 275, 100, 50}, {375, 260, 200, 80}, {585, 285, 150, 30}}));
  auto& flex = kids[1]->addComponent<LayoutElement>();
  flex.flexibleWidth = 1;
  // The free 530 units go to the one flexible child.
  EXPECT_EQ(rects()[1], (Rect{110, 260, 730, 80}));
}

TEST_F(LayoutGroupTest, IgnoredAndInactiveChildrenKeepNoSlot) {
  kids[0]->addComponent<LayoutElement>().ignoreLayout = true;
  kids[1]->setActive(false);
  auto r = rects();
  // With the first child ignored and the second inactive, the third takes the first slot.
  EXPECT_EQ(r[2], (Rect{0, 0, 1000, 30}));
  EXPECT_EQ(r[0], (Rect{-50, -25, 100, 50}));  // its own anchors: centred on the top-left corner
}

TEST_F(LayoutGroupTest, GridFillsRowsOfCells) {
  group.kind = LayoutGroup::Kind::Grid;
  group.cellSize = {300, 100};
  group.spacing = 20;
  group.rowSpacing = 10;
  group.padding = {10, 10, 10, 10};
  // 980 wide inside: three cells fit in a row, 2 when limited.
  EXPECT_EQ(rects(), (std::vector<Rect>{{10, 10, 300, 100}, {330, 10, 300, 100}, {650, 10, 300, 100}}));
  // Three cells need 3 * 300 + 2 * 20 = 940 of the 980. Limited to two, the third moves to a
  // second row at y = 10 + 100 + 10 = 120, and the preferred width is 20 + 600 + 20 = 640.
  group.columns = 2;
  EXPECT_EQ(rects()[2], (Rect{10, 120, 300, 100}));
  EXPECT_EQ(preferredSize(root), (Vec2{640, 230}));
}

TEST(ContentFitTest, AScrollListMovesItsFittedContentByRealOffsets) {
  GameObject root("Scroll");
  auto& list = root.addComponent<ScrollList>();
  auto& content = root.addChild("Content");
  auto& crt = content.addComponent<RectTransform>();
  // Stretched across the top edge with the pivot on top, the content grows downwards as the fitter
  // sets its height.
  crt.anchorMin = {0, 0}, crt.anchorMax = {1, 0}, crt.pivot = {0.5f, 0};
  auto& group = content.addComponent<LayoutGroup>();
  group.spacing = 10;
  content.addComponent<ContentSizeFitter>();
  list.content = &content;
  for (int i = 0; i < 10; ++i) {
    auto& row = content.addChild("Row");
    row.addComponent<LayoutElement>().preferredHeight = 100;
  }
  const Rect viewport{0, 500, 600, 400};
  layoutTree(root, viewport);
  // Ten rows of 100 and nine gaps of 10 make 1090, which is 690 more than the viewport's 400.
  EXPECT_EQ(rectOf(content), (Rect{0, 500, 600, 1090}));
  EXPECT_FLOAT_EQ(list.overflow(), 690);
  // Dragging by the whole overflow reaches the bottom: the last row's bottom meets the viewport's.
  list.drag(690);
  layoutTree(root, viewport);
  EXPECT_FLOAT_EQ(list.position(), 0);
  EXPECT_FLOAT_EQ(rectOf(*content.children().back()).bottom(), viewport.bottom());
  list.setPosition(0.5f);
  layoutTree(root, viewport);
  // Position 1 is the top and 0 the bottom, so 0.5 moves the content up by half the overflow, 345.
  EXPECT_FLOAT_EQ(rectOf(content).y, 500 - 345);
}

TEST(ContentFitTest, ACarouselCentresItsPage) {
  GameObject root("Carousel");
  auto& carousel = root.addComponent<Carousel>();
  auto& content = root.addChild("Pages");
  auto& group = content.addComponent<LayoutGroup>();
  group.kind = LayoutGroup::Kind::Horizontal;
  group.spacing = 20;
  carousel.content = &content;
  for (int i = 0; i < 4; ++i) content.addChild("Page").addComponent<LayoutElement>().preferredWidth = 300;
  const Rect viewport{0, 0, 1000, 300};
  layoutTree(root, viewport);
  // A centred page of 300 starts at (1000 - 300) / 2 = 350. The page after it follows 300 + 20
  // further on, at 670.
  EXPECT_FLOAT_EQ(rectOf(*content.children()[0]).x, 350);
  carousel.goTo(2);
  layoutTree(root, viewport);
  EXPECT_FLOAT_EQ(rectOf(*content.children()[2]).x, 350);
  EXPECT_FLOAT_EQ(rectOf(*content.children()[3]).x, 670);
}

}  // namespace
}  // namespace corvane::engine::ui

namespace corvane::engine::ui {
namespace {

TEST(ContentFitTest, RowsAddedSinceTheLastLayoutAreDressedBeforeTheListIsMeasured) {
  GameObject root("Scroll");
  auto& list = root.addComponent<ScrollList>();
  auto& content = root.addChild("Content");
  auto& crt = content.addComponent<RectTransform>();
  crt.anchorMax = {1, 0};
  auto& group = content.addComponent<LayoutGroup>();
  // Rows get their height only through this callback, which layout runs. Measured before it, the
  // five new rows would not yet count 100 each, and the content would miss its 500 and the list
  // its overflow of 200.
  group.styleChild = [](GameObject& row) { row.addComponent<LayoutElement>().preferredHeight = 100; };
  content.addComponent<ContentSizeFitter>();
  list.content = &content;
  const Rect viewport{0, 0, 600, 300};
  layoutTree(root, viewport);
  for (int i = 0; i < 5; ++i) content.addChild("Row");
  layoutTree(root, viewport);
  EXPECT_FLOAT_EQ(rectOf(content).height, 500);
  EXPECT_FLOAT_EQ(list.overflow(), 200);
}

}  // namespace
}  // namespace corvane::engine::ui
