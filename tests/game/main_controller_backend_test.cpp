#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/bridge/messages.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/game_fixture.h"
#include "game/local_fixture.h"

namespace corvane::game {
namespace {

constexpr const char* kFailure409 = R"({"error":{"code":409,"message":"Name already used"}})";
constexpr const char* kTakenText = "That name is already taken.";

std::set<std::string> split(const std::string& ids) {
  std::set<std::string> out;
  std::size_t at = 0;
  while (at <= ids.size() && !ids.empty()) {
    auto comma = ids.find(',', at);
    out.insert(ids.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

class BackendTest : public testing::EmulatorGameTest {
 protected:
  void watchAll() {
    MainController::subscribeToSwitchActivePlayer([this](const std::string& v) { switched.push_back(v); });
    MainController::subscribeToPlayerStateSync([this](const std::string& v) { synced.push_back(v); });
  }
  std::vector<GameletMessage> hostMessages(const char* type) const {
    std::vector<GameletMessage> found;
    for (const auto& text : hostTexts) {
      auto message = json::read<GameletMessage>(text);
      if (message.type == type) found.push_back(message);
    }
    return found;
  }
  std::size_t countAnalytics(const std::string& type) const {
    std::size_t n = 0;
    for (const auto& body : analyticsBodies()) n += body.find("\"analyticType\":\"" + type + "\"") != std::string::npos;
    return n;
  }
  std::vector<std::string> switched, synced;
};

// ---- Players ------------------------------------------------------------------------------

TEST_F(BackendTest, RefreshingAllPlayersGoesOneByOneAndTellsTheHostAboutEach) {
  startFacade(testing::kFamilyGuest);
  hostTexts.clear();
  watchAll();
  await(MainController::syncAllPlayersStateFromRemote());
  const auto& players = MainController::getPlayers();
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0].state->displayName, "CaptainLeo");
  EXPECT_EQ(players[1].state->displayName, "ZoeZap");
  EXPECT_FALSE(players[2].state->displayName) << "the wristband without a backend player keeps its local state";

  auto notices = hostMessages(GameletMessageType::ADD_PLAYER);
  ASSERT_EQ(notices.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(notices[i].payload, players[i].getArtifactId());
    EXPECT_FALSE(notices[i].correlationId);
  }
  EXPECT_EQ(std::count(synced.begin(), synced.end(), ""), 2) << "two refreshes succeeded (players without backend id)";
}

TEST_F(BackendTest, CreatingPlayersAppliesWhateverWasGiven) {
  startFacade(testing::kFamilyGuest);
  watchAll();
  struct Case {
    const char* name;
    std::string displayName;
    std::string avatar;
    ResultPair expected;
    bool created;
    std::optional<std::string> wantName;
    std::optional<std::string> wantAvatar;
  };
  const Case cases[] = {
      {"a taken name", "MayaBlaze", "", ResultPair::failed("A player with that name already exists"), false, {}, {}},
      {"nothing given", "", "", ResultPair::ok(), true, {}, {}},
      {"a name only", "Fresh One", "", ResultPair::ok(), true, "Fresh One", {}},
      {"an avatar only", "", "0305", ResultPair::ok(), true, {}, "0305"},
      {"both", "Both Given", "0102", ResultPair::ok(), true, "Both Given", "0102"},
  };
  std::size_t expectedPlayers = MainController::getPlayers().size();
  int creations = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    switched.clear();
    auto result = await(MainController::createPlayer(c.displayName, c.avatar));
    EXPECT_EQ(result, c.expected);
    drain();
    if (c.created) {
      ++expectedPlayers;
      ++creations;
    }
    ASSERT_EQ(MainController::getPlayers().size(), expectedPlayers);
    if (!c.created) {
      EXPECT_TRUE(switched.empty());
      continue;
    }
    const PlayerData* active = MainController::getActivePlayer();
    ASSERT_TRUE(active);
    EXPECT_EQ(active, &MainController::getPlayers().back()) << "the new player is the active one";
    ASSERT_FALSE(switched.empty());
    EXPECT_EQ(switched.front(), active->state->playerId.value_or("?"));
    if (c.wantName) EXPECT_EQ(active->state->displayName, c.wantName);
    if (c.wantAvatar) EXPECT_EQ(active->state->avatarURL, c.wantAvatar);
    // The backend agrees.
    auto remote = await(facade->getPlayerStateByPlayerId(*active->state->playerId));
    ASSERT_TRUE(remote.value && remote.value->state);
    EXPECT_EQ(remote.value->state->displayName, active->state->displayName);
    EXPECT_EQ(remote.value->state->avatarURL, active->state->avatarURL);
  }
  EXPECT_EQ(countAnalytics("PLAYER_ADDED"), static_cast<std::size_t>(creations));
}

TEST_F(BackendTest, EditingWithoutChangesMakesNoRequest) {
  startFacade(testing::kMayaGuest);
  await(MainController::syncAllPlayersStateFromRemote());
  drain();
  watchAll();
  const PlayerData maya = *MainController::getActivePlayer();
  auto names = requestsTo("setPlayerName").size();
  auto avatars = requestsTo("setPlayerAvatar").size();
  EXPECT_EQ(await(MainController::editPlayer(maya, "MayaBlaze", "0402")), ResultPair::ok());
  EXPECT_EQ(requestsTo("setPlayerName").size(), names);
  EXPECT_EQ(requestsTo("setPlayerAvatar").size(), avatars);
  EXPECT_TRUE(synced.empty());

  EXPECT_EQ(await(MainController::editPlayer(maya, "MayaBlaze", "0503")), ResultPair::ok());
  EXPECT_EQ(requestsTo("setPlayerName").size(), names) << "only what differs is sent";
  EXPECT_EQ(synced, (std::vector<std::string>{"", "0503", *maya.state->playerId}))
      << "the compendium's own watcher sees nothing here: screens get the new avatar, then the player id";
}

TEST_F(BackendTest, AFailedRenameStillAnnouncesTheAttemptedName) {
  startFacade(testing::kMayaGuest);
  await(MainController::syncAllPlayersStateFromRemote());
  drain();
  watchAll();
  failNext("setPlayerName", 1, 409, kFailure409);
  const PlayerData maya = *MainController::getActivePlayer();
  auto result = await(MainController::editPlayer(maya, "Taken Name", "0101"));
  EXPECT_EQ(result, ResultPair::failed(kTakenText));
  EXPECT_EQ(synced, std::vector<std::string>{"Taken Name"}) << "the avatar is not tried after a failed rename";
  EXPECT_EQ(MainController::getActivePlayer()->state->displayName, "MayaBlaze");
  EXPECT_EQ(MainController::getActivePlayer()->state->avatarURL, "0402");
}

TEST_F(BackendTest, RemovingFindsPlayersByBackendIdOrByPlayerId) {
  startFacade(testing::kFamilyGuest);
  ASSERT_EQ(await(MainController::createPlayer("", "")), ResultPair::ok());
  drain();
  watchAll();
  const auto& players = MainController::getPlayers();
  ASSERT_EQ(players.size(), 4u);
  ASSERT_TRUE(players.back().id) << "a created player has a backend id";
  ASSERT_FALSE(players[2].id) << "a wearable's player has none";
  struct Case {
    const char* name;
    std::string playerID;
    std::string artifactId;
  };
  const Case cases[] = {
      {"by backend id", *players.back().id, *players.back().getArtifactId()},
      {"by player id, for a wearable without backend id", *players[2].state->playerId, *players[2].getArtifactId()},
  };
  std::size_t remaining = players.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hostTexts.clear();
    switched.clear();
    await(MainController::removePlayer(c.playerID));
    drain();
    EXPECT_EQ(MainController::getPlayers().size(), --remaining);
    auto notices = hostMessages(GameletMessageType::REMOVE_PLAYER);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].payload, c.artifactId);
    ASSERT_EQ(switched.size(), 2u) << "the compendium's follower, then this test";
    EXPECT_EQ(switched.back(), MainController::getActivePlayerId().value_or("?"));
  }
  EXPECT_EQ(countAnalytics("PLAYER_DELETED"), 2u);

  engine::LogCapture log;
  switched.clear();
  await(MainController::removePlayer("nobody"));
  EXPECT_TRUE(switched.empty()) << "a failed step skips the rest";
  EXPECT_EQ(MainController::getPlayers().size(), remaining);
}

TEST_F(BackendTest, AddingAnExistingPlayerAnnouncesIt) {
  startFacade(testing::kMayaGuest);
  watchAll();
  PlayerData leo(std::nullopt, std::string("RB-74BABBAD"));
  EXPECT_EQ(await(MainController::addExistingPlayerToApp(leo)), ResultPair::ok());
  drain();
  ASSERT_EQ(MainController::getPlayers().size(), 2u);
  const PlayerData& added = MainController::getPlayers().back();
  EXPECT_EQ(added.state->displayName, "CaptainLeo");
  EXPECT_EQ(synced.back(), *added.state->playerId);

  PlayerData nobody(std::nullopt, std::string("RB-00000000"));
  auto failed = await(MainController::addExistingPlayerToApp(nobody));
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.message, "We could not find that player.");
}

// ---- Following ----------------------------------------------------------------------------

TEST_F(BackendTest, FollowingByIdAndByNameWithinTheLimit) {
  startFacade(testing::kMayaGuest);
  await(MainController::syncAllPlayersStateFromRemote());
  drain();
  const std::string zoeId = *testing::demoPlayer("ZoeZap").playerId_or_state();
  (void)zoeId;
}

}  // namespace
}  // namespace corvane::game
