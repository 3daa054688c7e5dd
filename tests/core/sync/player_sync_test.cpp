// Refreshing local copies from the backend and sending players' changes, against the real emulator.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/roster/live_facade.h"

namespace corvane {
namespace {

using testing::LEO_ID;
using testing::LEO_WEARABLE;
using testing::MAYA_ID;
using testing::MAYA_WEARABLE;
using testing::ZOE_ID;
using testing::ZOE_WEARABLE;

// The subscription is made once, after the base class has set up, and stays for the whole test.
// Copies of the announced players pile up in notified, so a test that loops must clear it each
// round.
class PlayerSyncTest : public testing::LiveFacadeTest {
 protected:
  std::vector<PlayerData> notified;
  void SetUp() override {
    LiveFacadeTest::SetUp();
    facade->subscribeToUpdatedPlayer([this](const PlayerData& p) { notified.push_back(p); });
  }
  // The first argument is the session token, left out here. The player still gets an id, a
  // temporary one, until a state refresh brings the real one.
  static PlayerData artifactOnly(const std::string& artifactId) { return PlayerData(std::nullopt, artifactId); }
  std::size_t requestsTo(const std::string& name) {
    auto names = seen();
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
  }
  // A missing list and an empty one both give an empty result, so tests that care about the
  // difference look at has_value as well. An entry without an id becomes an empty string, which
  // keeps the number of entries right.
  static std::vector<std::string> followeeIds(const std::optional<std::vector<FolloweeData>>& list) {
    std::vector<std::string> ids;
    if (list) {
      for (const auto& f : *list) ids.push_back(f.playerId.value_or(""));
    }
    return ids;
  }
};

TEST_F(PlayerSyncTest, ConfigurationAndCatalogReplaceTheLocalCopyOnlyOnSuccessAndAlwaysSaveWhenAsked) {
  int titleCalls = 0, catalogCalls = 0;
  facade->subscribeToUpdatedTitleData([&](const TitleData&) { ++titleCalls; });
  facade->subscribeToUpdatedCatalog([&](const std::vector<CatalogItem>&) { ++catalogCalls; });
  struct Case {
    const char* name;
    bool catalog;
    bool backendFails;
  };
  const Case cases[] = {{"configuration ok", false, false},
                        {"configuration failing", false, true},
                        {"catalog ok", true, false},
                        {"catalog failing", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both copies start with the recognisable id "old", so each round can tell an untouched copy
    // from a replaced one, whatever the emulator sends.
    TitleData oldTitle;
    oldTitle.gameId = "old";
    CatalogItem oldItem;
    oldItem.id = "old";
    data().titleData = oldTitle;
    data().catalog = std::vector<CatalogItem>{oldItem};
    titleCalls = catalogCalls = 0;
    // The file of the previous round must go, or fileWritten could be true without a save in this
    // round. Removing a file that does not exist is no error, so the first round passes too.
    std::filesystem::remove(dataFile());
    // Both fetches retry a hundred times before they give up.
    if (c.backendFails) emulator.fail(c.catalog ? "/vantle/getGameCatalog" : "/vantle/getGameConfiguration", 101, 503);

    bool ok = c.catalog ? finish(facade->syncGameCatalogFromRemote(true)).succeeded()
                        : finish(facade->syncGameConfigurationFromRemote(true)).succeeded();

    EXPECT_EQ(ok, !c.backendFails);
    EXPECT_TRUE(fileWritten());
    if (c.catalog) {
      EXPECT_EQ(catalogCalls, c.backendFails ? 0 : 1);
      // The left side is true only if the catalog is still the single old item. Comparing it with
      // backendFails checks both directions: kept on failure, replaced on success.
      EXPECT_EQ(data().catalog->size() == 1 && data().catalog->at(0).id == "old", c.backendFails);
    } else {
      EXPECT_EQ(titleCalls, c.backendFails ? 0 : 1);
      EXPECT_EQ(data().titleData->gameId == "old", c.backendFails);
    }
  }
}

TEST_F(PlayerSyncTest, StateRefreshGivesAnArtifactOnlyPlayerItsRealIdAndKeepsItsSessionToken) {
  struct Case {
    const char* name;
    // Whether the token is held in memory or only in the credential store when the id changes.
    bool tokenInMemory;
  };
  for (const Case& c : {Case{"token in memory", true}, Case{"token only on disk", false}}) {
    SCOPED_TRACE(c.name);
    // The token is tied to a temporary id at first. The refresh replaces the state with the
    // backend's, id included, so the token has to be carried over to MAYA_ID or the player would
    // lose it.
    auto player = artifactOnly(MAYA_WEARABLE);
    player.sessionToken = "token-of-the-device";
    const auto temporaryId = *player.state->playerId;
    data().players = std::vector<PlayerData>{player};
    facade->save();
    frames(1);  // saves are written at the end of the turn
    // The save above has already put the token in the credential store. Clearing it here leaves
    // that as its only place, so the refresh must move the stored entry to the new id.
    if (!c.tokenInMemory) players()[0].sessionToken.reset();
    notified.clear();

    const auto& result = finish(facade->syncPlayerStateByIndex(0, true));

    ASSERT_TRUE(result.value);
    EXPECT_EQ(players()[0].state->playerId, MAYA_ID);
    EXPECT_EQ(players()[0].state->displayName, "MayaBlaze");
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].state->playerId, MAYA_ID);
    auto saved = reloaded();
    EXPECT_EQ(saved.players->at(0).state->playerId, MAYA_ID);
    EXPECT_EQ(saved.players->at(0).sessionToken, "token-of-the-device");
    // Nobody uses the temporary id any more, so its token entry is gone once the file without it is
    // on disk and its write has been reported.
    facade->persistence()->settle();
    EXPECT_FALSE(facade->persistence()->credentials().token(temporaryId));
    // The token came back through reloaded() just now, yet the data file does not contain it: it
    // was joined to the player from the credential store.
    EXPECT_EQ(fileText().find("token-of-the-device"), std::string::npos);
  }
}

TEST_F(PlayerSyncTest, StateRefreshFailureKeepsTheStateButStillSavesWhenAsked) {
  data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE})};
  // One failing answer is enough to end this refresh with an error, unlike the configuration and
  // catalog fetches, which try again.
  emulator.fail("/vantle/getPlayerState", 1, 500);

  const auto& result = finish(facade->syncPlayerStateByIndex(0, true));

  ASSERT_TRUE(result.error);
  // The stored player starts without a display name, so a name here would mean that something was
  // adopted despite the error.
  EXPECT_FALSE(players()[0].state->displayName);
  EXPECT_TRUE(notified.empty());
  EXPECT_TRUE(fileWritten());
}

