#pragma once
// What the Lab's screens and cells do to their widgets: texts by key, art by address, and the
// actions code binds to a button and takes off again (the layout's own listeners stay).
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game::lab {

using game::setLocalizedText;
using game::setText;
using game::showSprite;
void setShown(engine::GameObject* object, bool shown);

class BoundActions {
 public:
  // Once per button, when its screen starts: a press runs whatever is bound at that moment.
  void attachTo(engine::ui::Button& button);
  void bind(std::function<void()> action) { actions_.push_back(std::move(action)); }
  void removeAll() { actions_.clear(); }
  bool empty() const { return actions_.empty(); }

 private:
  std::vector<std::function<void()>> actions_;
};

}  // namespace corvane::game::lab
