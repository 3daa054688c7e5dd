// One decode of a camera frame, as the scanning screen does every displayed frame: a frame at the
// screen's resolution with a player's code in it, and one without a code (the common case while
// the user is still aiming).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/devices/device_entities.h"
#include "core/devices/qr_reader.h"

namespace {

using corvane::engine::Texture2D;

std::shared_ptr<Texture2D> screenFrame(int width, int height, bool withCode) {
  auto frame = std::make_shared<Texture2D>();
  frame->width = width;
  frame->height = height;
  frame->rgba.assign(static_cast<std::size_t>(width) * height * 4, '\x80');
  if (withCode) {
    auto code = corvane::QRWriter{}.getQRTexture("c56e8e53-b383-4bda-ac5c-8d8004c64cc3", 512, 512);
    const int x0 = (width - 512) / 2, y0 = (height - 512) / 2;
    for (int y = 0; y < 512; ++y) {
      std::copy_n(&code.rgba[static_cast<std::size_t>(y) * 512 * 4], 512 * 4,
                  &frame->rgba[(static_cast<std::size_t>(y0 + y) * width + x0) * 4]);
    }
  }
  return frame;
}

void decodeFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool withCode = state.range(2) != 0;
  auto frame = screenFrame(width, height, withCode);
  corvane::QRReader reader(nullptr);
  for (auto _ : state) {
    auto codes = reader.decodeAll(*frame);
    if (withCode && codes.size() != 1) state.SkipWithError("the code was not read");
    benchmark::DoNotOptimize(codes);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(decodeFrame)
    ->ArgNames({"width", "height", "code"})
    ->Args({720, 1280, 1})
    ->Args({720, 1280, 0})
    ->Args({1080, 1920, 1})
    ->Args({1080, 1920, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