TEST_F(PlayerSyncTest, AnswerForAPlayerReplacedDuringTheWaitIsDropped) {
  data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE})};
  // The call returns a task and the test does not wait for it yet, which leaves room to change the
  // roster before the answer is handled.
  auto refresh = facade->syncPlayerStateByIndex(0, false);
  // A rebuild lands while the request is in flight: index 0 is another player now.
  data().players = std::vector<PlayerData>{storedPlayer(ZOE_ID, {ZOE_WEARABLE})};

  const auto& result = finish(refresh);

  // The caller still gets the fetched state. What is dropped is its effect: Zoe's entry at index 0
  // is left alone and nobody is notified.
  EXPECT_TRUE(result.value);
  EXPECT_EQ(players()[0].state->playerId, ZOE_ID);
  EXPECT_FALSE(players()[0].state->displayName);
  EXPECT_TRUE(notified.empty());
}

// Two requests for one player in flight at once: the refresh's answer was made before the rename
// but arrives after it, and must not take the new name back.
TEST_F(PlayerSyncTest, AStateAnswerMadeBeforeAChangeButArrivingAfterItIsNotAdopted) {
  data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE})};
  // No error status is given, so the request is answered normally but 1.5 seconds late, which
  // leaves time for the rename to finish first.
  emulator.call("POST", "/_admin/fail", R"({"path":"/vantle/getPlayerState","count":1,"stall_ms":1500})");
  auto refresh = facade->syncPlayerStateByIndex(0, false);
  // The emulator logs a request once it has made its answer, before the stall holds it back.
  ASSERT_TRUE(runUntil([&] {
    facade->vantle()->waitForNetwork(std::chrono::milliseconds(2));
    return requestsTo("getPlayerState") == 1;
  }));
  const auto& renamed = finish(facade->syncPlayerNameToRemote(players()[0], "MayaRenamed", false));
  ASSERT_TRUE(renamed.value);
  // If the refresh had already finished, the answers would have arrived in the plain order and the
  // check below would prove nothing.
  ASSERT_FALSE(refresh.done());

  const auto& late = finish(refresh);

  // As with a replaced player, the late answer counts as a success for its caller. It is just not
  // written over the roster, where the old name would have undone the rename.
  EXPECT_TRUE(late.value);
  EXPECT_EQ(players()[0].state->displayName, "MayaRenamed");
}

