// The facade's life across "INITIAL_LOAD"s and scene changes, and when its saves reach the disk:
// one write per turn, none from a facade that a later one replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/taleris_api.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "core/corvane_initializer.h"
#include "core/roster/live_facade.h"
#include "core/scene_controller.h"
#include "core/store/corvane_data.h"
#include "core/store/file_io.h"
#include "core/store/persistence.h"
#include "engine/log.h"
#include "support/facade_fixture.h"

namespace corvane {
namespace {

using engine::LogCapture;
using engine::LogLevel;
using testing::offlineConfig;

constexpr const char* SKIPPED_SAVE = "save skipped: this facade has been replaced by a later INITIAL_LOAD";

std::string readText(const std::filesystem::path& path) {
  // Binary mode keeps the bytes unchanged, which the byte-for-byte comparison of two states of the
  // file relies on. A file that can't be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string hostText(const std::string& type, const std::string& payload) {
  // The payload is itself text, so a JSON payload ends up as an escaped string inside the
  // message's JSON.
  NativeMessage message;
  message.type = type;
  message.payload = payload;
  return json::writeCompact(message);
}

std::string initialLoadText(const CorvaneConfig& config, const std::string& scene, const std::string& guest) {
  InitialLoad load;
  load.corvaneConfig = config;
  load.sceneName = scene;
  load.talerisId = guest;
  return hostText("INITIAL_LOAD", json::writeCompact(load));
}

// Counts the replacements of one file (on the store's writer thread), and can hold the next write
// at its rename until the test lets it go.
class CountingFiles : public FileSystem {
 public:
  explicit CountingFiles(std::filesystem::path target) : target_(std::move(target)) {}
  // Atomic because the writer thread increments it while the test thread reads it.
  std::atomic<int> writes{0};

  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // Renames to other targets pass straight through, neither counted nor held.
    if (to == target_) {
      std::unique_lock lock(mutex_);
      if (holdNext_) {
        // Cleared at once, so a single call to holdNextWrite stops a single write and later ones
        // go through.
        holdNext_ = false;
        held_ = true;
        changed_.notify_all();
        // Blocks the writer thread with no time limit, so a test that holds a write must call
        // letGo. The wait releases the mutex, which lets the test thread take it for that call.
        changed_.wait(lock, [&] { return !held_; });
      }
      // Counted before the real rename, so a rename that then fails is counted too.
      ++writes;
    }
    // Runs after the lock's scope has ended, so the disk work does not hold up the test thread's
    // calls.
    return FileSystem::rename(from, to);
  }
  void holdNextWrite() {
    std::lock_guard lock(mutex_);
    holdNext_ = true;
  }
  bool waitUntilHeld() {
    std::unique_lock lock(mutex_);
    // Limited to ten seconds, so a write that never comes gives false and fails the test instead
    // of hanging it.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_; });
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }

 private:
  std::filesystem::path target_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holdNext_ = false;
  bool held_ = false;
};

// ---- Saves fit the frame -----------------------------------------------------------------------

class SaveCoalescingTest : public testing::FacadeFixture {
 protected:
  void SetUp() override {
    FacadeFixture::SetUp();
    facade = Corvane::initialize(offlineConfig());
    // Replaces the store with one for the same settings whose renames go through the counting
    // files. It has to happen before a test saves, or that write would not be counted.
    facade->persistence() = std::make_unique<Persistence>(*offlineConfig().persistence, files);
  }
  void TearDown() override {
    // Releases the facade while the runtime is still there, since the base class tears that down
    // next.
    facade.reset();
    FacadeFixture::TearDown();
  }
  CorvaneData& data() { return facade->getCorvaneData(); }
  // The file as a fresh start would read it, once the writer thread has written what it was given;
  // a file that is not a whole record fails the test.
  CorvaneData onDisk() {
    // Waits for the writer thread, since the end of a turn only hands the write over and the file
    // may not be there yet.
    facade->persistence()->settle();
    const std::string text = readText(dataFile());
    // Parses once to report a broken file together with its text. The second parse returns the
    // record and throws on broken text, which ends the test.
    EXPECT_NO_THROW(json::read<CorvaneData>(text)) << text;
    return json::read<CorvaneData>(text);
  }

