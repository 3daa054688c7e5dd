/*
 * Turns trees of game objects into pixels in two steps: layoutFrame fits the roots to a canvas
 * scaled for the frame size, and paintOrder flattens them into a list, bottom first, which draw
 * paints item by item with Cairo and Pango. Layout has to run first, because the walk and the
 * drawing read the rectangles and out-of-view marks it leaves. render and writePng share draw and
 * differ in the surface format and in where the pixels go. The image caches in Impl last from
 * frame to frame, while the report starts empty at each draw.
 */
#include "engine/render/renderer.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "engine/assets/asset_system.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/style.h"
#include "engine/ui/view.h"

namespace corvane::engine::render {

namespace {

// Packed as 0xRRGGBBAA like the other colours here. The full alpha matters: render writes 255 for
// each pixel's alpha and relies on this opaque base.
constexpr uint32_t FRAME_BACKGROUND = 0x0B1220FFu;
constexpr const char* FONT_FAMILY = "DejaVu Sans";

// alphaFactor touches only the alpha: 0x80 with a factor of 0.45 gives 128 / 255 * 0.45, about
// 0.23. The colours go in unpremultiplied, as Cairo expects here.
void setColor(cairo_t* cr, uint32_t rgba, double alphaFactor = 1.0) {
  cairo_set_source_rgba(cr, ((rgba >> 24) & 0xFF) / 255.0, ((rgba >> 16) & 0xFF) / 255.0, ((rgba >> 8) & 0xFF) / 255.0,
                        (rgba & 0xFF) / 255.0 * alphaFactor);
}

// Multiplies channel by channel, alpha included, with 255 standing for one, so white leaves the
// other colour as it is. Adding 127 rounds to the nearest value: 128 * 127 / 255 gives 64 instead
// of 63.
uint32_t multiply(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (a >> shift) & 0xFFu, y = (b >> shift) & 0xFFu;
    out |= ((x * y + 127) / 255) << shift;
  }
  return out;
}

// Only adds the path; the caller fills, strokes or clips it. The radius is held to half the
// shorter side so that the arcs cannot overlap: 30 on a 100 by 20 rectangle becomes 10. Zero or
// less gives square corners, which also covers a border whose inset is larger than the panel's
// radius.
void roundedRect(cairo_t* cr, const ui::Rect& r, double radius) {
  radius = std::min<double>(radius, std::min(r.width, r.height) / 2.0);
  if (radius <= 0) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  const double x = r.x, y = r.y, w = r.width, h = r.height;
  // Without a new sub-path, cairo_arc would draw a line from any current point to the start of the
  // first arc.
  cairo_new_sub_path(cr);
  // With y pointing down the angles grow clockwise: top right, bottom right, bottom left, top
  // left. Cairo joins each arc to the next with the straight edge between them.
  cairo_arc(cr, x + w - radius, y + radius, radius, -G_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, G_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, G_PI / 2, G_PI);
  cairo_arc(cr, x + radius, y + radius, radius, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
}

// Drawn dimmer when the widget cannot be pressed.
double enabledFactor(const GameObject& object) {
  // Looks at this object alone. A label on a child of a disabled button keeps its full strength
  // unless it has a selectable of its own.
  auto* selectable = object.getComponent<ui::Selectable>();
  return selectable && !selectable->interactable ? 0.45 : 1.0;
}

// A child with its two sort keys: the draw order of its rect transform, then the shown order of
// its view. A missing component counts as 0.
struct Sorted {
  int order;
  uint64_t shown;
  std::size_t index;
  GameObject* object;
};

// Goes depth first and adds a parent before its children, so children cover it and a later
// sibling's whole subtree covers an earlier one's. clip and reachable are passed by value: what
// one branch narrows does not leak into its siblings.
void walk(GameObject& object, ui::Rect clip, bool reachable, std::vector<PaintItem>& out) {
  if (object.destroyed() || !object.activeSelf()) return;
  if (auto* view = object.getComponent<ui::View>()) {
    if (view->isHidden()) return;
    // A view that is neither hidden nor fully visible is still painted, but nothing under it can
    // be reached. The flag is never set back to true further down.
    if (!view->isVisible()) reachable = false;
  }
  // The mask cuts its own object as well as everything below it, and nested masks add up: a clip
  // from 0 to 100 under a mask from 50 to 200 leaves 50 to 100.
  if (auto* mask = object.getComponent<ui::RectMask>(); mask && mask->enabled)
    clip = clip.intersect(ui::rectOf(object));
  out.push_back(PaintItem{&object, clip, reachable});
  std::vector<Sorted> children;
  for (auto& child : object.children()) {
    auto* rt = child->getComponent<ui::RectTransform>();
    // Skipping here drops the child's whole subtree. A child without a rect transform has no such
    // mark and is kept.
    if (rt && rt->outOfView()) continue;
    auto* view = child->getComponent<ui::View>();
    children.push_back(Sorted{rt ? rt->drawOrder : 0, view ? view->shownOrder() : 0, children.size(), child.get()});
  }
  // The draw order wins, then the later shown view goes on top: with equal draw orders, shown
  // order 5 covers 2, and a sibling with a higher draw order covers both. The sort is stable, so
  // full ties keep the order of the children.
  std::stable_sort(children.begin(), children.end(), [](const Sorted& a, const Sorted& b) {
    return a.order != b.order ? a.order < b.order : a.shown < b.shown;
  });
  for (auto& child : children) walk(*child.object, clip, reachable, out);
}

// Builds a layout that the caller must release with g_object_unref. With limited set it is cut to
// the rectangle for drawing; without it, overflows can measure the room the text really needs.
PangoLayout* textLayout(cairo_t* cr, const ui::Text& text, const ui::Rect& r, bool limited) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  // With hinting off, glyph sizes and advances do not snap to the pixel grid, which would shift
  // line breaks as the canvas scale changes.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  // Pango has to be told, because the context's font options were changed after the layout was
  // created from it.
  pango_layout_context_changed(layout);
  cairo_font_options_destroy(options);
  PangoFontDescription* font = pango_font_description_from_string(FONT_FAMILY);
  pango_font_description_set_weight(font, text.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // An absolute size is in canvas units rather than points, so it does not depend on a screen
  // resolution. Sizes below 1 are raised to 1.
  pango_font_description_set_absolute_size(font, std::max(1.0f, text.fontSize) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.text.c_str(), static_cast<int>(text.text.size()));
  pango_layout_set_alignment(layout, text.align == ui::TextAlign::Left    ? PANGO_ALIGN_LEFT
                                     : text.align == ui::TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_CENTER);
  // Pango counts in units of 1/1024, so a width of 200 becomes 204800. The floor of 1 matters
  // because a negative width would mean no width at all.
  const int width = static_cast<int>(std::max(1.0f, r.width) * PANGO_SCALE);
  if (text.wrap) {
    pango_layout_set_width(layout, width);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (limited) {
      // A negative height is a number of lines per paragraph, a positive one a height in Pango
      // units: maxLines 2 passes -2, while no line limit passes the rectangle's height.
      pango_layout_set_height(layout, text.maxLines > 0 ? -text.maxLines : static_cast<int>(r.height * PANGO_SCALE));
      pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
  } else if (limited) {
    // With ellipsizing on and the height left at its default, each paragraph stays on one line and
    // ends in an ellipsis at this width.
    pango_layout_set_width(layout, width);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  return layout;
}

// Measures the unlimited layout, since a limited one would already have been shortened to fit.
// Width counts only for unwrapped text.
bool overflows(cairo_t* cr, const ui::Text& text, const ui::Rect& r) {
  PangoLayout* layout = textLayout(cr, text, r, false);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  const int lines = pango_layout_get_line_count(layout);
  g_object_unref(layout);
  // One unit of slack absorbs the rounding to whole pixels: in a rectangle 20 high, a text of 21
  // still fits and one of 22 does not.
  if (static_cast<float>(h) > r.height + 1.0f) return true;
  if (text.maxLines > 0 && lines > text.maxLines) return true;
  return !text.wrap && static_cast<float>(w) > r.width + 1.0f;
}

void drawText(cairo_t* cr, const ui::Text& text, const ui::Rect& r, double alpha) {
  if (text.text.empty() || r.width <= 0 || r.height <= 0) return;
  PangoLayout* layout = textLayout(cr, text, r, true);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Pango aligns lines only sideways, so the vertical offset comes from the measured height: a
  // text 20 high centred in 50 starts 15 down. A text taller than the rectangle gets a negative
  // offset and sticks out equally above and below.
  double y = r.y;
  if (text.verticalAlign == ui::TextVerticalAlign::Middle) y += (r.height - h) / 2.0;
  else if (text.verticalAlign == ui::TextVerticalAlign::Bottom) y += r.height - h;
  double x = r.x;
  // Unwrapped, unlimited layouts have no width of their own to align in.
  if (!text.wrap && pango_layout_get_width(layout) < 0) {
    if (text.align == ui::TextAlign::Center) x += (r.width - w) / 2.0;
    else if (text.align == ui::TextAlign::Right) x += r.width - w;
  }
  setColor(cr, text.color, alpha);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

// Each root is laid out against the whole canvas. The returned scale is what draw applies to turn
// canvas units into pixels.
ui::CanvasScale layoutFrame(const std::vector<GameObject*>& roots, int width, int height, bool inView) {
  const auto scale = ui::CanvasScale::forFrame(width, height);
  for (auto* root : roots) {
    if (!root || root->destroyed()) continue;
    if (inView) ui::layoutInView(*root, scale.canvas);
    else ui::layoutTree(*root, scale.canvas);
  }
  return scale;
}

// Roots are painted in the order given; unlike children they are not sorted. Each starts with the
// whole canvas as its clip. The items hold plain pointers, so use them only while the objects
// live.
std::vector<PaintItem> paintOrder(const std::vector<GameObject*>& roots, const ui::Rect& canvas) {
  std::vector<PaintItem> out;
  for (auto* root : roots) {
    if (root) walk(*root, canvas, true, out);
  }
  return out;
}

// Owns the cached surfaces. The image functions hand out borrowed pointers, which callers must not
// destroy.
struct Renderer::Impl {
  // Decoded images by address, and their tinted copies by address and tint; null when the file
  // could not be read as a PNG.
  std::map<std::string, cairo_surface_t*> plain;
  std::map<std::pair<std::string, uint32_t>, cairo_surface_t*> tinted;
  // Tints that animate would fill the cache for good: past this many, the tinted copies go.
  static constexpr std::size_t MAX_TINTED = 256;

  ~Impl() {
    for (auto& [key, surface] : plain) {
      if (surface) cairo_surface_destroy(surface);
    }
    dropTinted();
  }

  // Ends the life of each tinted surface handed out before. drawImage finishes with one before it
  // asks for the next, so it never holds a dropped one.
  void dropTinted() {
    for (auto& [key, surface] : tinted) {
      if (surface) cairo_surface_destroy(surface);
    }
    tinted.clear();
  }

  // A failed load is remembered as null, so a missing file is not tried again on each frame. It
  // also means that a file appearing later is not picked up by this renderer.
  cairo_surface_t* image(const std::string& address) {
    if (auto found = plain.find(address); found != plain.end()) return found->second;
    cairo_surface_t* result = nullptr;
    if (auto path = AssetSystem::instance().resolve(address)) {
      // Cairo returns a surface even on failure and puts the error in its status; that error
      // surface is destroyed like any other.
      cairo_surface_t* loaded = cairo_image_surface_create_from_png(path->string().c_str());
      if (cairo_surface_status(loaded) == CAIRO_STATUS_SUCCESS) result = loaded;
      else cairo_surface_destroy(loaded);
    }
    plain[address] = result;
    return result;
  }

  cairo_surface_t* image(const std::string& address, uint32_t tint) {
    if (tint == 0xFFFFFFFFu) return image(address);
    const auto key = std::make_pair(address, tint);
    if (auto found = tinted.find(key); found != tinted.end()) return found->second;
    cairo_surface_t* source = image(address);
    if (!source) return nullptr;
    // Checked before the insert: with 256 copies held, the next new tint empties the cache and
    // then stands alone in it. The source lies in the plain cache and survives.
    if (tinted.size() >= MAX_TINTED) dropTinted();
    // The tint multiplies the colours and keeps the image's own transparency.
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* result = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(result);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    // The tint's own alpha is left out here and applied when drawImage paints: for 0xFF000080 the
    // copy is made with full red, and the 0x80 halves the opacity later.
    setColor(cr, tint | 0xFFu);
    cairo_paint(cr);
    // Multiplying by an opaque colour also fills the transparent pixels, so this step cuts the
    // result back to the source's alpha.
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    tinted[key] = result;
    return result;
  }

  void drawImage(cairo_t* cr, const Image& image, const ui::Rect& r, double alpha, FrameReport& report) {
    const double fill = std::clamp(static_cast<double>(image.fillAmount), 0.0, 1.0);
    if (!image.sprite) {
      // A panel on the same object is its look.
      if (image.gameObject().getComponent<ui::Panel>()) return;
      // With neither sprite nor panel, the image is either a bar of its tint, cut to the fill
      // amount, or a missing image for the report.
      if (!image.solidWhenEmpty) {
        report.missingImages.push_back(&image.gameObject());
        return;
      }
      cairo_rectangle(cr, r.x, r.y, r.width * fill, r.height);
      setColor(cr, image.tint, alpha);
      cairo_fill(cr);
      return;
    }
    cairo_surface_t* surface = this->image(image.sprite->address, image.tint);
    if (!surface) {
      report.missingImages.push_back(&image.gameObject());
      return;
    }
    const double iw = cairo_image_surface_get_width(surface), ih = cairo_image_surface_get_height(surface);
    if (iw <= 0 || ih <= 0 || r.width <= 0 || r.height <= 0) return;
    double dw = r.width, dh = r.height;
    if (image.preserveAspect) {
      // The smaller ratio lets the whole image fit: 200 by 100 in a 100 by 100 rectangle gives
      // 0.5, so it is drawn 100 by 50 and starts 25 down.
      const double k = std::min(r.width / iw, r.height / ih);
      dw = iw * k, dh = ih * k;
    }
    const double dx = r.x + (r.width - dw) / 2.0, dy = r.y + (r.height - dh) / 2.0;
    cairo_save(cr);
    if (auto* panel = image.gameObject().getComponent<ui::Panel>(); panel && panel->cornerRadius > 0) {
      // The corners follow the full rectangle, not the fitted image. The fill clip below
      // intersects with this one, so both apply.
      roundedRect(cr, r, panel->cornerRadius);
      cairo_clip(cr);
    }
    // The fill cuts the image from the right instead of squeezing it: 0.25 of a 200 wide image
    // shows its left 50 units at normal scale.
    cairo_rectangle(cr, dx, dy, dw * fill, dh);
    cairo_clip(cr);
    // The move comes before the scale; the other way round, the offset would be scaled too.
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / iw, dh / ih);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha * (image.tint & 0xFFu) / 255.0);
    cairo_restore(cr);
  }

  // A picture made at run time (a camera frame, a generated QR code), fitted into the rectangle
  // with its aspect kept. Pixels are scaled without smoothing, so a QR code's modules stay sharp
  // enough for a reader looking at the screen.
  void drawRawImage(cairo_t* cr, const ui::RawImage& raw, const ui::Rect& r, double alpha) {
    const auto frame = raw.shownFrame();
    if (!frame || frame->width <= 0 || frame->height <= 0 || r.width <= 0 || r.height <= 0) return;
    // The buffer must hold four bytes per pixel, or the loop below would read past its end.
    // Casting before multiplying keeps large sizes from overflowing int.
    if (frame->rgba.size() < static_cast<std::size_t>(frame->width) * frame->height * 4) return;
    // Rebuilt on each draw and destroyed at the end, unlike sprites, which are cached by address.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame->width, frame->height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      return;
    }
    // Writing to the pixels directly needs this flush before and the mark_dirty call after, so
    // that Cairo does not work from stale contents.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* src = reinterpret_cast<const unsigned char*>(frame->rgba.data());
    for (int y = 0; y < frame->height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < frame->width; ++x) {
        const unsigned char* p = src + (static_cast<std::size_t>(y) * frame->width + x) * 4;
        // The colours are multiplied by this alpha and rounded down: red 200 at alpha 128 is
        // stored as 200 * 128 / 255 = 100.
        const uint32_t a = p[3];
        // Cairo keeps premultiplied alpha in native-endian words.
        row[x] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
      }
    }
    cairo_surface_mark_dirty(surface);
    const double k = std::min(r.width / frame->width, r.height / frame->height);
    const double dw = frame->width * k, dh = frame->height * k;
    cairo_save(cr);
    cairo_translate(cr, r.x + (r.width - dw) / 2.0, r.y + (r.height - dh) / 2.0);
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
  }

  void draw(cairo_t* cr, const std::vector<GameObject*>& roots, int width, int height, FrameReport& report) {
    report = FrameReport{};
    const auto scale = layoutFrame(roots, width, height, true);
    setColor(cr, FRAME_BACKGROUND);
    cairo_paint(cr);
    // From here on everything is in canvas units, text included: at a scale of 2, a rectangle 10
    // wide covers 20 pixels.
    cairo_scale(cr, scale.scale, scale.scale);
    for (const auto& item : paintOrder(roots, scale.canvas)) {
      const GameObject& object = *item.object;
      const ui::Rect r = ui::rectOf(object);
      // Painted before the item's clip is set, so it covers the whole canvas even under a mask. It
      // dims what was painted earlier and lies below its own object's panel.
      if (auto* backdrop = object.getComponent<ui::Backdrop>()) {
        cairo_rectangle(cr, scale.canvas.x, scale.canvas.y, scale.canvas.width, scale.canvas.height);
        setColor(cr, backdrop->color);
        cairo_fill(cr);
      }
      // Children have items of their own, so skipping one skips nothing else. It comes before
      // cairo_save, which keeps save and restore paired.
      if (item.clip.width <= 0 || item.clip.height <= 0) continue;
      // A Cairo clip can only shrink, so without the restore at the end each item would be cut by
      // the masks of those before it.
      cairo_save(cr);
      cairo_rectangle(cr, item.clip.x, item.clip.y, item.clip.width, item.clip.height);
      cairo_clip(cr);
      const double alpha = enabledFactor(object);
      if (auto* panel = object.getComponent<ui::Panel>()) {
        uint32_t color = panel->color;
        // An onColor with zero alpha counts as not set, and the toggle keeps its normal colour.
        if (auto* toggle = object.getComponent<ui::Toggle>(); toggle && toggle->isOn() && (panel->onColor & 0xFFu))
          color = panel->onColor;
        // An image without a sprite on a panel tints the panel (a tile that glows when tapped).
        if (auto* image = object.getComponent<Image>(); image && !image->sprite) color = multiply(color, image->tint);
        roundedRect(cr, r, panel->cornerRadius);
        setColor(cr, color, alpha);
        cairo_fill(cr);
        if (panel->borderWidth > 0 && (panel->borderColor & 0xFFu)) {
          // A stroke is centred on its path, so the path moves in by half the width: a border of 4
          // runs 2 inside and its outer edge meets the rectangle. The radius shrinks by the same
          // amount to keep the curves parallel.
          const float inset = panel->borderWidth / 2.0f;
          roundedRect(cr, ui::Rect{r.x + inset, r.y + inset, r.width - 2 * inset, r.height - 2 * inset},
                      panel->cornerRadius - inset);
          setColor(cr, panel->borderColor, alpha);
          cairo_set_line_width(cr, panel->borderWidth);
          cairo_stroke(cr);
        }
      }
      // Within one object the layers go up from panel to image, raw image and text.
      if (auto* image = object.getComponent<Image>()) drawImage(cr, *image, r, alpha, report);
      if (auto* raw = object.getComponent<ui::RawImage>()) drawRawImage(cr, *raw, r, alpha);
      if (auto* text = object.getComponent<ui::Text>(); text && !text->text.empty()) {
        if (overflows(cr, *text, r)) report.overflowingTexts.push_back(&object);
        drawText(cr, *text, r, alpha);
      }
      cairo_restore(cr);
    }
  }
};

// Defined here, where Impl is complete: the unique_ptr needs the full type to delete it.
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::render(const std::vector<GameObject*>& roots, uint8_t* rgba, int width, int height, int stride) {
  // A refused call touches neither the buffer nor the last report.
  if (!rgba || width <= 0 || height <= 0 || stride < width * 4) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  impl_->draw(cr, roots, width, height, report_);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Cairo keeps native-endian premultiplied ARGB words; the frame is opaque, so only the byte
  // order changes.
  const unsigned char* source = cairo_image_surface_get_data(surface);
  const int sourceStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    // Input and output rows advance by their own strides, which may differ. Padding at the end of
    // the caller's rows is left as it was.
    const auto* in = reinterpret_cast<const uint32_t*>(source + static_cast<std::ptrdiff_t>(y) * sourceStride);
    uint8_t* out = rgba + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = in[x];
      // Shifting whole words works on either byte order: the background 0xFF0B1220 comes out as
      // 0B, 12, 20, FF.
      out[4 * x + 0] = static_cast<uint8_t>(p >> 16);
      out[4 * x + 1] = static_cast<uint8_t>(p >> 8);
      out[4 * x + 2] = static_cast<uint8_t>(p);
      out[4 * x + 3] = 255;
    }
  }
  cairo_surface_destroy(surface);
  return true;
}

std::string Renderer::writePng(const std::vector<GameObject*>& roots, const std::string& file, int width, int height) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return "the size must be between 1 and 8192 pixels";
  // A surface without alpha is enough for an opaque frame.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  impl_->draw(cr, roots, width, height, report_);
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return std::string("cannot write ") + file + ": " + cairo_status_to_string(status);
  // An empty string means that the file was written.
  return {};
}

}  // namespace corvane::engine::render
