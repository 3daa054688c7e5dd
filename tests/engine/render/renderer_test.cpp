/*
 * Renders small hand-placed scenes into a memory buffer and checks single pixels, whole pictures
 * and the report the renderer leaves after each draw. The scenes use canvas units, ten to a pixel,
 * and at() turns a canvas point into its pixel's colour. The report names images without art and
 * texts that need more room, and describes the latest draw, so it must be read before the next
 * one.
 */
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/asset_system.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/style.h"
#include "engine/ui/view.h"

namespace corvane::engine::render {
namespace {

using ui::Rect;

// A small canvas (108 x 192 pixels: a tenth of the reference phone) with objects placed by hand.
class RendererTest : public testing::Test {
 protected:
  static constexpr int W = 108, H = 192;
  GameObject canvas{"Canvas"};
  Renderer renderer;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<std::size_t>(W) * H * 4);

  // The asset system is one shared instance, so its root is set before each test for sprite paths
  // such as "Art/Sprites/Placeholder.png" to resolve.
  void SetUp() override { AssetSystem::instance().setRoot(std::filesystem::path(CORVANE_SOURCE_DIR) / "assets"); }

  GameObject& placed(GameObject& parent, const std::string& name, Rect r) {
    auto& object = parent.addChild(name);
    auto& rt = object.addComponent<ui::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.anchoredPosition = {r.x, r.y};
    rt.sizeDelta = {r.width, r.height};
    return object;
  }
  ui::Panel& panel(GameObject& parent, Rect r, uint32_t color) {
    auto& p = placed(parent, "Panel", r).addComponent<ui::Panel>();
    p.color = color;
    return p;
  }
  // The assertion returns from draw() alone: after a failed render the test is marked failed but
  // its remaining lines still run.
  void draw() { ASSERT_TRUE(renderer.render({&canvas}, pixels.data(), W, H, W * 4)); }
  // Red, green, blue, alpha at a canvas point (canvas units: ten per pixel).
  uint32_t at(float cx, float cy) const {
    // The point 300, 200 is pixel 30, 20 and byte (20 * 108 + 30) * 4 = 8760. Nothing checks the
    // range, so x must stay below 1080 and y below 1920.
    const std::size_t i = (static_cast<std::size_t>(cy / 10) * W + static_cast<std::size_t>(cx / 10)) * 4;
    // Puts the bytes together by shifts, so the result compares directly with colours written as
    // 0xRRGGBBAA whatever the machine's byte order.
    return (uint32_t{pixels[i]} << 24) | (uint32_t{pixels[i + 1]} << 16) | (uint32_t{pixels[i + 2]} << 8) |
           pixels[i + 3];
  }
};

TEST_F(RendererTest, PanelsFillTheirRectangleInRgbaByteOrder) {
  panel(canvas, {100, 100, 500, 300}, 0xFF8000FFu);
  draw();
  EXPECT_EQ(at(300, 200), 0xFF8000FFu);
  EXPECT_EQ(pixels[(15 * W + 30) * 4 + 0], 0xFF);  // red first in memory
  EXPECT_NE(at(700, 200), 0xFF8000FFu);
}

TEST_F(RendererTest, AMaskClipsWhatLiesBelowIt) {
  auto& masked = placed(canvas, "Mask", {0, 0, 500, 500});
  masked.addComponent<ui::RectMask>();
  panel(masked, {0, 0, 1000, 1000}, 0x00FF00FFu);
  draw();
  EXPECT_EQ(at(250, 250), 0x00FF00FFu);
  EXPECT_NE(at(750, 250), 0x00FF00FFu);
  // Switching the mask off shows that the panel does reach 750 and that the mask alone kept it
  // away before.
  masked.getComponent<ui::RectMask>()->enabled = false;
  draw();
  EXPECT_EQ(at(750, 250), 0x00FF00FFu);
}

TEST_F(RendererTest, ABarFillsItsShareAndATintColoursAnImage) {
  auto& bar = placed(canvas, "Bar", {0, 0, 1000, 100}).addComponent<Image>();
  bar.solidWhenEmpty = true;
  bar.tint = 0x0000FFFFu;
  // Half of the 1000-wide bar is filled, so 200 is inside the filled part and 800 beyond it.
  bar.fillAmount = 0.5f;
  auto& icon = placed(canvas, "Icon", {0, 500, 1080, 1080}).addComponent<Image>();
  icon.sprite = std::make_shared<Sprite>(Sprite{"Placeholder", "Art/Sprites/Placeholder.png", 0, 0});
  icon.preserveAspect = false;
  draw();
  EXPECT_EQ(at(200, 50), 0x0000FFFFu);
  EXPECT_NE(at(800, 50), 0x0000FFFFu);
  const uint32_t plain = at(540, 1040);
  icon.tint = 0xFF0000FFu;
  draw();
  const uint32_t tinted = at(540, 1040);
  // A pure red tint multiplies green and blue by zero, whatever the sprite's own colour is. The
  // mask picks out those two channels.
  EXPECT_EQ(tinted & 0x00FFFF00u, 0u) << std::hex << plain << " -> " << tinted;
  // The bar has no sprite either, but solidWhenEmpty makes that intended, so it is not reported as
  // missing.
  EXPECT_TRUE(renderer.lastReport().missingImages.empty());
}

// Covers both ways to lack art: no sprite set at all, and a sprite whose file does not exist. The
// report lists the objects in the order they are drawn.
TEST_F(RendererTest, ImagesWithoutTheirArtAreReported) {
  auto& none = placed(canvas, "NoSprite", {0, 0, 100, 100}).addComponent<Image>();
  auto& gone = placed(canvas, "Gone", {0, 0, 100, 100}).addComponent<Image>();
  gone.sprite = std::make_shared<Sprite>(Sprite{"x", "Art/Sprites/NotThere.png", 0, 0});
  draw();
  EXPECT_EQ(renderer.lastReport().missingImages,
            (std::vector<const GameObject*>{&none.gameObject(), &gone.gameObject()}));
}

struct TextCase {
  const char* name;
  const char* text;
  Rect rect;
  bool wrap;
  // 0 sets no limit, as the wrapping case that fits its height with 0 shows.
  int maxLines;
  bool overflows;
};

class TextOverflowTable : public RendererTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextOverflowTable, TellsTextsThatNeedMoreRoom) {
  const auto& c = GetParam();
  auto& text = placed(canvas, "Text", c.rect).addComponent<ui::Text>();
  text.text = c.text;
  text.wrap = c.wrap;
  text.maxLines = c.maxLines;
  draw();
  EXPECT_EQ(renderer.lastReport().overflowingTexts.size(), c.overflows ? 1u : 0u);
}

