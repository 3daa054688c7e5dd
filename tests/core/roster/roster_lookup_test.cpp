// Roster lookups, levels and the process-wide queries: no backend involved.
#include <gtest/gtest.h>

#include "core/bridge/host_transport.h"
#include "core/corvane.h"
#include "core/models/catalog.h"
#include "core/store/corvane_data.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

// The backend address is on the local host, so a request made by mistake would not leave the
// machine. The file name is the one ActivePlayerQueries expects not to exist.
CorvaneConfig offlineConfig() {
  CorvaneConfig c;
  c.persistence = PersistenceConfig{"corvane.json"};
  c.vantle = VantleConfig{"token", "http://127.0.0.1:1/{0}", "r", "p", "l", "pub"};
  c.gameAssets = CDNAssetManifest{};
  c.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
  c.hardwareAccess = HardwareAccessConfig{false};
  return c;
}

// Relies on the constructor with an id creating the state, which is dereferenced right away. Zero
// points leave the statistics unset instead of storing a zero.
PlayerData player(const std::string& id, std::vector<std::string> artifacts, int64_t points = 0) {
  PlayerData p(id, std::nullopt, std::nullopt);
  p.state->artifactIds = std::move(artifacts);
  if (points) p.state->statistics = std::vector<StatisticKeyValue>{{"total_points", points, 1}};
  return p;
}

Level level(int64_t id, int64_t minAmount) {
  Level l;
  l.id = id;
  l.minAmount = minAmount;
  return l;
}

class RosterLookupTest : public testing::RuntimeFixture {
 protected:
  std::shared_ptr<Corvane> facade;
  void SetUp() override {
    // The facade is process-wide, so one left by an earlier test is taken down before this test
    // makes its own.
    Corvane::deinit();
    facade = Corvane::initialize(offlineConfig());
  }
  void TearDown() override {
    facade.reset();
    Corvane::deinit();
    NativeBridge::getInstance().reset();
  }
  // A reference to the live data: tests write rosters and title data straight into it, without a
  // backend call or a save.
  CorvaneData& data() { return facade->getCorvaneData(); }
};

