#pragma once
// The widgets screens are made of. Each is a component on its own object; what a finger can do to
// it goes through press() / setOn() / type(), the same calls the host pipe's commands make.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene.h"

namespace corvane::engine::ui {

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

class Text : public Component {
 public:
  std::string text;

  // How it is drawn: sizes in canvas units, the colour as red, green, blue, alpha.
  float fontSize = 40.0f;
  uint32_t color = 0xFFFFFFFFu;
  bool bold = false;
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  // Lines wrap at the rectangle's width; past maxLines (0: as many as the height holds) the text
  // ends in an ellipsis.
  bool wrap = true;
  int maxLines = 0;
};

// Something a finger can press. Pressing tells the pressed-state listeners first (the pointer went
// down on it), then the click listeners (it came up without a drag).
class Selectable : public Component {
 public:
  using Action = std::function<void()>;

  bool interactable = true;

  void addPressedListener(Action action) { pressed_.push_back(std::move(action)); }

 protected:
  void notifyPressed();

 private:
  std::vector<Action> pressed_;
};

class Button : public Selectable {
 public:
  void addClickListener(Action action) { clicked_.push_back(std::move(action)); }
  void press();

 private:
  std::vector<Action> clicked_;
};

class ToggleGroup;

class Toggle : public Selectable {
 public:
  using Changed = std::function<void(bool)>;

  ~Toggle() override { setGroup(nullptr); }

  bool isOn() const { return on_; }
  // Tells the change listeners when the value changes; in a group, turning on turns the others off.
  void setOn(bool on);
  // A tap: turns on a grouped toggle (a group keeps one on), flips a lone one.
  void press();
  void addChangeListener(Changed listener) { changed_.push_back(std::move(listener)); }
  void setGroup(ToggleGroup* group);
  ToggleGroup* group() const { return group_; }

 private:
  friend class ToggleGroup;
  bool on_ = false;
  ToggleGroup* group_ = nullptr;
  std::vector<Changed> changed_;
};

class ToggleGroup : public Component {
 public:
  ~ToggleGroup() override;
  const std::vector<Toggle*>& toggles() const { return toggles_; }

 private:
  friend class Toggle;
  std::vector<Toggle*> toggles_;
};

class InputField : public Selectable {
 public:
  using Changed = std::function<void(const std::string&)>;

  // 0: no limit. Counted in characters (UTF-8 code points), as typing counts them.
  std::size_t characterLimit = 0;

  const std::string& value() const { return value_; }
  // Sets the value from code; the limit does not apply.
  void setValue(std::string value);
  // Replaces the value as typing would: cut at the character limit, then the listeners.
  void type(const std::string& text);
  void addChangeListener(Changed listener) { changed_.push_back(std::move(listener)); }

 private:
  std::string value_;
  std::vector<Changed> changed_;
};

}  // namespace corvane::engine::ui
