// The roster when the identity service fails, when guest ids come in close together, and when the
// device switches guests, against the real emulator with its fault injection.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/facade_support.h"
#include "core/roster/live_facade.h"
#include "engine/log.h"

namespace corvane {
namespace {

using testing::GUEST_WITH_NONE;
using testing::GUEST_WITH_ONE;
using testing::GUEST_WITH_THREE;
using testing::LEO_ID;
using testing::LEO_WEARABLE;
using testing::MAYA_WEARABLE;
using testing::UNCLAIMED_WEARABLE;
using testing::ZOE_ID;
using testing::ZOE_WEARABLE;

// Unknown to the emulator: its wearables lookup answers an empty list, as for a guest without any.
constexpr const char* NEW_GUEST = "5b0e8c1e-2f0a-4c4e-9d2b-7f1a2c3d4e5f";

// The path carries the guest id, so a failure armed on it with emulator.fail hits that guest's
// requests for that one operation and leaves other guests' requests alone.
std::string wearablePath(const std::string& guestId, const char* operation) {
  return "/taleris/instances/" + guestId + "/games/blaster-demo/" + operation;
}

// Tests drive the live facade through its tasks or native messages, then compare three views of
// the result: the roster in memory, the file read back by reloaded(), and the emulator's request
// log. The emulator keeps its assignments across relaunch(), so cases that share a guest build on
// each other unless they undo them.
class RosterFaultsTest : public testing::LiveFacadeTest {
 protected:
  // A later launch: a new facade over the same data folder, as after a restart of the app.
  void relaunch() {
    // This drops the fixture's own handle, unlike facade->reset(), which is a call on the facade
    // itself. It comes before deinit so that no reference held here keeps the old facade alive
    // while the next one is made.
    facade.reset();
    Corvane::deinit();
    NativeBridge::getInstance().reset();
    facade = Corvane::initialize(liveConfig(emulator));
    // Cleared after initialize, so that what a test counts begins with the launch already done.
    sent.clear();
    emulator.clearRequests();
  }
  // Suffix matching needs care with the leading slash: "assign-wearable" would also match an
  // unassign request, "/assign-wearable" does not. Likewise "getGeneralLeaderboard" leaves out the
  // requests ending in "AroundPlayer".
  std::size_t count(std::string_view suffix) const {
    auto names = seen();
    return static_cast<std::size_t>(
        std::count_if(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(suffix); }));
  }
  // Copies in log order: back() is the latest request and index 0 the first since the log was last
  // cleared.
  std::vector<testing::LoggedRequest> requestsTo(std::string_view suffix) const {
    std::vector<testing::LoggedRequest> out;
    for (const auto& r : emulator.requests()) {
      if (r.name().ends_with(suffix)) out.push_back(r);
    }
    return out;
  }
  // The wearables the service lists for the guest now.
  std::vector<std::string> wearablesOf(const std::string& guestId) {
    // This is a real request through the facade's own client, so it shows up in the log too. Tests
    // that count requests clear the log after calling it. A failed answer gives an empty list,
    // just like a guest without wearables.
    auto listed = finish(facade->talerisApi()->getPlayerIds(guestId));
    std::vector<std::string> ids;
    if (listed.value && !listed.value->empty() && listed.value->front().wearables) {
      for (const auto& w : *listed.value->front().wearables) ids.push_back(w.wearable_id.value_or(""));
    }
    return ids;
  }
  // Runs the loop, network included, until the condition holds; false after the bound.
  bool settle(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    // The condition is tested before the first frame and once more after the loop, so a state
    // reached during the last pass still counts.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      frames(1);
      facade->vantle()->waitForNetwork(std::chrono::milliseconds(2));
      facade->talerisApi()->waitForNetwork(std::chrono::milliseconds(2));
    }
    return condition();
  }
  // Both clients idle and no roster operation running or waiting.
  bool idle() const {
    return !facade::Internals::rosterMutex(*facade).locked() && facade->vantle()->transfersInFlight() == 0 &&
           facade->talerisApi()->transfersInFlight() == 0;
  }
  // writeCompact supplies the quotes around the id, which is why the literal has none: id abc
  // gives "payload":"abc".
  static std::string guestText(const std::string& guestId) {
    return R"({"type":"RECEIVE_TALERIS_ID","payload":)" + json::writeCompact(guestId) + "}";
  }
};

// ---- A failed assignment or unassignment is not forgotten ---------------------------------------

