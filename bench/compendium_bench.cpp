// Building a player's compendium: the catalog/inventory join, every item's current state, and the
// sorted list of every item class, for catalogs of 1,000 and 10,000 items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/models/catalog.h"

using namespace corvane;

namespace {

constexpr PVuxCatalogItemClass CLASSES[] = {PVuxCatalogItemClass::achievement, PVuxCatalogItemClass::elemental,
                                            PVuxCatalogItemClass::launcher,    PVuxCatalogItemClass::loot,
                                            PVuxCatalogItemClass::mission,     PVuxCatalogItemClass::perk,
                                            PVuxCatalogItemClass::skin,        PVuxCatalogItemClass::ultimate};

TextDetail text(const char* locale, const std::string& name) {
  TextDetail t;
  t.locale = locale;
  t.name = name;
  t.summary = "A summary line for " + name + " shown under the title.";
  t.detail = "The longer description of " + name + " shown on the detail screen of the item.";
  t.rarity = Rarity::common;
  return t;
}

State state(int64_t id, StateType type, const std::string& name) {
  State s;
  s.id = id;
  s.type = type;
  s.images = std::vector<std::string>{name, name + "_hero"};
  s.texts = std::vector<TextDetail>{text("en-US", name), text("es-ES", name + " (es)")};
  return s;
}

struct Fixture {
  Catalog catalog;
  PlayerState player;
  std::vector<std::string> viewed;
  std::vector<std::string> selected;
  TitleData title;
};

// A catalog shaped like the real one: mostly visible items with two display states, a hidden unlock
// and attempt item for every mission, and an inventory holding half as many entries.
Fixture makeFixture(std::size_t catalogSize) {
  Fixture f;
  std::mt19937 random(42);
  f.catalog.reserve(catalogSize);
  f.title.levels.emplace();
  for (int64_t level = 0; level < 30; ++level) {
    Level l;
    l.id = level;
    l.minAmount = level * 500;
    l.rewards.emplace();
    f.title.levels->push_back(std::move(l));
  }
  std::vector<std::string> visibleIds;
  while (f.catalog.size() < catalogSize) {
    const std::size_t n = f.catalog.size();
    const PVuxCatalogItemClass cls = CLASSES[n % std::size(CLASSES)];
    CatalogItem item;
    item.itemClass = std::string(toString(cls));
    item.id = std::string(toString(cls)) + std::to_string(n);
    item.displayName = "Item " + std::to_string(n);
    item.catalogVersion = "bench";
    CustomData custom;
    custom.categories = std::vector<Category>{static_cast<Category>(random() % 9)};
    custom.mobileApp = MobileApp{static_cast<int64_t>(random() % 100)};
    if (n % 10 == 0) custom.events = std::vector<ItemEvent>{ItemEvent{std::string(ItemEvent::PLAYER_CREATED)}};
    custom.states = std::vector<State>{state(0, StateType::locked, *item.id), state(2, StateType::unlocked, *item.id)};
    item.customData = std::move(custom);
    visibleIds.push_back(*item.id);
    // Two rewards per level, as the real configuration has, whatever the catalog size.
    if (n % 5 == 0 && n < 300) f.title.levels->at((n / 5) % 30).rewards->push_back(*item.id);
    const bool mission = cls == PVuxCatalogItemClass::mission;
    f.catalog.push_back(std::move(item));
    if (mission && f.catalog.size() + 2 <= catalogSize) {
      for (auto suffix : {Item::ITEM_UNLOCK_SUFFIX, Item::ITEM_ATTEMPT_SUFFIX}) {
        CatalogItem hidden;
        hidden.itemClass = std::string(ItemClass::ACTION);
        hidden.id = std::string(ItemClass::ACTION) + "Mission" + std::to_string(n) + std::string(suffix);
        f.catalog.push_back(std::move(hidden));
      }
    }
  }
  std::shuffle(visibleIds.begin(), visibleIds.end(), random);
  f.player.inventoryItems.emplace();
  for (std::size_t i = 0; i < catalogSize / 2; ++i) {
    InventoryItem owned;
    owned.id = visibleIds[i % visibleIds.size()];
    owned.itemClass = "any";
    owned.count = 1 + static_cast<int64_t>(random() % 5);
    owned.created = "1768694407919";
    owned.customData = std::vector<KeyValueData>{KeyValueData("state", KeyValueData::numberValue(2))};
    f.player.inventoryItems->push_back(std::move(owned));
  }
  for (std::size_t i = 0; i < visibleIds.size(); i += 7) f.viewed.push_back(visibleIds[i]);
  for (std::size_t i = 0; i < visibleIds.size(); i += 50) f.selected.push_back(visibleIds[i]);
  return f;
}

// The catalog as a caller that rebuilds often holds it: shared, and indexed once.
struct HeldCatalog {
  std::shared_ptr<const Catalog> shared;
  CatalogIndex index;
  explicit HeldCatalog(const Catalog& catalog) : shared(std::make_shared<const Catalog>(catalog)), index(shared) {}
};

template <class Build>
void runBuild(benchmark::State& st, Build build) {
  const Fixture f = makeFixture(static_cast<std::size_t>(st.range(0)));
  const HeldCatalog held(f.catalog);
  const ProgressView view{12, &f.title, std::nullopt};
  const CompendiumPlayer player{&f.player, &f.viewed, &f.selected};
  for (auto _ : st) {
    InventoryItemCompendium compendium = build(f, held, player);
    int64_t states = 0;
    for (const auto& item : compendium.list) states += item->getCurrentStateId(view);
    std::size_t sorted = 0;
    for (auto cls : CLASSES) sorted += compendium.getListFilteredByClass(cls, true).size();
    benchmark::DoNotOptimize(states);
    benchmark::DoNotOptimize(sorted);
    benchmark::DoNotOptimize(compendium.list.data());
  }
  st.SetComplexityN(st.range(0));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// From the index, as a caller that rebuilds on every change of its player would: the index is
// the catalog's, made again only when the catalog changes.
void BM_BuildCompendium(benchmark::State& st) {
  runBuild(st, [](const Fixture&, const HeldCatalog& held, const CompendiumPlayer& player) {
    return InventoryItemCompendium(held.index, &player);
  });
}

// From the shared catalog alone, indexed for each build: the first build after a download.
void BM_BuildCompendiumIndexingCatalog(benchmark::State& st) {
  runBuild(st, [](const Fixture&, const HeldCatalog& held, const CompendiumPlayer& player) {
    return InventoryItemCompendium(held.shared, &player);
  });
}

// The catalog copied and indexed for each build.
void BM_BuildCompendiumCopyingCatalog(benchmark::State& st) {
  runBuild(st, [](const Fixture& f, const HeldCatalog&, const CompendiumPlayer& player) {
    return InventoryItemCompendium(&f.catalog, &player);
  });
}

// The index alone.
void BM_IndexCatalog(benchmark::State& st) {
  const Fixture f = makeFixture(static_cast<std::size_t>(st.range(0)));
  const auto shared = std::make_shared<const Catalog>(f.catalog);
  for (auto _ : st) {
    CatalogIndex index(shared);
    benchmark::DoNotOptimize(&index);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The join alone, without reading states or sorting: what a rebuild costs before any screen asks.
void BM_JoinOnly(benchmark::State& st) {
  const Fixture f = makeFixture(static_cast<std::size_t>(st.range(0)));
  const CatalogIndex index(std::make_shared<const Catalog>(f.catalog));
  const CompendiumPlayer player{&f.player, &f.viewed, &f.selected};
  for (auto _ : st) {
    InventoryItemCompendium compendium(index, &player);
    benchmark::DoNotOptimize(compendium.list.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

// The fastest repetition: on a shared machine the others mostly measure the neighbours' use of the
// caches, which the 10,000-item case depends on far more than the 1,000-item one.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
}

BENCHMARK(BM_BuildCompendium)->Apply(sizes)->Complexity(benchmark::oN);
BENCHMARK(BM_BuildCompendiumIndexingCatalog)->Apply(sizes);
BENCHMARK(BM_BuildCompendiumCopyingCatalog)->Apply(sizes);
BENCHMARK(BM_IndexCatalog)->Apply(sizes);
BENCHMARK(BM_JoinOnly)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
