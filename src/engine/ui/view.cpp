/*
 * Runs a view's visibility as a small state machine: show and hide enter a passing state, and the
 * next update settles it. Changes go through setState, which stores the state before telling the
 * listeners.
 */
#include "engine/ui/view.h"

namespace corvane::engine::ui {

namespace {
// Shared by all views and raised before use, so 0 means never shown.
uint64_t nextShownOrder = 0;
}

std::string_view visibilityName(VisibilityState state) {
  switch (state) {
    case VisibilityState::Visible: return "Visible";
    case VisibilityState::IsHiding: return "IsHiding";
    case VisibilityState::Hidden: return "Hidden";
    case VisibilityState::IsShowing: return "IsShowing";
  }
  return "Unknown";
}

void View::show() {
  if (state_ == VisibilityState::Visible || state_ == VisibilityState::IsShowing) return;
  shownOrder_ = ++nextShownOrder;
  setState(VisibilityState::IsShowing);
}

void View::reshow() {
  if (state_ != VisibilityState::Visible) {
    show();
    return;
  }
  // The shown order is kept, so the view does not rise above those shown after it.
  setState(VisibilityState::IsShowing);
}

void View::hide() {
  if (state_ == VisibilityState::Hidden || state_ == VisibilityState::IsHiding) return;
  setState(VisibilityState::IsHiding);
}

void View::hideInstantly() {
  if (state_ == VisibilityState::Hidden) return;
  setState(VisibilityState::Hidden);
}

void View::update() {
  // One step per update: a hide requested by a listener here waits for the next one.
  if (state_ == VisibilityState::IsShowing) setState(VisibilityState::Visible);
  else if (state_ == VisibilityState::IsHiding) setState(VisibilityState::Hidden);
}

void View::setState(VisibilityState state) {
  state_ = state;
  // A listener may add listeners; those hear the next change.
  const std::size_t count = listeners_.size();
  const uint64_t generation = listenersGeneration_;
  for (std::size_t i = 0; i < count && generation == listenersGeneration_; ++i) {
    // Copied because the listener may grow or clear the vector while it runs.
    auto listener = listeners_[i];
    listener(state);
  }
}

View* viewOf(const GameObject& object) {
  for (const GameObject* at = &object; at; at = at->parent()) {
    if (auto* view = at->getComponent<View>()) return view;
  }
  return nullptr;
}

}  // namespace corvane::engine::ui