TEST_F(RosterFaultsTest, AFailedAssignmentKeepsThePlayerAtTheNextLaunch) {
  // The three ways a player comes to need an assignment; they differ in when the failure has to be
  // armed.
  enum class Join { FirstPlayer, NewPlayer, ExistingPlayer };
  struct Case {
    const char* name;
    Join join;
    const char* guest;
    // The second launch's retry fails as well; a third launch then gets it through.
    bool retryFails;
  };
  // The cases share one emulator. A first player needs a guest without wearables, and the first
  // case leaves GUEST_WITH_NONE with one, hence NEW_GUEST in the second. GUEST_WITH_ONE already
  // owns an extra wearable when the last case starts.
  const Case cases[] = {
      {"first player of a guest without wearables", Join::FirstPlayer, GUEST_WITH_NONE, false},
      {"first player, the retry fails too", Join::FirstPlayer, NEW_GUEST, true},
      {"player added on the device", Join::NewPlayer, GUEST_WITH_ONE, false},
      {"existing backend player added", Join::ExistingPlayer, GUEST_WITH_ONE, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty device.
    relaunch();
    facade->reset();
    facade->corvaneData().reset();
    const std::string assignPath = wearablePath(c.guest, "assign-wearable");

    std::string artifactId;
    std::optional<std::string> playerId;
    if (c.join == Join::FirstPlayer) {
      // Here the assignment happens inside receiveTalerisId, so the failure must be armed before
      // it. In the other branch the guest is taken over undisturbed first, and the single failure
      // is left for the add.
      emulator.fail(assignPath, 1, 503);
      finish(facade->receiveTalerisId(c.guest));
      ASSERT_EQ(players().size(), 1u);
      artifactId = players()[0].getArtifactId().value();
    } else {
      finish(facade->receiveTalerisId(c.guest));
      emulator.fail(assignPath, 1, 503);
      if (c.join == Join::NewPlayer) {
        const auto& added = finish(facade->addNewPlayer());
        ASSERT_TRUE(added.value);
        artifactId = added.value->getArtifactId().value();
      } else {
        artifactId = "RB-FRESH-" + std::to_string(++round);
        // Logs the artifact in at the backend directly, so that the player exists there before the
        // facade is asked to add it.
        emulator.vantle("login", R"({"artifactId":")" + artifactId + R"("})");
        // The add reports its player even though the assignment that belongs to it is refused.
        ASSERT_TRUE(finish(facade->addExistingPlayer(artifactId)).value);
      }
    }
    // A copy, because relaunch() replaces the facade and the roster this pointer leads into.
    playerId = facade->getPlayerByArtifactId(artifactId)->state->playerId;
    // Shows that the armed failure really hit the assignment; without this the later launches
    // could pass with nothing to retry.
    ASSERT_EQ(requestsTo("/assign-wearable").back().status, 503);
    // Taken from the device rather than written out, since what the guest owns depends on the
    // cases before.
    const auto rosterBefore = artifactsOfRoster();

    // Without retryFails only launch 2 runs, and it succeeds. With it, launch 2 fails and launch 3
    // succeeds.
    for (int launch = 2; launch <= (c.retryFails ? 3 : 2); ++launch) {
      SCOPED_TRACE("launch " + std::to_string(launch));
      const bool failing = c.retryFails && launch == 2;
      relaunch();
      if (failing) emulator.fail(assignPath, 1, 503);

      finish(facade->receiveTalerisId(c.guest));

      // The same player, neither dropped nor replaced by a new backend player.
      EXPECT_EQ(artifactsOfRoster(), rosterBefore);
      const PlayerData* player = facade->getPlayerByArtifactId(artifactId);
      ASSERT_TRUE(player);
      // The wearable alone would not prove it is the same player: a wearable unknown to the device
      // comes back as an artifact-only player under a temporary id.
      EXPECT_EQ(player->state->playerId, playerId);
      EXPECT_EQ(count("login"), 0u);
      EXPECT_TRUE(sent.empty());
      // The assignment is sent again before the wearables are listed.
      auto assigns = requestsTo("/assign-wearable");
      ASSERT_EQ(assigns.size(), 1u);
      if (!failing) {
        EXPECT_NE(assigns[0].body->find(artifactId), std::string::npos);
      }
      auto names = seen();
      auto assignAt = std::find_if(names.begin(), names.end(), [](auto& n) { return n.ends_with("/assign-wearable"); });
      EXPECT_TRUE(std::none_of(names.begin(), assignAt, [](auto& n) { return n.ends_with("/wearables"); }));
      // The pending entry stays on disk exactly as long as the service refuses, and the field is
      // then absent, not an empty list.
      EXPECT_EQ(reloaded().pendingAssignments.has_value(), failing);
    }
    auto listed = wearablesOf(c.guest);
    EXPECT_NE(std::find(listed.begin(), listed.end(), artifactId), listed.end());
  }
}

// After a refused unassignment the service still lists Zoe's wearable, so a roster rebuilt from
// that list alone would bring her back. The stored pending unassignment has to keep her out, even
// in the launch whose retry fails.
TEST_F(RosterFaultsTest, AFailedUnassignmentKeepsTheRemovedPlayerAwayAtTheNextLaunch) {
  struct Case {
    const char* name;
    bool retryFails;
  };
  const Case cases[] = {{"the retry lands", false}, {"the retry fails too", true}};
  const std::string unassignPath = wearablePath(GUEST_WITH_THREE, "unassign-wearable");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    facade->reset();
    facade->corvaneData().reset();
    // Back with the guest after an earlier case.
    finish(facade->talerisApi()->addPlayer(GUEST_WITH_THREE, ZOE_WEARABLE));
    finish(facade->receiveTalerisId(GUEST_WITH_THREE));
    const PlayerData* zoe = facade->getPlayerByArtifactId(ZOE_WEARABLE);
    ASSERT_TRUE(zoe);
    // A copy, as removePlayer changes the roster that zoe points into.
    const PlayerData removed = *zoe;
    emulator.fail(unassignPath, 1, 503);
    engine::LogCapture log;

    finish(facade->removePlayer(removed));

    EXPECT_FALSE(facade->getPlayerByArtifactId(ZOE_WEARABLE));
    EXPECT_TRUE(log.containsSubstring(std::string("Could not unassign wearable ") + ZOE_WEARABLE + " from Taleris ID " +
                                      GUEST_WITH_THREE + ": HTTP 503"));
    // Read after the removal: two of the guest's three players are left, and each later launch
    // must show the same two in the same order.
    const auto expected = artifactsOfRoster();
    ASSERT_EQ(expected.size(), 2u);

    for (int launch = 2; launch <= (c.retryFails ? 3 : 2); ++launch) {
      SCOPED_TRACE("launch " + std::to_string(launch));
      const bool failing = c.retryFails && launch == 2;
      relaunch();
      if (failing) emulator.fail(unassignPath, 1, 503);

      finish(facade->receiveTalerisId(GUEST_WITH_THREE));

      EXPECT_EQ(artifactsOfRoster(), expected);
      EXPECT_TRUE(sent.empty());
      auto unassigns = requestsTo("/unassign-wearable");
      ASSERT_EQ(unassigns.size(), 1u);
      if (!failing) {
        EXPECT_NE(unassigns[0].body->find(ZOE_WEARABLE), std::string::npos);
      }
      EXPECT_EQ(reloaded().pendingUnassignments.has_value(), failing);
    }
    auto listed = wearablesOf(GUEST_WITH_THREE);
    EXPECT_EQ(std::find(listed.begin(), listed.end(), ZOE_WEARABLE), listed.end());
  }
}

