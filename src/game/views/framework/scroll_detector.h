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
  void pointerUp() {
    if (!isScrolling && touched_) touched_();
  }

  bool isScrolling = false;

 private:
  std::function<void()> touched_;
};

}  // namespace corvane::game
