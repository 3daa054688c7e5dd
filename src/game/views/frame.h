#pragma once
// The module's picture of its screens: the frame the host last asked for (portrait
// DEFAULT_WIDTH x DEFAULT_HEIGHT until it asks), drawn from the live scene, and the finger on it.
// Frame pixels are what the host's buffer, the pipe's rectangles and pointer events count in.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/render/pointer.h"
#include "engine/render/renderer.h"

namespace corvane::game::frame {

constexpr int DEFAULT_WIDTH = 1080;
constexpr int DEFAULT_HEIGHT = 1920;

struct Size {
  int width = DEFAULT_WIDTH;
  int height = DEFAULT_HEIGHT;
};

Size size();
// Draws the live scene at the given size, which becomes the frame's.
bool render(uint8_t* rgba, int width, int height, int stride);
// The same as a PNG file; the error, if any.
std::string screenshot(const std::string& file, int width, int height);
// One pointer event at frame pixel (x, y) of the current frame.
engine::render::PointerHit pointer(engine::render::PointerPhase phase, float x, float y);
// Lays the live scene out for the current frame.
void layout();
// The object's rectangle in frame pixels, as the last layout placed it.
engine::ui::Rect rectInFrame(const engine::GameObject& object);
// What the last drawn frame found missing or cut.
const engine::render::FrameReport& lastReport();
// The object's names from its root down ("Canvas/Home/LabButton").
std::string pathOf(const engine::GameObject& object);

}  // namespace corvane::game::frame
