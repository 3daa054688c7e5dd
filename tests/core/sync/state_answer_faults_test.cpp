// A backend answer that is not a usable player state never replaces the local one: every operation
// that stores the state it gets back reports such an answer as a failure and changes nothing, in
// memory or in the saved file.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/roster/live_facade.h"

namespace corvane {
namespace {

using testing::MAYA_ID;
using testing::MAYA_WEARABLE;

class StateAnswerFaultsTest : public testing::LiveFacadeTest {
 protected:
  int notifiedPlayers = 0;
  void SetUp() override {
    LiveFacadeTest::SetUp();
    facade->subscribeToUpdatedPlayer([this](const PlayerData&) { ++notifiedPlayers; });
  }
  std::string stateText(const PlayerData& player) const { return json::writeCompact(player.state); }
};

TEST_F(StateAnswerFaultsTest, AnAnswerWithoutAPlayerIdFailsAndLeavesThePlayerAsItWas) {
  struct Operation {
    const char* name;
    const char* path;
    std::function<std::optional<ErrorResponse>()> run;
  };
  ItemData duck;
  duck.id = "lootRubberDuck";
  duck.count = 1;
  KeyValueData note;
  note.key = "custom.note";
  note.value = json::read<json::Raw>("\"hello\"");
  const Operation operations[] = {
      {"name", "/vantle/setPlayerName",
       [this] { return finish(facade->syncPlayerNameToRemote(players()[0], "Hacked", true)).error; }},
      {"avatar", "/vantle/setPlayerAvatar",
       [this] { return finish(facade->syncPlayerAvatarToRemote(players()[0], "0909", true)).error; }},
      {"player data", "/vantle/setPlayerData",
       [this, note] { return finish(facade->setPlayerDataByArtifactId(players()[0], {note})).error; }},
      {"grant", "/vantle/grantPlayerItems",
       [this, duck] { return finish(facade->grantItemsToPlayerByArtifactId(*players()[0].state, {duck})).error; }},
      {"state refresh", "/vantle/getPlayerState",
       [this] { return finish(facade->syncPlayerStateByIndex(0, true)).error; }},
      {"state by player id", "/vantle/getPlayerState",
       [this] { return finish(facade->getPlayerStateByPlayerId(MAYA_ID)).error; }},
  };
  struct Fault {
    const char* name;
    int status;
    std::optional<std::string> body;
    bool drop;
    // A success whose content is refused, rather than a failed exchange.
    bool unusable;
  };
  const Fault faults[] = {
      {"server error", 503, std::nullopt, false, false},
      {"connection dropped", 0, std::nullopt, true, false},
      {"empty object", 200, "{}", false, true},
      {"empty state", 200, R"({"state":{}})", false, true},
      {"state without player id", 200,
       R"({"displayName":"Hacked","artifactIds":["RB-OTHER"],)"
       R"("state":{"displayName":"Hacked","artifactIds":["RB-OTHER"]}})",
       false, true},
      {"empty player id", 200, R"({"playerId":"","state":{"playerId":""}})", false, true},
  };

  data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE})};
  // The real state, saved: what every failure below must leave as it is.
  ASSERT_TRUE(finish(facade->syncPlayerStateByIndex(0, true)).value);
  const std::string before = stateText(players()[0]);
  ASSERT_NE(before.find(MAYA_WEARABLE), std::string::npos);

  for (const auto& operation : operations) {
    for (const auto& fault : faults) {
      SCOPED_TRACE(std::string(operation.name) + ", " + fault.name);
      // More than one: libcurl sends a request again by itself when a reused connection was dropped.
      emulator.fail(operation.path, 5, fault.status, fault.body, fault.drop);
      notifiedPlayers = 0;

      const std::optional<ErrorResponse> error = operation.run();

      ASSERT_TRUE(error) << "reported as a success";
      if (fault.unusable) {
        ASSERT_TRUE(error->error);
        EXPECT_EQ(error->error->name, "UnreadableResponse");
      }
      EXPECT_EQ(stateText(players()[0]), before);
      EXPECT_EQ(notifiedPlayers, 0);
      const CorvaneData saved = reloaded();
      ASSERT_TRUE(saved.players && saved.players->size() == 1);
      EXPECT_EQ(stateText(saved.players->at(0)), before);
      emulator.clearFailures();
    }
  }
}

}  // namespace
}  // namespace corvane
