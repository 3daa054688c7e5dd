#pragma once
// A full facade talking to a fresh emulator over real HTTP, with the host notices it sends and a
// bounded way to run the main loop until an operation is over.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "core/bridge/host_transport.h"
#include "core/corvane.h"
#include "core/roster/emulator_harness.h"
#include "core/store/corvane_data.h"
#include "core/store/persistence.h"
#include "support/runtime_fixture.h"

namespace corvane::testing {

// Demo players by their current wearable.
inline constexpr const char* MAYA_WEARABLE = "RB-7B748BC1";
inline constexpr const char* MAYA_ID = "2d30ce3ce3f2cc70bcb1a01b";
inline constexpr const char* LEO_WEARABLE = "RB-74BABBAD";
inline constexpr const char* LEO_ID = "d255ccddcf0a6daeea1af317";
inline constexpr const char* ZOE_WEARABLE = "RB-0193D984";
inline constexpr const char* ZOE_ID = "6ceca0d4fd893aabf6c68b02";
// Assigned to the three-wearable guest, but no backend player stands for it yet.
inline constexpr const char* UNCLAIMED_WEARABLE = "RB-234237C2";

inline CorvaneConfig liveConfig(const EmulatorHarness& emulator) {
  CorvaneConfig c;
  c.persistence = PersistenceConfig{"corvane-data.json"};
  c.vantle = VantleConfig{DEMO_VANTLE_TOKEN, emulator.vantleBaseUrl(), "resort", "park", "land", "demo"};
  c.gameAssets = CDNAssetManifest{};
  c.gameAssets->assetSource = "https://cdn.invalid/";
  c.gameAssets->defaultBundle = "main";
  c.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
  c.talerisApi = TalerisAPIConfig{DEMO_TALERIS_CREDENTIAL, emulator.talerisBaseUrl(), "blaster-demo"};
  c.leaderboard = LeaderboardConfig{"total_points", "daily_points", "seasonal_points"};
  c.hardwareAccess = HardwareAccessConfig{false};
  return c;
}

class LiveFacadeTest : public RuntimeFixture {
 protected:
  EmulatorHarness emulator{dataDir.path()};
  std::shared_ptr<Corvane> facade;
  std::vector<std::string> sent;

  void SetUp() override {
    NativeBridge::getInstance().reset();
    HostTransport::setSink([this](std::string_view text) { sent.emplace_back(text); });
    facade = Corvane::initialize(configure(liveConfig(emulator)));
  }
  void TearDown() override {
    // Frames still waiting on the network must not outlive the facade they use.
    facade.reset();
    HostTransport::setSink({});
    Corvane::deinit();
    NativeBridge::getInstance().reset();
  }
  virtual CorvaneConfig configure(CorvaneConfig config) { return config; }

  // Runs the loop until the task is over (bounded in real time) and hands back a copy of its
  // result; a task that does not finish in time fails the test.
  template <class T>
  T finish(const engine::Task<T>& task, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!task.done() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      if (!task.done()) {
        facade->vantle()->waitForNetwork(std::chrono::milliseconds(2));
        facade->talerisApi()->waitForNetwork(std::chrono::milliseconds(2));
      }
    }
    if (!task.done()) throw std::runtime_error("the operation did not finish in time");
    return task.result();
  }
  // The failure message of a task expected to fail.
  template <class T>
  std::string failureOf(const engine::Task<T>& task) {
    try {
      finish(task);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  CorvaneData& data() { return facade->getCorvaneData(); }
  std::vector<PlayerData>& players() {
    if (!data().players) data().players = std::vector<PlayerData>{};
    return *data().players;
  }
  std::vector<std::string> artifactsOfRoster() {
    std::vector<std::string> out;
    for (const auto& p : players()) out.push_back(p.getArtifactId().value_or("-"));
    return out;
  }
  std::filesystem::path dataFile() const { return dataDir.path() / "corvane-data.json"; }
  // The file once the store's writer thread has written what it was handed.
  bool fileWritten() const {
    BackgroundWriter::instance().waitForAll(std::chrono::seconds(10));
    return std::filesystem::exists(dataFile());
  }
  std::string fileText() const {
    BackgroundWriter::instance().waitForAll(std::chrono::seconds(10));
    std::ifstream in(dataFile());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // What a fresh load of the saved data gives, session tokens included.
  CorvaneData reloaded() {
    Persistence store(*liveConfig(emulator).persistence);
    return store.load().value_or(CorvaneData{});
  }
  std::vector<GameletMessage> notices() const {
    std::vector<GameletMessage> out;
    for (const auto& text : sent) out.push_back(json::read<GameletMessage>(text));
    return out;
  }
  // Paths of the requests the emulator saw, by name, in order.
  std::vector<std::string> seen() const {
    std::vector<std::string> names;
    for (auto path : emulator.requestPaths()) names.push_back(path.substr(path.find('/', 1) + 1));
    return names;
  }
  static PlayerData storedPlayer(const std::string& playerId, std::vector<std::string> artifactIds) {
    PlayerData p(playerId, std::nullopt, std::nullopt);
    p.state->artifactIds = std::move(artifactIds);
    return p;
  }
};

}  // namespace corvane::testing
