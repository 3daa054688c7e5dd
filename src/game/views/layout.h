#pragma once
// Building screen layouts in code: each helper makes a named child object carrying one widget.
// Names are the object names the flow graph, the analytics and the host pipe see.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/style.h"
#include "engine/ui/view.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/views_controller.h"

namespace corvane::game::layout {

// A screen object with its view, hidden until the flow graph shows it.
engine::GameObject& screen(engine::GameObject& parent, const std::string& name, bool overlay = false);
engine::ui::Text& text(engine::GameObject& parent, const std::string& name, std::string initial = {});
engine::Image& image(engine::GameObject& parent, const std::string& name);
// A button; with a label, its text sits on a child object named "Text".
engine::ui::Button& button(engine::GameObject& parent, const std::string& name, std::string label = {});
engine::ui::Toggle& toggle(engine::GameObject& parent, const std::string& name);

}  // namespace corvane::game::layout

// ---- Where things sit and how they look: the screens' layout files use these. -----------------

namespace corvane::game::layout {

// The house palette (red, green, blue, alpha).
namespace colour {
constexpr uint32_t BACKGROUND = 0x0B1220FFu;
constexpr uint32_t HEADER = 0x14213DFFu;
constexpr uint32_t CARD = 0x1C2B4BFFu;
constexpr uint32_t CARD_LIGHT = 0x273A63FFu;
constexpr uint32_t ACCENT = 0xF59E0BFFu;
constexpr uint32_t ACCENT_DARK = 0xB45309FFu;
constexpr uint32_t TEAL = 0x14B8A6FFu;
constexpr uint32_t TEXT = 0xF8FAFCFFu;
constexpr uint32_t MUTED = 0xA5B4CCFFu;
constexpr uint32_t DIM = 0x00000099u;
constexpr uint32_t BADGE = 0xEF4444FFu;
constexpr uint32_t TRACK = 0x0F172AFFu;
}  // namespace colour

// Canvas units of the reference phone: the header band on top, the tab bar below.
constexpr float HEADER_HEIGHT = 330.0f;
constexpr float FOOTER_HEIGHT = 190.0f;
constexpr float MARGIN = 40.0f;
// How the canvas's layers lie: screens (0), the tab bar, pop-ups, the loading screen.
constexpr int FOOTER_DRAW_ORDER = 10;
constexpr int POPUP_DRAW_ORDER = 20;
constexpr int LOADING_DRAW_ORDER = 100;

// Placement in the parent, in canvas units. All return null-safe: a missing object places nothing.
// A fixed rectangle from the parent's top-left corner.
engine::GameObject* at(engine::GameObject* object, float x, float y, float width, float height);
// From the parent's top-right corner: x is the distance of the object's right edge from the parent's.
engine::GameObject* atRight(engine::GameObject* object, float x, float y, float width, float height);
// From the parent's bottom edge: y is the distance of the object's bottom edge from the parent's.
engine::GameObject* atBottom(engine::GameObject* object, float x, float y, float width, float height);
// Across the parent's width with insets, at a fixed top and height.
engine::GameObject* span(engine::GameObject* object, float left, float top, float right, float height);
// The parent's rectangle with insets.
engine::GameObject* inset(engine::GameObject* object, float left, float top, float right, float bottom);

engine::GameObject* panel(engine::GameObject* object, uint32_t colour, float radius = 0.0f, uint32_t border = 0,
                          float borderWidth = 0);
// Text style of the object's text (or of its "Text" child, for a labelled button).
engine::GameObject* font(engine::GameObject* object, float size, uint32_t colour = colour::TEXT, bool bold = false,
                         engine::ui::TextAlign align = engine::ui::TextAlign::Center, int maxLines = 0);
// A symbol drawn on a button that has no label of its own (a close cross, a help mark).
engine::GameObject* glyph(engine::GameObject* button, const std::string& symbol, float size);
// The art an image shows until the screen's code gives it another (a template's own picture).
engine::GameObject* art(engine::GameObject* object, const std::string& address);
// A list in its viewport: the viewport clips, its content stacks rows of the given height.
void scrollList(engine::GameObject* viewport, engine::GameObject* content, float rowHeight, float spacing,
                std::function<void(engine::GameObject& row)> styleRow);
// A screen drawn as a card over the dimmed screens under it.
engine::GameObject* popupCard(engine::GameObject* screen, float left, float top, float right, float bottom);

// A group whose screens get their layout once built.
ViewsGroup withLayout(ViewsGroup group, void (*style)(engine::GameObject& canvas));

}  // namespace corvane::game::layout