  // Declared before the facade so that it is destroyed after it: the facade's store uses these
  // files.
  CountingFiles files{dataFile()};
  std::shared_ptr<Corvane> facade;
};

TEST_F(SaveCoalescingTest, TheSavesOfOneTurnMakeOneWriteAtItsEnd) {
  data().firstLaunchMark = true;
  facade->save();
  data().activePlayerId = "p1";
  facade->save();
  facade->save();
  // Asking for a save writes nothing by itself. The count and the missing file show this before
  // the turn ends.
  EXPECT_EQ(files.writes, 0);
  EXPECT_FALSE(std::filesystem::exists(dataFile()));

  frames(1);

  auto saved = onDisk();
  EXPECT_EQ(files.writes, 1);
  EXPECT_TRUE(saved.firstLaunchMark);
  EXPECT_EQ(saved.activePlayerId, "p1") << "the write holds the last change of the turn";
  // Turns with no new request must not repeat the last write.
  frames(3);
  facade->persistence()->settle();
  EXPECT_EQ(files.writes, 1) << "nothing more is written until a save is asked for";
}

TEST_F(SaveCoalescingTest, ASaveAskedForDuringTheWriteIsWrittenAfterIt) {
  data().activePlayerId = "first";
  facade->save();
  // Set before the frame, so the write that this turn hands over is the one that stops at its
  // rename.
  files.holdNextWrite();
  frames(1);
  ASSERT_TRUE(files.waitUntilHeld());
  // The first write is now halfway. This change must neither slip into it nor be lost because a
  // write is already going on.
  data().activePlayerId = "second";
  facade->save();
  // The turn ends while the writer is still blocked, so the frame must return without waiting for
  // the disk.
  frames(1);
  files.letGo();

  EXPECT_EQ(onDisk().activePlayerId, "second");
  // One write for each value: the second request waits its turn and is not merged into the held
  // write.
  EXPECT_EQ(files.writes, 2);
}

TEST_F(SaveCoalescingTest, ReadingTheFileSeesTheSavesAskedForBefore) {
  data().activePlayerId = "chosen";
  facade->save();
  // No frame has run since the save, so loading must first bring the requested save to disk.
  // Otherwise it would return the state from before "chosen".
  EXPECT_EQ(facade->load(false).activePlayerId, "chosen");
  EXPECT_EQ(facade->load(true).activePlayerId, "chosen") << "a forced load must not drop what was saved";
  EXPECT_EQ(files.writes, 1);
  // The load has already carried out the request, so the end of the turn finds nothing left to
  // write.
  frames(1);
  EXPECT_EQ(files.writes, 1);
}

TEST_F(SaveCoalescingTest, ResetDropsASaveAskedForBeforeIt) {
  facade->save();
  // The save is still waiting for the end of the turn here. Were it kept, the next frame would
  // bring back the file that the reset is meant to remove.
  facade->reset();
  frames(1);
  facade->persistence()->settle();
  EXPECT_FALSE(std::filesystem::exists(dataFile()));
  // A reset drops only the earlier request; saving works as usual afterwards.
  facade->save();
  frames(1);
  facade->persistence()->settle();
  EXPECT_TRUE(std::filesystem::exists(dataFile()));
}

TEST_F(SaveCoalescingTest, ASaveStillAskedForWhenTheRuntimeEndsIsWritten) {
  {
    // A second runtime over the same data folder and clock, whose destruction at the closing brace
    // is what this test observes.
    engine::Runtime last{engine::PlatformSettings{dataDir.path(), "test-device", "en-US", 16}, &clock};
    auto current = Corvane::initialize(offlineConfig());
    current->getCorvaneData().activePlayerId = "at the end";
    current->save();
    // No frame has run in this runtime, so the save is still only a request. Ending the runtime
    // has to write it.
    EXPECT_FALSE(std::filesystem::exists(dataFile()));
  }
  EXPECT_EQ(onDisk().activePlayerId, "at the end");
}

TEST_F(SaveCoalescingTest, AWriteThatFailsIsLoggedAsAFailedSave) {
  // A folder where the file should be: the rename fails at the end of the turn.
  std::filesystem::create_directories(dataFile() / "in-the-way");
  LogCapture log;
  facade->save();
  // Measured in real time because the write happens on a real thread, which the fixture's engine
  // clock does not drive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto reported = [&] { return log.contains(LogLevel::Error, "error saving data to: " + dataFile().string()); };
  while (!reported() && std::chrono::steady_clock::now() < deadline) frames(1);
  EXPECT_TRUE(reported()) << "the failure is reported at a turn after the write";
  // The one failed save logs exactly two errors, of which only the one naming the file is checked
  // by its text.
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 2u);
}

// ---- A replaced facade never writes -------------------------------------------------------------

using ReplacedFacadeTest = testing::FacadeFixture;

