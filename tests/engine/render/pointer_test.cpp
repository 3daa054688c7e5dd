#include "engine/render/pointer.h"

#include <gtest/gtest.h>

#include "engine/ui/lists.h"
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
  EXPECT_FLOAT_EQ(list.position(), 0.5f);
  EXPECT_EQ(clicks, 0);

  auto& strip = placed(canvas, "Strip", {0, 1000, 1080, 400});
  auto& carousel = strip.addComponent<ui::Carousel>();
  for (int i = 0; i < 3; ++i) placed(strip, "Page", {0, 0, 600, 400});
  send(PointerPhase::Press, {800, 1200});
  send(PointerPhase::Move, {500, 1210});
  hit = send(PointerPhase::Release, {300, 1210});
  EXPECT_EQ(hit.kind, "carousel");
  EXPECT_EQ(carousel.page(), 1u);
}

}  // namespace
}  // namespace corvane::engine::render
