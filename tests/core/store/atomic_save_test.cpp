// A save that fails at any step must leave the previous file whole and readable.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/store/file_io.h"
#include "core/store/persistence.h"
#include "store_fixture.h"

using namespace corvane;
using corvane::testing::fileNamed;
using corvane::testing::readBytes;
using engine::LogLevel;

namespace {

enum class FailAt { Write, Sync, Rename };

// Fails one step of writing the data file; the credential store's files pass through.
class FailingFiles : public FileSystem {
 public:
  // The byte budget runs down across armed write() calls when the step is Write. The Sync and
  // Rename steps don't look at it, so their cases pass 0.
  FailingFiles(FailAt step, std::size_t bytesBeforeFull) : step_(step), budget_(bytesBeforeFull) {}
  // Stays false while the first save puts a good file in place, and is cleared again before the
  // load.
  bool armed = false;

  long write(int fd, const char* data, std::size_t size) override {
    if (!armed || step_ != FailAt::Write) return FileSystem::write(fd, data, size);
    if (budget_ == 0) {
      errno = ENOSPC;
      return -1;
    }
    // A disk that fills up takes part of a chunk first. With a budget of 100, a larger chunk
    // returns 100, and the next call finds 0 left and fails with ENOSPC.
    std::size_t part = std::min(size, budget_);
    budget_ -= part;
    return FileSystem::write(fd, data, part);
  }
  int sync(int fd) override {
    if (armed && step_ == FailAt::Sync) {
      errno = EIO;
      return -1;
    }
    return FileSystem::sync(fd);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (armed && step_ == FailAt::Rename && to.extension() == ".json") {
      errno = EXDEV;
      return -1;
    }
    return FileSystem::rename(from, to);
  }

 private:
  FailAt step_;
  std::size_t budget_;
};

// Needs at least one id, because front() of an empty list is undefined. The first id becomes the
// active player, which is how the test later tells the old record from the new one.
CorvaneData recordWithPlayers(std::vector<std::string> ids) {
  CorvaneData data;
  data.players = std::vector<PlayerData>{};
  for (auto& id : ids) data.players->push_back(PlayerData(id, std::nullopt, "ART-" + id));
  data.activePlayerId = ids.front();
  return data;
}

// Sorted because directory_iterator gives entries in no fixed order, and two listings are compared
// for equality.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using AtomicSaveTest = corvane::testing::StoreTest;

// Each case saves "old-1" with the failure switched off, notes the file's bytes and the folder's
// listing, then saves new players with it switched on. Bytes and listing must be unchanged, and a
// load must still give "old-1".
TEST_F(AtomicSaveTest, FailedSaveKeepsThePreviousFile) {
  struct Case {
    const char* name;
    FailAt step;
    std::size_t bytesBeforeFull;
    std::string cause;
    // Enough players make a file that goes to the disk in several chunks.
    int players = 3;
  };
  const Case cases[] = {
      {"disk full before any byte", FailAt::Write, 0, "No space left on device"},
      {"disk full midway", FailAt::Write, 100, "No space left on device"},
      {"disk full after the first chunks of a large file", FailAt::Write, 1500000, "No space left on device", 8000},
      {"flush to disk fails", FailAt::Sync, 0, "Input/output error"},
      {"rename fails", FailAt::Rename, 0, "Invalid cross-device link"},
  };
  for (const auto& c : cases) {
    // Every case starts without a folder, so nothing from the case before can pass for the file
    // under test.
    std::filesystem::remove_all(root);
    logs.clear();
    FailingFiles files(c.step, c.bytesBeforeFull);
    Persistence store(fileNamed("corvane.json"), files);
    store.save(recordWithPlayers({"old-1"}));
    const std::string before = readBytes(dataPath());
    const auto entriesBefore = folderEntries(root);

    std::vector<std::string> ids;
    for (int i = 1; i <= c.players; ++i) ids.push_back("new-" + std::to_string(i));
    files.armed = true;
    store.save(recordWithPlayers(ids));

    EXPECT_EQ(readBytes(dataPath()), before) << c.name;
    EXPECT_EQ(folderEntries(root), entriesBefore) << c.name << ": no temporary file is left behind";
    auto errors = logs.texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 2U) << c.name;
    EXPECT_EQ(errors[0], "error saving data to: " + dataPath().string()) << c.name;
    // rfind with position 0 can match at index 0 alone, so this is a "starts with" check.
    EXPECT_EQ(errors[1].rfind("error: ", 0), 0U) << c.name;
    EXPECT_NE(errors[1].find(c.cause), std::string::npos) << c.name << ": " << errors[1];

    files.armed = false;
    auto loaded = store.load();
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_EQ(loaded->activePlayerId, "old-1") << c.name;
  }
}

// The two leftovers differ in their suffix: the six characters "a1B2c3" are swept by the next
// save, while the seven of "notours" stay. The dot sorts before "c", which gives the expected
// order.
TEST_F(AtomicSaveTest, LeftoversOfAWriteCutShortByACrashAreSwept) {
  corvane::testing::writeBytes(root / ".corvane.json.tmp-a1B2c3", "{\"players\": [");
  corvane::testing::writeBytes(root / ".corvane.json.tmp-notours", "keep");
  Persistence(fileNamed("corvane.json")).save(CorvaneData{});
  EXPECT_EQ(folderEntries(root), (std::vector<std::string>{".corvane.json.tmp-notours", "corvane.json"}));
}

TEST_F(AtomicSaveTest, ReplacedFileIsPrivateToTheApp) {
  writeFileAtomically(dataPath(), "{}");
  // The mask drops the bits outside owner, group and others, leaving read and write for the owner
  // to compare.
  EXPECT_EQ(std::filesystem::status(dataPath()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  writeFileAtomically(dataPath(), "{\"a\":1}");
  EXPECT_EQ(readBytes(dataPath()), "{\"a\":1}");
}

}  // namespace
