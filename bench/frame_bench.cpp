// One main-loop turn with the trophies list open, at the demo's content and at 100 times it (every
// catalog item copied 99 times under new ids, so the list holds 100 times the rows): idle turns,
// and turns while a finger drags the list up and down through the engine's pointer input. The
// measured time is runFrame() alone; the pointer event before each scrolling turn is reported as
// "pointer_us", and drawing one frame (which the host does between turns when it shows the
// picture) is measured on its own. A turn's cost should not grow with what the scene holds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_module.h"
#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "engine/assets/asset_system.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/ui/flow.h"
#include "engine/ui/lists.h"
#include "game/game_scenes.h"
#include "game/views/frame.h"
#include "game/views/framework/loading_view.h"
#include "game/views/screen_probe.h"

using namespace corvane;
using bench::freshFolder;

namespace {

constexpr int WIDTH = 1080, HEIGHT = 1920;

nlohmann::json readJson(const std::filesystem::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// A copy's id keeps the "Unlock" / "Attempt" ending last, so that a copied mission still finds its
// copied action items.
std::string copiedId(const std::string& id, int copy) {
  const std::string tag = "Copy" + std::to_string(copy);
  for (const std::string ending : {"Unlock", "Attempt"}) {
    if (id.starts_with("action") && id.ends_with(ending)) return id.substr(0, id.size() - ending.size()) + tag + ending;
  }
  return id + tag;
}

// The demo content with its catalog taken `scale` times.
std::filesystem::path scaledContent(int scale) {
  const std::filesystem::path demo = std::filesystem::path(CORVANE_SOURCE_DIR) / "content" / "demo";
  if (scale == 1) return demo;
  const auto folder = freshFolder("content-x" + std::to_string(scale));
  for (const auto& entry : std::filesystem::directory_iterator(demo))
    std::filesystem::copy(entry.path(), folder / entry.path().filename());
  const nlohmann::json catalog = readJson(demo / "catalog.json");
  nlohmann::json scaled = catalog;
  for (int copy = 1; copy < scale; ++copy) {
    for (auto item : catalog) {
      item["id"] = copiedId(item["id"].get<std::string>(), copy);
      scaled.push_back(std::move(item));
    }
  }
  std::ofstream(folder / "catalog.json", std::ios::trunc) << scaled.dump();
  return folder;
}

bench::Emulator& emulatorFor(int scale) {
  static std::map<int, std::unique_ptr<bench::Emulator>> emulators;
  auto& slot = emulators[scale];
  if (!slot) slot = std::make_unique<bench::Emulator>(scaledContent(scale));
  return *slot;
}

// One running module past its start-up, with the trophies list in front.
class Session : public bench::ModuleSession {
 public:
  explicit Session(int scale) : ModuleSession(emulatorFor(scale).port()), scale_(scale) {
    command(R"({"cmd":"tap","path":"TabBarView/TrophiesTab"})");
    if (!until([&] { return node() == "Badges" && listed(); }))
      throw std::runtime_error("the trophies list never filled");
    // Whatever the opening started (the showing animation, the rows' first layout) is over.
    frames(30);
    std::vector<uint8_t> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
    game::frame::render(pixels.data(), WIDTH, HEIGHT, WIDTH * 4);
  }

  int scale() const { return scale_; }
  engine::ui::ScrollList* list() const {
    for (auto* list : runtime().scenes().findComponents<engine::ui::ScrollList>()) {
      if (list->gameObject().parent() && list->gameObject().parent()->name() == "Trophies") return list;
    }
    return nullptr;
  }
  std::size_t rows() const { return list() ? list()->rows().size() : 0; }

 private:
  bool listed() const { return rows() >= 9u * static_cast<std::size_t>(scale_); }

  int scale_;
};

// One module at a time can run in a process: a benchmark of the other scale starts it again.
std::unique_ptr<Session> current;

Session& session(int scale) {
  if (!current || current->scale() != scale) {
    current.reset();
    current = std::make_unique<Session>(scale);
  }
  return *current;
}

void BM_FrameIdle(benchmark::State& state) {
  auto& s = session(static_cast<int>(state.range(0)));
  for (auto _ : state) s.frame();
  state.counters["rows"] = static_cast<double>(s.rows());
  state.counters["updating"] = static_cast<double>(engine::Runtime::current().scenes().updating());
}

// The finger goes down in the middle of the list and then moves 20 pixels a turn, up for a stretch
// and back down, so that every turn scrolls the list.
void BM_FrameScrolling(benchmark::State& state) {
  auto& s = session(static_cast<int>(state.range(0)));
  auto* list = s.list();
  if (!list) return state.SkipWithError("no trophies list");
  const auto rect = game::frame::rectInFrame(list->gameObject());
  const float x = rect.x + rect.width / 2, top = rect.y + rect.height / 2;
  // The stretch stays within what the smaller list can scroll, so that no turn hits an end.
  const float step = 20.0f;
  const int stretch = std::max(1, static_cast<int>(std::min(list->overflow(), 600.0f) / step) - 1);
  list->setPosition(1.0f);
  game::frame::pointer(engine::render::PointerPhase::Press, x, top);
  float y = top;
  int moved = 0;
  double pointerSeconds = 0;
  int64_t scrolled = 0;
  for (auto _ : state) {
    const bool up = (moved / stretch) % 2 == 0;
    y += up ? -step : step;
    ++moved;
    const auto before = std::chrono::steady_clock::now();
    const float position = list->position();
    game::frame::pointer(engine::render::PointerPhase::Move, x, y);
    const auto between = std::chrono::steady_clock::now();
    s.frame();
    const auto after = std::chrono::steady_clock::now();
    if (list->position() != position) ++scrolled;
    pointerSeconds += std::chrono::duration<double>(between - before).count();
    state.SetIterationTime(std::chrono::duration<double>(after - between).count());
  }
  game::frame::pointer(engine::render::PointerPhase::Release, x, y);
  state.counters["rows"] = static_cast<double>(s.rows());
  state.counters["pointer_us"] = pointerSeconds * 1e6 / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["scrolled_share"] = static_cast<double>(scrolled) /
                                     static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// Drawing the frame, for information: the host draws between turns when it shows the picture.
void BM_RenderIdle(benchmark::State& state) {
  session(static_cast<int>(state.range(0)));
  std::vector<uint8_t> pixels(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
  for (auto _ : state) {
    if (!game::frame::render(pixels.data(), WIDTH, HEIGHT, WIDTH * 4)) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(pixels.data());
  }
}

double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void scales(benchmark::internal::Benchmark* b) {
  b->ArgName("content")->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
}

}  // namespace

BENCHMARK(BM_FrameIdle)->Apply(scales)->UseRealTime();
// A fixed count: the pointer event before each turn is not measured, and at 100 times the content it
// takes far longer than the turn, so a count chosen from the turn's time alone would run for minutes.
BENCHMARK(BM_FrameScrolling)->Apply(scales)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_RenderIdle)->Apply(scales)->UseRealTime();

// The module goes before the process's own singletons do.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  current.reset();
  return 0;
}
