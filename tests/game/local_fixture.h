/*
 * Gives tests a freshly initialized facade and removes it again afterwards. SetUp clears global
 * state, initializes the facade and then writes the parsed demo files straight into its data, so
 * nothing has to be fetched. Tests reach that data through data() and the controllers, which work
 * on the same facade.
 */
#pragma once
// Controllers over local data only: a full facade whose backend is unreachable, filled with the
// demo pack's configuration, catalog and players. For what needs no backend answer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "core/store/corvane_data.h"
#include "engine/json/json.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/result_pair.h"
#include "support/runtime_fixture.h"

namespace corvane::testing {

// Picks out just the two parts of a demo record that a local player needs.
struct DemoPlayer {
  std::optional<std::string> playerId;
  std::optional<PlayerState> state;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("playerId", &DemoPlayer::playerId), json::field("state", &DemoPlayer::state));
  }
};

// A file that cannot be opened yields an empty string here, not an error.
inline std::string demoFile(const std::string& name) {
  std::ifstream in(std::string(CORVANE_SOURCE_DIR) + "/content/demo/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The demo player with that display name, as a local player with a backend id.
inline PlayerData demoPlayer(const std::string& displayName) {
  // Parsed once per test program and then reused; callers get copies, so tests cannot alter each
  // other's players.
  static const auto players = json::read<std::vector<DemoPlayer>>(demoFile("players.json"));
  for (const auto& p : players) {
    if (p.state && p.state->displayName == displayName) {
      PlayerData player;
      player.id = p.playerId;
      player.state = p.state;
      return player;
    }
  }
  // Marks the test as failed but does not stop it; the caller receives a player without state.
  ADD_FAILURE() << "no demo player " << displayName;
  return {};
}

class LocalGameTest : public RuntimeFixture {
 protected:
  void SetUp() override {
    NativeBridge::getInstance().reset();
    Corvane::deinit();
    game::MainController::clearWatchers();
    CorvaneConfig c;
    c.persistence = PersistenceConfig{"corvane.json"};
    c.vantle = VantleConfig{"token", "http://127.0.0.1:1/{0}", "r", "p", "l", "pub"};
    c.gameAssets = CDNAssetManifest{};
    c.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
    c.hardwareAccess = HardwareAccessConfig{false};
    facade = Corvane::initialize(c);
    auto& data = facade->getCorvaneData();
    data.titleData = json::read<TitleData>(demoFile("title-data.json"));
    data.catalog = json::read<std::vector<CatalogItem>>(demoFile("catalog.json"));
    // Tests rely on this order: index 0 is the active player, index 1 the one to switch to.
    data.players = std::vector<PlayerData>{demoPlayer("MayaBlaze"), demoPlayer("ZoeZap")};
    data.activePlayerId = data.players->front().state->playerId;
    game::MainController::clearWatchers();
  }
  void TearDown() override {
    // Watchers go first, because those a test registers may capture the test object, which is
    // destroyed after this.
    game::MainController::clearWatchers();
    facade.reset();
    Corvane::deinit();
    NativeBridge::getInstance().reset();
  }
  CorvaneData& data() { return facade->getCorvaneData(); }
  std::filesystem::path dataFile() const { return dataDir.path() / "corvane.json"; }

  std::shared_ptr<Corvane> facade;
};

}  // namespace corvane::testing

namespace corvane::game {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResultPair. A failed check then prints, for example, ("saved", true).
inline void PrintTo(const ResultPair& result, std::ostream* os) {
  *os << "(\"" << result.message << "\", " << (result.success ? "true" : "false") << ")";
}
}  // namespace corvane::game
