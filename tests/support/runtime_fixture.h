#pragma once
// A fresh engine runtime with a manual clock and a temporary data folder, per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/runtime.h"
#include "engine/task.h"

namespace corvane::testing {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("corvane-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class RuntimeFixture : public ::testing::Test {
 protected:
  TempDir dataDir;
  engine::ManualClock clock{1767225600000};  // 2026-01-01T00:00:00Z
  engine::Runtime runtime{engine::PlatformSettings{dataDir.path(), "test-device", "en-US", 16}, &clock};

  void frames(int n, int64_t msEach = 16) {
    for (int i = 0; i < n; ++i) {
      clock.advance(msEach);
      runtime.runFrame();
    }
  }
  // Runs frames until the condition holds; false when it still does not after maxFrames.
  bool runUntil(const std::function<bool()>& condition, int maxFrames = 1000, int64_t msEach = 16) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      frames(1, msEach);
    }
    return condition();
  }
};

}  // namespace corvane::testing
