#include "game/views/frame.h"

#include "engine/runtime.h"

namespace corvane::game::frame {

namespace {

struct State {
  Size size;
  engine::render::Renderer renderer;
  engine::render::PointerInput pointer;
};

State& state() {
  static State s;
  return s;
}

std::vector<engine::GameObject*> roots() {
  if (!engine::Runtime::exists()) return {};
  return engine::Runtime::current().scenes().rootObjects();
}

}  // namespace

Size size() { return state().size; }

bool render(uint8_t* rgba, int width, int height, int stride) {
  if (width <= 0 || height <= 0) return false;
  state().size = Size{width, height};
  return state().renderer.render(roots(), rgba, width, height, stride);
}

std::string screenshot(const std::string& file, int width, int height) {
  auto error = state().renderer.writePng(roots(), file, width, height);
  if (error.empty()) state().size = Size{width, height};
  return error;
}

void layout() { engine::render::layoutFrame(roots(), state().size.width, state().size.height); }

engine::render::PointerHit pointer(engine::render::PointerPhase phase, float x, float y) {
  auto all = roots();
  auto& pointer = state().pointer;
  const auto& size = state().size;
  // A finger already dragging only moves its list by what it travelled, for which the layout the
  // last frame or event made is enough: laying the list out again on every move would cost what
  // its rows do, and moves come as often as frames.
  const bool moving = phase == engine::render::PointerPhase::Move && pointer.dragging();
  const auto scale = moving ? engine::ui::CanvasScale::forFrame(size.width, size.height)
                            : engine::render::layoutFrame(all, size.width, size.height, true);
  const auto items = engine::render::paintOrder(all, scale.canvas);
  return pointer.handle(phase, scale.toCanvas(x, y), items);
}

engine::ui::Rect rectInFrame(const engine::GameObject& object) {
  return engine::ui::CanvasScale::forFrame(state().size.width, state().size.height).toFrame(engine::ui::rectOf(object));
}

const engine::render::FrameReport& lastReport() { return state().renderer.lastReport(); }

std::string pathOf(const engine::GameObject& object) {
  std::string path = object.name();
  for (const engine::GameObject* at = object.parent(); at; at = at->parent()) path = at->name() + "/" + path;
  return path;
}

}  // namespace corvane::game::frame