// The two height cases differ only in their box, 400 against 60. The line limit case has 800 of
// height, so its limit of 1 is what makes it overflow.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextOverflowTable,
    testing::Values(
        TextCase{"ShortLine", "Home", {0, 0, 600, 60}, false, 0, false},
        TextCase{"LongLineCut", "A rather long line of text for a narrow box", {0, 0, 300, 60}, false, 0, true},
        TextCase{"WrapsIntoTheHeight", "A rather long line of text for a box", {0, 0, 600, 400}, true, 0, false},
        TextCase{"WrapsPastTheHeight", "A rather long line of text for a box", {0, 0, 600, 60}, true, 0, true},
        TextCase{"PastItsLineLimit", "A rather long line of text for a box", {0, 0, 600, 800}, true, 1, true},
        TextCase{"NonLatinScript", "Лаборатория Εργαστήριο", {0, 0, 900, 60}, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RendererTest, TheSameStateDrawsTheSamePixels) {
  panel(canvas, {50, 50, 900, 600}, 0x334155FFu).cornerRadius = 40;
  auto& text = placed(canvas, "Text", {80, 80, 800, 200}).addComponent<ui::Text>();
  text.text = "Pixels: the same twice, ñ, Лаб and Εργ";
  auto& icon = placed(canvas, "Icon", {100, 700, 400, 400}).addComponent<Image>();
  icon.sprite = std::make_shared<Sprite>(Sprite{"Placeholder", "Art/Sprites/Placeholder.png", 0, 0});
  icon.tint = 0x80FF80C0u;
  draw();
  // A copy, because the later draw() writes into pixels again.
  const auto first = pixels;
  // A second renderer starts with nothing loaded, so equal pictures mean that the result does not
  // depend on what an earlier draw left behind.
  Renderer other;
  std::vector<uint8_t> second(pixels.size());
  ASSERT_TRUE(other.render({&canvas}, second.data(), W, H, W * 4));
  EXPECT_EQ(first, second);
  // This draws over a buffer that already holds the picture. The icon is translucent, so blending
  // it onto its old self could change the pixels.
  draw();
  EXPECT_EQ(first, pixels);
}

TEST_F(RendererTest, HiddenViewsAreNotDrawnAndABackdropDimsWhatLiesBelow) {
  panel(canvas, {0, 0, 1080, 1920}, 0xFFFFFFFFu);
  auto& popup = placed(canvas, "Popup", {0, 0, 1080, 1920});
  auto& view = popup.addComponent<ui::View>();
  popup.addComponent<ui::Backdrop>().color = 0x00000080u;
  panel(popup, {200, 200, 200, 200}, 0xFF0000FFu);
  draw();
  EXPECT_EQ(at(540, 1000), 0xFFFFFFFFu);
  view.show();
  draw();
  EXPECT_EQ(at(300, 300), 0xFF0000FFu);
  // The backdrop is black at alpha 0x80, about half, so white drops from 255 to about 127, below
  // the limit of 0x90 (144). The shift leaves just the red channel.
  EXPECT_LT(at(540, 1000) >> 24, 0x90u);
}

// A row of 108 pixels needs 432 bytes at four each, and the stride passed here is 324.
TEST_F(RendererTest, RefusesABufferTooSmall) { EXPECT_FALSE(renderer.render({&canvas}, pixels.data(), W, H, W * 3)); }

}  // namespace
}  // namespace corvane::engine::render
