/*
 * Computes where UI objects sit, in one walk down the tree. LayoutPass::node stores the rectangle
 * chosen for an object, takes its children's rectangles from its layout group or from their own
 * transforms, and recurses. Once the children are placed, it moves a list's or a carousel's
 * content and then joins up what the subtree covers, its reach. A later layout with a clip uses
 * that reach to skip the insides of list rows that stay out of sight. Sizes are measured from the
 * bottom up by preferredSize, before the rectangles are handed down.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/ui/lists.h"

namespace corvane::engine::ui {

// Holds the steps that write a RectTransform's private reach and out-of-view state, which it may
// do as a friend of that class.
struct LayoutPass {
  // clip: what the masks above let through, in the coordinates the object is laid out in (its
  // lists move it afterwards); null lays everything out. cullChildren: the object is a list's
  // content, whose children are rows.
  static void node(GameObject& object, const Rect& rect, const Rect* clip, bool cullChildren);
  // Places a row alone when what it covered last lies outside the clip; false when it must be
  // laid out.
  static bool placeOutOfView(GameObject& row, const Rect& rect, const Rect& clip);
  static void translate(GameObject& object, float dx, float dy);
};

namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// 0 left / top, 1 centre, 2 right / bottom.
int horizontalOf(Alignment a) { return static_cast<int>(a) % 3; }
// Both functions rely on the enum running row by row, three to a row: MiddleRight is 5, so 5 % 3 =
// 2 gives right and 5 / 3 = 1 gives the middle.
int verticalOf(Alignment a) { return static_cast<int>(a) / 3; }

// With start 0, space 100 and used 40 this gives 0, 30 or 60. Content larger than the space makes
// the difference negative, so centred content sticks out equally at both ends.
float alignedStart(float start, float space, float used, int where) {
  if (where == 1) return start + (space - used) / 2.0f;
  if (where == 2) return start + space - used;
  return start;
}

// Adds a default transform, which fills the parent, when there is none. dressNewChildren takes a
// missing transform as the sign of a new child, so it has to run before this is called on that
// child.
RectTransform& transformOf(GameObject& object) {
  if (auto* rt = object.getComponent<RectTransform>()) return *rt;
  return object.addComponent<RectTransform>();
}

Rect unite(const Rect& a, const Rect& b) {
  const float left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  return Rect{left, top, std::max(a.right(), b.right()) - left, std::max(a.bottom(), b.bottom()) - top};
}

// Children refused here, inactive ones included, take no slot or spacing in the group; node still
// gives them a rectangle from their own transform.
bool placedByGroup(const GameObject& child) {
  if (child.destroyed() || !child.activeSelf()) return false;
  auto* element = child.getComponent<LayoutElement>();
  return !element || !element->ignoreLayout;
}

// Keeps the order of children(), which node depends on when it matches rectangles to children.
std::vector<GameObject*> groupChildren(const GameObject& object) {
  std::vector<GameObject*> out;
  for (auto& child : object.children()) {
    if (placedByGroup(*child)) out.push_back(child.get());
  }
  return out;
}

struct Preferred {
  Vec2 size;
  Vec2 flexible;
};

// A LayoutElement overrides each axis separately, and 0 counts as given. Calls preferredSize,
// which calls this in turn for the children of a group, so nested groups are measured all the way
// down.
Preferred preferredOf(const GameObject& child) {
  Preferred p;
  p.size = preferredSize(child);
  if (auto* element = child.getComponent<LayoutElement>()) {
    if (element->preferredWidth >= 0.0f) p.size.x = element->preferredWidth;
    if (element->preferredHeight >= 0.0f) p.size.y = element->preferredHeight;
    p.flexible = Vec2{element->flexibleWidth, element->flexibleHeight};
  }
  return p;
}

// A rectangle from its transform, with a fitter's preferred size along the fitted axes.
Rect ownRect(GameObject& object, const Rect& parent) {
  auto& rt = transformOf(object);
  Rect r = rt.rectIn(parent);
  if (auto* fitter = object.getComponent<ContentSizeFitter>()) {
    const Vec2 pref = preferredSize(object);
    // The pivot point stays where it is while the size changes around it: with pivot.y 0.5, a
    // height fitted from 100 to 300 moves the top from 200 to 100, while pivot.y 0 keeps the top
    // in place.
    const float refX = r.x + rt.pivot.x * r.width, refY = r.y + rt.pivot.y * r.height;
    if (fitter->fitWidth) {
      r.width = pref.x;
      r.x = refX - rt.pivot.x * r.width;
    }
    if (fitter->fitHeight) {
      r.height = pref.y;
      r.y = refY - rt.pivot.y * r.height;
    }
  }
  return r;
}

// Lays a linear group's children along one axis: axis 0 horizontal, 1 vertical.
void placeLinear(const LayoutGroup& group, const Rect& inner, const std::vector<GameObject*>& children, int axis,
                 std::vector<Rect>& out) {
  std::vector<Preferred> prefs;
  float total = 0.0f, flexTotal = 0.0f;
  for (auto* child : children) {
    prefs.push_back(preferredOf(*child));
    total += axis == 0 ? prefs.back().size.x : prefs.back().size.y;
    flexTotal += axis == 0 ? prefs.back().flexible.x : prefs.back().flexible.y;
  }
  if (!children.empty()) total += group.spacing * static_cast<float>(children.size() - 1);
  const float space = axis == 0 ? inner.width : inner.height;
  // Only space left after sizes and spacing is shared out; children are never shrunk. Width 500,
  // spacing 10, sizes 100 and 150 with shares 1 and 3: total 260, extra 240, lengths 160 and 330.
  const float extra = flexTotal > 0.0f ? std::max(0.0f, space - total) : 0.0f;
  const int mainWhere = axis == 0 ? horizontalOf(group.childAlignment) : verticalOf(group.childAlignment);
  const int crossWhere = axis == 0 ? verticalOf(group.childAlignment) : horizontalOf(group.childAlignment);
  // With flexible children the group counts as filling its space, so the alignment along the axis
  // has no effect and placing begins at the inner edge.
  float at = alignedStart(axis == 0 ? inner.x : inner.y, space, flexTotal > 0.0f ? space : total, mainWhere);
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto& p = prefs[i];
    const float flex = axis == 0 ? p.flexible.x : p.flexible.y;
    const float length = (axis == 0 ? p.size.x : p.size.y) + (flexTotal > 0.0f ? extra * flex / flexTotal : 0.0f);
    const float crossSpace = axis == 0 ? inner.height : inner.width;
    float cross = axis == 0 ? p.size.y : p.size.x;
    // A child without a size of its own across the axis, such as one with stretched anchors, takes
    // the full inner size instead of vanishing.
    if (group.controlChildCross || cross <= 0.0f) cross = crossSpace;
    const float crossAt = alignedStart(axis == 0 ? inner.y : inner.x, crossSpace, cross, crossWhere);
    out.push_back(axis == 0 ? Rect{at, crossAt, length, cross} : Rect{crossAt, at, cross, length});
    at += length + group.spacing;
  }
}

int gridColumns(const LayoutGroup& group, float innerWidth, std::size_t count) {
  int cols = group.columns;
  // n columns have only n - 1 gaps, so one spacing is added to the width first: width 340, cells
  // of 100 and spacing 20 give 360 / 120 = 3 columns.
  if (cols <= 0) cols = static_cast<int>(std::floor((innerWidth + group.spacing) / (group.cellSize.x + group.spacing)));
  cols = std::max(1, cols);
  // Columns that would stay empty are dropped, so that a short single row is aligned by the width
  // it really takes.
  if (count > 0) cols = std::min<int>(cols, static_cast<int>(count));
  return cols;
}

void placeGrid(const LayoutGroup& group, const Rect& inner, const std::vector<GameObject*>& children,
               std::vector<Rect>& out) {
  const int cols = gridColumns(group, inner.width, children.size());
  // Rounds up so that a partly filled last row counts: 7 children in 3 columns give (7 + 2) / 3 =
  // 3 rows.
  const int rows = static_cast<int>((children.size() + static_cast<std::size_t>(cols) - 1) /
                                    static_cast<std::size_t>(cols));
  const float blockW = static_cast<float>(cols) * group.cellSize.x + static_cast<float>(cols - 1) * group.spacing;
  const float blockH = static_cast<float>(rows) * group.cellSize.y +
                       static_cast<float>(std::max(0, rows - 1)) * group.rowSpacing;
  const float left = alignedStart(inner.x, inner.width, blockW, horizontalOf(group.childAlignment));
  const float top = alignedStart(inner.y, inner.height, blockH, verticalOf(group.childAlignment));
  for (std::size_t i = 0; i < children.size(); ++i) {
    const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
    out.push_back(Rect{left + static_cast<float>(col) * (group.cellSize.x + group.spacing),
                       top + static_cast<float>(row) * (group.cellSize.y + group.rowSpacing), group.cellSize.x,
                       group.cellSize.y});
  }
}

// How far a list moves content that spans top to bottom so that its position shows in the viewport.
float listShift(ScrollList& list, const Rect& viewport, float top, float bottom) {
  // The measured sizes are stored on the list as well, where its scrolling code can read them.
  list.viewportHeight = viewport.height;
  list.contentHeight = bottom - top;
  // Position 1 gives no offset and 0 the whole overflow: a viewport of 700, content of 1900 and
  // position 0.25 give 0.75 * 1200 = 900. Content that fits gets 0 at any position.
  const float offset = (1.0f - list.position()) * std::max(0.0f, list.contentHeight - viewport.height);
  // Subtracting top makes the shift relative to where the content was just laid out, so repeated
  // layouts do not add up.
  return viewport.y - offset - top;
}

// Moves a list's or a carousel's content so the position or page shows in the viewport.
void scrollContent(GameObject& object, const Rect& viewport) {
  if (auto* list = object.getComponent<ScrollList>()) {
    GameObject* content = list->content ? list->content : &object;
    float top = viewport.y, bottom = viewport.y;
    if (content != &object) {
      top = rectOf(*content).y;
      bottom = rectOf(*content).bottom();
    } else {
      // A list that is its own content is measured by its rows, and below only the rows move:
      // moving the object would take the viewport along.
      for (auto* row : list->rows()) bottom = std::max(bottom, rectOf(*row).bottom());
    }
    const float dy = listShift(*list, viewport, top, bottom);
    if (content != &object) LayoutPass::translate(*content, 0.0f, dy);
    else
      for (auto* row : list->rows()) LayoutPass::translate(*row, 0.0f, dy);
  }
  if (auto* carousel = object.getComponent<Carousel>()) {
    auto pages = carousel->pageObjects();
    // Also keeps pages.size() - 1 below from wrapping around to a huge index.
    if (pages.empty()) return;
    const Rect page = rectOf(*pages[std::min(carousel->page(), pages.size() - 1)]);
    // Brings the page's centre onto the viewport's: a page at x 2160 and 1080 wide, in a viewport
    // at 0 of the same width, gives 540 - 2700 = -2160.
    const float dx = (viewport.x + viewport.width / 2.0f) - (page.x + page.width / 2.0f);
    GameObject* content = carousel->content ? carousel->content : &object;
    if (content != &object) LayoutPass::translate(*content, dx, 0.0f);
    else
      for (auto* p : pages) LayoutPass::translate(*p, dx, 0.0f);
  }
}

void dressNewChildren(GameObject& object) {
  auto* group = object.getComponent<LayoutGroup>();
  if (!group || !group->styleChild) return;
  for (auto& child : object.children()) {
    if (!child->destroyed() && !child->getComponent<RectTransform>()) {
      // Adding the transform marks the child as dressed, so the style is applied once, and
      // styleChild finds a transform to change.
      transformOf(*child);
      group->styleChild(*child);
    }
  }
}

}  // namespace

// Insets of 20 on all sides are offsetMin (20, 20) and offsetMax (-20, -20), which give sizeDelta
// -40 on both axes and, with a centred pivot, anchoredPosition 0. The current pivot is used, so
// set the pivot first: changing it later moves the rectangle unless sizeDelta is 0.
void RectTransform::setOffsets(Vec2 offsetMin, Vec2 offsetMax) {
  sizeDelta = Vec2{offsetMax.x - offsetMin.x, offsetMax.y - offsetMin.y};
  anchoredPosition = Vec2{offsetMin.x + pivot.x * sizeDelta.x, offsetMin.y + pivot.y * sizeDelta.y};
}

Vec2 RectTransform::offsetMin() const {
  return Vec2{anchoredPosition.x - pivot.x * sizeDelta.x, anchoredPosition.y - pivot.y * sizeDelta.y};
}

Vec2 RectTransform::offsetMax() const {
  return Vec2{anchoredPosition.x + (1.0f - pivot.x) * sizeDelta.x, anchoredPosition.y + (1.0f - pivot.y) * sizeDelta.y};
}

// Finds the pivot's point between the anchors, then steps back from it by the pivot's share of the
// size. With anchors at 0 and 1, a centred pivot, sizeDelta -40 and a parent 1000 wide, the width
// is 960, refX 500 and the left edge 20.
Rect RectTransform::rectIn(const Rect& parent) const {
  const float width = (anchorMax.x - anchorMin.x) * parent.width + sizeDelta.x;
  const float height = (anchorMax.y - anchorMin.y) * parent.height + sizeDelta.y;
  const float refX = parent.x + lerp(anchorMin.x, anchorMax.x, pivot.x) * parent.width + anchoredPosition.x;
  const float refY = parent.y + lerp(anchorMin.y, anchorMax.y, pivot.y) * parent.height + anchoredPosition.y;
  return Rect{refX - pivot.x * width, refY - pivot.y * height, width, height};
}

CanvasScale CanvasScale::forFrame(int width, int height) {
  CanvasScale out;
  // At least one pixel, so that the scale is never 0 when it divides below.
  const float w = static_cast<float>(std::max(1, width)), h = static_cast<float>(std::max(1, height));
  // The smaller ratio keeps the canvas no smaller than the reference on both axes: a 540 x 1200
  // frame gives min(0.5, 0.625) = 0.5 and a canvas of 1080 x 2400.
  out.scale = std::min(w / REFERENCE_WIDTH, h / REFERENCE_HEIGHT);
  out.canvas = Rect{0.0f, 0.0f, w / out.scale, h / out.scale};
  return out;
}

Vec2 preferredSize(const GameObject& object) {
  auto* group = object.getComponent<LayoutGroup>();
  if (!group) {
    auto* rt = object.getComponent<RectTransform>();
    if (!rt) return Vec2{};
    // Only a size that does not depend on the parent's is the object's own.
    return Vec2{rt->anchorMin.x == rt->anchorMax.x ? rt->sizeDelta.x : 0.0f,
                rt->anchorMin.y == rt->anchorMax.y ? rt->sizeDelta.y : 0.0f};
  }
  const auto children = groupChildren(object);
  const float padW = group->padding.left + group->padding.right, padH = group->padding.top + group->padding.bottom;
  if (group->kind == LayoutGroup::Kind::Grid) {
    // No width to fit columns into is known here, so a grid without a fixed column count is
    // measured as a single column.
    const int cols = std::max(
        1, group->columns > 0
               ? std::min<int>(group->columns, static_cast<int>(std::max<std::size_t>(1, children.size())))
               : 1);
    const int rows = static_cast<int>((children.size() + static_cast<std::size_t>(cols) - 1) /
                                      static_cast<std::size_t>(cols));
    return Vec2{padW + static_cast<float>(cols) * group->cellSize.x + static_cast<float>(cols - 1) * group->spacing,
                padH + static_cast<float>(rows) * group->cellSize.y +
                    static_cast<float>(std::max(0, rows - 1)) * group->rowSpacing};
  }
  const int axis = group->kind == LayoutGroup::Kind::Horizontal ? 0 : 1;
  float along = 0.0f, across = 0.0f;
  for (auto* child : children) {
    // Flexible shares are left out: they divide space left over, which exists only once the group
    // has a rectangle.
    const Vec2 p = preferredOf(*child).size;
    along += axis == 0 ? p.x : p.y;
    across = std::max(across, axis == 0 ? p.y : p.x);
  }
  if (!children.empty()) along += group->spacing * static_cast<float>(children.size() - 1);
  return axis == 0 ? Vec2{padW + along, padH + across} : Vec2{padW + across, padH + along};
}

void LayoutPass::translate(GameObject& object, float dx, float dy) {
  auto& rt = transformOf(object);
  rt.rect_.x += dx;
  rt.rect_.y += dy;
  rt.reach_.x += dx;
  rt.reach_.y += dy;
  // What lies under such a row was not placed with it, so it is not moved either. The row's own
  // rectangle and reach have moved together, which keeps the distance between them right for
  // placeOutOfView.
  if (rt.outOfView_) return;
  for (auto& child : object.children()) {
    if (!child->destroyed()) translate(*child, dx, dy);
  }
}

bool LayoutPass::placeOutOfView(GameObject& row, const Rect& rect, const Rect& clip) {
  auto* rt = row.getComponent<RectTransform>();
  // What lies under a row of another size would be placed anew, and may cover something else.
  if (!rt || !rt->reachKnown_ || rt->rect_.width != rect.width || rt->rect_.height != rect.height) return false;
  // Carries the old reach along by as much as the row moves: a row going from y 500 to 900 takes a
  // reach that began at 490 to 890. This has to be worked out before rect_ is overwritten below.
  const Rect reach{rt->reach_.x + rect.x - rt->rect_.x, rt->reach_.y + rect.y - rt->rect_.y, rt->reach_.width,
                   rt->reach_.height};
  // A unit of slack: the clip was moved into the content's coordinates by the list's shift, which
  // rounds.
  const Rect slack{clip.x - 1.0f, clip.y - 1.0f, clip.width + 2.0f, clip.height + 2.0f};
  const Rect seen = reach.intersect(slack);
  if (seen.width > 0.0f && seen.height > 0.0f) return false;
  rt->rect_ = rect;
  rt->reach_ = reach;
  rt->outOfView_ = true;
  return true;
}

void LayoutPass::node(GameObject& object, const Rect& rect, const Rect* clip, bool cullChildren) {
  auto& rt = transformOf(object);
  rt.setComputedRect(rect);
  // Reaching this point means a full layout, so a row that comes back into view loses its mark
  // here.
  rt.outOfView_ = false;
  Rect masked;
  if (clip) {
    if (auto* mask = object.getComponent<RectMask>(); mask && mask->enabled) {
      // Nested masks narrow the clip further. The result lives in this call's own variable, which
      // outlasts the recursion that points to it.
      masked = clip->intersect(rect);
      clip = &masked;
    }
  }
  std::vector<Rect> placed;
  std::vector<GameObject*> grouped;
  // Rows are dressed before anything is measured: a fitted list counts its new rows' heights.
  dressNewChildren(object);
  // The children's own children are included because a child's size may be measured from them
  // below, before node gets to that child.
  for (auto& child : object.children()) {
    if (!child->destroyed()) dressNewChildren(*child);
  }
  if (auto* group = object.getComponent<LayoutGroup>()) {
    grouped = groupChildren(object);
    // Padding larger than the rectangle leaves an empty inner area, not a negative size.
    const Rect inner{rect.x + group->padding.left, rect.y + group->padding.top,
                     std::max(0.0f, rect.width - group->padding.left - group->padding.right),
                     std::max(0.0f, rect.height - group->padding.top - group->padding.bottom)};
    if (group->kind == LayoutGroup::Kind::Grid) placeGrid(*group, inner, grouped, placed);
    else placeLinear(*group, inner, grouped, group->kind == LayoutGroup::Kind::Horizontal ? 0 : 1, placed);
  }
  // Only a list's own content, a child of it, is culled: what else a list or a carousel holds is
  // moved by amounts known after it is laid out, so it is laid out in full.
  auto* list = object.getComponent<ScrollList>();
  const bool moves = list || object.getComponent<Carousel>();
  // Stays null when the list scrolls its own children; these then match nothing below and are laid
  // out in full.
  GameObject* content = list && list->content != &object ? list->content : nullptr;
  // The grouped children are the children in order, less some: the next one is the only candidate.
  std::size_t next = 0;
  for (auto& child : object.children()) {
    if (child->destroyed()) continue;
    Rect childRect;
    // The slot is used up before the row may be skipped below, otherwise the rows after it would
    // get the wrong rectangles.
    if (next < grouped.size() && grouped[next] == child.get()) childRect = placed[next++];
    else childRect = ownRect(*child, rect);
    if (cullChildren && clip && placeOutOfView(*child, childRect, *clip)) continue;
    if (!moves) {
      node(*child, childRect, clip, false);
    } else if (clip && child.get() == content) {
      // The same shift scrollContent will apply afterwards, worked out early because the content's
      // rectangle is already known. The clip moves the opposite way: with a shift of -900, a clip
      // from 0 to 700 becomes 900 to 1600 among the unmoved rows.
      const float dy = listShift(*list, rect, childRect.y, childRect.bottom());
      const Rect shifted{clip->x, clip->y - dy, clip->width, clip->height};
      node(*child, childRect, &shifted, true);
    } else {
      node(*child, childRect, nullptr, false);
    }
  }
  // Has to follow the children's layout, whose rectangles it measures and moves, and come before
  // the reach is joined, so that the reach holds the moved positions.
  scrollContent(object, rect);
  Rect reach = rt.rect_;
  // Masks are not applied and inactive children count too, so the reach may be larger than what
  // shows; that can only cause a row to be laid out needlessly.
  for (auto& child : object.children()) {
    if (!child->destroyed()) reach = unite(reach, transformOf(*child).reach_);
  }
  rt.reach_ = reach;
  rt.reachKnown_ = true;
}

// Without a clip no row is skipped, so this also clears the out-of-view marks left by
// layoutInView.
void layoutTree(GameObject& object, const Rect& rect) { LayoutPass::node(object, rect, nullptr, false); }

// The rectangle itself is the outermost clip, so rows beyond it are skipped even where no mask is
// set.
void layoutInView(GameObject& object, const Rect& rect) { LayoutPass::node(object, rect, &rect, false); }

// Only reads: unlike transformOf, it never adds a transform.
Rect rectOf(const GameObject& object) {
  auto* rt = object.getComponent<RectTransform>();
  return rt ? rt->rect() : Rect{};
}

}  // namespace corvane::engine::ui
