#pragma once
// A badge that marks something new: its icon shows exactly while isNotify is true.
#include "engine/scene.h"

namespace corvane::game {

class Notification : public engine::Component {
 public:
  engine::GameObject* icon = nullptr;

  bool isNotify() const { return notify_; }
  void setNotify(bool notify) {
    notify_ = notify;
    if (icon) icon->setActive(notify);
  }

 private:
  bool notify_ = false;
};

}  // namespace corvane::game
