// Saves whose write runs on the store's writer thread: the latest text wins, the end of the
// runtime waits for it, a failure is reported on the main thread, and a kill never tears the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/store/file_io.h"
#include "core/store/persistence.h"
#include "store_fixture.h"
#include "support/process.h"

using namespace corvane;
using corvane::testing::fileNamed;
using corvane::testing::readBytes;
using engine::LogLevel;

namespace {

// Upper limit for waiting on the writer thread, so a write that never comes fails the test instead
// of hanging it.
constexpr auto BOUND = std::chrono::seconds(10);

// The active id serves as a label that tells which save reached the disk, and the player count
// sets how large the text is.
CorvaneData recordNamed(const std::string& active, int players = 1) {
  CorvaneData data;
  data.players = std::vector<PlayerData>{};
  for (int i = 0; i < players; ++i)
    data.players->push_back(PlayerData("p-" + std::to_string(i), std::nullopt, "ART-" + std::to_string(i)));
  data.activePlayerId = active;
  return data;
}

// Reads the file itself. A load through the store gives the latest text handed over, which would
// hide what is really on disk.
std::optional<std::string> activeOnDisk(const std::filesystem::path& path) {
  return json::read<CorvaneData>(readBytes(path)).activePlayerId;
}

// Holds the flush of the data file's next write until let go, and counts the file's replacements.
class GatedFiles : public FileSystem {
 public:
  explicit GatedFiles(std::filesystem::path target) : target_(std::move(target)) {}

  // Runs on the thread that does the write. When the gate is closed it reports the hold, then
  // waits; the wait releases the mutex, so open() can get in. The predicate guards against wakeups
  // without cause. With the gate open the flush goes straight through.
  int sync(int fd) override {
    std::unique_lock lock(mutex_);
    if (closed_) {
      holding_ = true;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !closed_; });
      holding_ = false;
    }
    return FileSystem::sync(fd);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    const int result = FileSystem::rename(from, to);
    // A save ends with a rename onto the data file's path, so counting these counts saves that got
    // to their end, and renames onto other paths stay out.
    if (to == target_) ++writes;
    return result;
  }

  // Has to come before the save that should be held, since sync() looks at the flag once as it
  // starts.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
    // Wakes the held sync(), which shares this condition variable with waitUntilHeld().
    changed_.notify_all();
  }
  // True once a write is held at its flush.
  bool waitUntilHeld() {
    std::unique_lock lock(mutex_);
    // The predicate is tested before the first wait, so a write that is already held returns true
    // at once. After BOUND without one the result is false.
    return changed_.wait_for(lock, BOUND, [&] { return holding_; });
  }

  // Atomic because the writer thread counts while the test thread reads.
  std::atomic<int> writes{0};

 private:
  std::filesystem::path target_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Both flags are read and written under mutex_.
  bool closed_ = false;
  bool holding_ = false;
};

using BackgroundSaveTest = corvane::testing::StoreTest;

// "first" is held at its flush while three more texts arrive, each taking the place of the one
// still waiting. Once the gate opens, "first" and then "last" are written, which makes two
// renames.
TEST_F(BackgroundSaveTest, TextsHandedOverWhileTheWriterIsBusyEndWithTheLastOnDisk) {
  GatedFiles files(dataPath());
  Persistence store(fileNamed("corvane.json"), files);
  files.close();
  store.saveInBackground(recordNamed("first"));
  ASSERT_TRUE(files.waitUntilHeld());
  for (const char* name : {"second", "third", "last"}) store.saveInBackground(recordNamed(name));
  files.open();
  store.settle();

  EXPECT_EQ(activeOnDisk(dataPath()), "last");
  EXPECT_EQ(files.writes.load(), 2) << "the texts replaced before their turn are never written";
  EXPECT_TRUE(logs.entries().empty());
}

TEST_F(BackgroundSaveTest, AReadWhileAWriteIsUnderWaySeesTheLatestText) {
  GatedFiles files(dataPath());
  Persistence store(fileNamed("corvane.json"), files);
  // Puts an older file in place, so a load that ignored the pending texts would return "old".
  store.save(recordNamed("old"));
  files.close();
  store.saveInBackground(recordNamed("under way"));
  ASSERT_TRUE(files.waitUntilHeld());
  store.saveInBackground(recordNamed("latest"));
  // Opened from a second thread because load() may wait for the held write, and this thread could
  // then never open the gate itself.
  std::thread letGo([&] { files.open(); });
  auto loaded = store.load();
  letGo.join();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->activePlayerId, "latest");
}

TEST_F(BackgroundSaveTest, TheRuntimesEndWaitsForTheWriteUnderWay) {
  GatedFiles files(dataPath());
  Persistence store(fileNamed("corvane.json"), files);
  store.save(recordNamed("before"));
  std::atomic<bool> ending{false};
  // Declared outside the block so that it can be joined after the runtime has ended.
  std::thread letGo;
  {
    // A second runtime inside the fixture's own, so that its end falls at the closing brace, where
    // the test can look at the result straight afterwards.
    engine::Runtime last{engine::PlatformSettings{.persistentDataPath = root}, &clock};
    files.close();
    store.saveInBackground(recordNamed("at the end"));
    ASSERT_TRUE(files.waitUntilHeld());
    // Let go only once the runtime has begun to end: its end has to wait for the flush.
    letGo = std::thread([&] {
      while (!ending.load()) std::this_thread::yield();
      files.open();
    });
    // Last statement before the runtime's destructor runs, so the gate can't open any earlier than
    // this.
    ending = true;
  }
  // One rename for "before" and one for "at the end". Checked before the join, so the second
  // rename must have happened by the time the runtime was gone.
  EXPECT_EQ(files.writes.load(), 2);
  EXPECT_EQ(activeOnDisk(dataPath()), "at the end");
  letGo.join();
}