TEST_F(RosterLookupTest, IndexesFindTheFirstMatchAndSkipPlayersWithoutState) {
  // Placed at index 0, so a lookup meets the player without state before any match and has to step
  // over it.
  PlayerData stateless;
  data().players = std::vector<PlayerData>{stateless, player("p1", {"a", "b"}), player("p2", {"b"}),
                                           player("p1", {"c"})};
  struct Case {
    const char* query;
    bool byArtifact;
    int expected;
  };
  // "p1" stands at 1 and 3, and "b" belongs to the players at 1 and 2; both give 1, the first. "B"
  // finds nothing because case counts.
  const Case cases[] = {{"p1", false, 1}, {"p2", false, 2}, {"zz", false, -1}, {"b", true, 1},
                        {"c", true, 3},   {"B", true, -1},  {"", true, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const int index = c.byArtifact ? facade->getPlayerIndexByArtifactId(c.query)
                                   : facade->getPlayerIndexByPlayerId(c.query);
    EXPECT_EQ(index, c.expected);
    PlayerData* found = c.byArtifact ? facade->getPlayerByArtifactId(c.query) : facade->getPlayerByPlayerId(c.query);
    // Compares addresses: the lookup returns the entry inside the roster vector, not a copy, so
    // such a pointer lasts only until the vector is replaced or reallocated.
    EXPECT_EQ(found, c.expected < 0 ? nullptr : &(*data().players)[static_cast<std::size_t>(c.expected)]);
  }
}

TEST_F(RosterLookupTest, LevelWalkStopsAtTheFirstLevelAboveThePoints) {
  struct Case {
    const char* name;
    std::optional<std::vector<Level>> levels;
    int64_t points;
    std::optional<int64_t> expected;
  };
  // Minima run 0, 100, 300, 250. With 260 points the walk passes 0 and 100 and stops at 300,
  // giving level 1; level 2, whose 250 would be reached, comes after the stop. The result thus
  // depends on the order of the list.
  const std::vector<Level> unsorted{level(0, 0), level(1, 100), level(3, 300), level(2, 250)};
  const Case cases[] = {{"walk stops at 300", unsorted, 260, 1},
                        {"below the second level", unsorted, 50, 0},
                        {"exactly a minimum", unsorted, 100, 1},
                        {"past the last listed", std::vector<Level>{level(0, 0), level(1, 100)}, 5000, 1},
                        {"no levels", std::nullopt, 260, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TitleData title;
    title.levels = c.levels;
    data().titleData = title;
    auto state = player("p", {"a"}, c.points).state.value();
    auto found = facade->getPlayerLevelData(state);
    EXPECT_EQ(found ? found->id : std::nullopt, c.expected);
  }
  // Neither title data nor statistics exist here, and the answer is still an empty result.
  data().titleData.reset();
  EXPECT_FALSE(facade->getPlayerLevelData(PlayerState{}));
}

TEST_F(RosterLookupTest, ActivePlayerQueries) {
  TitleData title;
  title.levels = std::vector<Level>{level(0, 0), level(1, 100), level(2, 250)};
  data().titleData = title;
  auto active = player("p2", {"b"}, 300);
  active.activeMissionId = "mission04";
  data().players = std::vector<PlayerData>{player("p1", {"a"}), active};

  // Players are present but none is selected. The level query then answers 0, the same number as
  // for a player at level 0.
  EXPECT_FALSE(facade->getActivePlayer());
  EXPECT_FALSE(facade->getActivePlayerItemCompendium());
  EXPECT_EQ(Corvane::getActivePlayerLevelID(), 0);
  EXPECT_FALSE(Corvane::getActivePlayerActiveMissionId());

  // The local copy only names the player; what comes back afterwards is the roster's own entry at
  // index 1. Its 300 points pass the minimum of 250, hence level 2.
  facade->setActivePlayer(active);
  EXPECT_EQ(facade->getActivePlayer(), &(*data().players)[1]);
  EXPECT_EQ(facade->getActivePlayerState(), &*(*data().players)[1].state);
  EXPECT_EQ(Corvane::getActivePlayerLevelID(), 2);
  EXPECT_EQ(Corvane::getActivePlayerActiveMissionId(), "mission04");
  EXPECT_TRUE(facade->getActivePlayerItemCompendium());
  EXPECT_EQ(Corvane::getPlayers().size(), 2u);
  EXPECT_EQ(Corvane::getPlayerById("p2")->activeMissionId, "mission04");
  EXPECT_FALSE(Corvane::getPlayerById("nobody"));
  // Selecting the active player is not a change worth saving.
  EXPECT_FALSE(std::filesystem::exists(dataDir.path() / "corvane.json"));
}

TEST_F(RosterLookupTest, ProcessWideQueriesWithoutAFacadeAreEmpty) {
  // Both steps are needed: the fixture holds a handle of its own besides the process-wide one.
  facade.reset();
  Corvane::deinit();
  EXPECT_TRUE(Corvane::getPlayers().empty());
  EXPECT_FALSE(Corvane::getPlayerById("p1"));
  EXPECT_FALSE(Corvane::getActivePlayerActiveMissionId());
  EXPECT_EQ(Corvane::getActivePlayerLevelID(), 0);
}

TEST_F(RosterLookupTest, ABareFacadeRefusesBackendOperationsAtTheirWait) {
  // An empty config has no backend section. createPlayer still returns a task, finished at once,
  // and the error appears only when its result is taken, so callers must look at the result to
  // notice it.
  facade = Corvane::initialize(CorvaneConfig{});
  auto created = facade->createPlayer("a");
  ASSERT_TRUE(created.done());
  EXPECT_THROW(created.result(), NotAvailableError);
  EXPECT_TRUE(Corvane::getPlayers().empty());
}

}  // namespace
}  // namespace corvane
