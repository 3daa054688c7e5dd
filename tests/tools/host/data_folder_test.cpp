// corvane-host makes the data folder it is given private to its user, whatever the umask it runs
// under: the folder holds the players' data and session tokens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "support/process.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

struct UmaskCase {
  const char* name;
  mode_t mask;
};
void PrintTo(const UmaskCase& c, std::ostream* out) { *out << c.name; }

mode_t modeOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

class HostDataFolderTest : public ::testing::TestWithParam<UmaskCase> {};

TEST_P(HostDataFolderTest, TheFoldersMadeForTheDataFolderAreMode0700) {
  testing::TempDir dir;
  const auto data = dir.path() / "phone" / "data";
  const mode_t previous = ::umask(GetParam().mask);
  {
    testing::ChildProcess host(CORVANE_HOST_PATH,
                               {"--data-dir", data.string(), "--frame-ms", "5", "--linger-ms", "50"});
    ::umask(previous);
    host.writeLine(R"({"cmd":"quit"})");
    ASSERT_EQ(host.wait(), 0);
  }
  EXPECT_EQ(modeOf(dir.path() / "phone"), 0700u);
  EXPECT_EQ(modeOf(data), 0700u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, HostDataFolderTest,
                         ::testing::Values(UmaskCase{"none", 0}, UmaskCase{"group_and_others", 077}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
