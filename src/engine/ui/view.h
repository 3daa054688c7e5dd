#pragma once
// A screen's view in the UI framework: it is shown and hidden with an animation, and tells its
// listeners each time its visibility changes. Showing passes through IsShowing for one turn before
// Visible, hiding through IsHiding before Hidden; the object itself stays active throughout, so
// its components keep running while the view is hidden.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/scene.h"

namespace corvane::engine::ui {

enum class VisibilityState { Visible, IsHiding, Hidden, IsShowing };

std::string_view visibilityName(VisibilityState state);

class View : public Component {
 public:
  using Listener = std::function<void(VisibilityState)>;

  VisibilityState state() const { return state_; }
  bool isVisible() const { return state_ == VisibilityState::Visible; }
  bool isHidden() const { return state_ == VisibilityState::Hidden; }

  void show();
  // Shown again without having been hidden (what lay over it went away): it passes through
  // IsShowing once more, so whatever runs when a screen starts showing runs again.
  void reshow();
  void hide();
  // Without the animation: Hidden at once (a view's state at scene start).
  void hideInstantly();

  void addVisibilityListener(Listener listener) { listeners_.push_back(std::move(listener)); }
  // Screens that take over their own visibility handling drop every listener, the base screen's
  // included. Done from a listener, the change being told reaches no one after it.
  void removeVisibilityListeners() {
    listeners_.clear();
    ++listenersGeneration_;
  }

  // A pop-up over the screens shown before it: a finger cannot reach what lies beneath.
  bool overlay = false;
  // Order of the last show, across all views: what was shown later lies on top.
  uint64_t shownOrder() const { return shownOrder_; }

  void update() override;

 private:
  void setState(VisibilityState state);

  VisibilityState state_ = VisibilityState::Hidden;
  uint64_t shownOrder_ = 0;
  std::vector<Listener> listeners_;
  uint64_t listenersGeneration_ = 0;
};

// The view that holds an object: the object's own, else the nearest ancestor's.
View* viewOf(const GameObject& object);

}  // namespace corvane::engine::ui
