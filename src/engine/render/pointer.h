#pragma once
// A finger on the frame: press, move and release at canvas points reach the topmost widget under
// them, as drawn (pop-up backdrops stop the search, masks cut it, screens not fully shown are out
// of reach). A press and a release on the same widget without a drag in between presses it; a
// drag moves the scrolling list under the press point, or swipes the carousel there on release.
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/ui/rect_transform.h"

namespace corvane::engine::render {

enum class PointerPhase { Press, Move, Release };

struct PointerHit {
  // The widget, list or carousel the event went to; null for none.
  GameObject* object = nullptr;
  // "button", "toggle", "input", "list", "carousel", or "none".
  std::string kind = "none";
  // The widget was pressed, the list scrolled or the carousel moved.
  bool acted = false;
};

class PointerInput {
 public:
  // Canvas units the finger may travel and still tap.
  static constexpr float DRAG_THRESHOLD = 24.0f;

  // items: the frame's paint order, laid out for the current frame.
  PointerHit handle(PointerPhase phase, ui::Vec2 point, const std::vector<PaintItem>& items);
  bool down() const { return down_; }
  // Down and past the threshold: the finger moves a list or swipes, and presses nothing.
  bool dragging() const { return down_ && dragging_; }

  // The topmost widget a finger can press at the point (null when none or blocked).
  static GameObject* widgetAt(ui::Vec2 point, const std::vector<PaintItem>& items);

 private:
  bool down_ = false;
  bool dragging_ = false;
  ui::Vec2 start_, last_;
  // Only compared with the live paint order before use: they may be gone by the next event.
  GameObject* pressed_ = nullptr;
  GameObject* list_ = nullptr;
  GameObject* carousel_ = nullptr;
};

}  // namespace corvane::engine::render
