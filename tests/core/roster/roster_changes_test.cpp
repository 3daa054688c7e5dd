// Adding, removing and logging players in, against the real emulator.
#include <gtest/gtest.h>

#include "core/roster/live_facade.h"

namespace corvane {
namespace {

using testing::GUEST_WITH_ONE;
using testing::GUEST_WITH_THREE;
using testing::LEO_ID;
using testing::LEO_WEARABLE;
using testing::MAYA_ID;
using testing::MAYA_WEARABLE;
using testing::ZOE_ID;
using testing::ZOE_WEARABLE;

// Runs as the guest with three wearables, giving addNewPlayer a guest to take its artifact from.
class RosterChangesTest : public testing::LiveFacadeTest {
 protected:
  // The base SetUp has to run first, because it creates the facade whose guest id is set here.
  void SetUp() override {
    LiveFacadeTest::SetUp();
    facade->talerisGuestId() = GUEST_WITH_THREE;
  }
  // Builds the exact text the host receives, including the two-space indent, because the tests
  // compare strings and not parsed messages. The artifact id is inserted without escaping, so it
  // must not contain quotes or backslashes.
  std::string notice(const char* type, const std::string& artifactId) const {
    return std::string("{\n  \"type\": \"") + type + "\",\n  \"payload\": \"" + artifactId + "\"\n}";
  }
};

TEST_F(RosterChangesTest, AddNewPlayerCreatesAnnouncesAssignsAndSaves) {
  // An active player is already there, so the test can show that adding a new one does not take
  // over the active role.
  data().players = std::vector<PlayerData>{storedPlayer(LEO_ID, {LEO_WEARABLE})};
  data().activePlayerId = LEO_ID;

  // finish returns a copy of the task's result, and binding it to a const reference keeps that
  // copy alive until the end of the test.
  const auto& added = finish(facade->addNewPlayer("Neo Blaster"));

  ASSERT_TRUE(added.value) << (added.error ? json::writeCompact(*added.error) : "");
  const auto artifactId = added.value->getArtifactId().value();
  ASSERT_EQ(players().size(), 2u);
  EXPECT_EQ(players()[1].state->playerId, added.value->state->playerId);
  EXPECT_EQ(players()[1].state->displayName, "Neo Blaster");
  EXPECT_EQ(data().activePlayerId, LEO_ID);
  EXPECT_EQ(sent, std::vector<std::string>{notice("ADD_PLAYER", artifactId)});
  // The request order is part of the contract: the player is created and read before the wearable
  // is assigned, and the name is set last. seen() drops the first path segment, so "/vantle/login"
  // appears as "login".
  auto names = seen();
  ASSERT_EQ(names.size(), 5u) << json::writeCompact(names);
  EXPECT_EQ(names[0], "login");
  EXPECT_EQ(names[1], "getPlayerState");
  EXPECT_EQ(names[2], "oidc/connect/token");
  EXPECT_TRUE(names[3].ends_with("/assign-wearable"));
  EXPECT_EQ(names[4], "setPlayerName");

  // The session token is kept for the next launch, but never in the file.
  const auto token = players()[1].sessionToken.value();
  EXPECT_EQ(fileText().find(token), std::string::npos);
  auto saved = reloaded();
  ASSERT_EQ(saved.players->size(), 2u);
  // The token is not in the file, yet a new Persistence returns it, so loading has to join it from
  // a separate place.
  EXPECT_EQ(saved.players->at(1).sessionToken, token);
}

TEST_F(RosterChangesTest, FailedCreationChangesNothing) {
  data().players = std::vector<PlayerData>{storedPlayer(LEO_ID, {LEO_WEARABLE})};
  // Login is the first request of a creation, so failing it must stop the operation before any
  // other request goes out.
  emulator.fail("/vantle/login", 1, 503);

  const auto& added = finish(facade->addNewPlayer());

  ASSERT_TRUE(added.error);
  EXPECT_FALSE(added.value);
  EXPECT_EQ(added.error->httpCode, 503);
  EXPECT_EQ(players().size(), 1u);
  EXPECT_TRUE(sent.empty());
  // fileWritten waits for the writer thread first, so false means that no save was handed over,
  // not that one is still pending.
  EXPECT_FALSE(fileWritten());
  EXPECT_EQ(seen(), std::vector<std::string>{"login"});
}

TEST_F(RosterChangesTest, AddExistingPlayerLooksUpFirstAndAssignsOnlyAFoundPlayer) {
  struct Case {
    const char* name;
    std::string artifactId;
    bool found;
  };
  const Case cases[] = {{"known wearable", MAYA_WEARABLE, true}, {"unknown wearable", "RB-00000000", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one facade and emulator, so the roster, active id, notices and requests of
    // the first must be cleared before the second.
    data().players.reset();
    data().activePlayerId.reset();
    sent.clear();
    emulator.clearRequests();

    const auto& result = finish(facade->addExistingPlayer(c.artifactId));

    auto requests = emulator.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].name(), "/vantle/getPlayerState");
    if (c.found) {
      ASSERT_TRUE(result.value);
      ASSERT_EQ(players().size(), 1u);
      EXPECT_EQ(players()[0].state->playerId, MAYA_ID);
      // The active id was empty before, so the added player becomes the active one.
      EXPECT_EQ(data().activePlayerId, MAYA_ID);
      EXPECT_EQ(sent, std::vector<std::string>{notice("ADD_PLAYER", c.artifactId)});
      ASSERT_TRUE(requests.back().name().ends_with("/assign-wearable"));
      EXPECT_NE(requests.back().body->find(c.artifactId), std::string::npos);
      EXPECT_EQ(reloaded().players->at(0).state->playerId, MAYA_ID);
    } else {
      ASSERT_TRUE(result.error);
      EXPECT_EQ(result.error->httpCode, 404);
      // players() creates an empty list when there is none, so this holds whether the roster was
      // left unset or empty.
      EXPECT_TRUE(players().empty());
      EXPECT_TRUE(sent.empty());
      // No phantom assignment: the identity service was never asked.
      EXPECT_EQ(requests.size(), 1u);
    }
  }
}

// Entries are matched by artifact and not by player id, so one removal can take several players,
// and the successor has to come from those that stay.
TEST_F(RosterChangesTest, RemovePlayerTakesEveryEntryOfTheArtifactAndPicksASuccessorAmongTheRest) {
  struct Case {
    const char* name;
    std::vector<PlayerData> roster;
    std::string active;
    // Index into the case's own roster of the player to remove.
    std::size_t removed;
    std::vector<std::string> remaining;
    std::string activeAfter;
  };
  const auto leo = storedPlayer(LEO_ID, {LEO_WEARABLE});
  const auto zoe = storedPlayer(ZOE_ID, {ZOE_WEARABLE});
  const auto maya = storedPlayer(MAYA_ID, {MAYA_WEARABLE});
  // Lists another id ahead of the shared wearable, so matching must not rely on the first id in
  // the list.
  const auto zoeToo = storedPlayer("eeeeeeeeeeeeeeeeeeeeeeee", {"c-old-phone", ZOE_WEARABLE});
  // In the last case zoeToo is the last other player in the list, but it shares the removed
  // artifact and goes too, so Maya becomes active.
  const Case cases[] = {
      {"non-active, artifact shared", {leo, zoe, zoeToo}, LEO_ID, 1, {LEO_WEARABLE}, LEO_ID},
      {"active: the last other player takes over", {leo, zoe, maya}, LEO_ID, 0, {ZOE_WEARABLE, MAYA_WEARABLE}, MAYA_ID},
      {"active, last other shares the artifact", {zoe, maya, zoeToo}, ZOE_ID, 0, {MAYA_WEARABLE}, MAYA_ID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data().players = c.roster;
    data().activePlayerId = c.active;
    sent.clear();
    emulator.clearRequests();
    const std::string artifactId = c.roster[c.removed].getArtifactId().value();

    finish(facade->removePlayer(c.roster[c.removed]));

    EXPECT_EQ(artifactsOfRoster(), c.remaining);
    EXPECT_EQ(data().activePlayerId, c.activeAfter);
    EXPECT_EQ(sent, std::vector<std::string>{notice("REMOVE_PLAYER", artifactId)});
    auto requests = emulator.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(requests.back().name().ends_with("/unassign-wearable"));
    EXPECT_NE(requests.back().body->find(artifactId), std::string::npos);
    // No backend player is made that would never join the roster.
    for (const auto& r : requests) EXPECT_NE(r.name(), "/vantle/login");
    // Compares the whole reloaded roster with the one in memory, so a save made before the last
    // change would show up here.
    EXPECT_EQ(json::writeCompact(reloaded().players), json::writeCompact(data().players));
  }
}

TEST_F(RosterChangesTest, RemovalThatWouldEmptyTheDeviceFailsBeforeAnyChange) {
  struct Case {
    const char* name;
    std::vector<PlayerData> roster;
    std::size_t removed;
    std::string expected;
  };
  const auto zoe = storedPlayer(ZOE_ID, {ZOE_WEARABLE});
  const auto zoeToo = storedPlayer("eeeeeeeeeeeeeeeeeeeeeeee", {ZOE_WEARABLE});
  const Case cases[] = {
      {"the only player", {zoe}, 0, "No other player"},
      {"every player shares the artifact", {zoe, zoeToo}, 1, "No other player"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data().players = c.roster;
    data().activePlayerId = ZOE_ID;
    emulator.clearRequests();

    // failureOf returns an empty string when the task succeeds, so a removal that wrongly goes
    // through fails the message check below.
    auto message = failureOf(facade->removePlayer(c.roster[c.removed]));

    // rfind with position 0 can match only at the start, so this is a prefix check and the rest of
    // the message is free.
    EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
    EXPECT_EQ(players().size(), c.roster.size());
    EXPECT_EQ(data().activePlayerId, ZOE_ID);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(emulator.requests().empty());
    EXPECT_FALSE(fileWritten());
  }
  auto stranger = storedPlayer(MAYA_ID, {MAYA_WEARABLE});
  // The roster still holds the players of the last case, none of whom has this wearable. A player
  // without an artifact id gets a different message.
  EXPECT_EQ(failureOf(facade->removePlayer(stranger)), "Player not found!");
  EXPECT_EQ(failureOf(facade->removePlayer(PlayerData{})), "Player has not Artifact Id");
}

TEST_F(RosterChangesTest, LoginStoresTheSessionTokenOnlyWhenItSucceeds) {
  struct Case {
    const char* name;
    bool backendFails;
    // Empty means the new token's value is not fixed here; it only has to differ from the old one.
    std::optional<std::string> tokenAfter;
  };
  // The demo pack's token for MayaBlaze.
  const Case cases[] = {{"backend fails", true, "old-token"}, {"success", false, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto maya = storedPlayer(MAYA_ID, {MAYA_WEARABLE});
    maya.sessionToken = "old-token";
    data().players = std::vector<PlayerData>{maya};
    // The failure covers a single login request, so it is used up by this case and the next one
    // succeeds on the same emulator.
    if (c.backendFails) emulator.fail("/vantle/login", 1);

    // finish rethrows a task's exception, so a failed backend login must still let the operation
    // end normally, with the old token kept.
    finish(facade->login(MAYA_WEARABLE, true));

    const auto& token = players()[0].sessionToken;
    ASSERT_TRUE(token);
    if (c.tokenAfter) {
      EXPECT_EQ(*token, *c.tokenAfter);
    } else {
      EXPECT_NE(*token, "old-token");
    }
    // Saved either way, and the token stays out of the file.
    EXPECT_EQ(reloaded().players->at(0).sessionToken, token);
    EXPECT_EQ(fileText().find(*token), std::string::npos);
  }
}

TEST_F(RosterChangesTest, NameSearchIsExactAndCapped) {
  const auto& found = finish(facade->checkPlayerExistance("ZoeZap"));
  ASSERT_TRUE(found.value);
  ASSERT_EQ(found.value->size(), 1u);
  EXPECT_EQ(found.value->at(0).playerId, ZOE_ID);
  auto requests = emulator.requests();
  // Compares the raw body, so the order of the keys and the limit of 100 are fixed too.
  EXPECT_EQ(*requests.back().body, R"({"displayName":"ZoeZap","resultLimit":100,"allowPartialMatch":false})");
  // "Zoe" is only the start of "ZoeZap". No match is an empty list in value, not an error.
  EXPECT_TRUE(finish(facade->getPlayersStateByName("Zoe")).value->empty());
}

TEST_F(RosterChangesTest, GuestWithOneWearableKeepsAReturningPlayer) {
  // The stored player has another id ahead of the wearable. Initialization must keep this entry
  // and make it active instead of adding a second one.
  data().players = std::vector<PlayerData>{
      storedPlayer(MAYA_ID, {"c56e8e53-b383-4bda-ac5c-8d8004c64cc3", MAYA_WEARABLE})};
  finish(facade->initializePlayers(GUEST_WITH_ONE));
  ASSERT_EQ(players().size(), 1u);
  EXPECT_EQ(players()[0].state->playerId, MAYA_ID);
  EXPECT_EQ(data().activePlayerId, MAYA_ID);
}

}  // namespace
}  // namespace corvane