TEST_F(PlayerSyncTest, LookupsByIdOrArtifactReportAPlayerNotOnTheDevice) {
  data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE})};
  // These lookups need a player in the local roster, so an unknown id or artifact fails before a
  // request is made, as the empty request list below confirms.
  EXPECT_EQ(failureOf(facade->syncPlayerStateByPlayerId("nobody", false)), "Player not found!");
  EXPECT_EQ(failureOf(facade->syncPlayerStateByArtifactId("RB-NOBODY", false)), "Player not found!");
  EXPECT_EQ(failureOf(facade->syncPlayerFolloweesByArtifactId("RB-NOBODY", false)), "Player not found!");
  EXPECT_EQ(failureOf(facade->syncPlayerFolloweesByPlayerId("nobody", false)), "Player not found!");
  // Given a player object instead of an id, the same situation ends quietly with neither a value
  // nor an error, and nothing is saved although saving was asked for.
  const auto& quiet = finish(facade->syncPlayerState(storedPlayer(ZOE_ID, {ZOE_WEARABLE}), true));
  EXPECT_FALSE(quiet.value);
  EXPECT_FALSE(quiet.error);
  EXPECT_TRUE(emulator.requests().empty());
  EXPECT_FALSE(fileWritten());
}

TEST_F(PlayerSyncTest, AllPlayersAreRefreshedOneAfterTheOtherAndABackendErrorDoesNotStopTheLoop) {
  // The middle player has an artifact the backend does not know, so its request fails between two
  // that work. That gives three requests but two notifications, and the player behind the failure
  // is still refreshed.
  data().players = std::vector<PlayerData>{artifactOnly(LEO_WEARABLE), storedPlayer("keep", {"RB-NOBODY"}),
                                           artifactOnly(ZOE_WEARABLE)};

  finish(facade->syncPlayersStates(true));

  EXPECT_EQ(requestsTo("getPlayerState"), 3u);
  EXPECT_EQ(players()[0].state->playerId, LEO_ID);
  EXPECT_EQ(players()[1].state->playerId, "keep");
  EXPECT_EQ(players()[2].state->playerId, ZOE_ID);
  EXPECT_EQ(notified.size(), 2u);
  EXPECT_EQ(reloaded().players->at(2).state->playerId, ZOE_ID);
}

TEST_F(PlayerSyncTest, FolloweesAreStoredAndSavedOnlyOnSuccess) {
  // The failing round comes first on purpose: nothing has been saved by then, so a file can appear
  // only if the failure wrote it. Unlike a failed state refresh, a failed followee fetch does not
  // save.
  for (bool backendFails : {true, false}) {
    SCOPED_TRACE(backendFails ? "failing" : "ok");
    data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE})};
    notified.clear();
    if (backendFails) emulator.fail("/vantle/getPlayerFollowees", 1);

    const auto& result = finish(facade->syncPlayerFolloweesByIndex(0, true));

    EXPECT_EQ(result.succeeded(), !backendFails);
    EXPECT_EQ(fileWritten(), !backendFails);
    EXPECT_EQ(notified.size(), backendFails ? 0u : 1u);
    EXPECT_EQ(players()[0].followees.has_value(), !backendFails);
    if (!backendFails) {
      EXPECT_FALSE(players()[0].followees->empty());
      EXPECT_EQ(followeeIds(reloaded().players->at(0).followees), followeeIds(players()[0].followees));
    }
  }
}

TEST_F(PlayerSyncTest, FollowAndUnfollowStoreTheCompleteListAfterTheChange) {
  data().players = std::vector<PlayerData>{storedPlayer(ZOE_ID, {ZOE_WEARABLE})};
  const auto& followed = finish(facade->syncFollowPlayerToRemote(players()[0], LEO_ID, true));
  ASSERT_TRUE(followed.value);
  // The task's value and the roster hold the same full list, not just the player who was added, so
  // no further fetch is needed after a follow.
  EXPECT_EQ(followeeIds(players()[0].followees), followeeIds(followed.value));
  const auto afterFollow = followeeIds(followed.value);
  EXPECT_NE(std::find(afterFollow.begin(), afterFollow.end(), LEO_ID), afterFollow.end());
  EXPECT_EQ(followeeIds(reloaded().players->at(0).followees), followeeIds(followed.value));

  const auto& unfollowed = finish(facade->syncUnfollowPlayerToRemote(players()[0], LEO_ID, false));
  ASSERT_TRUE(unfollowed.value);
  // The roster is read again after the unfollow, because that list was replaced by the one the
  // backend returned.
  auto ids = followeeIds(players()[0].followees);
  EXPECT_EQ(std::find(ids.begin(), ids.end(), LEO_ID), ids.end());
}

