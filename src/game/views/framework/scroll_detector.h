#pragma once
// Tells a tap on a list cell from a scroll of the list: the tap action runs on release only when
// the list was not dragged since the pointer went down.
#include <functional>

#include "engine/scene.h"
#include "engine/ui/widgets.h"

namespace corvane::game {

class ScrollDetector : public engine::Component {
 public:
  void onTouch(std::function<void()> callback) { touched_ = std::move(callback); }
  // A cell's button goes through the detector: pressing it arms onTap, releasing runs it unless
  // the list was dragged in between.
  void routeTapsFrom(engine::ui::Button& button, std::function<void()> onTap) {
    button.addPressedListener([this, onTap = std::move(onTap)] {
      pointerDown();
      onTouch(onTap);
    });
    button.addClickListener([this] { pointerUp(); });
  }

  void pointerDown() { isScrolling = false; }
  void beginDrag() { isScrolling = true; }
  // The action answers the press that armed it: a release uses it up, so a later pointer that
  // pressed nothing (a drag that did not move) finds none.
  void pointerUp() {
    auto action = std::move(touched_);
    touched_ = nullptr;
    if (!isScrolling && action) action();
  }

  bool isScrolling = false;

 private:
  std::function<void()> touched_;
};

}  // namespace corvane::game