TEST_F(ReplacedFacadeTest, AReplacedFacadeNeitherSavesNorDeletesTheFile) {
  auto old = Corvane::initialize(offlineConfig());
  // From here on the first facade counts as replaced, although the test still holds it and can
  // call it.
  auto fresh = Corvane::initialize(offlineConfig());
  fresh->getCorvaneData().activePlayerId = "new guest";
  fresh->save();
  frames(1);

  // Starts after the new facade's save, so the messages checked below come from the calls on the
  // old one.
  LogCapture log;
  old->getCorvaneData().activePlayerId = "old guest";
  old->save();
  frames(1);
  // A reset would delete the shared file, so it is refused just like a save. The load below would
  // otherwise not find the new guest.
  old->reset();
  frames(1);

  EXPECT_TRUE(old->isReplaced());
  EXPECT_FALSE(fresh->isReplaced());
  EXPECT_EQ(fresh->load(false).activePlayerId, "new guest");
  EXPECT_TRUE(log.contains(LogLevel::Info, SKIPPED_SAVE));
  EXPECT_TRUE(log.contains(LogLevel::Info, "reset skipped: this facade has been replaced by a later INITIAL_LOAD"));
}

TEST_F(ReplacedFacadeTest, WhatTheOldFacadeSavedBeforeTheReplacementIsWhatTheNewOneReads) {
  auto old = Corvane::initialize(offlineConfig());
  old->getCorvaneData().activePlayerId = "saved before";
  old->save();
  // No frame runs between the save and this line, so the pending save must reach the file before
  // the new facade reads it.
  auto fresh = Corvane::initialize(offlineConfig());
  EXPECT_EQ(fresh->getCorvaneData().activePlayerId, "saved before");
}

TEST_F(ReplacedFacadeTest, ABareFacadeReplacesNoFullOne) {
  auto full = Corvane::initialize(offlineConfig());
  // An empty configuration builds a bare facade, and the result is dropped. The full one must keep
  // its right to write.
  Corvane::initialize(CorvaneConfig{});
  full->getCorvaneData().activePlayerId = "still saving";
  full->save();
  frames(1);
  EXPECT_FALSE(full->isReplaced());
  EXPECT_EQ(full->load(false).activePlayerId, "still saving");
}

// ---- A malformed later "INITIAL_LOAD" changes nothing --------------------------------------------

class RunningGameTest : public testing::FacadeFixture {
 protected:
  void SetUp() override {
    FacadeFixture::SetUp();
    // Registers a builder rather than a finished scene, so a later return to "Start" creates these
    // objects again, including the initializer that builds a facade.
    runtime.scenes().registerScene("Start", [](engine::SceneManager& s) {
      s.createObject("SceneController").addComponent<SceneController>();
      auto& initializer = s.createObject("CorvaneInitializer");
      initializer.addComponent<engine::AudioListener>();
      initializer.addComponent<CorvaneInitializer>();
      s.createObject("NativeListener").addComponent<NativeListener>();
    });
    runtime.scenes().registerScene("Game", [](engine::SceneManager&) {});
    runtime.scenes().activate(engine::SceneLoadResult{"Start", true});
    // One frame lets the new components start; the check below relies on the scene controller
    // having set its instance.
    frames(1);
    ASSERT_NE(SceneController::instance, nullptr);
  }
  // Enters where the host's messages do, so parsing and dispatch are tested too and a refusal
  // shows up only in the log.
  void send(const std::string& text) { NativeBridge::getInstance().processMessageFromNative(text); }
};

