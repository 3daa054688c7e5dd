#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tools/emulator/emulator_process.h"

namespace corvane::emulator::testing {

// A fresh emulator per test: its own temporary database seeded from the fixture content, on a
// free port; stopped with SIGTERM at the end, which must exit 0.
class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }

  void TearDown() override {
    if (emulator_) {
      const std::string log = emulator_->stderrText();
      EXPECT_EQ(stop(), 0) << log;
    }
  }

  virtual std::vector<std::string> extraArgs() const { return {}; }

  std::vector<std::string> args(const std::filesystem::path& content) const {
    std::vector<std::string> a{"--port",        "0", "--db", (dir_.path() / "emulator.db").string(), "--content",
                               content.string()};
    for (const auto& extra : extraArgs()) a.push_back(extra);
    return a;
  }

  void start(const std::filesystem::path& content = fixtureContent()) {
    emulator_ = std::make_unique<EmulatorProcess>(args(content), dir_.path() / "stderr.txt");
    http_ = std::make_unique<Http>(emulator_->port());
  }

  int stop(int signal = SIGTERM) {
    int code = emulator_->stop(signal);
    stderrText_ = emulator_->stderrText();
    emulator_.reset();
    return code;
  }

  const Http& http() const { return *http_; }

  // Player state of the player holding `artifactId`, fetched the way the module does.
  json stateOf(const std::string& artifactId) const {
    Reply reply = http().vantle("getPlayerState", {{"artifactId", artifactId}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.parsed.value("state", json());
  }

  static std::int64_t statistic(const json& state, const std::string& id, const char* field = "amount") {
    for (const auto& s : state.at("statistics"))
      if (s.at("id") == id) return s.value(field, std::int64_t{-1});
    return -1;
  }

  TempDir dir_;
  std::unique_ptr<EmulatorProcess> emulator_;
  std::unique_ptr<Http> http_;
  std::string stderrText_;
};

}  // namespace corvane::emulator::testing
