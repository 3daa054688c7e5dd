// The folders the store makes for its file are the user's alone, whatever the process's umask.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "core/store/corvane_data.h"
#include "core/store/persistence.h"
#include "core/store/store_fixture.h"
#include "engine/clock.h"
#include "engine/runtime.h"

namespace corvane {
namespace {

// A path that cannot be read gives 0, so a folder that was not made fails the comparison with
// 0700. The mask drops the file type and keeps the setuid, setgid and sticky bits, so one of those
// on top of 0700 fails too.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The umask belongs to the whole process, so the destructor must put the earlier one back or later
// tests would run under it. A copy would restore it a second time, hence no copying.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

struct UmaskCase {
  const char* name;
  mode_t mask;
};
void PrintTo(const UmaskCase& c, std::ostream* out) { *out << c.name; }

class PrivateFolderTest : public ::testing::TestWithParam<UmaskCase> {
 protected:
  ~PrivateFolderTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root = testing::makeTempFolder();
  engine::ManualClock clock;
};

TEST_P(PrivateFolderTest, EveryFolderTheSaveCreatesIsMode0700) {
  ScopedUmask umask(GetParam().mask);
  // Nothing exists yet below the temporary root: not even the app's data folder.
  const auto dataFolder = root / "app-data";
  engine::Runtime runtime{engine::PlatformSettings{.persistentDataPath = dataFolder}, &clock};
  Persistence store(testing::fileNamed("saves/current/corvane.json"));
  CorvaneData data;
  data.players = std::vector<PlayerData>{PlayerData("p1", std::string("token-1"), std::string("A"))};

  store.save(data);

  ASSERT_TRUE(std::filesystem::exists(store.path()));
  // The token given to p1 matters here: without a token to keep, the credential folder might not
  // be made.
  for (const auto& folder : {dataFolder, dataFolder / "saves", dataFolder / "saves/current",
                             store.credentials().tokenFile().parent_path()}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  }
}

TEST_P(PrivateFolderTest, AFolderThatExistsKeepsItsMode) {
  ScopedUmask umask(GetParam().mask);
  const auto dataFolder = root / "shared";
  // The umask also cuts this call: under 0277 it gives 0777 & ~0277 = 0500. chmod ignores the
  // umask, so the starting mode is 0750 in each case.
  std::filesystem::create_directories(dataFolder);
  ::chmod(dataFolder.c_str(), 0750);
  engine::Runtime runtime{engine::PlatformSettings{.persistentDataPath = dataFolder}, &clock};
  Persistence store(testing::fileNamed("inner/corvane.json"));

  store.save(CorvaneData{});

  EXPECT_EQ(modeOf(dataFolder), 0750u);
  EXPECT_EQ(modeOf(dataFolder / "inner"), 0700u);
}

// Under 0, a folder requested as 0777 would stay open to others. Under 0277, one requested as 0700
// comes out as 0500, in which an ordinary owner can create nothing, so the mode has to be set
// apart from the creation.
INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFolderTest,
                         ::testing::Values(UmaskCase{"none", 0}, UmaskCase{"group_and_others", 077},
                                           UmaskCase{"owner_write_too", 0277}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
