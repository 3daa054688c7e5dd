/*
 * Exercises the facade from its static entry point: what an empty configuration yields, which
 * missing sections make initialization throw, and what a complete one registers. The first three
 * tests compare the result with process-wide state, namely the current instance, the bridge's
 * manager and the static bundle URL. The persistence test depends on an order of calls: save, let
 * a frame end, settle the writer, and then look at the file.
 */
#include "core/corvane.h"

#include <gtest/gtest.h>

#include "core/scene_controller.h"
#include "core/store/corvane_data.h"
#include "core/store/persistence.h"
#include "engine/log.h"
#include "support/facade_fixture.h"

namespace corvane {
namespace {

using testing::offlineConfig;
using FacadeTest = testing::FacadeFixture;

TEST_F(FacadeTest, BareFacadeHasNoClientsAndIsNotTheManager) {
  auto bare = Corvane::initialize(CorvaneConfig{});
  EXPECT_FALSE(bare->isFull());
  EXPECT_EQ(Corvane::getInstance(), bare);
  EXPECT_EQ(NativeBridge::getInstance().manager(), nullptr);
  engine::LogCapture log;
  // Neither call throws on a bare facade. Each leaves one warning and no data file, hence the
  // count of 2 below.
  bare->save();
  bare->reset();
  EXPECT_FALSE(std::filesystem::exists(dataFile()));
  EXPECT_EQ(log.texts(engine::LogLevel::Warning).size(), 2u);
  // Like every exchange on a bare facade, the NFC requests fail at the caller's wait.
  EXPECT_THROW(bare->writeNFC("x").result(), NotAvailableError);
  EXPECT_THROW(bare->readNFC("x").result(), NotAvailableError);
  // The list still holds just the two earlier warnings, so the NFC failures reach the caller as
  // exceptions and are not logged as warnings too.
  EXPECT_EQ(log.texts(engine::LogLevel::Warning),
            (std::vector<std::string>{"save is not available without a player backend configuration",
                                      "reset is not available without a player backend configuration"}));
}

TEST_F(FacadeTest, MissingRequiredSectionsFailBeforeAnythingChanges) {
  auto first = Corvane::initialize(offlineConfig());
  // A marker value: an initialize that computed the bundle before validating its sections would
  // overwrite it.
  CDNAssetManifest::BundleURL() = "unchanged";
  struct Case {
    const char* name;
    void (*breakIt)(CorvaneConfig&);
  };
  const Case cases[] = {{"persistence", [](CorvaneConfig& c) { c.persistence.reset(); }},
                        {"gameAssets", [](CorvaneConfig& c) { c.gameAssets.reset(); }},
                        {"override", [](CorvaneConfig& c) { c.gameAssets->override_.reset(); }},
                        {"hardwareAccess", [](CorvaneConfig& c) { c.hardwareAccess.reset(); }},
                        {"dataFile", [](CorvaneConfig& c) { c.persistence->dataFile.reset(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh configuration per case keeps one removal from carrying over into the next.
    auto config = offlineConfig();
    c.breakIt(config);
    EXPECT_THROW(Corvane::initialize(config), ConfigurationError);
    EXPECT_EQ(Corvane::getInstance(), first);
    EXPECT_EQ(NativeBridge::getInstance().manager(), first);
    EXPECT_EQ(CDNAssetManifest::BundleURL(), "unchanged");
  }
}

TEST_F(FacadeTest, FullFacadeRegistersWithTheBridgeAndComputesTheBundle) {
  auto a = Corvane::initialize(offlineConfig());
  EXPECT_EQ(CDNAssetManifest::BundleURL(), "https://cdn/main");
  auto b = Corvane::initialize(offlineConfig());
  // The second initialize replaces the first facade in both places instead of returning the
  // existing one.
  EXPECT_EQ(NativeBridge::getInstance().manager(), b);
  EXPECT_EQ(Corvane::getInstance(), b);
  EXPECT_NE(a, b);
}

TEST_F(FacadeTest, LoadFalseReadsWithoutReplacingAndResetKeepsMemory) {
  auto facade = Corvane::initialize(offlineConfig());
  auto& data = facade->getCorvaneData();
  data.players = std::vector<PlayerData>{PlayerData("p1", std::nullopt, std::string("A")),
                                         PlayerData("p2", std::nullopt, std::string("B"))};
  facade->save();
  frames(1);  // saves are handed to the writer thread at the end of the turn
  facade->persistence()->settle();
  ASSERT_TRUE(std::filesystem::exists(dataFile()));
  // Shrinks memory after the save, so the two sides differ: 2 players in the file, 1 in memory.
  // The sizes below tell which side was read.
  facade->getCorvaneData().players->pop_back();
  auto fromFile = facade->load(false);
  ASSERT_TRUE(fromFile.players);
  EXPECT_EQ(fromFile.players->size(), 2u);
  EXPECT_EQ(facade->getCorvaneData().players->size(), 1u);
  facade->reset();
  EXPECT_FALSE(std::filesystem::exists(dataFile()));
  // Saving after the reset writes what memory still holds, so the new file has the 1 remaining
  // player.
  facade->save();
  frames(1);
  facade->persistence()->settle();
  EXPECT_TRUE(std::filesystem::exists(dataFile()));
  EXPECT_EQ(facade->load(false).players->size(), 1u);
}

TEST_F(FacadeTest, LeaderboardCachesAreCreatedForTheActivePlayerOnly) {
  auto facade = Corvane::initialize(offlineConfig());
  auto& data = facade->getCorvaneData();
  data.players = std::vector<PlayerData>{PlayerData("p1", std::nullopt, std::string("A")),
                                         PlayerData("p2", std::nullopt, std::string("B"))};
  // The active player is the second entry, so caches made for whoever comes first would fail the
  // checks at index 0.
  data.activePlayerId = "p2";
  facade->initializeLeaderboardsIfNeeded();
  EXPECT_TRUE(data.leaderboards);
  EXPECT_FALSE((*data.players)[0].playerAroundLeaderboards);
  EXPECT_TRUE((*data.players)[1].playerAroundLeaderboards);
  EXPECT_TRUE((*data.players)[1].onlyFollowedLeaderboards);
}

}  // namespace
}  // namespace corvane
