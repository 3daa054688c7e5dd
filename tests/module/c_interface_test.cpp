// The drawing and pointer half of the C interface, as a host app links it: the shared library only.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/corvane.h"

namespace {

class CInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    dataDir = std::filesystem::temp_directory_path() / ("corvane-c-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                        "-" + std::to_string(getpid()));
    corvane_set_log_sink([](int, const char*, void*) {}, nullptr);
  }
  void TearDown() override {
    corvane_stop();
    corvane_set_log_sink(nullptr, nullptr);
    std::filesystem::remove_all(dataDir);
  }
  void start() {
    const std::string dir = dataDir.string();
    corvane_settings settings{dir.c_str(), "c-test-device", "en-US", 16};
    ASSERT_EQ(corvane_start(&settings), 0);
    for (int i = 0; i < 3; ++i) corvane_run_frame();
  }
  std::filesystem::path dataDir;
};

TEST_F(CInterfaceTest, NothingIsDrawnOrPressedBeforeTheModuleRuns) {
  std::vector<unsigned char> buffer(16 * 16 * 4);
  EXPECT_EQ(corvane_render(buffer.data(), 16, 16, 64), -1);
  EXPECT_EQ(corvane_pointer(CORVANE_POINTER_PRESS, 1, 1), -1);
}

// The frame driver's wait between frames: nothing is in flight here, so it ends at its bound.
TEST_F(CInterfaceTest, TheLoopWaitSaysWhenTheModuleIsNotRunningAndEndsAtItsBound) {
  EXPECT_EQ(corvane_loop_wait(1), -1);
  start();
  EXPECT_EQ(corvane_loop_wait(0), 0);
  EXPECT_EQ(corvane_loop_wait(5), 0);
  EXPECT_EQ(corvane_loop_wait(-3), 0);
}

TEST_F(CInterfaceTest, DrawsAnOpaqueFrameIntoTheHostsRowsAndLeavesThePaddingAlone) {
  start();
  const int width = 90, height = 160, stride = width * 4 + 8;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(stride) * height, 0x5A);
  ASSERT_EQ(corvane_render(buffer.data(), width, height, stride), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) ASSERT_EQ(buffer[static_cast<std::size_t>(y * stride + x * 4 + 3)], 255) << x << "," << y;
    for (int pad = width * 4; pad < stride; ++pad) ASSERT_EQ(buffer[static_cast<std::size_t>(y * stride + pad)], 0x5A);
  }
  std::vector<unsigned char> again(buffer.size(), 0x5A);
  ASSERT_EQ(corvane_render(again.data(), width, height, stride), 0);
  EXPECT_EQ(buffer, again);
  EXPECT_EQ(corvane_render(buffer.data(), width, height, width * 4 - 1), -1);
  EXPECT_EQ(corvane_render(nullptr, width, height, stride), -1);
  EXPECT_EQ(corvane_render(buffer.data(), 0, height, stride), -1);
}

TEST_F(CInterfaceTest, PointerEventsAnswerWhetherTheyReachedSomething) {
  start();
  std::vector<unsigned char> buffer(1080 * 1920 * 4);
  ASSERT_EQ(corvane_render(buffer.data(), 1080, 1920, 1080 * 4), 0);
  // Before the host's first load only the splash shows, with nothing a finger can reach mid-screen.
  EXPECT_EQ(corvane_pointer(CORVANE_POINTER_PRESS, 540, 960), 0);
  EXPECT_EQ(corvane_pointer(CORVANE_POINTER_RELEASE, 540, 960), 0);
  EXPECT_EQ(corvane_pointer(7, 540, 960), -1);
}

}  // namespace
