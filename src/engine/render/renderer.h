#pragma once
// Draws the UI of the live scene: panels, images from the assets, texts and pop-up backdrops, in
// the order the screens lie on each other, clipped by rect masks. The same walk tells the pointer
// what lies under a finger. Drawing is deterministic: the same state gives the same pixels.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace corvane::engine::render {

// One object in drawing order, with the clip its masks give it (canvas units).
struct PaintItem {
  GameObject* object = nullptr;
  ui::Rect clip;
  // Under a view that is fully shown: a finger may reach it.
  bool reachable = true;
};

// Lays the roots out on the canvas for a frame of the given size; returns the canvas's scale.
// inView: only what the frame shows (ui::layoutInView), which is all that drawing and the pointer
// need; the rows it leaves out keep the rectangles they had.
ui::CanvasScale layoutFrame(const std::vector<GameObject*>& roots, int width, int height, bool inView = false);
// What the roots draw, bottom first (after layoutFrame); rows the layout found out of view are left
// out with everything under them.
std::vector<PaintItem> paintOrder(const std::vector<GameObject*>& roots, const ui::Rect& canvas);

struct FrameReport {
  // Objects whose image has no sprite or whose sprite's file cannot be read.
  std::vector<const GameObject*> missingImages;
  // Texts that need more room than their rectangle gives (they end in an ellipsis or are cut).
  std::vector<const GameObject*> overflowingTexts;
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws into the caller's buffer: 4 bytes per pixel in the order red, green, blue, alpha (alpha
  // is always 255), rows stride bytes apart. False for a buffer too small for the size.
  bool render(const std::vector<GameObject*>& roots, uint8_t* rgba, int width, int height, int stride);
  // Draws a frame and writes it as a PNG file; the error, if any.
  std::string writePng(const std::vector<GameObject*>& roots, const std::string& file, int width, int height);

  const FrameReport& lastReport() const { return report_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  FrameReport report_;
};

}  // namespace corvane::engine::render
