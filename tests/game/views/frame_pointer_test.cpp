// A finger on the frame dragging a list far longer than its viewport, the way the host sends it:
// the list follows the finger move by move, and a row the drag brings into view is drawn where it
// lands and takes a tap.
#include "game/views/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/lists.h"
#include "engine/ui/widgets.h"
#include "support/runtime_fixture.h"

namespace corvane::game {
namespace {

using engine::render::PointerPhase;
using engine::ui::Rect;

class FramePointerTest : public testing::RuntimeFixture {
 protected:
  static constexpr int ROWS = 300;
  // Rows of 100 in a viewport of 450 from y = 100, in a frame of the canvas's own size.
  static constexpr float TOP = 100.0f;

  void SetUp() override {
    auto& canvas = runtime.scenes().createObject("Canvas");
    auto& scroll = canvas.addChild("Scroll");
    auto& srt = scroll.addComponent<engine::ui::RectTransform>();
    srt.anchorMin = srt.anchorMax = srt.pivot = {0, 0};
    srt.anchoredPosition = {0, TOP};
    srt.sizeDelta = {1080, 450};
    list = &scroll.addComponent<engine::ui::ScrollList>();
    scroll.addComponent<engine::ui::RectMask>();
    content = &scroll.addChild("Content");
    content->addComponent<engine::ui::RectTransform>().anchorMax = {1, 0};
    content->addComponent<engine::ui::LayoutGroup>();
    content->addComponent<engine::ui::ContentSizeFitter>();
    list->content = content;
    for (int i = 0; i < ROWS; ++i) {
      auto& row = content->addChild("Row" + std::to_string(i));
      row.addComponent<engine::ui::LayoutElement>().preferredHeight = 100;
      row.addComponent<engine::ui::Button>().addClickListener([this, i] { tapped = i; });
      row.addChild("Label").addComponent<engine::ui::RectTransform>().sizeDelta = {-40, -20};
    }
    pixels.resize(static_cast<std::size_t>(frame::DEFAULT_WIDTH) * frame::DEFAULT_HEIGHT * 4);
    draw();
  }
  void draw() {
    ASSERT_TRUE(frame::render(pixels.data(), frame::DEFAULT_WIDTH, frame::DEFAULT_HEIGHT, frame::DEFAULT_WIDTH * 4));
  }
  // How far the content has moved up.
  float offset() const { return (1.0f - list->position()) * list->overflow(); }
  engine::GameObject& row(int i) const { return *content->children()[static_cast<std::size_t>(i)]; }

  engine::ui::ScrollList* list = nullptr;
  engine::GameObject* content = nullptr;
  std::vector<uint8_t> pixels;
  int tapped = -1;
};

TEST_F(FramePointerTest, TheListFollowsTheFingerMoveByMoveAndARowItBringsInTakesATap) {
  // Up by 30, then by 20 a move, and down again, with turns and frames in between or none.
  float y = 500;
  frame::pointer(PointerPhase::Press, 540, y);
  float travelled = 0;
  for (int move = 0; move < 40; ++move) {
    const float step = move == 0 ? -30.0f : move < 30 ? -20.0f : 10.0f;
    y += step;
    travelled -= step;
    const auto hit = frame::pointer(PointerPhase::Move, 540, y);
    EXPECT_EQ(hit.kind, "list") << move;
    EXPECT_NEAR(offset(), travelled, 0.05f) << move;
    if (move % 3 == 0) frames(1);
    if (move % 5 == 0) draw();
  }
  frame::pointer(PointerPhase::Release, 540, y);
  ASSERT_NEAR(offset(), 30 + 29 * 20 - 10 * 10, 0.05f);
  EXPECT_EQ(tapped, -1);

  // The row under y = 500 lay far below the viewport before the drag.
  draw();
  const int under = static_cast<int>((500 - TOP + offset()) / 100);
  ASSERT_GT(under, 5);
  const Rect r = engine::ui::rectOf(row(under));
  EXPECT_TRUE(r.contains(540, 500));
  EXPECT_EQ(engine::ui::rectOf(*row(under).children()[0]), (Rect{r.x + 20, r.y + 10, r.width - 40, r.height - 20}));
  frame::pointer(PointerPhase::Press, 540, 500);
  const auto hit = frame::pointer(PointerPhase::Release, 540, 500);
  EXPECT_EQ(hit.object, &row(under));
  EXPECT_EQ(tapped, under);
}

}  // namespace
}  // namespace corvane::game
