#pragma once
// Lists that scroll and carousels that snap to pages. The cells and pages are the children of
// the object named by `content` (the object itself when none is named).
#include <cstddef>
#include <functional>
#include <vector>

#include "engine/scene.h"

namespace corvane::engine::ui {

// A vertical list. Its position runs from 1 (top) to 0 (bottom), as a scrollbar shows it; one
// row is rowHeight pixels and the viewport shows viewportHeight of them.
class ScrollList : public Component {
 public:
  GameObject* content = nullptr;
  float rowHeight = 120.0f;
  float viewportHeight = 720.0f;
  // The content's height when a layout has measured it; negative: rows times rowHeight.
  float contentHeight = -1.0f;

  float position() const { return position_; }
  // Dragging the content up by dy pixels moves towards the bottom; a list that fits does not move.
  void drag(float dy);
  void setPosition(float position);
  std::vector<GameObject*> rows() const;
  // How far the content reaches past the viewport (0 when it fits).
  float overflow() const;

  void addScrollListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

 private:
  float position_ = 1.0f;
  std::vector<std::function<void(float)>> listeners_;
};

// A paged carousel: one page is centred at a time.
class Carousel : public Component {
 public:
  using Centred = std::function<void(std::size_t page, std::size_t previous)>;

  GameObject* content = nullptr;

  // 0 while there is no page: a carousel emptied (its pages gone, however) starts again at the
  // first page of what it is given next.
  std::size_t page() const { return pages() == 0 ? 0 : page_; }
  std::size_t pages() const;
  std::vector<GameObject*> pageObjects() const;
  // Snaps to a page (clamped to the pages there are) and tells the listeners when it changed.
  void goTo(std::size_t page);
  void next() { goTo(page() + 1); }
  void previous() { goTo(page() == 0 ? 0 : page() - 1); }
  void addCentredListener(Centred listener) { listeners_.push_back(std::move(listener)); }

  // Once every page has gone the index is cleared for good, not only while none is there.
  void update() override;

 private:
  std::size_t page_ = 0;
  std::vector<Centred> listeners_;
};

}  // namespace corvane::engine::ui