TEST_F(RunningGameTest, AMalformedInitialLoadKeepsTheRunningFacadeAndItsSaves) {
  send(initialLoadText(offlineConfig(), "Game", "G-1"));
  frames(2);
  auto running = Corvane::getInstance();
  ASSERT_TRUE(running && running->isFull());
  // A copy, so that it stays as it was and any scene opened by a refused message shows up as a
  // difference.
  const auto stack = SceneController::instance->scenesLoaded;

  // Each bad message differs from a valid one in a single missing part, and carries guest "G-2" so
  // that it can't pass for a repeat of the first load.
  auto withoutBackend = offlineConfig();
  withoutBackend.vantle.reset();
  auto withoutStore = offlineConfig();
  withoutStore.persistence.reset();
  // Leaves the whole configuration unset. It is refused with the same message as a configuration
  // that lacks only the backend section.
  InitialLoad noConfiguration;
  noConfiguration.sceneName = "Game";
  noConfiguration.talerisId = "G-2";
  InitialLoad noScene;
  noScene.corvaneConfig = offlineConfig();
  noScene.talerisId = "G-2";
  struct Case {
    const char* name;
    std::string text;
    const char* logged;
  };
  const Case cases[] = {
      {"no player backend section", initialLoadText(withoutBackend, "Game", "G-2"), "no player backend section"},
      {"no configuration", hostText("INITIAL_LOAD", json::writeCompact(noConfiguration)), "no player backend section"},
      {"no scene", hostText("INITIAL_LOAD", json::writeCompact(noScene)), "names no scene"},
      {"no persistence section", initialLoadText(withoutStore, "Game", "G-2"), "\"persistence\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so the error of an earlier case can't satisfy a later one.
    LogCapture log;
    send(c.text);
    frames(1);

    EXPECT_EQ(Corvane::getInstance(), running);
    EXPECT_EQ(NativeBridge::getInstance().manager(), running);
    EXPECT_FALSE(running->isReplaced());
    EXPECT_EQ(SceneController::instance->scenesLoaded, stack) << "no scene is opened";
    // Searches for a fragment in each error, because the full message may hold more than the part
    // that tells the cases apart.
    bool refusalLogged = false;
    for (const auto& text : log.texts(LogLevel::Error))
      refusalLogged = refusalLogged || text.find(c.logged) != std::string::npos;
    EXPECT_TRUE(refusalLogged);

    // The case's name is a new value in each round, so reading it back proves this round's save
    // and not an earlier one.
    running->getCorvaneData().activePlayerId = c.name;
    running->save();
    frames(1);
    EXPECT_EQ(running->load(false).activePlayerId, c.name) << "the running facade still saves";
  }
}

// ---- A return to the start scene keeps the game working ------------------------------------------

TEST_F(RunningGameTest, OpeningTheGameAgainAfterAnExitFindsTheFullFacade) {
  send(initialLoadText(offlineConfig(), "Game", "G-1"));
  frames(2);
  auto full = Corvane::getInstance();
  ASSERT_TRUE(full && full->isFull());
  ASSERT_EQ(runtime.scenes().activeSceneName(), "Game");

  // Going back to "Start" runs its builder again, and with it the initializer. That must not
  // displace the full facade.
  SceneController::instance->exit(false);
  frames(2);
  ASSERT_EQ(runtime.scenes().activeSceneName(), "Start");
  EXPECT_EQ(Corvane::getInstance(), full) << "the start scene's bare facade must not take the game's place";

  // The payload is just the scene's name. No configuration comes with it, so the game depends on
  // the full facade still being in place.
  send(hostText("OPEN_SCENE", "Game"));
  frames(2);
  EXPECT_EQ(runtime.scenes().activeSceneName(), "Game");
  EXPECT_EQ(Corvane::getInstance(), full);
  full->getCorvaneData().activePlayerId = "back in the game";
  full->save();
  frames(1);
  EXPECT_EQ(full->load(false).activePlayerId, "back in the game");
}

TEST_F(RunningGameTest, EachStartSceneBuildsABareFacadeWhileNoFullOneExists) {
  // Holding this pointer keeps the first facade alive, so the later inequality can't fail through
  // a reused address.
  auto first = Corvane::getInstance();
  ASSERT_TRUE(first && !first->isFull());
  SceneController::instance->exit(false);
  frames(2);
  ASSERT_TRUE(Corvane::getInstance());
  EXPECT_NE(Corvane::getInstance(), first);
  EXPECT_FALSE(Corvane::getInstance()->isFull());
}

// ---- A second "INITIAL_LOAD" while the first guest's roster is being built ------------------------

class SecondInitialLoadTest : public testing::RuntimeFixture {
 protected:
  // The folders come before the emulators that are given their paths, so they are created first
  // and removed last.
  testing::TempDir firstFolder, secondFolder;
  testing::EmulatorHarness first{firstFolder.path()};
  testing::EmulatorHarness second{secondFolder.path()};
  std::vector<std::shared_ptr<Corvane>> facades;

  void SetUp() override {
    // The bridge and the facade are reached through global access and outlive a single test, so
    // both are cleared here and again in TearDown.
    NativeBridge::getInstance().reset();
    Corvane::deinit();
    // Swallows what is sent to the host, since these tests look only at files, facades and the
    // log.
    HostTransport::setSink([](std::string_view) {});
    runtime.scenes().createObject("SceneController").addComponent<SceneController>();
    runtime.scenes().registerScene("Game", [](engine::SceneManager&) {});
    frames(1);
  }
  void TearDown() override {
    // The test may have stopped early with this emulator still paused, so it is resumed before
    // anything is taken down.
    first.resume();
    facades.clear();
    HostTransport::setSink({});
    Corvane::deinit();
    NativeBridge::getInstance().reset();
  }
  // Starts the handling of an "INITIAL_LOAD" against the emulator; the facade it built is kept.
  engine::Task<void> initialLoad(const testing::EmulatorHarness& emulator, const std::string& guest) {
    // Calling this runs the handling up to its first wait, by which time the new facade has been
    // installed. That is why the instance can be collected right after, while the task is still
    // going.
    auto handling = NativeBridge::getInstance().receiveMessage(
        initialLoadText(testing::liveConfig(emulator), "Game", guest));
    facades.push_back(Corvane::getInstance());
    return handling;
  }
  void finish(const engine::Task<void>& task) {
    // The emulators answer in real time, so the limit is real time as well.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!task.done() && std::chrono::steady_clock::now() < deadline) {
      // Network answers arrive outside the frame loop, while the handling moves on in frames. The
      // loop therefore alternates one frame with short waits on the network of each facade kept so
      // far, the replaced one included.
      frames(1);
      for (const auto& f : facades) {
        f->vantle()->waitForNetwork(std::chrono::milliseconds(1));
        f->talerisApi()->waitForNetwork(std::chrono::milliseconds(1));
      }
    }
    ASSERT_TRUE(task.done()) << "the handling did not finish in time";
    // Rethrows an exception the handling ended with, so a failed load is not mistaken for a
    // finished one.
    task.result();
  }
  // Both guests' facades write to this one path, which is what makes an overwrite possible.
  std::filesystem::path dataFile() const { return dataDir.path() / "corvane-data.json"; }
  static std::vector<std::string> artifactsOf(const CorvaneData& data) {
    std::vector<std::string> out;
    if (data.players) {
      // A player without an artifact id becomes "-", so the list keeps its length and order.
      for (const auto& p : *data.players) out.push_back(p.getArtifactId().value_or("-"));
    }
    return out;
  }
};

