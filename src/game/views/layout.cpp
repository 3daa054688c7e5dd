/*
 * Creates interface objects in code and then places and styles them. The building helpers add a
 * named child with its widget and return a reference, while the placement and look helpers take a
 * pointer that may be null and pass it back, so a call can wrap a find directly. Geometry goes
 * through the object's RectTransform, which is added on first use. Styling finds objects by the
 * names given while building, so building has to come first, and withLayout fixes that order for a
 * whole screen group.
 */
#include "game/views/layout.h"

#include "engine/assets/asset_system.h"

namespace corvane::game::layout {

engine::GameObject& screen(engine::GameObject& parent, const std::string& name, bool overlay) {
  auto& object = parent.addChild(name);
  object.addComponent<engine::ui::View>().overlay = overlay;
  // A pop-up dims what lies under it and keeps the finger off it.
  if (overlay) object.addComponent<engine::ui::Backdrop>();
  return object;
}

engine::ui::Text& text(engine::GameObject& parent, const std::string& name, std::string initial) {
  auto& widget = parent.addChild(name).addComponent<engine::ui::Text>();
  widget.text = std::move(initial);
  return widget;
}

engine::Image& image(engine::GameObject& parent, const std::string& name) {
  return parent.addChild(name).addComponent<engine::Image>();
}

engine::ui::Button& button(engine::GameObject& parent, const std::string& name, std::string label) {
  auto& object = parent.addChild(name);
  auto& widget = object.addComponent<engine::ui::Button>();
  // An empty label adds no child, so a later find("Text") on such a button has nothing to return.
  // Callers that fill the label later pass a single space instead.
  if (!label.empty()) text(object, "Text", std::move(label));
  return widget;
}

engine::ui::Toggle& toggle(engine::GameObject& parent, const std::string& name) {
  return parent.addChild(name).addComponent<engine::ui::Toggle>();
}

}  // namespace corvane::game::layout

namespace corvane::game::layout {

namespace {

// Reuses the RectTransform the object already has, so placing it a second time changes the first
// placement instead of adding another component.
engine::ui::RectTransform& transform(engine::GameObject& object) {
  if (auto* rt = object.getComponent<engine::ui::RectTransform>()) return *rt;
  return object.addComponent<engine::ui::RectTransform>();
}

// Anchors and pivot share one point, which keeps the size fixed and measures the position from
// that point of the parent: {0, 0} is its top-left corner, {1, 0} top-right and {0, 1}
// bottom-left, with y growing downwards.
engine::GameObject* anchored(engine::GameObject* object, engine::ui::Vec2 anchor, float x, float y, float width,
                             float height) {
  if (!object) return nullptr;
  auto& rt = transform(*object);
  rt.anchorMin = rt.anchorMax = rt.pivot = anchor;
  rt.anchoredPosition = {x, y};
  rt.sizeDelta = {width, height};
  return object;
}

}  // namespace

engine::GameObject* at(engine::GameObject* object, float x, float y, float width, float height) {
  return anchored(object, {0, 0}, x, y, width, height);
}

engine::GameObject* atRight(engine::GameObject* object, float x, float y, float width, float height) {
  // The sign flips because x grows to the right: x = 20 is stored as -20, which puts the object's
  // right edge 20 units inside the parent's.
  return anchored(object, {1, 0}, -x, y, width, height);
}

engine::GameObject* atBottom(engine::GameObject* object, float x, float y, float width, float height) {
  // With y = 50 the stored position is -50, so the bottom edge lies 50 units above the parent's. x
  // still counts from the left.
  return anchored(object, {0, 1}, x, -y, width, height);
}

engine::GameObject* span(engine::GameObject* object, float left, float top, float right, float height) {
  if (!object) return nullptr;
  auto& rt = transform(*object);
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 0};
  rt.pivot = {0, 0};
  // Only the width stretches with the parent. Both vertical offsets count from its top edge, so
  // top 150 with height 70 gives 150 and 220, while the right inset is negated to point inwards.
  rt.setOffsets({left, top}, {-right, top + height});
  return object;
}

engine::GameObject* inset(engine::GameObject* object, float left, float top, float right, float bottom) {
  if (!object) return nullptr;
  auto& rt = transform(*object);
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  // The two anchors are opposite corners of the parent, so the object resizes with it. Four zeros
  // fill the parent completely.
  rt.setOffsets({left, top}, {-right, -bottom});
  return object;
}

