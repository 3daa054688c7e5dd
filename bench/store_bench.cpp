// Saving and loading a realistic local data record: 6 players with full states and 300-item
// inventories, a 1,000-item catalog, a full game configuration and cached leaderboards of 100
// entries each. The reference is a plain nlohmann::ordered_json parse + indented dump of the same text.
// BM_Save waits for the disk; BM_SaveMainThread is what a save costs the main thread, which leaves
// the disk to the store's writer thread. BM_LabSelectionTap is one selection tap in the Lab on that record, with the
// main loop's turn that writes what the tap saved: the file writes per tap and the main thread's time per tap.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <simdjson.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "core/corvane.h"
#include "core/store/persistence.h"
#include "engine/clock.h"
#include "engine/runtime.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"

using namespace corvane;
using nlohmann::ordered_json;

namespace {

// Builds the two-locale text list used for levels, avatars and the season: "Level 3" gives an
// en-US entry "Level 3" and an es-ES entry "Level 3 (es)". The explicit array() keeps the outer
// list an array whatever its elements look like.
ordered_json texts2(const std::string& base) {
  return ordered_json::array({{{"locale", "en-US"}, {"name", base}}, {{"locale", "es-ES"}, {"name", base + " (es)"}}});
}

// One catalog entry, fully determined by i, so each run measures the same text. The class cycles
// through nine names: item12 gets classes[3], "elemental", while item0 and item9 both come out as
// "launcher", which the tap benchmark relies on.
ordered_json catalogItem(int i) {
  static const char* classes[] = {"launcher", "skin", "ultimate",    "elemental", "perk",
                                  "mission",  "loot", "achievement", "action"};
  static const char* types[] = {"locked", "unlocked"};
  std::string id = "item" + std::to_string(i);
  ordered_json states = ordered_json::array();
  // Each item carries a locked state (id 0) and an unlocked one (id 1), each with texts in two
  // locales, so 1,000 items bring 4,000 text objects into the record.
  for (int s = 0; s < 2; ++s) {
    ordered_json texts = ordered_json::array();
    for (const char* locale : {"en-US", "es-ES"}) {
      texts.push_back({{"locale", locale},
                       {"name", "Item " + std::to_string(i)},
                       {"summary", "A short line about item " + std::to_string(i) + "."},
                       {"detail", "What item " + std::to_string(i) + " does in the ride."},
                       {"rewardInfo", ""},
                       {"rarity", "common"}});
    }
    states.push_back({{"id", s}, {"type", types[s]}, {"images", {id}}, {"texts", texts}});
  }
  // nlohmann turns a braced list into an object when each element is a pair that starts with a
  // string, and into an array otherwise. That is why "events" has one more brace level: it makes
  // an array holding one object. Dropping a level would change the shape that the typed reader
  // gets.
  return {{"id", id},
          {"class", classes[i % 9]},
          {"catalogVersion", "demo-2026.12"},
          {"displayName", "Item " + std::to_string(i)},
          {"description", "A short line about item " + std::to_string(i) + "."},
          {"customData",
           {{"categories", {"fire", "inside"}},
            {"mobileApp", {{"order", i}}},
            {"events", {{{"id", "player_created"}, {"amountUpdate", {{"amount", 1}, {"type", "set"}}}}}},
            {"states", states}}},
          {"isStackable", false},
          {"isTradable", false}};
}

// The game configuration part of the record. The item ids it mentions stay below item140, so they
// all exist among the 1,000 catalog items.
ordered_json titleData() {
  ordered_json levels = ordered_json::array(), avatars = ordered_json::array(), texts = ordered_json::array();
  ordered_json rewards = ordered_json::array(), components = ordered_json::array();
  for (int i = 0; i < 30; ++i) {
    // Level thresholds are 1,000 apart, starting at 0. Level 29 needs 29,000 and rewards item29
    // and item129.
    levels.push_back({{"id", i},
                      {"texts", texts2("Level " + std::to_string(i))},
                      {"minAmount", i * 1000},
                      {"rewards", {"item" + std::to_string(i), "item" + std::to_string(i + 100)}}});
  }
  for (int i = 0; i < 14; ++i) {
    // Avatar ids are padded to two digits, "09" and then "10". Even ids are backgrounds and odd
    // ones foregrounds.
    avatars.push_back({{"id", (i < 10 ? "0" : "") + std::to_string(i)},
                       {"type", i % 2 ? "foreground" : "background"},
                       {"url", "avatar" + std::to_string(i)},
                       {"texts", texts2("Avatar " + std::to_string(i))}});
  }
  for (int i = 0; i < 300; ++i) {
    // Only the English text contains the ${playerId} placeholder; the Spanish one also has a
    // non-ASCII letter, so the string handling meets multi-byte UTF-8.
    texts.push_back({{"id", "screen.section.text" + std::to_string(i)},
                     {"texts",
                      {{{"locale", "en-US"}, {"localization", "Text number " + std::to_string(i) + " for ${playerId}"}},
                       {{"locale", "es-ES"}, {"localization", "Texto número " + std::to_string(i)}}}}});
  }
  for (int i = 0; i < 60; ++i) {
    // The reward for item13 asks for at least 513 best_points and one mission04 (13 % 9 = 4), both
    // nested deeper than most of the configuration.
    rewards.push_back({{"id", "item" + std::to_string(i)},
                       {"reward",
                        {{"items", {{{"id", "item" + std::to_string(i)}, {"amount", 1}, {"repeat", "never"}}}},
                         {"statistics", {{{"id", "total_points"}, {"amount", 100}}}}}},
                       {"required",
                        {{"type", "all"},
                         {"statistics", {{{"id", "best_points"}, {"minAmount", 500 + i}}}},
                         {"requiredItems",
                          {{{"id", "mission0" + std::to_string(i % 9)}, {"minAmount", 1}, {"withinSame", "ride"}}}}}}});
  }
  for (int i = 0; i < 14; ++i) {
    ordered_json values = ordered_json::array();
    // Every part owns a block of ten item ids and a two-character range that follows the previous
    // one: part3 starts at index 6 and its values 0 to 9 map to item30 to item39.
    for (int v = 0; v < 10; ++v) values.push_back({{"id", v}, {"value", "item" + std::to_string(i * 10 + v)}});
    components.push_back(
        {{"component", "part" + std::to_string(i)}, {"startIndex", i * 2}, {"length", 2}, {"values", values}});
  }
  // The top-level keys with dots in them, such as "levels.total_points", are single flat keys, not
  // paths into nested objects.
  return {{"activeSeason",
           {{"id", "frostfall"},
            {"texts", texts2("Frostfall")},
            {"dates", {{{"type", "start"}, {"month", 12}, {"day", 1}}, {{"type", "end"}, {"month", 2}, {"day", 28}}}}}},
          {"images.avatars", avatars},
          {"defaultPlayerNamePrefixes", {{{"locale", "en-US"}, {"prefixes", {"Blaze", "Spark", "Nova"}}}}},
          {"gameHostUrl", "https://demo.invalid/game"},
          {"gameId", "blaster-demo"},
          {"leaderboards", {{{"id", "all"}, {"category", "points"}, {"isPrimary", true}, {"timeRange", "allTime"}}}},
          {"levels.total_points", levels},
          {"limits",
           {{{"playersPerMobileDevice", 6},
             {"perksPerPlayerLevel", {{{"limit", 1}, {"minLevel", 0}}, {{"limit", 4}, {"minLevel", 10}}}},
             {"artifactSyncTTL", 300}}}},
          {"locale", "en-US"},
          {"locales", {{{"locale", "en-US"}, {"isDefault", true}}, {{"locale", "es-ES"}, {"isDefault", false}}}},
          {"rewards.items", rewards},
          {"texts.mobileApp", texts},
          {"stringComponents.artifactSettings", components},
          {"timeZone", "America/New_York"}};
}

// Makes 100 ranked entries whose names and ids start at offset. Positions count from 1 and values
// fall by 37 per rank, from 100,000 down to 96,337, so the order of the list agrees with the
// scores.
ordered_json leaderboardList(int offset) {
  ordered_json list = ordered_json::array();
  for (int i = 0; i < 100; ++i) {
    list.push_back({{"avatarURL", "0102"},
                    {"displayName", "Player" + std::to_string(offset + i)},
                    {"playerId", "6a1f0c3e9b2d4e5f" + std::to_string(offset + i)},
                    {"position", i + 1},
                    {"statistics", {"total_points"}},
                    {"value", 100000 - i * 37}});
  }
  return list;
}

// The three time ranges take consecutive blocks of 100 names, so one call uses offset to offset +
// 299. Callers have to space their offsets by at least 300 to keep the names distinct.
ordered_json leaderboards(int offset) {
  return {{"allTime", leaderboardList(offset)},
          {"daily", leaderboardList(offset + 100)},
          {"seasonal", leaderboardList(offset + 200)}};
}

// One player with everything a device keeps for them. p has to stay a single digit: it is appended
// as the last character of ids, including the UUID-shaped artifact id, which would otherwise grow
// too long.
ordered_json player(int p) {
  std::string id = "5f2e9c1d0b3a4c7e8d6f10" + std::to_string(p);
  ordered_json inventory = ordered_json::array();
  for (int i = 0; i < 300; ++i) {
    // The inventory covers item0 to item299, all of which are in the catalog, with counts running
    // 1, 2, 3, 4 and starting over.
    inventory.push_back(
        {{"class", "perk"},
         {"id", "item" + std::to_string(i)},
         {"count", 1 + i % 4},
         {"created", "1768694407919"},
         {"instanceId", "83FE86F7D2130D" + std::to_string(i)},
         {"name", "Item " + std::to_string(i)},
         {"customData", {{{"key", "state"}, {"value", 2}, {"lastUpdated", 1768694407919}, {"version", 0}}}}});
  }
  ordered_json playerData = ordered_json::array(), viewed = ordered_json::array(), followees = ordered_json::array();
  for (const char* slot : {"launcher", "skins", "ultimate", "elemental", "perks", "mission"}) {
    // The value is JSON text inside a string, not a nested array, so its quotes are escaped when
    // the record is written and unescaped when it is read.
    playerData.push_back({{"key", std::string("items.active.") + slot},
                          {"value", "[\"item1\",\"item2\"]"},
                          {"lastUpdated", 1768694407919}});
  }
  for (int i = 0; i < 200; ++i) viewed.push_back("item" + std::to_string(i));
  for (int i = 0; i < 20; ++i) {
    followees.push_back({{"displayName", "Friend" + std::to_string(i)},
                         {"playerId", "f" + std::to_string(i)},
                         {"profile",
                          {{"avatarUrl", "0301"},
                           {"displayName", "Friend" + std::to_string(i)},
                           {"playerId", "f" + std::to_string(i)},
                           {"publisherId", "pub"}}}});
  }
  ordered_json notifications = ordered_json::array();
  for (int i = 0; i < 30; ++i) {
    notifications.push_back({{"type", "item_unlocked"},
                             {"description", "You unlocked item " + std::to_string(i)},
                             {"timestamp", 1768694407919 + i}});
  }
  // The two leaderboard groups lie 500 apart within a block of 1,000 per player: player 2 uses
  // names 2000 to 2299 and 2500 to 2799. The shared boards start at 90000, clear of all six
  // players.
  return {
      {"id", id},
      {"state",
       {{"displayName", "Player " + std::to_string(p)},
        {"avatarURL", "0402"},
        {"statistics",
         {{{"id", "total_points"}, {"amount", 5230}, {"version", 14}},
          {{"id", "best_points"}, {"amount", 1820}, {"version", 14}},
          {{"id", "last_points"}, {"amount", 760}, {"version", 14}}}},
        {"inventoryItems", inventory},
        {"_id", id},
        {"playerId", id},
        {"artifactIds", {"c56e8e53-b383-4bda-ac5c-8d8004c64cc" + std::to_string(p), "RB-7B748BC" + std::to_string(p)}},
        {"syncControl",
         {{"pulled", 1768694407919}, {"updated", 1768694407919}, {"remoteUpdated", "2026-01-18T00:00:00Z"}}},
        {"playerData", playerData},
        {"metadata", {{"gameId", "blaster-demo"}, {"publisherId", "pub"}}}}},
      {"isDirty", false},
      {"activeMissionId", "mission03"},
      {"viewedItemIds", viewed},
      {"onlyFollowedLeaderboards", leaderboards(p * 1000)},
      {"playerAroundLeaderboards", leaderboards(p * 1000 + 500)},
      {"selectedItemIds", {"item1", "item2", "item3", "item4", "item5", "item6"}},
      {"followees", followees},
      {"notificationsData", {{"hasNewNotifications", true}, {"notifications", notifications}}},
      {"lastLocalUpdateTime", 1768694407919}};
}

// What the benchmarks share: a temporary folder, a runtime that uses it, a store with the record
// already saved, and that record both as typed data and as the text of its file.
struct Setup {
  std::filesystem::path folder;
  // The runtime is given a pointer to this clock, so the clock is declared first and outlives it.
  engine::ManualClock clock;
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<Persistence> store;
  CorvaneData data;
  std::string text;

  Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-store-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
    // Afterwards pattern holds the real folder name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    runtime = std::make_unique<engine::Runtime>(engine::PlatformSettings{.persistentDataPath = folder}, &clock);
    PersistenceConfig config;
    config.dataFile = "corvane.json";
    store = std::make_unique<Persistence>(config);

