#include "game/views/layout.h"

namespace corvane::game::layout {

engine::GameObject& screen(engine::GameObject& parent, const std::string& name, bool overlay) {
  auto& object = parent.addChild(name);
  object.addComponent<engine::ui::View>().overlay = overlay;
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
  if (!label.empty()) text(object, "Text", std::move(label));
  return widget;
}

engine::ui::Toggle& toggle(engine::GameObject& parent, const std::string& name) {
  return parent.addChild(name).addComponent<engine::ui::Toggle>();
}

}  // namespace corvane::game::layout