// The pending assignment belongs to one guest. It must not put the player into another guest's
// roster, yet must survive that guest's stay on the device.
TEST_F(RosterFaultsTest, APlayerStillWaitingForItsAssignmentComesBackWithItsGuest) {
  const std::string assignPath = wearablePath(GUEST_WITH_NONE, "assign-wearable");
  emulator.fail(assignPath, 1, 503);
  finish(facade->receiveTalerisId(GUEST_WITH_NONE));
  ASSERT_EQ(players().size(), 1u);
  const auto artifactId = players()[0].getArtifactId().value();
  const auto playerId = players()[0].state->playerId;

  // Another guest's roster takes the device: the player is not theirs.
  emulator.fail(assignPath, 1, 503);
  // The failure just armed names the first guest's path, so it can only affect a retry of the
  // waiting assignment, not the second guest's requests.
  finish(facade->receiveTalerisId(GUEST_WITH_ONE));
  EXPECT_EQ(artifactsOfRoster(), std::vector<std::string>{MAYA_WEARABLE});

  // Back to the first guest while the service still refuses the assignment.
  emulator.fail(assignPath, 1, 503);
  emulator.clearRequests();
  sent.clear();
  finish(facade->receiveTalerisId(GUEST_WITH_NONE));

  EXPECT_EQ(artifactsOfRoster(), std::vector<std::string>{artifactId});
  EXPECT_EQ(players()[0].state->playerId, playerId);
  EXPECT_EQ(count("login"), 0u);
  EXPECT_TRUE(sent.empty());
  ASSERT_TRUE(reloaded().pendingAssignments);
  EXPECT_EQ(reloaded().pendingAssignments->at(0).artifactId, artifactId);
}