TEST_F(SecondInitialLoadTest, TheFirstGuestsRosterFinishesWithoutOverwritingTheSecondGuestsFile) {
  // Paused before the load, so the first guest's requests stay unanswered and the roster can't
  // finish early.
  first.pause();
  auto firstLoad = initialLoad(first, testing::GUEST_WITH_SIX);
  frames(3);
  ASSERT_FALSE(firstLoad.done()) << "the first guest's roster is still being built";

  // Talks to the second emulator, which is not paused, so it can overtake the first load.
  auto secondLoad = initialLoad(second, testing::GUEST_WITH_ONE);
  auto oldFacade = facades.at(0), newFacade = facades.at(1);
  ASSERT_NE(oldFacade, newFacade);
  finish(secondLoad);
  // The handling being done does not mean the file is written. Settling first makes the text below
  // a complete record to compare with later.
  newFacade->persistence()->settle();
  const std::string secondGuestsFile = readText(dataFile());
  ASSERT_EQ(artifactsOf(json::read<CorvaneData>(secondGuestsFile)), artifactsOf(newFacade->getCorvaneData()));
  ASSERT_EQ(newFacade->getCorvaneData().players->size(), 1u);

  LogCapture log;
  // Now the old roster gets its answers and runs to its end, including the save it asks for there.
  first.resume();
  finish(firstLoad);

  EXPECT_EQ(oldFacade->getCorvaneData().players->size(), 6u) << "the old facade's roster was built to the end";
  // Waits for whatever the shared writer still holds. Without it, a wrong write by the old facade
  // could land after the comparison and go unnoticed.
  BackgroundWriter::instance().waitForAll(std::chrono::seconds(10));
  EXPECT_EQ(readText(dataFile()), secondGuestsFile);
  EXPECT_TRUE(log.contains(LogLevel::Info, SKIPPED_SAVE));
  // A separate store reads the file as a later start would, independent of what either facade
  // holds in memory.
  Persistence store(*testing::liveConfig(second).persistence);
  auto saved = store.load();
  ASSERT_TRUE(saved && saved->players);
  // Comparing the players as text covers each field that is written out, where the earlier check
  // looked only at artifact ids.
  EXPECT_EQ(json::writeCompact(saved->players), json::writeCompact(newFacade->getCorvaneData().players))
      << "the new guest's players keep their session tokens";
}

}  // namespace
}  // namespace corvane
