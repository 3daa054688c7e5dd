#include "game/views/lab/lab_widgets.h"

#include "game/controllers/asset_address_helper.h"
#include "game/controllers/main_controller.h"

namespace corvane::game::lab {

void setShown(engine::GameObject* object, bool shown) {
  if (object) object->setActive(shown);
}

void BoundActions::attachTo(engine::ui::Button& button) {
  button.addClickListener([this] {
    // An action may bind or remove actions (a screen refilled by its own press).
    auto running = actions_;
    for (auto& action : running) action();
  });
}

}  // namespace corvane::game::lab