TEST_F(PlayerSyncTest, FollowByNameFollowsTheFirstMatchAndReportsAFailedSearch) {
  // A second player named like ZoeZap, so that the name matches two.
  emulator.vantle("setPlayerName", R"({"artifactId":"RB-762A80D8","displayName":"ZoeZap"})");
  struct Case {
    const char* name;
    std::string displayName;
    bool searchFails;
    bool follows;
  };
  const Case cases[] = {{"nobody has the name", "NoSuchBlaster", false, false},
                        {"the search fails", "ZoeZap", true, false},
                        {"two players have the name", "ZoeZap", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data().players = std::vector<PlayerData>{storedPlayer(MAYA_ID, {MAYA_WEARABLE})};
    // Clearing the list makes the followPlayer count below belong to this round alone.
    emulator.clearRequests();
    if (c.searchFails) emulator.fail("/vantle/listPlayers", 1, 503);

    const auto& result = finish(facade->syncFollowPlayerByNameToRemote(players()[0], c.displayName, true));

    EXPECT_EQ(requestsTo("followPlayer"), c.follows ? 1u : 0u);
    if (c.searchFails) {
      ASSERT_TRUE(result.error);
      EXPECT_EQ(result.error->httpCode, 503);
    } else if (!c.follows) {
      // Finding nobody is not an error: the caller gets an empty list and no follow request goes
      // out. A failed search, in contrast, passes on its status 503.
      ASSERT_TRUE(result.value);
      EXPECT_TRUE(result.value->empty());
      EXPECT_FALSE(result.error);
    } else {
      // The search is repeated to learn which of the two comes first, so the test does not depend
      // on a fixed order of ids in the emulator.
      const auto& search = finish(facade->getPlayersStateByName(c.displayName));
      ASSERT_EQ(search.value->size(), 2u);
      auto ids = followeeIds(players()[0].followees);
      EXPECT_NE(std::find(ids.begin(), ids.end(), *search.value->front().playerId), ids.end());
    }
  }
}

TEST_F(PlayerSyncTest, UploadedSelectionIsStampedWithTheTimeOfTheSelectionItWasBuiltFrom) {
  auto maya = storedPlayer(MAYA_ID, {MAYA_WEARABLE});
  maya.lastLocalUpdateTime = 1'700'000'000'000;
  data().players = std::vector<PlayerData>{maya};
  // The value is a JSON array holding one string, for example ["launcherComet"].
  auto entry = [](const char* key, const char* value, std::optional<int64_t> lastUpdated) {
    KeyValueData kv;
    kv.key = key;
    kv.value = json::read<json::Raw>(std::string("[\"") + value + "\"]");
    kv.lastUpdated = lastUpdated;
    kv.version = 0;
    return kv;
  };
  // The three entries cover the stamping rule. The launcher has no time and gets the player's
  // selection time, the skin keeps its own 123, and the note, whose key is not an active item,
  // stays without one.
  std::vector<KeyValueData> upload{entry("items.active.launcher", "launcherComet", std::nullopt),
                                   entry("items.active.skin", "skinCoralReef", 123),
                                   entry("custom.note", "hello", std::nullopt)};

  // The selection time has to be taken when the upload starts. If it were read when the answer
  // arrives, the later pick below would stamp the older launcher with 1'700'000'009'999.
  auto task = facade->setPlayerDataByArtifactId(players()[0], upload);
  // The player picks something else while the upload is in flight.
  players()[0].lastLocalUpdateTime = 1'700'000'009'999;
  const auto& result = finish(task);

  ASSERT_TRUE(result.value);
  auto stamp = [&](const char* key) { return players()[0].state->getPlayerDataByKey(key)->lastUpdated; };
  EXPECT_EQ(stamp("items.active.launcher"), 1'700'000'000'000);
  EXPECT_EQ(stamp("items.active.skin"), 123);
  EXPECT_EQ(stamp("custom.note"), std::nullopt);
  // Newer than the server copy, so the later choice still wins the next comparison.
  EXPECT_GT(players()[0].lastLocalUpdateTime, *stamp("items.active.launcher"));
  // This call has no save argument, yet the stamped entry is found in the file.
  EXPECT_EQ(reloaded().players->at(0).state->getPlayerDataByKey("items.active.launcher")->lastUpdated,
            1'700'000'000'000);
}

TEST_F(PlayerSyncTest, NameChangeUpdatesTheRosterNotifiesAndSavesEvenAfterAFailure) {
  data().players = std::vector<PlayerData>{storedPlayer(ZOE_ID, {ZOE_WEARABLE})};
  const auto& renamed = finish(facade->syncPlayerNameToRemote(players()[0], "ZoeZoom", false));
  ASSERT_TRUE(renamed.value);
  EXPECT_EQ(players()[0].state->displayName, "ZoeZoom");
  ASSERT_EQ(notified.size(), 1u);
  EXPECT_FALSE(fileWritten());

  emulator.fail("/vantle/setPlayerAvatar", 1);
  // The backend refuses the avatar, so there is no second notification, but the requested save
  // still happens.
  const auto& failed = finish(facade->syncPlayerAvatarToRemote(players()[0], "0102", true));
  EXPECT_TRUE(failed.error);
  EXPECT_EQ(notified.size(), 1u);
  EXPECT_TRUE(fileWritten());

  // A subscriber that throws turns the task into a failure with the exception's text. The new
  // avatar is in the roster by then and stays there, so a failure here does not mean that nothing
  // changed.
  facade->subscribeToUpdatedPlayer([](const PlayerData&) { throw std::runtime_error("watcher broke"); });
  EXPECT_EQ(failureOf(facade->syncPlayerAvatarToRemote(players()[0], "0102", false)), "watcher broke");
  EXPECT_EQ(players()[0].state->avatarURL, "0102");
}

TEST_F(PlayerSyncTest, GrantByStateUpdatesTheLocalPlayerWithoutSaving) {
  data().players = std::vector<PlayerData>{storedPlayer(ZOE_ID, {ZOE_WEARABLE})};
  ItemData duck;
  duck.id = "lootRubberDuck";
  duck.count = 1;
  const auto& granted = finish(facade->grantItemToPlayerByArtifactId(players()[0], duck));
  ASSERT_TRUE(granted.value);
  const auto& inventory = *players()[0].state->inventoryItems;
  EXPECT_TRUE(
      std::any_of(inventory.begin(), inventory.end(), [](const InventoryItem& i) { return i.id == "lootRubberDuck"; }));
  // The grant changes the roster entry silently. A caller that wants subscribers told or the file
  // written has to see to it separately.
  EXPECT_TRUE(notified.empty());
  EXPECT_FALSE(fileWritten());

  ItemData unknown;
  unknown.id = "noSuchItem";
  unknown.count = 1;
  // Comparing the whole state as text catches a change in any written field, not just in the
  // inventory.
  const auto before = json::writeCompact(players()[0].state);
  EXPECT_EQ(finish(facade->grantItemsToPlayerByArtifactId(*players()[0].state, {unknown})).error->httpCode, 404);
  EXPECT_EQ(json::writeCompact(players()[0].state), before);
}

TEST_F(PlayerSyncTest, APlayerWithoutArtifactIdsIsRefusedBeforeAnyRequest) {
  // This player has an id but no artifact id. The calls below pass either the player or just its
  // state, and both forms must be refused alike.
  PlayerData none("p", std::nullopt, std::nullopt);
  // Each call sits in a function so that it starts inside the loop, under its own trace name, and
  // not while the table is being built.
  const std::vector<std::pair<const char*, std::function<std::string()>>> cases = {
      {"name", [&] { return failureOf(facade->setPlayerNameByArtifactId(none, "x")); }},
      {"avatar", [&] { return failureOf(facade->setPlayerAvatarByArtifactId(*none.state, "0101")); }},
      {"data", [&] { return failureOf(facade->setPlayerDataByArtifactId(none, {})); }},
      {"grant", [&] { return failureOf(facade->grantItemToPlayerByArtifactId(none, ItemData{})); }},
      {"followees", [&] { return failureOf(facade->getPlayerFolloweesByArtifactId(none)); }},
      {"follow", [&] { return failureOf(facade->syncFollowPlayerToRemote(none, LEO_ID, true)); }},
      {"unfollow", [&] { return failureOf(facade->unfollowPlayerByArtifactId(*none.state, LEO_ID)); }},
      {"rename", [&] { return failureOf(facade->syncPlayerNameToRemote(none, "x", true)); }},
      {"boards", [&] { return failureOf(facade->getAllTimeLeaderboards(none)); }},
      {"around", [&] { return failureOf(facade->getPlayerAroundLeaderboard(*none.state, "total_points")); }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run(), "Player has not Artifact Id");
  }
  EXPECT_TRUE(emulator.requests().empty());
  // The follow and rename calls ask for a save, yet no file appears. A refusal ends the call
  // before the saving step, unlike a request that was sent and failed.
  EXPECT_FALSE(fileWritten());
}

}  // namespace
}  // namespace corvane
