#pragma once
// Building screen layouts in code: each helper makes a named child object carrying one widget.
// Names are the object names the flow graph, the analytics and the host pipe see.
#include <string>

#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/view.h"
#include "engine/ui/widgets.h"

namespace corvane::game::layout {

// A screen object with its view, hidden until the flow graph shows it.
engine::GameObject& screen(engine::GameObject& parent, const std::string& name, bool overlay = false);
engine::ui::Text& text(engine::GameObject& parent, const std::string& name, std::string initial = {});
engine::Image& image(engine::GameObject& parent, const std::string& name);
// A button; with a label, its text sits on a child object named "Text".
engine::ui::Button& button(engine::GameObject& parent, const std::string& name, std::string label = {});
engine::ui::Toggle& toggle(engine::GameObject& parent, const std::string& name);

}  // namespace corvane::game::layout
