// The roster rebuilt from the guest's wearables against the real emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/roster/live_facade.h"
#include "engine/log.h"

namespace corvane {
namespace {

using testing::GUEST_WITH_NONE;
using testing::GUEST_WITH_THREE;
using testing::LEO_ID;
using testing::LEO_WEARABLE;
using testing::UNCLAIMED_WEARABLE;
using testing::ZOE_WEARABLE;

class RosterRebuildTest : public testing::LiveFacadeTest {
 protected:
  std::size_t count(const std::vector<std::string>& names, std::string_view suffix) {
    return static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(suffix); }));
  }
};

TEST_F(RosterRebuildTest, StoredPlayersAreKeptUnknownWearablesBecomeArtifactOnlyPlayers) {
  struct Case {
    const char* name;
    std::vector<PlayerData> stored;
    std::optional<std::string> storedActive;
    std::vector<std::string> expectedArtifacts;
    // Index in the rebuilt roster of the player that is active afterwards.
    std::size_t expectedActive;
    // Indexes of rebuilt entries that must be the stored players, unchanged.
    std::vector<std::size_t> keptFromStore;
  };
  auto leo = storedPlayer(LEO_ID, {LEO_WEARABLE});
  leo.activeMissionId = "mission03";
  auto gone = storedPlayer("aaaaaaaaaaaaaaaaaaaaaaaa", {"RB-NOTLISTED"});
  auto both = storedPlayer("bbbbbbbbbbbbbbbbbbbbbbbb", {LEO_WEARABLE, ZOE_WEARABLE});
  const Case cases[] = {
      {"empty device", {}, std::nullopt, {LEO_WEARABLE, ZOE_WEARABLE, UNCLAIMED_WEARABLE}, 0, {}},
      {"dropped player was active",
       {gone, leo},
       "aaaaaaaaaaaaaaaaaaaaaaaa",
       {LEO_WEARABLE, ZOE_WEARABLE, UNCLAIMED_WEARABLE},
       0,
       {0}},
      {"stored active player stays active",
       {gone, storedPlayer("cccccccccccccccccccccccc", {ZOE_WEARABLE}), leo},
       "cccccccccccccccccccccccc",
       {LEO_WEARABLE, ZOE_WEARABLE, UNCLAIMED_WEARABLE},
       1,
       {0, 1}},
      {"one player owning two wearables is listed twice",
       {both},
       "bbbbbbbbbbbbbbbbbbbbbbbb",
       {ZOE_WEARABLE, ZOE_WEARABLE, UNCLAIMED_WEARABLE},
       0,
       {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data().players = c.stored;
    data().activePlayerId = c.storedActive;
    facade->save();
    sent.clear();
    emulator.clearRequests();

    finish(facade->initializePlayers(GUEST_WITH_THREE));

    EXPECT_EQ(artifactsOfRoster(), c.expectedArtifacts);
    ASSERT_EQ(players().size(), 3u);
    EXPECT_EQ(data().activePlayerId, players()[c.expectedActive].state->playerId);
    for (std::size_t i : c.keptFromStore) {
      const auto& id = players()[i].state->playerId;
      auto original = std::find_if(c.stored.begin(), c.stored.end(),
                                   [&](const PlayerData& p) { return p.state->playerId == id; });
      ASSERT_NE(original, c.stored.end()) << i;
      EXPECT_EQ(json::writeCompact(players()[i]), json::writeCompact(*original));
    }
    // Artifact-only players: a temporary decimal id, no token, and the one wearable.
    const auto& unclaimed = players()[2];
    EXPECT_FALSE(unclaimed.id);
    EXPECT_FALSE(unclaimed.sessionToken);
    EXPECT_TRUE(std::all_of(unclaimed.state->playerId->begin(), unclaimed.state->playerId->end(), ::isdigit));
    // Players dropped by a rebuild leave silently: no notice, no call to the identity service.
    EXPECT_TRUE(sent.empty());
    auto names = seen();
    EXPECT_EQ(count(names, "wearables"), 1u);
    EXPECT_EQ(count(names, "unassign-wearable") + count(names, "assign-wearable") + count(names, "login"), 0u);
    EXPECT_EQ(json::writeCompact(reloaded().players), json::writeCompact(data().players));
  }
}

TEST_F(RosterRebuildTest, ChangesNotYetSavedSurviveTheRebuild) {
  data().players = std::vector<PlayerData>{storedPlayer(LEO_ID, {LEO_WEARABLE})};
  facade->save();
  players()[0].activeMissionId = "mission02";  // chosen, not yet saved

  finish(facade->initializePlayers(GUEST_WITH_THREE));

  EXPECT_EQ(players()[0].activeMissionId, "mission02");
  EXPECT_EQ(reloaded().players->at(0).activeMissionId, "mission02");
}

TEST_F(RosterRebuildTest, GuestWithoutWearablesGetsOneNewBackendPlayerAnnouncedAndAssigned) {
  data().firstLaunchMark = true;
  data().players = std::vector<PlayerData>{storedPlayer(LEO_ID, {LEO_WEARABLE})};
  data().activePlayerId = LEO_ID;

  finish(facade->initializePlayers(GUEST_WITH_NONE));

  ASSERT_EQ(players().size(), 1u);
  const auto& created = players()[0];
  const auto artifactId = created.getArtifactId().value();
  EXPECT_EQ(artifactId.size(), 36u);
  EXPECT_TRUE(created.sessionToken);
  // The backend's full state replaced the one made from the login answer.
  EXPECT_TRUE(created.state->ID);
  EXPECT_EQ(data().activePlayerId, created.state->playerId);
  EXPECT_FALSE(data().firstLaunchMark);

  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "{\n  \"type\": \"ADD_PLAYER\",\n  \"payload\": \"" + artifactId + "\"\n}");

  auto requests = emulator.requests();
  std::vector<std::string> names;
  for (const auto& r : requests) names.push_back(r.name());
  ASSERT_EQ(names.size(), 5u);
  EXPECT_TRUE(names[0].ends_with("oidc/connect/token"));
  EXPECT_TRUE(names[1].ends_with("wearables"));
  EXPECT_EQ(names[2], "/vantle/login");
  EXPECT_EQ(names[3], "/vantle/getPlayerState");
  EXPECT_TRUE(names[4].ends_with("/assign-wearable"));
  EXPECT_NE(requests[4].body->find(artifactId), std::string::npos);

  // The guest now owns the new artifact: the next rebuild finds it and keeps the player.
  const auto playerId = created.state->playerId;
  finish(facade->initializePlayers(GUEST_WITH_NONE));
  ASSERT_EQ(players().size(), 1u);
  EXPECT_EQ(players()[0].state->playerId, playerId);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(RosterRebuildTest, FailuresEndTheRebuildWithTheirErrorAndSaveNothing) {
  struct Case {
    const char* name;
    std::string failingPath;
    const char* guest;
    std::string expected;
    std::vector<std::string> rosterAfter;
    int status = 500;
    std::optional<std::string> body = std::nullopt;
    // Nothing listens where the identity service is looked for.
    bool unreachable = false;
  };
  const std::string wearables = "/taleris/instances/" + std::string(GUEST_WITH_THREE) + "/games/blaster-demo/wearables";
  const std::string listFailed = std::string("Could not list the wearables of Taleris ID ") + GUEST_WITH_THREE + ": ";
  const Case cases[] = {
      {"identity service", wearables, GUEST_WITH_THREE, listFailed + "HTTP 500", {"RB-ELSEWHERE"}},
      {"identity service unavailable", wearables, GUEST_WITH_THREE, listFailed + "HTTP 503", {"RB-ELSEWHERE"}, 503},
      {"identity service unreachable",
       wearables,
       GUEST_WITH_THREE,
       listFailed + "no HTTP answer",
       {"RB-ELSEWHERE"},
       0,
       std::nullopt,
       true},
      // A success that holds no list at all: the service has nothing to say about the guest.
      {"identity service answers nothing",
       wearables,
       GUEST_WITH_THREE,
       std::string("No artifactIds defined for Taleris ID ") + GUEST_WITH_THREE,
       {"RB-ELSEWHERE"},
       200,
       "null"},
      // The guest really has no wearables: the old player is gone, and no new one could be made.
      {"first player login", "/vantle/login", GUEST_WITH_NONE, "Could not create a first player", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data().players = std::vector<PlayerData>{storedPlayer(LEO_ID, {"RB-ELSEWHERE"})};
    data().activePlayerId = LEO_ID;
    facade->save();
    frames(1);  // saves are written at the end of the turn
    const std::string before = fileText();
    const auto baseURL = facade->talerisApi()->config.baseURL;
    if (c.unreachable) {
      facade->talerisApi()->config.baseURL = "http://127.0.0.1:9/taleris/{0}";
    } else {
      emulator.fail(c.failingPath, 1, c.status, c.body);
    }
    sent.clear();

    auto message = failureOf(facade->initializePlayers(c.guest));
    facade->talerisApi()->config.baseURL = baseURL;

    EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
    EXPECT_EQ(artifactsOfRoster(), c.rosterAfter);
    EXPECT_EQ(fileText(), before);
    EXPECT_TRUE(sent.empty());
  }
}

TEST_F(RosterRebuildTest, ReceivingTheGuestIdRefreshesLeaderboardsAndSaves) {
  finish(facade->receiveTalerisId(GUEST_WITH_THREE));

  auto names = seen();
  EXPECT_EQ(count(names, "getGeneralLeaderboard"), 3u);
  EXPECT_EQ(count(names, "getGeneralLeaderboardAroundPlayer"), 9u);
  EXPECT_EQ(count(names, "getFolloweesLeaderboard"), 9u);
  auto saved = reloaded();
  ASSERT_TRUE(saved.leaderboards && saved.leaderboards->allTime);
  EXPECT_FALSE(saved.leaderboards->allTime->empty());
  // Only the active player has caches to fill.
  EXPECT_TRUE(saved.players->at(0).playerAroundLeaderboards);
  EXPECT_FALSE(saved.players->at(1).playerAroundLeaderboards);
  EXPECT_EQ(saved.activePlayerId, saved.players->at(0).state->playerId);
}

// After a switch of guests the players new on the device are read from the backend. The reads do
// not wait for each other: with every answer held back, all of them reach the backend.
TEST_F(RosterRebuildTest, PlayersNewOnTheDeviceAfterASwitchOfGuestsAreReadTogether) {
  finish(facade->receiveTalerisId(testing::GUEST_WITH_ONE));
  emulator.clearRequests();
  emulator.call("POST", "/_admin/fail", R"({"path":"/vantle/getPlayerState","count":10,"stall_ms":60000})");

  auto switched = facade->receiveTalerisId(GUEST_WITH_THREE);
  const std::vector<std::string> wearables{LEO_WEARABLE, ZOE_WEARABLE, UNCLAIMED_WEARABLE};
  auto allAsked = [&] {
    std::vector<std::string> asked;
    for (const auto& r : emulator.requests()) {
      if (r.name() == "/vantle/getPlayerState") asked.push_back(r.body.value_or(""));
    }
    return std::all_of(wearables.begin(), wearables.end(), [&](const std::string& w) {
      return std::any_of(asked.begin(), asked.end(),
                         [&](const std::string& b) { return b.find(w) != std::string::npos; });
    });
  };
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!allAsked() && std::chrono::steady_clock::now() < deadline) {
    for (int turn = 0; turn < 10; ++turn) {
      frames(1);
      facade->vantle()->waitForNetwork(std::chrono::milliseconds(5));
    }
  }
  EXPECT_TRUE(allAsked());
  EXPECT_FALSE(switched.done());
}

}  // namespace
}  // namespace corvane