    ordered_json root;
    ordered_json players = ordered_json::array();
    for (int p = 0; p < 6; ++p) players.push_back(player(p));
    ordered_json catalog = ordered_json::array();
    for (int i = 0; i < 1000; ++i) catalog.push_back(catalogItem(i));
    root["players"] = players;
    root["activePlayerId"] = players[0]["state"]["playerId"];
    root["titleData"] = titleData();
    root["catalog"] = catalog;
    root["firstLaunchMark"] = true;
    root["leaderboards"] = leaderboards(90000);
    root["lastHardwareSyncTime"] = {{"syncTime", 1768694407}, {"syncedPlayers", {"a", "b"}}};
    // The record is built as JSON and then read into the typed form, so the data being saved has
    // passed through the same reader as a loaded file.
    data = json::read<CorvaneData>(root.dump());
    // Session tokens are added to the typed data before the first save. The dereferences need
    // every player to have a state with a playerId, which player() provides.
    for (auto& p : *data.players) p.sessionToken = "session-" + *p.state->playerId;
    // save() returns after the disk write, so the file can be read back at once. Its exact bytes
    // become the input of the parse benchmarks and the size used for throughput; binary mode keeps
    // them unchanged.
    store->save(data);
    std::ifstream in(store->path(), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The store goes before the runtime, and both before their folder is deleted. The error_code
  // overload keeps a failed removal from throwing out of the destructor.
  ~Setup() {
    store.reset();
    runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

// Built on the first call and then shared. Every benchmark calls it before its timed loop, so the
// building is not measured, and each one can also be run alone through a filter.
Setup& setup() {
  static Setup s;
  return s;
}

// Saves the same unchanged record again and again to the same file. Bytes are counted as the
// file's size times the number of saves.
void BM_Save(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) s.store->save(s.data);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
  state.counters["file_bytes"] = static_cast<double>(s.text.size());
}

// The main thread's part of a save: the text is made and handed to the writer thread. The write
// itself is waited for outside the measured time, as the main loop never waits for it.
void BM_SaveMainThread(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    s.store->saveInBackground(s.data);
    // SetIterationTime expects seconds, which is the default unit of duration<double>. The clock
    // is read before settle(), so only the hand-over counts.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Waiting here lets each round start with an idle writer; without it, a save could meet the
    // previous one still pending.
    s.store->settle();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}

// Works without BM_Save having run, because Setup has already written the file. The loaded record
// is destroyed inside the loop, so its teardown is part of the time.
void BM_Load(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    auto loaded = s.store->load();
    benchmark::DoNotOptimize(loaded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}

// Where the time goes: the same save without waiting for the disk, and each half without the file.
class NoSync : public FileSystem {
 public:
  // Returning 0 reports success, so the save goes on as usual. The other file operations are
  // inherited and still reach the real file system.
  int sync(int) override { return 0; }
};

// Uses a file of its own, leaving the one BM_Load reads alone. The gap between this and BM_Save is
// the cost of the disk sync. files is declared before the store that is given it, and so outlives
// it.
void BM_SaveWithoutFsync(benchmark::State& state) {
  auto& s = setup();
  NoSync files;
  PersistenceConfig config;
  config.dataFile = "corvane-nosync.json";
  Persistence store(config, files);
  for (auto _ : state) store.save(s.data);
}

// Only the making of the text: the typed record becomes an indented string in memory and no file
// is touched.
void BM_SerializeOnly(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    std::string out = json::writeIndented(s.data);
    benchmark::DoNotOptimize(out);
  }
}

// Starts from the text already in memory, so no file reading is timed; destroying the parsed
// record is.
void BM_ParseOnly(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    auto parsed = json::read<CorvaneData>(s.text);
    benchmark::DoNotOptimize(parsed);
  }
}

// The JSON layer's own reading of the same text, for comparison with the store's reader.
void BM_ParseOnlyWithJsonRead(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    auto parsed = json::read<CorvaneData>(s.text);
    benchmark::DoNotOptimize(parsed);
  }
}

// Covers both directions in one round, so it compares with parsing and serializing added together.
// ordered_json keeps the keys in file order, where plain nlohmann::json would sort them.
void BM_ReferenceNlohmannRoundTrip(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    std::string out = ordered_json::parse(s.text).dump(2);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}

// The text parsed into a simdjson DOM, with the parser (and its buffers) kept across runs as a
// reader that loads often would keep it.
void BM_ReferenceSimdjsonParse(benchmark::State& state) {
  auto& s = setup();
  simdjson::dom::parser parser;
  // simdjson reads past the end of its input in wide steps and needs spare bytes there. The padded
  // copy is made once, before the loop, so copying is not timed.
  const simdjson::padded_string padded(s.text);
  for (auto _ : state) {
    simdjson::dom::element root;
    // root points into memory owned by the parser and is valid only until the next parse, so it is
    // used within its own iteration. After SkipWithError the loop has to be left by hand.
    if (parser.parse(padded).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson refused the text");
      return;
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}

// Counts the replacements of one file.
class CountingFiles : public FileSystem {
 public:
  // The target is compared as a path, by its spelling and without asking the file system, so it
  // has to be written the same way the store writes it.
  explicit CountingFiles(std::filesystem::path target) : target_(std::move(target)) {}
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // A save reaches its final name through a rename, so renames onto the target stand for writes.
    // The count goes up before the call and includes attempts that fail.
    if (to == target_) ++writes;
    return FileSystem::rename(from, to);
  }
  // Counted on the store's writer thread.
  std::atomic<long> writes{0};

 private:
  std::filesystem::path target_;
};

// The facade set up for tapping, with its store replaced by one whose file writes can be counted.
struct LabTap {
  std::shared_ptr<Corvane> facade;
  std::unique_ptr<CountingFiles> files;

  explicit LabTap(Setup& s) {
    CorvaneConfig config;
    // A separate file name keeps the taps from overwriting the record that the load benchmark
    // reads.
    config.persistence = PersistenceConfig{"corvane-tap.json"};
    // The backend URL lies on the loopback interface, so requests built from it stay on this
    // machine.
    config.vantle = VantleConfig{"token", "http://127.0.0.1:1/{0}", "r", "p", "l", "pub"};
    config.gameAssets = CDNAssetManifest{};
    config.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
    config.hardwareAccess = HardwareAccessConfig{false};
    facade = Corvane::initialize(config);
    files = std::make_unique<CountingFiles>(s.folder / "corvane-tap.json");
    // Replaces the store that initialize() set up with one that goes through the counting files,
    // which therefore have to be created first.
    facade->persistence() = std::make_unique<Persistence>(*config.persistence, *files);
    // A copy, so that selections changed by taps do not leak into the shared record the other
    // benchmarks save.
    facade->corvaneData() = std::make_unique<CorvaneData>(s.data);
    // The start-up's save watchers, as the Lab runs under them.
    game::InventoryItemController::clearWatchers();
    // Clearing comes first, so that watchers registered earlier do not add saves of their own.
    // Each of the three kinds of update then asks for a save, whatever its argument.
    game::InventoryItemController::subscribeToUpdateCompendiumWatchers(
        [](const std::optional<int64_t>&) { game::MainController::save(); });
    game::InventoryItemController::subscribeToUpdateSelectedItemWatchers(
        [](const std::string&) { game::MainController::save(); });
    game::InventoryItemController::subscribeToUpdateViewedItemWatchers(
        [](const std::string&) { game::MainController::save(); });
    // Runs once the record is in place. The frame after it ends the turn, so saves requested
    // during set-up are handed over before the first measured tap.
    game::InventoryItemController::updateItemDictionary();
    s.runtime->runFrame();
    files->writes = 0;
  }
};

// What the launcher list does on a tap: the launcher chosen so far is unselected and the tapped
// one selected. Two launchers take turns, so every tap changes the selection.
void BM_LabSelectionTap(benchmark::State& state) {
  auto& s = setup();
  // Static because the library may call this function several times while it settles on an
  // iteration count; the facade is set up only once. It is built after setup() and so destroyed
  // before it.
  static LabTap tap(s);
  const char* launchers[] = {"item0", "item9"};
  long taps = 0;
  // Set to zero on every call, since the counter outlives a run while taps starts again from 0.
  // Otherwise writes from an earlier run would inflate the ratio.
  tap.files->writes = 0;
  for (auto _ : state) {
    // Tap 0 unselects item9 and selects item0, tap 1 does the reverse. Both ids have to be
    // launchers in the catalog.
    game::InventoryItemController::markItemAsUnselected(launchers[(taps + 1) % 2]);
    game::InventoryItemController::markItemAsSelected(launchers[taps % 2]);
    // Part of the measured time: the end of this turn is where the saves requested by both calls
    // become text for the writer.
    s.runtime->runFrame();
    ++taps;
  }
  s.store->settle();
  // The writes are counted on the writer thread, so the last one has to finish before the counter
  // is read. This happens after the loop and is not timed.
  tap.facade->persistence()->settle();
  // The ratio drops below 1 when waiting texts are replaced: 30 writes over 100 taps would show as
  // 0.3.
  state.counters["saves_per_tap"] = static_cast<double>(tap.files->writes.load()) / static_cast<double>(taps);
}

}  // namespace

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
// UseManualTime makes the library report the times given to SetIterationTime; without it the wait
// in settle() would count as well.
BENCHMARK(BM_SaveMainThread)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithoutFsync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOnlyWithJsonRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceNlohmannRoundTrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceSimdjsonParse)->Unit(benchmark::kMillisecond);
// Wall time: the turn's end makes the text; the disk is the writer thread's, and a text that waits
// for it is replaced by the next tap's (fewer writes than taps).
BENCHMARK(BM_LabSelectionTap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