// ---- Guest ids close together ---------------------------------------------------------------

TEST_F(RosterFaultsTest, TwoGuestIdsAtOnceAreHandledOneAfterTheOtherEachForItsOwnGuest) {
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    // How many new backend players may be made. The same guest twice gives 1, because the second
    // handling finds the wearable the first one assigned.
    std::size_t logins;
  };
  const Case cases[] = {
      {"the same new guest twice", GUEST_WITH_NONE, GUEST_WITH_NONE, 1},
      {"two guests without wearables", GUEST_WITH_NONE, NEW_GUEST, 2},
      {"a guest without wearables, then one with three", GUEST_WITH_NONE, GUEST_WITH_THREE, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    facade->reset();
    facade->corvaneData().reset();
    // Undo what an earlier case assigned.
    for (const char* guest : {GUEST_WITH_NONE, NEW_GUEST}) {
      // Without this, GUEST_WITH_NONE would still own the wearable from the first case, and the
      // second case would see one login instead of two.
      for (const auto& id : wearablesOf(guest)) finish(facade->talerisApi()->removePlayer(guest, id));
    }
    emulator.clearRequests();

    // No frame is run between the two messages, so the second id arrives before the test has
    // driven the first to its end.
    NativeListener::simulateMessageFromNative(guestText(c.first));
    NativeListener::simulateMessageFromNative(guestText(c.second));
    // idle() may already hold before anything has started, and settle tests its condition first;
    // the non-empty roster keeps it from ending there.
    ASSERT_TRUE(settle([&] { return idle() && !players().empty(); }));

    EXPECT_EQ(count("login"), c.logins);
    // Each new player went to the guest whose handling made it.
    for (const auto& assign : requestsTo("/assign-wearable")) {
      // Cuts the guest id, 36 characters in its textual form, out of the path, to compare it with
      // the guest named in the body.
      const auto guest = assign.name().substr(std::string("/taleris/instances/").size(), 36);
      EXPECT_NE(assign.body->find(R"("travel_party_guest_id":")" + guest + "\""), std::string::npos) << *assign.body;
    }
    // The roster is exactly the second guest's, and holds no player of the first one.
    EXPECT_EQ(artifactsOfRoster(), wearablesOf(c.second));
    // With the same guest twice, the first guest's wearables are the roster itself, so the check
    // would contradict the one above.
    if (std::string(c.first) != c.second) {
      for (const auto& id : wearablesOf(c.first)) EXPECT_FALSE(facade->getPlayerByArtifactId(id)) << id;
    }
    // The leaderboards are fetched once, for the roster that stays.
    EXPECT_EQ(count("getGeneralLeaderboard"), 3u);
    EXPECT_EQ(json::writeCompact(reloaded().players), json::writeCompact(data().players));
  }
}

