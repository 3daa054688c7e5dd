/*
 * Turns a press, its moves and its release into clicks, list scrolling and carousel page turns.
 * The press picks its targets from the painted items and remembers them; later phases act on
 * those, whatever lies under the pointer by then. Passing the drag threshold rules out a click for
 * the rest of the gesture.
 */
#include "engine/render/pointer.h"

#include <cmath>
#include <functional>

#include "engine/ui/lists.h"
#include "engine/ui/widgets.h"

namespace corvane::engine::render {

namespace {

// Walks from the last painted item, the one on top, back to the first. Apart from a backdrop,
// items that are not wanted do not stop the search, so one press can find both a button and the
// list behind it.
GameObject* topmost(ui::Vec2 p, const std::vector<PaintItem>& items,
                    const std::function<bool(const GameObject&)>& wanted) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const GameObject& object = *it->object;
    if (it->reachable && it->clip.contains(p.x, p.y) && ui::rectOf(object).contains(p.x, p.y) && wanted(object)) {
      return it->object;
    }
    // A pop-up's backdrop covers the whole canvas: nothing drawn before it can be reached.
    if (object.getComponent<ui::Backdrop>()) return nullptr;
  }
  return nullptr;
}

// Only compares addresses, so a remembered object that has left the items is never read through
// its pointer.
bool live(const GameObject* object, const std::vector<PaintItem>& items) {
  if (!object) return false;
  for (const auto& item : items) {
    if (item.object == object) return item.reachable;
  }
  return false;
}

const char* kindOf(const GameObject& object) {
  if (object.getComponent<ui::Toggle>()) return "toggle";
  if (object.getComponent<ui::InputField>()) return "input";
  return "button";
}

}  // namespace

GameObject* PointerInput::widgetAt(ui::Vec2 point, const std::vector<PaintItem>& items) {
  return topmost(point, items, [](const GameObject& o) { return o.getComponent<ui::Selectable>() != nullptr; });
}

PointerHit PointerInput::handle(PointerPhase phase, ui::Vec2 point, const std::vector<PaintItem>& items) {
  PointerHit hit;
  if (phase == PointerPhase::Press) {
    down_ = true;
    dragging_ = false;
    start_ = last_ = point;
    pressed_ = widgetAt(point, items);
    list_ = topmost(point, items, [](const GameObject& o) { return o.getComponent<ui::ScrollList>() != nullptr; });
    carousel_ = topmost(point, items, [](const GameObject& o) { return o.getComponent<ui::Carousel>() != nullptr; });
    if (pressed_) hit = PointerHit{pressed_, kindOf(*pressed_), false};
    else if (list_) hit = PointerHit{list_, "list", false};
    else if (carousel_) hit = PointerHit{carousel_, "carousel", false};
    return hit;
  }
  if (!down_) return hit;
  const float dx = point.x - start_.x, dy = point.y - start_.y;
  if (!dragging_ && std::hypot(dx, dy) > DRAG_THRESHOLD) dragging_ = true;
  if (dragging_ && live(list_, items)) {
    auto* list = list_->getComponent<ui::ScrollList>();
    // The content follows the finger: moving it up shows what lies further down.
    const float before = list->position();
    // A move from y 100 to y 90 drags the list by +10.
    list->drag(-(point.y - last_.y));
    hit = PointerHit{list_, "list", list->position() != before};
  }
  last_ = point;
  if (phase == PointerPhase::Move) return hit;

  down_ = false;
  if (dragging_) {
    // Judged over the whole gesture, from the press: dx -80 with dy 30 goes to the next page,
    // while equal distances turn none.
    if (live(carousel_, items) && std::fabs(dx) > std::fabs(dy)) {
      auto* carousel = carousel_->getComponent<ui::Carousel>();
      const std::size_t before = carousel->page();
      if (dx < 0) carousel->next();
      else carousel->previous();
      hit = PointerHit{carousel_, "carousel", carousel->page() != before};
    }
    return hit;
  }
  // A click needs the release on the widget that was pressed; sliding off it cancels.
  if (!live(pressed_, items) || widgetAt(point, items) != pressed_) return hit;
  GameObject* object = pressed_;
  hit = PointerHit{object, kindOf(*object), false};
  auto* selectable = object->getComponent<ui::Selectable>();
  // A widget that is not interactable is still reported, but as not acted on; so is one with
  // neither a toggle nor a button.
  if (!selectable->interactable) return hit;
  if (auto* toggle = object->getComponent<ui::Toggle>()) toggle->press();
  else if (auto* button = object->getComponent<ui::Button>()) button->press();
  else return hit;
  hit.acted = true;
  return hit;
}

}  // namespace corvane::engine::render
