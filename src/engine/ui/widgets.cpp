/*
 * Turns a press, a toggle change or typed text into listener calls. State is stored before the
 * change listeners run, so a listener that reads the widget sees the new value, and setting an
 * equal value calls nobody. Toggles and their group point at each other without owning; setGroup
 * and both destructors keep the two ends in step.
 */
#include "engine/ui/widgets.h"

#include <algorithm>

namespace corvane::engine::ui {

namespace {
template <class List, class... Args>
void callAll(const List& list, Args&&... args) {
  // A copy, so a listener that adds listeners does not disturb the walk.
  auto copy = list;
  for (auto& f : copy) f(args...);
}
}  // namespace

void Selectable::notifyPressed() { callAll(pressed_); }

void Button::press() {
  notifyPressed();
  callAll(clicked_);
}

void Toggle::setOn(bool on) {
  if (on_ == on) return;
  on_ = on;
  if (on && group_) {
    for (auto* other : group_->toggles_) {
      // The nested call passes false, so it skips this loop and goes no deeper.
      if (other != this) other->setOn(false);
    }
  }
  callAll(changed_, on_);
}

void Toggle::press() {
  notifyPressed();
  if (group_) setOn(true);
  else setOn(!on_);
}

void Toggle::setGroup(ToggleGroup* group) {
  if (group_) {
    auto& list = group_->toggles_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  group_ = group;
  if (group_) group_->toggles_.push_back(this);
}

ToggleGroup::~ToggleGroup() {
  for (auto* toggle : toggles_) toggle->group_ = nullptr;
}

void InputField::setValue(std::string value) {
  if (value_ == value) return;
  value_ = std::move(value);
  callAll(changed_, value_);
}

void InputField::type(const std::string& text) {
  notifyPressed();
  std::string cut = text;
  if (characterLimit > 0) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < cut.size(); ++i) {
      // A byte that starts a character (not a UTF-8 continuation byte).
      if ((static_cast<unsigned char>(cut[i]) & 0xC0) != 0x80 && ++characters > characterLimit) {
        // i is the first byte past the limit: with limit 2, "aéb" is cut at byte 3, leaving "aé".
        cut.resize(i);
        break;
      }
    }
  }
  setValue(std::move(cut));
}

}  // namespace corvane::engine::ui