TEST_F(RosterFaultsTest, RosterChangesAskedForDuringARebuildWaitForIt) {
  struct Case {
    const char* name;
    bool remove;
  };
  const Case cases[] = {{"adding a player", false}, {"removing a player", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    relaunch();
    facade->reset();
    facade->corvaneData().reset();
    finish(facade->talerisApi()->addPlayer(GUEST_WITH_THREE, LEO_WEARABLE));
    // Leo comes first because the removal takes players()[0]; Zoe is active, so the removed player
    // is not the active one.
    data().players = std::vector<PlayerData>{storedPlayer(LEO_ID, {LEO_WEARABLE}),
                                             storedPlayer(ZOE_ID, {ZOE_WEARABLE})};
    data().activePlayerId = ZOE_ID;
    facade->talerisGuestId() = GUEST_WITH_THREE;
    facade->save();
    // What the roster is after the change: the guest's wearables, the new player's or without Leo's.
    auto expected = wearablesOf(GUEST_WITH_THREE);
    if (c.remove) {
      std::erase(expected, LEO_WEARABLE);
    } else {
      // The new artifact id is not known in advance, so "new" stands in its place here and
      // overwrites the last roster entry before the comparison.
      expected.push_back("new");
    }
    emulator.clearRequests();

    // Started but not finished, so that the change below is asked for while the rebuild is under
    // way.
    auto rebuild = facade->receiveTalerisId(GUEST_WITH_THREE);
    std::optional<engine::Task<void>> removal;
    std::optional<engine::Task<ApiResult<PlayerData>>> addition;
    if (c.remove) {
      removal = facade->removePlayer(players()[0]);
    } else {
      addition = facade->addNewPlayer();
    }
    finish(rebuild);
    if (removal) finish(*removal);
    if (addition) {
      ASSERT_TRUE(finish(*addition).value);
    }

    auto roster = artifactsOfRoster();
    // The check for an empty roster matters because back() on an empty vector is undefined.
    if (!c.remove && !roster.empty()) roster.back() = "new";
    EXPECT_EQ(roster, expected);
    // Nothing of the change reached a service before the rebuild was over, leaderboards included.
    auto names = seen();
    // base() of the reverse iterator points one past the last leaderboard request. For wearables,
    // getGeneralLeaderboard, login it points at login, so the range searched covers the first two
    // and the check passes. With no leaderboard request the range is empty.
    auto lastOfRebuild = std::find_if(names.rbegin(), names.rend(), [](auto& n) {
                           return n.find("Leaderboard") != std::string::npos;
                         }).base();
    const char* own = c.remove ? "/unassign-wearable" : "login";
    EXPECT_TRUE(std::none_of(names.begin(), lastOfRebuild, [&](auto& n) { return n.ends_with(own); }))
        << json::writeCompact(names);
    EXPECT_EQ(json::writeCompact(reloaded().players), json::writeCompact(data().players));
  }
}

// ---- Switching guests ---------------------------------------------------------------------------

TEST_F(RosterFaultsTest, AReturningGuestsPlayersHaveTheirNamesAndPointsAgain) {
  finish(facade->receiveTalerisId(GUEST_WITH_THREE));
  // What the game's start-up does once.
  finish(facade->syncPlayersStates(true));
  // Holds values, not pointers, because the roster is replaced twice before they are compared.
  struct Seen {
    std::string artifactId;
    std::optional<std::string> playerId;
    std::optional<std::string> displayName;
    std::string statistics;
  };
  std::vector<Seen> before;
  for (const char* artifactId : {LEO_WEARABLE, ZOE_WEARABLE}) {
    const auto& state = *facade->getPlayerByArtifactId(artifactId)->state;
    before.push_back({artifactId, state.playerId, state.displayName, json::writeCompact(state.statistics)});
  }
  // These two checks give the later comparison substance: had the backend id and name been missing
  // from the start, empty would match empty.
  ASSERT_EQ(before[0].playerId, LEO_ID);
  ASSERT_TRUE(before[0].displayName);

  finish(facade->receiveTalerisId(GUEST_WITH_ONE));
  ASSERT_EQ(artifactsOfRoster(), std::vector<std::string>{MAYA_WEARABLE});
  // No syncPlayersStates follows this time, so names and statistics have to be back through the
  // switch itself.
  finish(facade->receiveTalerisId(GUEST_WITH_THREE));

  EXPECT_EQ(artifactsOfRoster(), (std::vector<std::string>{LEO_WEARABLE, ZOE_WEARABLE, UNCLAIMED_WEARABLE}));
  const auto saved = reloaded();
  for (const auto& seen : before) {
    SCOPED_TRACE(seen.artifactId);
    const PlayerData* player = facade->getPlayerByArtifactId(seen.artifactId);
    ASSERT_TRUE(player && player->state);
    EXPECT_EQ(player->state->playerId, seen.playerId);
    EXPECT_EQ(player->state->displayName, seen.displayName);
    EXPECT_EQ(json::writeCompact(player->state->statistics), seen.statistics);
  }
  EXPECT_EQ(json::writeCompact(saved.players), json::writeCompact(data().players));
  // The active player is one of them, under its backend id.
  ASSERT_TRUE(facade->getActivePlayer());
  // Leo's wearable is listed first, and the active id must be his backend id, not a temporary one.
  EXPECT_EQ(data().activePlayerId, LEO_ID);
}

}  // namespace
}  // namespace corvane