engine::GameObject* panel(engine::GameObject* object, uint32_t colourValue, float radius, uint32_t border,
                          float borderWidth) {
  if (!object) return nullptr;
  auto* p = object->getComponent<engine::ui::Panel>();
  // An existing panel is restyled instead of a second one being added. All four values are
  // written, so a call that leaves out the border also clears one set earlier.
  if (!p) p = &object->addComponent<engine::ui::Panel>();
  p->color = colourValue;
  p->cornerRadius = radius;
  p->borderColor = border;
  p->borderWidth = borderWidth;
  return object;
}

engine::GameObject* font(engine::GameObject* object, float size, uint32_t colourValue, bool bold,
                         engine::ui::TextAlign align, int maxLines) {
  if (!object) return nullptr;
  auto* text = object->getComponent<engine::ui::Text>();
  // The object's own text wins; the "Text" child is tried only when there is none. If neither
  // exists the object comes back unstyled, so nested calls still work.
  if (!text) {
    if (auto* label = object->find("Text")) text = label->getComponent<engine::ui::Text>();
  }
  if (!text) return object;
  text->fontSize = size;
  text->color = colourValue;
  text->bold = bold;
  text->align = align;
  text->maxLines = maxLines;
  return object;
}

engine::GameObject* glyph(engine::GameObject* button, const std::string& symbol, float size) {
  if (!button) return nullptr;
  // Each call adds another "Glyph" child, so call this once per object. The child gets no
  // placement here.
  auto& mark = button->addChild("Glyph");
  auto& text = mark.addComponent<engine::ui::Text>();
  text.text = symbol;
  text.fontSize = size;
  text.bold = true;
  text.wrap = false;
  return button;
}

engine::GameObject* art(engine::GameObject* object, const std::string& address) {
  auto* image = object ? object->getComponent<engine::Image>() : nullptr;
  // A sprite that is already set is kept, so this picture does not replace one the screen has
  // chosen.
  if (image && !image->sprite) {
    image->sprite = std::make_shared<const engine::Sprite>(engine::Sprite{engine::assetNameOf(address), address, 0, 0});
  }
  return object;
}

void scrollList(engine::GameObject* viewport, engine::GameObject* content, float rowHeight, float spacing,
                std::function<void(engine::GameObject& row)> styleRow) {
  if (!viewport || !content) return;
  if (!viewport->getComponent<engine::ui::RectMask>()) viewport->addComponent<engine::ui::RectMask>();
  auto& rt = transform(*content);
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 0};
  rt.pivot = {0.5f, 0};
  // With the anchors on both ends of the top edge, a zero size means no extra width beyond the
  // viewport's; the height is left to the ContentSizeFitter added below.
  rt.sizeDelta = {0, 0};
  auto& group = content->getComponent<engine::ui::LayoutGroup>() ? *content->getComponent<engine::ui::LayoutGroup>()
                                                                 : content->addComponent<engine::ui::LayoutGroup>();
  group.spacing = spacing;
  group.padding = {MARGIN, MARGIN, 20, 20};
  // The callback outlives this call, so it holds the height and styleRow by value. styleRow runs
  // last and can therefore override the height set here.
  group.styleChild = [rowHeight, styleRow = std::move(styleRow)](engine::GameObject& row) {
    auto& element = row.getComponent<engine::ui::LayoutElement>() ? *row.getComponent<engine::ui::LayoutElement>()
                                                                  : row.addComponent<engine::ui::LayoutElement>();
    element.preferredHeight = rowHeight;
    if (styleRow) styleRow(row);
  };
  if (!content->getComponent<engine::ui::ContentSizeFitter>()) content->addComponent<engine::ui::ContentSizeFitter>();
}

engine::GameObject* popupCard(engine::GameObject* screen, float left, float top, float right, float bottom) {
  if (!screen) return nullptr;
  inset(screen, left, top, right, bottom);
  transform(*screen).drawOrder = POPUP_DRAW_ORDER;
  panel(screen, colour::CARD, 44, colour::CARD_LIGHT, 4);
  // Only a screen built with overlay = true has a backdrop, so any other screen gets the card
  // without the dimming.
  if (auto* backdrop = screen->getComponent<engine::ui::Backdrop>()) backdrop->color = colour::DIM;
  return screen;
}

ViewsGroup withLayout(ViewsGroup group, void (*style)(engine::GameObject& canvas)) {
  // The group's own build function is taken out and kept inside the new one. It runs first because
  // style looks up the objects it makes; a group without one is only styled. style is called
  // unchecked and must not be null.
  auto build = std::move(group.build);
  group.build = [build, style](engine::GameObject& canvas, engine::ui::FlowGraph& flow) {
    if (build) build(canvas, flow);
    style(canvas);
  };
  return group;
}

}  // namespace corvane::game::layout
