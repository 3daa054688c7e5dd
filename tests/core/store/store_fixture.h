/*
 * Gives store tests a temporary folder of their own, byte-level file access and a fixture that
 * ties the two to a running engine. StoreTest makes the folder first and hands it to the runtime
 * as the persistent data path, so stores opened in a test write below root. The log capture then
 * collects entries for the checks on messages and secrets.
 */
#pragma once
// A fresh persistent data folder per test, under a manual clock, with the log captured.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/store/persistence.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane::testing {

inline std::filesystem::path makeTempFolder() {
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the same
  // string then holds the final path.
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-store-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline PersistenceConfig fileNamed(std::string name) {
  PersistenceConfig config;
  config.dataFile = std::move(name);
  return config;
}

class StoreTest : public ::testing::Test {
 protected:
  // The error_code overload does not throw on a failed removal, which would end the process from
  // inside a destructor.
  ~StoreTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  std::filesystem::path dataPath() const { return root / "corvane.json"; }

  bool logged(engine::LogLevel level, std::string_view text) const { return logs.contains(level, text); }

  // Every entry that mentions any of the secrets fails the test.
  void expectLogsFreeOf(std::initializer_list<std::string_view> secrets) const {
    for (const auto& entry : logs.entries()) {
      for (auto secret : secrets) EXPECT_EQ(entry.text.find(secret), std::string::npos) << entry.text;
    }
  }

  // The order of these members matters: runtime reads root and takes the address of clock, so both
  // must be declared before it.
  std::filesystem::path root = makeTempFolder();
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{.persistentDataPath = root}, &clock};
  engine::LogCapture logs;
};

}  // namespace corvane::testing
