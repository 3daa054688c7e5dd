#pragma once
// Tells a tap on a list cell from a scroll of the list: the tap action runs on release only when
// the list was not dragged since the pointer went down.
#include <functional>

#include "engine/scene.h"

namespace corvane::game {

class ScrollDetector : public engine::Component {
 public:
  void onTouch(std::function<void()> callback) { touched_ = std::move(callback); }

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
