#pragma once
// Where UI objects sit. Each object's rectangle is defined against its parent's the way game-engine
// UIs define it: anchors (a sub-rectangle of the parent, in fractions), a pivot, a position of the
// pivot relative to the anchors and a size added to the anchors' span. Layout groups place their
// children instead, a content-size fitter sizes an object to what its group needs, a rect mask
// clips what lies under it, and scroll lists and carousels move their content.
//
// Coordinates are y-down: (0, 0) is the top-left corner, anchors (0, 0) the parent's top-left and
// (1, 1) its bottom-right. Everything is in canvas units: the canvas is a reference portrait phone
// (REFERENCE_WIDTH x REFERENCE_HEIGHT) scaled uniformly to fit the frame, and stretched along the
// frame's longer side so that it covers it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene.h"

namespace corvane::engine::ui {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Vec2&) const = default;
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  float right() const { return x + width; }
  float bottom() const { return y + height; }
  bool contains(float px, float py) const { return px >= x && px < right() && py >= y && py < bottom(); }
  // Empty (zero-sized) when they do not overlap.
  Rect intersect(const Rect& other) const {
    const float left = std::max(x, other.x), top = std::max(y, other.y);
    const float r = std::min(right(), other.right()), b = std::min(bottom(), other.bottom());
    return Rect{left, top, std::max(0.0f, r - left), std::max(0.0f, b - top)};
  }
  bool inside(const Rect& outer, float slack = 0.5f) const {
    return x >= outer.x - slack && y >= outer.y - slack && right() <= outer.right() + slack &&
           bottom() <= outer.bottom() + slack;
  }
  bool operator==(const Rect&) const = default;
};

struct Padding {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.0f, 0.0f};
  Vec2 anchorMax{1.0f, 1.0f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;
  Vec2 sizeDelta;
  // Order among the canvas's screens: higher lies above (the loading screen over every screen).
  int drawOrder = 0;

  // The corners' distances from the anchors: offsetMin is the top-left corner relative to the
  // anchorMin point, offsetMax the bottom-right corner relative to the anchorMax point.
  void setOffsets(Vec2 offsetMin, Vec2 offsetMax);
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;

  // The rectangle in the given parent rectangle.
  Rect rectIn(const Rect& parent) const;

  // The last layout's result, in canvas units.
  const Rect& rect() const { return rect_; }
  void setComputedRect(const Rect& rect) { rect_ = rect; }
  // What the object and everything under it covered when they were last laid out, moved along
  // with the object since (canvas units).
  const Rect& reach() const { return reach_; }
  // The last layout placed the object, a row of a scrolling list, wholly outside what its masks
  // let through, and left what lies under it as it was: none of it is drawn or can be touched.
  bool outOfView() const { return outOfView_; }

 private:
  friend struct LayoutPass;
  Rect rect_;
  Rect reach_;
  bool reachKnown_ = false;
  bool outOfView_ = false;
};

// What a layout group asks of a child, instead of the child's own size. Negative: not given.
class LayoutElement : public Component {
 public:
  float preferredWidth = -1.0f;
  float preferredHeight = -1.0f;
  // Shares of the space a horizontal or vertical group has left over.
  float flexibleWidth = 0.0f;
  float flexibleHeight = 0.0f;
  // Placed by its own transform even inside a group.
  bool ignoreLayout = false;
};

class LayoutGroup : public Component {
 public:
  enum class Kind { Vertical, Horizontal, Grid };

  Kind kind = Kind::Vertical;
  Padding padding;
  float spacing = 0.0f;
  Alignment childAlignment = Alignment::UpperLeft;
  // Children take the whole inner size across the group's axis (width for a vertical group).
  bool controlChildCross = true;
  // Grid only: each cell's size and the spacing between rows; columns 0 fit as many as the width takes.
  Vec2 cellSize{100.0f, 100.0f};
  float rowSpacing = 0.0f;
  int columns = 0;
  // Dresses each child the first time it is laid out (rows the code adds later included): the
  // group's template for its rows.
  std::function<void(GameObject&)> styleChild;
};

// Sizes its object to its layout group's preferred size (the content of a scrolling list).
class ContentSizeFitter : public Component {
 public:
  bool fitWidth = false;
  bool fitHeight = true;
};

// Clips drawing and pointer hits under its object to the object's rectangle.
class RectMask : public Component {
 public:
  bool enabled = true;
};

// Drawn over the whole canvas just before its object (the dimmed screen under a pop-up); nothing
// below it can be reached by a finger.
class Backdrop : public Component {
 public:
  uint32_t color = 0x000000A0u;  // red, green, blue, alpha
};

struct CanvasScale {
  static constexpr float REFERENCE_WIDTH = 1080.0f;
  static constexpr float REFERENCE_HEIGHT = 1920.0f;

  float scale = 1.0f;  // frame pixels per canvas unit
  Rect canvas;         // the canvas rectangle, in canvas units

  static CanvasScale forFrame(int width, int height);
  Rect toFrame(const Rect& r) const { return Rect{r.x * scale, r.y * scale, r.width * scale, r.height * scale}; }
  Vec2 toCanvas(float x, float y) const { return Vec2{x / scale, y / scale}; }
};

// The size a layout group needs for its children (padding included).
Vec2 preferredSize(const GameObject& object);

// Lays out the object and everything under it in the given rectangle. An object without a
// RectTransform gets one that fills its parent.
void layoutTree(GameObject& object, const Rect& rect);
// The same for a frame that shows `rect`, but a scrolling list's rows that lie wholly outside what
// the masks let through are placed alone, not what lies under them (they are marked outOfView), so
// that a frame's layout does not grow with the rows a list holds. A row laid out before is judged
// by what it covered then; a new one, or one whose size changed, is laid out in full.
void layoutInView(GameObject& object, const Rect& rect);

// The object's last computed rectangle, in canvas units (zero before any layout).
Rect rectOf(const GameObject& object);

}  // namespace corvane::engine::ui
