/*
 * Works out the scroll position of a list and the current page of a carousel from the live
 * children of content, or of the component's own object when content is unset. Children are
 * counted afresh when needed, and listeners are called only when the value changes.
 */
#include "engine/ui/lists.h"

#include <algorithm>

namespace corvane::engine::ui {

namespace {
std::vector<GameObject*> liveChildrenOf(const GameObject& object) {
  std::vector<GameObject*> out;
  for (auto& child : object.children()) {
    if (!child->destroyed() && child->activeSelf()) out.push_back(child.get());
  }
  return out;
}
}  // namespace

std::vector<GameObject*> ScrollList::rows() const { return liveChildrenOf(content ? *content : gameObject()); }

float ScrollList::overflow() const {
  // A negative contentHeight means the height is derived from the rows.
  const float height = contentHeight >= 0.0f ? contentHeight : static_cast<float>(rows().size()) * rowHeight;
  return std::max(0.0f, height - viewportHeight);
}

void ScrollList::drag(float dy) {
  const float over = overflow();
  if (over <= 0.0f) return;
  // Position is a fraction of the overflow: with 200 to scroll, a dy of 50 lowers it by 0.25.
  setPosition(position_ - dy / over);
}

void ScrollList::setPosition(float position) {
  const float clamped = std::clamp(position, 0.0f, 1.0f);
  if (clamped == position_) return;
  position_ = clamped;
  auto copy = listeners_;
  for (auto& listener : copy) listener(position_);
}

std::vector<GameObject*> Carousel::pageObjects() const { return liveChildrenOf(content ? *content : gameObject()); }

std::size_t Carousel::pages() const { return pageObjects().size(); }

void Carousel::update() {
  if (page_ != 0 && pages() == 0) page_ = 0;
}

void Carousel::goTo(std::size_t page) {
  const std::size_t count = pages();
  // With 3 pages, asking for 7 gives 2; with none, count - 1 would wrap around.
  const std::size_t target = count == 0 ? 0 : std::min(page, count - 1);
  const std::size_t previous = this->page();
  page_ = previous;
  if (target == previous) return;
  page_ = target;
  auto copy = listeners_;
  for (auto& listener : copy) listener(page_, previous);
}

}  // namespace corvane::engine::ui