// Every step of a write that can fail, as a read-only or full disk makes it fail.
class FailingFiles : public FileSystem {
 public:
  explicit FailingFiles(std::filesystem::path target) : target_(std::move(target)) {}
  // Atomic because the test thread sets it while the writer thread may read it.
  std::atomic<bool> armed{false};
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (armed && to == target_) {
      errno = EROFS;
      return -1;
    }
    return FileSystem::rename(from, to);
  }

 private:
  std::filesystem::path target_;
};

// The sink notes the thread of each error next to its text. Frames are run until both errors have
// arrived or BOUND is over, since the report comes in a later turn of the main thread and not from
// saveInBackground() itself.
TEST_F(BackgroundSaveTest, AFailedWriteIsLoggedOnTheMainThreadAtALaterTurn) {
  FailingFiles files(dataPath());
  Persistence store(fileNamed("corvane.json"), files);
  store.save(recordNamed("kept"));
  std::mutex mutex;
  std::vector<std::pair<std::string, std::thread::id>> errors;
  engine::log::setSink([&](LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex);
    if (level == LogLevel::Error) errors.emplace_back(std::string(text), std::this_thread::get_id());
  });
  files.armed = true;
  store.saveInBackground(recordNamed("lost"));
  const auto deadline = std::chrono::steady_clock::now() + BOUND;
  auto reported = [&] {
    std::lock_guard lock(mutex);
    return errors.size() >= 2;
  };
  while (!reported() && std::chrono::steady_clock::now() < deadline) runtime.runFrame();
  // The sink holds references to the local mutex and list, so it must be gone before they are.
  engine::log::setSink({});

  ASSERT_EQ(errors.size(), 2U);
  EXPECT_EQ(errors[0].first, "error saving data to: " + dataPath().string());
  EXPECT_NE(errors[1].first.find("Read-only file system"), std::string::npos) << errors[1].first;
  for (const auto& [text, thread] : errors) EXPECT_EQ(thread, std::this_thread::get_id()) << text;
  EXPECT_EQ(activeOnDisk(dataPath()), "kept");
}

// ---- A kill during a background write --------------------------------------------------------------

constexpr const char* CHILD_FOLDER = "CORVANE_BACKGROUND_SAVE_CHILD";

// Tells the parent each time a write of the data file starts.
class AnnouncingFiles : public FileSystem {
 public:
  long write(int fd, const char* data, std::size_t size) override {
    // A large text takes several write() calls. exchange(false) lets just the first of them print,
    // and the rename that ends the file sets the flag again for the next one.
    if (first_.exchange(false)) {
      std::fputs("writing\n", stdout);
      // Output to a pipe is buffered in full, so without the flush the parent would learn of the
      // write much too late.
      std::fflush(stdout);
    }
    return FileSystem::write(fd, data, size);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    const int result = FileSystem::rename(from, to);
    first_ = true;
    return result;
  }

 private:
  std::atomic<bool> first_{true};
};

// In the child: saves large records back to back, each under a new name, until killed.
[[noreturn]] void saveUntilKilled(const std::filesystem::path& folder) {
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{.persistentDataPath = folder}, &clock};
  AnnouncingFiles files;
  Persistence store(fileNamed("corvane.json"), files);
  // With 20000 players a write takes long enough for the kill to land inside it.
  CorvaneData data = recordNamed("gen-0", 20000);
  for (long generation = 1;; ++generation) {
    data.activePlayerId = "gen-" + std::to_string(generation);
    store.saveInBackground(data);
    // Gives the runtime its main-thread turn between saves, as a running app would.
    runtime.runFrame();
  }
}

TEST(BackgroundSaveKill, AKillDuringABackgroundWriteLeavesAWholeFile) {
  // The test program starts itself as its own child. With the variable set it takes the child's
  // part and never returns from this line.
  if (const char* folder = std::getenv(CHILD_FOLDER)) saveUntilKilled(folder);

  const auto root = corvane::testing::makeTempFolder();
  char self[4096];
  // readlink adds no end mark, so one byte is kept free for the zero set below.
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = '\0';
  // Later rounds kill while an earlier whole file is in place, which must then survive.
  for (int killAt : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE("killed during write " + std::to_string(killAt));
    ::setenv(CHILD_FOLDER, root.c_str(), 1);
    // The child inherits the variable, which is set just before and removed right after, so this
    // process keeps the parent's part. The filter makes the child run this test alone.
    corvane::testing::ChildProcess child(self, {"--gtest_filter=BackgroundSaveKill.*"});
    ::unsetenv(CHILD_FOLDER);
    int started = 0;
    // Other lines, such as the test framework's own output, are skipped. With killAt 3, two files
    // have been renamed into place and the third has begun.
    while (started < killAt) {
      auto line = child.readLine();
      ASSERT_TRUE(line) << "the child stopped saving: " << child.stderrText();
      if (*line == "writing") ++started;
    }
    child.signal(SIGKILL);
    // The child must be gone before the folder is read, or it could still be changing it.
    child.wait();

    engine::ManualClock clock;
    engine::Runtime runtime{engine::PlatformSettings{.persistentDataPath = root}, &clock};
    engine::LogCapture logs;
    Persistence store(fileNamed("corvane.json"));
    auto loaded = store.load();
    if (killAt == 1 && !loaded) continue;  // killed before the first file was in place
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->activePlayerId);
    EXPECT_EQ(loaded->activePlayerId->rfind("gen-", 0), 0U);
    // The full count shows that the file was not cut short.
    EXPECT_EQ(loaded->players->size(), 20000U);
    // The text after << is evaluated when the check fails, and then the list has a first entry.
    EXPECT_TRUE(logs.entries().empty()) << logs.entries().front().text;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
