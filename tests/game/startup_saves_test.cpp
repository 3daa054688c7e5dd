// How often a start-up writes the local file: the host's "INITIAL_LOAD" for a guest with six
// wearables on a new device, the roster's rebuild and its refreshes, the leaderboards, then the main
// scene's refresh of catalog, configuration and players behind the loading screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "core/store/file_io.h"
#include "core/store/persistence.h"
#include "engine/log.h"
#include "game/controllers/initializer.h"
#include "game/controllers/main_controller.h"
#include "game/game_fixture.h"
#include "game/game_scenes.h"

namespace corvane::game {
namespace {

constexpr const char* GUEST_WITH_SIX = "693ac472-5133-4109-af35-3ace7303b21f";

// Counts the replacements of the data file (made on the store's writer thread).
class CountingFiles : public FileSystem {
 public:
  explicit CountingFiles(std::filesystem::path target) : target_(std::move(target)) {}
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    const int result = FileSystem::rename(from, to);
    if (result == 0 && to == target_) ++writes;
    return result;
  }
  std::atomic<int> writes{0};

 private:
  std::filesystem::path target_;
};

class StartupSavesTest : public testing::EmulatorGameTest {
 protected:
  std::string initialLoadText(const std::string& guest) const {
    InitialLoad load;
    load.corvaneConfig = config();
    load.sceneName = ViewsController::MAIN_SCENE;
    load.talerisId = guest;
    NativeMessage message;
    message.type = "INITIAL_LOAD";
    message.payload = json::writeCompact(load);
    return json::writeCompact(message);
  }
};

TEST_F(StartupSavesTest, AStartUpWritesTheFileAtMostTwice) {
  engine::LogCapture logs;
  Initializer::initialized = false;
  loadStartScene(runtime.scenes());
  frames(2);

  const auto file = dataDir.path() / "corvane.json";
  CountingFiles files(file);
  auto handling = NativeBridge::getInstance().receiveMessage(initialLoadText(GUEST_WITH_SIX));
  facade = Corvane::getInstance();
  ASSERT_TRUE(facade && facade->isFull());
  // Nothing has been written yet: the file goes through the counting calls from here on.
  facade->persistence() = std::make_unique<Persistence>(*config().persistence, files);

  ASSERT_TRUE(settle([&] { return handling.done(); }, std::chrono::seconds(30)));
  handling.result();
  // The main scene's refresh runs on after the "INITIAL_LOAD" handling has ended.
  ASSERT_TRUE(settle(
      [&] {
        const auto& players = MainController::getPlayers();
        const CorvaneData& data = facade->getCorvaneData();
        const bool named = std::all_of(players.begin(), players.end(),
                                       [](const PlayerData& p) { return p.state && p.state->displayName; });
        return players.size() == 6 && named && data.catalog && data.titleData &&
               facade->vantle()->transfersInFlight() == 0 && facade->talerisApi()->transfersInFlight() == 0;
      },
      std::chrono::seconds(30)));
  drain();
  frames(10);
  facade->persistence()->settle();

  RecordProperty("file_writes", files.writes.load());
  EXPECT_GE(files.writes.load(), 1);
  // The roster's write and the game's refreshes' write, in whichever order the two come in (a
  // roster that lands after the game's refresh began has its players refreshed in the same hold).
  RecordProperty("late_roster", logs.containsSubstring("players the roster brought after the refresh") ? 1 : 0);
  EXPECT_LE(files.writes.load(), 2) << "every refresh's answer made a write of its own";
  // What the start-up brought is on disk.
  const CorvaneData onDisk = facade->load(false);
  ASSERT_TRUE(onDisk.players);
  EXPECT_EQ(onDisk.players->size(), 6U);
  EXPECT_TRUE(onDisk.catalog);
  EXPECT_TRUE(onDisk.titleData);
  for (const auto& player : *onDisk.players)
    EXPECT_TRUE(player.state && player.state->displayName) << "refreshed states";
  for (const auto& player : *facade->getCorvaneData().players)
    EXPECT_TRUE(player.state && player.state->displayName) << "DEBUG in memory";
}

}  // namespace
}  // namespace corvane::game
