/*
 * Drives the game controllers against an emulated backend and compares what they leave in local
 * data, what the backend stores and what watchers, host and analytics are told. A test starts a
 * facade for a demo guest, downloads what it needs, subscribes its watchers, then awaits a
 * controller call and drains the follow-up work before checking. The order matters: subscribing or
 * clearing the recorded messages too early would mix start-up traffic into the results. Answers
 * can be replaced in advance with failNext, and requestsTo shows which requests really went out,
 * so a test can also prove that none was made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "core/bridge/messages.h"
#include "engine/log.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/notification_controller.h"
#include "game/controllers/player_controller.h"
#include "game/game_fixture.h"
#include "game/local_fixture.h"

namespace corvane::game {
namespace {

// The message in this body differs from TAKEN_TEXT on purpose of the comparison: a result carrying
// TAKEN_TEXT proves that the code 409 was turned into a configured text and the server's wording
// was not passed through.
constexpr const char* FAILURE_409 = R"({"error":{"code":409,"message":"Name already used"}})";
constexpr const char* TAKEN_TEXT = "That name is already taken.";

// Turns a comma-separated id list into a set, so callers can ask for membership without caring
// about order or repeats. "a,b" gives {a, b}. An empty string gives an empty set, not a set
// holding an empty id, while a trailing comma as in "a," does add an empty entry.
std::set<std::string> split(const std::string& ids) {
  std::set<std::string> out;
  std::size_t at = 0;
  // The bound is inclusive so that a trailing comma, which leaves at equal to the size, still gets
  // one more pass; substr accepts that position and returns an empty string.
  while (at <= ids.size() && !ids.empty()) {
    auto comma = ids.find(',', at);
    out.insert(ids.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    // The last id has no comma after it, so the loop has to end here; going on would compute the
    // next start from npos.
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// Adds recorders and backend look-ups to the emulator fixture. The two vectors fill only after
// watchAll, so a test decides from which moment announcements count.
class BackendTest : public testing::EmulatorGameTest {
 protected:
  // Call this after the start-up steps whose announcements should not be recorded. The watchers
  // write into this fixture's vectors, in the order in which they are called.
  void watchAll() {
    MainController::subscribeToSwitchActivePlayer([this](const std::string& v) { switched.push_back(v); });
    MainController::subscribeToPlayerStateSync([this](const std::string& v) { synced.push_back(v); });
  }
  // Parses the recorded host texts again on each call and keeps their order, so the result can be
  // compared index by index with the player list. Clear hostTexts first to see the messages of a
  // single step.
  std::vector<GameletMessage> hostMessages(const char* type) const {
    std::vector<GameletMessage> found;
    for (const auto& text : hostTexts) {
      auto message = json::read<GameletMessage>(text);
      if (message.type == type) found.push_back(message);
    }
    return found;
  }
  // Counts request bodies, not events: a body that names the type twice still adds one. The search
  // text has no space after the colon, so it depends on compactly written JSON.
  std::size_t countAnalytics(const std::string& type) const {
    std::size_t n = 0;
    for (const auto& body : analyticsBodies()) n += body.find("\"analyticType\":\"" + type + "\"") != std::string::npos;
    return n;
  }
  // The guest's roster with the configuration, the catalog and every player's state downloaded.
  void startWithData(const char* guest) {
    startFacade(guest);
    await(MainController::syncTitleDataFromRemote());
    await(MainController::syncGameCatalogDataFromRemote());
    await(MainController::syncAllPlayersStateFromRemote());
    // A state refresh can start selection uploads that its own task does not wait for. Draining
    // here keeps them out of the request counts and announcements a test looks at afterwards.
    drain();
  }
  // Asks the backend directly instead of reading the controller's local copy, so a test can tell a
  // stored change from one made only on the device. It goes by artifact id, which also works for a
  // player without a backend id. A failed request and an answer without state both come back as
  // nullopt.
  std::optional<PlayerState> serverState(const PlayerData& player) {
    auto [response, error] = await(facade->vantle()->getPlayerStateByArtifactId(player.getArtifactId()));
    if (!response || !response->state) return std::nullopt;
    return response->state;
  }
  // Ids and values as the watchers received them, oldest first. Tests that run several steps clear
  // them in between.
  std::vector<std::string> switched, synced;
};

// ---- Players ------------------------------------------------------------------------------

TEST_F(BackendTest, RefreshingAllPlayersGoesOneByOneAndTellsTheHostAboutEach) {
  // Uses startFacade and not startWithData, because the refresh under test is the very one
  // startWithData would already have done.
  startFacade(testing::FAMILY_GUEST);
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
    // The notices come in player order, which is what shows that the players were handled one
    // after the other.
    EXPECT_EQ(notices[i].payload, players[i].getArtifactId());
    EXPECT_FALSE(notices[i].correlationId);
  }
  // Each refresh that succeeded, and each selection upload it started, announced the player's
  // backend id, which none of these players has.
  EXPECT_GE(synced.size(), 2u);
  // Equal numbers mean that no recorded value was anything but the empty string. The size check
  // before it is needed, since an empty list would pass here as well. The cast matches the signed
  // type that count returns.
  EXPECT_EQ(std::count(synced.begin(), synced.end(), ""), static_cast<long>(synced.size()));
}

// The cases share one facade and build on each other: the roster grows with each successful
// creation, and the expected size is carried along rather than computed anew.
TEST_F(BackendTest, CreatingPlayersAppliesWhateverWasGiven) {
  startWithData(testing::FAMILY_GUEST);
  watchAll();
  struct Case {
    const char* name;
    std::string displayName;
    std::string avatar;
    ResultPair expected;
    bool created;
    // An empty wantName or wantAvatar means that the value is not compared with a fixed one. It
    // does not mean that the player must have none; for those cases the local and the backend
    // value are still compared with each other.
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
    // Without this, front() below would return the announcement of an earlier case.
    switched.clear();
    auto result = await(MainController::createPlayer(c.displayName, c.avatar));
    EXPECT_EQ(result, c.expected);
    drain();
    if (c.created) {
      ++expectedPlayers;
      ++creations;
    }
    // Checked for the refused case too: a taken name must leave the roster at its former size. It
    // is an ASSERT because the lines below read the last element.
    ASSERT_EQ(MainController::getPlayers().size(), expectedPlayers);
    if (!c.created) {
      EXPECT_TRUE(switched.empty());
      continue;
    }
    const PlayerData* active = MainController::getActivePlayer();
    ASSERT_TRUE(active);
    // Compares addresses, not contents: the active player has to be the element at the end of the
    // list itself, where a new player is appended.
    EXPECT_EQ(active, &MainController::getPlayers().back()) << "the new player is the active one";
    ASSERT_FALSE(switched.empty());
    // The "?" stands in for a missing id, so that an empty announcement cannot pass as a match for
    // a player that has no id.
    EXPECT_EQ(switched.front(), active->state->playerId.value_or("?"));
    if (c.wantName) {
      EXPECT_EQ(active->state->displayName, c.wantName);
    }
    if (c.wantAvatar) {
      EXPECT_EQ(active->state->avatarURL, c.wantAvatar);
    }
    // The backend agrees.
    auto remote = serverState(*active);
    // Must hold before the two comparisons below dereference it.
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->displayName, active->state->displayName);
    EXPECT_EQ(remote->avatarURL, active->state->avatarURL);
  }
  // Four of the five cases create a player, so four events are expected; the refused name must not
  // report one.
  EXPECT_EQ(countAnalytics("PLAYER_ADDED"), static_cast<std::size_t>(creations));
}

TEST_F(BackendTest, EditingWithoutChangesMakesNoRequest) {
  startWithData(testing::MAYA_GUEST);
  watchAll();
  // A copy, so the values passed to editPlayer and the id expected at the end stay as they were
  // before the edits, whatever happens to the stored player.
  const PlayerData maya = *MainController::getActivePlayer();
  auto names = requestsTo("setPlayerName").size();
  auto avatars = requestsTo("setPlayerAvatar").size();
  // Both values equal the ones Maya already has, so the call succeeds without asking the backend
  // and without telling the watchers.
  EXPECT_EQ(await(MainController::editPlayer(maya, "MayaBlaze", "0402")), ResultPair::ok());
  EXPECT_EQ(requestsTo("setPlayerName").size(), names);
  EXPECT_EQ(requestsTo("setPlayerAvatar").size(), avatars);
  EXPECT_TRUE(synced.empty());

  // Only the avatar differs now. The count of name requests must therefore still be the one taken
  // at the start.
  EXPECT_EQ(await(MainController::editPlayer(maya, "MayaBlaze", "0503")), ResultPair::ok());
  EXPECT_EQ(requestsTo("setPlayerName").size(), names) << "only what differs is sent";
  EXPECT_EQ(synced, (std::vector<std::string>{"0503", *maya.state->playerId}))
      << "screens hear the new avatar, then the player id";
}

TEST_F(BackendTest, AFailedRenameStillAnnouncesTheAttemptedName) {
  startWithData(testing::MAYA_GUEST);
  watchAll();
  // Replaces the next rename answer. The replacement has to be set up before the edit is started.
  failNext("setPlayerName", 1, 409, FAILURE_409);
  const PlayerData maya = *MainController::getActivePlayer();
  auto result = await(MainController::editPlayer(maya, "Taken Name", "0101"));
  // The body says "Name already used", yet the caller gets the configured text for code 409.
  EXPECT_EQ(result, ResultPair::failed(TAKEN_TEXT));
  EXPECT_EQ(synced, std::vector<std::string>{"Taken Name"}) << "the avatar is not tried after a failed rename";
  // The watchers heard the attempted name, but the stored player keeps the old name and avatar.
  // Whoever listens must not take the announced value as proof that the rename was accepted.
  EXPECT_EQ(MainController::getActivePlayer()->state->displayName, "MayaBlaze");
  EXPECT_EQ(MainController::getActivePlayer()->state->avatarURL, "0402");
}

TEST_F(BackendTest, RemovingFindsPlayersByBackendIdOrByPlayerId) {
  startFacade(testing::FAMILY_GUEST);
  // The family guest starts with three players, so this one becomes the fourth. It supplies the
  // player with a backend id that the first case needs; the wearable's player at index 2 has none.
  ASSERT_EQ(await(MainController::createPlayer("", "")), ResultPair::ok());
  drain();
  watchAll();
  // A live reference to the stored list: its size shrinks with the removals below, which is why
  // the expected count is kept separately.
  const auto& players = MainController::getPlayers();
  ASSERT_EQ(players.size(), 4u);
  ASSERT_TRUE(players.back().id) << "a created player has a backend id";
  ASSERT_FALSE(players[2].id) << "a wearable's player has none";
  struct Case {
    const char* name;
    // The ids are copied into strings before anything is removed. Reading them from the list
    // inside the loop would fail once the elements have gone or moved.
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
    // The expected count drops before the comparison: four players become three, then two.
    EXPECT_EQ(MainController::getPlayers().size(), --remaining);
    auto notices = hostMessages(GameletMessageType::REMOVE_PLAYER);
    ASSERT_EQ(notices.size(), 1u);
    // The host is told the artifact id in both cases, whichever id was used to find the player.
    EXPECT_EQ(notices[0].payload, c.artifactId);
    ASSERT_EQ(switched.size(), 1u);
    // One announcement per removal, and it carries the id of the player who is active afterwards,
    // not that of the removed one.
    EXPECT_EQ(switched.back(), MainController::getActivePlayerId().value_or("?"));
  }
  EXPECT_EQ(countAnalytics("PLAYER_DELETED"), 2u);

  engine::LogCapture log;
  switched.clear();
  // No player matches this id. The roster must stay at two and the switch watchers must stay
  // silent.
  await(MainController::removePlayer("nobody"));
  EXPECT_TRUE(switched.empty()) << "a failed step skips the rest";
  EXPECT_EQ(MainController::getPlayers().size(), remaining);
}

TEST_F(BackendTest, AddingAnExistingPlayerAnnouncesIt) {
  startWithData(testing::MAYA_GUEST);
  watchAll();
  // Only the artifact id is known here, as for a player who is new to this device. Name and player
  // id have to come from the backend.
  PlayerData leo(std::nullopt, std::string("RB-74BABBAD"));
  EXPECT_EQ(await(MainController::addExistingPlayerToApp(leo)), ResultPair::ok());
  drain();
  ASSERT_EQ(MainController::getPlayers().size(), 2u);
  const PlayerData& added = MainController::getPlayers().back();
  EXPECT_EQ(added.state->displayName, "CaptainLeo");
  // Looks at the last announcement only, since others may have come before it.
  EXPECT_EQ(synced.back(), *added.state->playerId);

  PlayerData nobody(std::nullopt, std::string("RB-00000000"));
  auto failed = await(MainController::addExistingPlayerToApp(nobody));
  // The backend's code for an unknown player has no text of its own: its message is shown.
  EXPECT_EQ(failed, ResultPair::failed("no player with artifact id RB-00000000"));
}

// ---- Following ----------------------------------------------------------------------------

bool follows(const std::string& playerId) {
  const PlayerData* active = MainController::getActivePlayer();
  // Having no active player, or no followee list yet, counts as following nobody, so the helper
  // can be called before the list was ever loaded.
  if (!active || !active->followees) return false;
  return std::any_of(active->followees->begin(), active->followees->end(),
                     [&](const FolloweeData& f) { return f.playerId == playerId; });
}

TEST_F(BackendTest, FollowingByIdAndByName) {
  // The cases run in table order on the same player. The unfollow case needs the first one to have
  // followed ZoeZap already.
  startWithData(testing::MAYA_GUEST);
  const std::string zoe = *testing::demoPlayer("ZoeZap").id;
  const std::string leo = *testing::demoPlayer("CaptainLeo").id;
  struct Case {
    const char* name;
    // Holds a function and not a task, because a task begins its work when the controller method
    // is called. Tasks stored in the table would all be under way before the first case is
    // checked.
    std::function<engine::Task<ResultPair>()> run;
    ResultPair expected;
    std::string who;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"by id", [&] { return MainController::addFolloweeForActivePlayer(zoe); }, ResultPair::ok(), zoe, true},
      {"by name", [] { return MainController::addFolloweeByNameForActivePlayer("CaptainLeo"); }, ResultPair::ok(), leo,
       true},
      {"by a name nobody has", [] { return MainController::addFolloweeByNameForActivePlayer("Nobody Here"); },
       ResultPair::failed("No player with that name was found."), "", false},
      {"unfollow", [&] { return MainController::removeFolloweeForActivePlayer(zoe); }, ResultPair::ok(), zoe, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(await(c.run()), c.expected);
    // The case with the unknown name has no id to look up, so only its result is compared.
    if (!c.who.empty()) {
      EXPECT_EQ(follows(c.who), c.followed);
    }
  }
  // Removing ZoeZap must not have taken CaptainLeo, followed by name in between, off the list.
  EXPECT_TRUE(follows(leo));
}

TEST_F(BackendTest, NoRequestOnceNinetyNinePlayersAreFollowed) {
  startWithData(testing::MAYA_GUEST);
  // Blank entries are enough, because the limit is judged by the length of the local list. With 99
  // entries both ways of following are refused.
  MainController::getActivePlayer()->followees = std::vector<FolloweeData>(99);
  // Inside this test the name hides the helper function follows(). Both counts are taken before
  // the refused calls, so equal counts afterwards mean no request was sent.
  const auto follows = requestsTo("followPlayer").size();
  const auto searches = requestsTo("listPlayers").size();
  const ResultPair full = ResultPair::failed("You already follow the most players allowed.");
  EXPECT_EQ(await(MainController::addFolloweeForActivePlayer(*testing::demoPlayer("ZoeZap").id)), full);
  EXPECT_EQ(await(MainController::addFolloweeByNameForActivePlayer("ZoeZap")), full);
  EXPECT_EQ(requestsTo("followPlayer").size(), follows);
  // Following by name would need a search first; the limit is checked before that, so the search
  // is not sent either.
  EXPECT_EQ(requestsTo("listPlayers").size(), searches);

  // Cures the filled-up list: the download is not merged into the 99 blank entries, it takes their
  // place.
  EXPECT_EQ(await(MainController::syncFolloweesFromRemote(*MainController::getActivePlayer())), ResultPair::ok());
  EXPECT_LT(MainController::getActivePlayer()->followees->size(), 99u) << "the backend's list replaces the local one";
}

// ---- Backend refresh ----------------------------------------------------------------------

TEST_F(BackendTest, ConfigurationRefreshAnnouncesItsLocaleAndANewSeason) {
  startFacade(testing::MAYA_GUEST);
  std::vector<std::string> languages;
  MainController::subscribeToChangeActiveLanguage([&](const std::string& v) { languages.push_back(v); });
  watchAll();
  // A reference to the live list, so the later checks see entries added by the second refresh
  // without fetching it again.
  auto& entries = NotificationController::getNotificationEntries();
  EXPECT_EQ(await(MainController::syncTitleDataFromRemote()), ResultPair::ok());
  EXPECT_EQ(languages, std::vector<std::string>{"en-US"});
  // The player watchers are called once for the configuration refresh, with an empty string
  // because no single player is meant.
  EXPECT_EQ(synced, std::vector<std::string>{""});
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().type, "new_special_event");
  EXPECT_EQ(entries.back().description, "Frostfall");
  // Taken after the first refresh has added the season's entry. The second download brings the
  // same season, so the number has to stay put.
  const auto count = entries.size();
  EXPECT_EQ(await(MainController::syncTitleDataFromRemote()), ResultPair::ok());
  EXPECT_EQ(entries.size(), count) << "the same season is no news";

  failNext("getGameConfiguration", 101, 503);
  auto failed = await(MainController::syncTitleDataFromRemote());
  EXPECT_FALSE(failed.success);
  // The failure has no body, so the text is the configured one for 503. It is available because
  // the earlier refreshes had stored the configuration.
  EXPECT_EQ(failed.message, "The game service is under maintenance. Please try again soon.");
  // Two successful refreshes announced the language once each, 1 + 1 = 2. The failed one adds
  // nothing.
  EXPECT_EQ(languages.size(), 2u);
}

TEST_F(BackendTest, CatalogRefreshRebuildsTheCompendium) {
  startFacade(testing::MAYA_GUEST);
  int rebuilds = 0;
  InventoryItemController::subscribeToUpdateCompendiumWatchers([&](const std::optional<int64_t>& v) {
    // A full rebuild passes no id, unlike a value that would point at one item.
    EXPECT_FALSE(v);
    ++rebuilds;
  });
  EXPECT_EQ(await(MainController::syncGameCatalogDataFromRemote()), ResultPair::ok());
  // The refresh must rebuild once in total, not once per catalog item.
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(InventoryItemController::getInventoryItemCompendiumList().size(), 67u);
}

TEST_F(BackendTest, StateRefreshDetectsNotificationsForTheActivePlayerOnly) {
  startFacade(testing::FAMILY_GUEST);
  await(MainController::syncTitleDataFromRemote());
  await(MainController::syncAllPlayersStateFromRemote());
  drain();
  // Mutable access to the stored players, used to fake an outdated device. The synced state is in
  // place first, so that what is removed next is the only difference from the backend.
  auto& players = facade->getCorvaneData().players.value();
  ASSERT_EQ(MainController::getActivePlayer(), &players[0]);
  // Both players look as if they had lost their points and their last ride.
  for (int i : {0, 1}) {
    // With the statistics gone, the downloaded figures look like progress made since the last
    // refresh, which is what the detection compares.
    players[i].state->statistics = std::vector<StatisticKeyValue>{};
    players[i].notificationsData.reset();
  }
  watchAll();
  // Copies are passed to the refresh, so its argument is not an element of the list it updates.
  const PlayerData leo = players[0];
  const PlayerData zoe = players[1];
  EXPECT_EQ(await(MainController::syncPlayerStateFromRemote(zoe, true)), ResultPair::ok());
  EXPECT_EQ(await(MainController::syncPlayerStateFromRemote(leo, true)), ResultPair::ok());
  drain();
  // Fetched again after the refreshes instead of reusing the earlier reference to the list.
  auto& after = facade->getCorvaneData().players.value();
  EXPECT_FALSE(after[1].notificationsData) << "ZoeZap is not the active player";
  ASSERT_TRUE(after[0].notificationsData);
  EXPECT_TRUE(after[0].notificationsData->hasNewNotifications);
  std::set<std::string> types;
  // Collected into a set because this test asks only whether a kind of news is present. How often
  // each is stored is the subject of the next test.
  for (const auto& e : *after[0].notificationsData->notifications) types.insert(e.type.value_or(""));
  EXPECT_TRUE(types.count("level_up"));
  EXPECT_TRUE(types.count("new_score"));

  failNext("getPlayerState", 1, 500, R"({"error":{"code":500,"message":"down"}})");
  auto failed = await(MainController::syncPlayerStateFromRemote(after[1], true));
  // The body's own message "down" is not shown, since the configuration has a text for error code
  // 500.
  EXPECT_EQ(failed, ResultPair::failed("The game server had a problem. Please try again later."));
}

TEST_F(BackendTest, OverlappingRefreshesOfAllPlayersStoreEachNewsOnce) {
  startFacade(testing::FAMILY_GUEST);
  await(MainController::syncTitleDataFromRemote());
  await(MainController::syncAllPlayersStateFromRemote());
  drain();
  auto& players = facade->getCorvaneData().players.value();
  ASSERT_EQ(MainController::getActivePlayer(), &players[0]);
  // Locally the active player has not reached its level nor earned one of its trophies yet.
  PlayerState& leo = *players[0].state;
  // Refers into the stored list and is used for the preparation only, before the refreshes may
  // replace the state.
  leo.statistics = std::vector<StatisticKeyValue>{};
  auto trophy = std::find_if(leo.inventoryItems->begin(), leo.inventoryItems->end(),
                             [](const InventoryItem& i) { return i.itemClass == "achievement"; });
  ASSERT_NE(trophy, leo.inventoryItems->end());
  // Copied before the erase, which invalidates the iterator. The id is needed at the end to find
  // the trophy's notification.
  const std::string trophyId = *trophy->id;
  leo.inventoryItems->erase(trophy);
  players[0].notificationsData.reset();

  // The start-up's refresh and another one, both under way before either answer arrives.
  auto first = MainController::syncAllPlayersStateFromRemote();
  // Both downloads contain the same level, score and trophy. Whichever is applied second must find
  // them already present locally, or each piece of news would be stored twice.
  auto second = MainController::syncAllPlayersStateFromRemote();
  EXPECT_EQ(await(first), ResultPair::ok());
  EXPECT_EQ(await(second), ResultPair::ok());
  drain();

  const auto& stored = facade->getCorvaneData().players->front();
  ASSERT_TRUE(stored.notificationsData && stored.notificationsData->notifications);
  // A multiset keeps repeats, so a count of exactly one proves that nothing was stored twice. A
  // plain set would hide the duplicates.
  std::multiset<std::string> types;
  for (const auto& e : *stored.notificationsData->notifications) {
    // Trophy entries get their description appended, for example "trophy_earned:" followed by the
    // trophy's id, so the missing trophy is counted apart from others. Other entries go in by type
    // alone.
    types.insert(e.type.value_or("") + (e.type == "trophy_earned" ? ":" + e.description.value_or("") : ""));
  }
  EXPECT_EQ(types.count("level_up"), 1u);
  EXPECT_EQ(types.count("new_score"), 1u);
  EXPECT_EQ(types.count("trophy_earned:" + trophyId), 1u);
}

TEST_F(BackendTest, AnUnknownValueInADownloadCostsOnlyItsEntry) {
  startFacade(testing::MAYA_GUEST);
  // What the server would send once it knows a category and an avatar type this build does not.
  std::string catalogText = testing::demoFile("catalog.json");
  // The first match is taken to belong to the first catalog item, whose id is noted below as the
  // one to go missing. The assertion guards the replace, which throws when given npos as its
  // position.
  const std::size_t firstCategories = catalogText.find(R"("categories": [])");
  ASSERT_NE(firstCategories, std::string::npos);
  // 16 is the length of the text searched for, "categories": [] with its quotes and its space. It
  // must change together with that text.
  catalogText.replace(firstCategories, 16, R"("categories": ["neon"])");
  const auto demoCatalog = json::read<std::vector<CatalogItem>>(testing::demoFile("catalog.json"));
  const std::string skippedItem = *demoCatalog.front().id;
  std::string titleText = testing::demoFile("title-data.json");
  const std::size_t firstAvatar = titleText.find(R"("type": "foreground")");
  ASSERT_NE(firstAvatar, std::string::npos);
  // 20 is again the length of the text found. The type turns from a string into a number, so the
  // parser meets a value of another kind, not just an unknown word.
  titleText.replace(firstAvatar, 20, R"("type": 9)");
  const auto demoTitle = json::read<TitleData>(testing::demoFile("title-data.json"));

  // Despite its name, failNext also serves to swap in a successful answer: status 200 with the
  // altered text as its body.
  failNext("getGameCatalog", 1, 200, catalogText);
  failNext("getGameConfiguration", 1, 200, titleText);
  // Has to exist before the two refreshes, because the warnings are logged while they parse.
  engine::LogCapture log;
  EXPECT_EQ(await(MainController::syncGameCatalogDataFromRemote()), ResultPair::ok());
  EXPECT_EQ(await(MainController::syncTitleDataFromRemote()), ResultPair::ok());

  const auto& catalog = MainController::getCatalog();
  // Exactly one entry is lost. The comparison uses the size of the unaltered demo file, so the
  // test does not depend on how many items that file has.
  EXPECT_EQ(catalog.size(), demoCatalog.size() - 1);
  EXPECT_TRUE(std::none_of(catalog.begin(), catalog.end(), [&](const CatalogItem& i) { return i.id == skippedItem; }));
  ASSERT_TRUE(MainController::getTitleData());
  EXPECT_EQ(MainController::getTitleData()->avatars->size(), demoTitle.avatars->size() - 1);
  EXPECT_EQ(MainController::getTitleData()->levels->size(), demoTitle.levels->size()) << "the rest is kept";
  const auto warnings = log.texts(engine::LogLevel::Warning);
  auto warned = [&](const std::string& part) {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(warned("\"" + skippedItem + "\"")) << "the catalog warning names the item";
  EXPECT_TRUE(warned("\"neon\""));
  // The warning gives the place in the downloaded JSON, here the first avatar, index 0, and not a
  // member name of the C++ type.
  EXPECT_TRUE(warned("$.images.avatars[0]"));

  // The local file holds what was kept and reads back the same.
  const std::size_t kept = catalog.size();
  const CorvaneData stored = facade->load(true);
  EXPECT_EQ(stored.catalog->size(), kept);
  EXPECT_EQ(stored.titleData->avatars->size(), demoTitle.avatars->size() - 1);
}

// ---- Grants -------------------------------------------------------------------------------

class RecordingLoadingScreen : public LoadingTasks {
 public:
  // Appends the ids of successive calls to one list, so it can be compared directly with the order
  // in which the tasks were removed.
  void OpenUntilMultipleProcessAreDone(const std::vector<int64_t>& taskIds) override {
    opened.insert(opened.end(), taskIds.begin(), taskIds.end());
  }
  void RemoveCompletedTask(int64_t taskId) override { removed.push_back(taskId); }
  std::vector<int64_t> opened, removed;
};

TEST_F(BackendTest, GrantsListTheNewItemsAndShowTheLoadingScreen) {
  startWithData(testing::MAYA_GUEST);
  RecordingLoadingScreen loading;
  // The screen is installed by pointer and lives on this test's stack, so it has to be uninstalled
  // before the test returns.
  LoadingTasks::install(&loading);

  // On success the message is not a text for the player but the comma-separated list of ids that
  // are new or whose count rose.
  auto first = await(PlayerController::grantItemToActivePlayer("actionLootLocation02"));
  EXPECT_TRUE(first.success);
  // The location's reward rule grants its loot item with it.
  EXPECT_EQ(first.message, "actionLootLocation02,lootTap2");
  EXPECT_TRUE(static_cast<bool>(InventoryItemController::getItemById("actionLootLocation02")->inventoryItem))
      << "the compendium was rebuilt";

  auto again = await(PlayerController::grantItemToActivePlayer("actionLootLocation02"));
  EXPECT_TRUE(again.success);
  EXPECT_TRUE(split(again.message).count("actionLootLocation02")) << "a count that rose is news too";

  // A player whose local inventory is empty: everything the grant left is new.
  MainController::getActivePlayer()->state->inventoryItems = std::vector<InventoryItem>{};
  auto fromEmpty = await(PlayerController::grantItemToActivePlayer("lootSnowGlobe"));
  EXPECT_TRUE(fromEmpty.success);
  // Split into a set because the whole inventory is listed here and its order does not matter.
  auto listed = split(fromEmpty.message);
  EXPECT_TRUE(listed.count("lootSnowGlobe"));
  EXPECT_TRUE(listed.count("lootRubberDuck")) << "owned before, but the local inventory was empty";

  failNext("grantPlayerItems", 1, 500, R"({"error":{"code":500,"message":"down"}})");
  auto failed = await(PlayerController::grantItemToActivePlayer("lootSnowGlobe"));
  EXPECT_EQ(failed, ResultPair::failed("The game server had a problem. Please try again later."));

  // Comes before the first ASSERT on the recordings, because a failing ASSERT leaves the test at
  // once and would skip the uninstall.
  LoadingTasks::install(nullptr);
  // Four grants were made, the location twice and the snow globe twice, and each opened the screen
  // with one task. The last of them failed and still counts.
  ASSERT_EQ(loading.opened.size(), 4u);
  EXPECT_EQ(loading.opened, loading.removed) << "every grant's task leaves the loading screen, failed or not";
  auto requests = requestsTo("grantPlayerItems");
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& body) {
    // The search text stops after the outcome, so further custom data entries may follow without
    // breaking the test.
    return body.find(R"("items":[{"id":"lootSnowGlobe","count":1,"customData":[{"key":"outcome","value":"win",)") !=
           std::string::npos;
  })) << "one record per id, count 1, outcome win";
}

// ---- The Lab selection between device and server ------------------------------------------

std::vector<std::string> serverIds(const PlayerState& state, std::string_view key) {
  // Returns the value of the first entry with this key. Missing player data, a missing key and a
  // value that is not a list of strings all give an empty list, so the result cannot tell "nothing
  // selected" from "never stored".
  for (const auto& entry : state.playerData.value_or(std::vector<KeyValueData>{})) {
    if (entry.key == key) return entry.getValueAs<std::vector<std::string>>().value_or(std::vector<std::string>{});
  }
  return {};
}

TEST_F(BackendTest, TheNewerSelectionWinsAndTheServerWinsATie) {
  startWithData(testing::MAYA_GUEST);
  // The time in milliseconds at which the backend's demo selection was last changed. The steps
  // below place the device stamp above it or exactly on it.
  constexpr int64_t SERVER_STAMP = 1797724861000;
  PlayerData* maya = MainController::getActivePlayer();
  ASSERT_TRUE(maya);
  // The device had never changed anything: the server's selection and stamp are adopted.
  EXPECT_EQ(maya->lastLocalUpdateTime, SERVER_STAMP);
  EXPECT_EQ(maya->activeMissionId, "mission03");
  // Nine ids without the mission, which is kept apart in activeMissionId.
  EXPECT_EQ(maya->selectedItemIds, (std::vector<std::string>{"elementalFire", "launcherFalcon", "skinCoralReef",
                                                             "skinFartCloud", "skinPinballer", "ultimateMeteor",
                                                             "perkRapidReload", "perkSteadyAim", "perkDoubleTap"}));

  // Same ids in another order with a newer device stamp: nothing to upload.
  const auto uploads = requestsTo("setPlayerData").size();
  std::reverse(maya->selectedItemIds->begin(), maya->selectedItemIds->end());
  // Five milliseconds newer, so the stamp alone would call for an upload. Only the comparison of
  // the ids, which ignores their order, prevents it.
  maya->lastLocalUpdateTime = SERVER_STAMP + 5;
  PlayerController::syncActivePlayerSelectedItemsIfNeeded();
  drain();
  EXPECT_EQ(requestsTo("setPlayerData").size(), uploads);

  // A tie goes to the server.
  maya = MainController::getActivePlayer();
  // A selection that clearly differs, so that the outcome shows which side won: one id if the
  // device did, nine if the server did.
  maya->selectedItemIds = std::vector<std::string>{"launcherComet"};
  maya->lastLocalUpdateTime = SERVER_STAMP;
  PlayerController::syncActivePlayerSelectedItemsIfNeeded();
  EXPECT_EQ(MainController::getActivePlayer()->selectedItemIds->size(), 9u);

  // A newer device choice is uploaded, the server stamps it, and the device takes that stamp.
  clock.setUnixMs(SERVER_STAMP + 60000);
  InventoryItemController::markItemAsUnselected("launcherFalcon");
  InventoryItemController::markItemAsSelected("launcherGeneral");
  PlayerController::syncActivePlayerSelectedItemsIfNeeded();
  drain();
  // Taking over the server's stamp must not look like a new local change, or the device would
  // upload the same selection again.
  ASSERT_EQ(requestsTo("setPlayerData").size(), uploads + 1) << "exactly one upload, no echo";
  maya = MainController::getActivePlayer();
  EXPECT_EQ(serverIds(*maya->state, "items.active.launcher"), std::vector<std::string>{"launcherGeneral"});
  EXPECT_EQ(maya->lastLocalUpdateTime, SERVER_STAMP + 60000);
  auto remote = serverState(*maya);
  ASSERT_TRUE(remote);
  EXPECT_EQ(serverIds(*remote, "items.active.launcher"), std::vector<std::string>{"launcherGeneral"});
  // The mission was not touched on the device and must come through the upload unchanged.
  EXPECT_EQ(serverIds(*remote, "items.active.mission"), std::vector<std::string>{"mission03"});
}

TEST_F(BackendTest, APlayerWithoutServerSelectionUploadsAndAdoptsTheDefaults) {
  startWithData(testing::FAMILY_GUEST);
  const PlayerData& zoe = MainController::getPlayers()[1];
  ASSERT_EQ(zoe.state->displayName, "ZoeZap");
  EXPECT_EQ(serverIds(*zoe.state, "items.active.skin"),
            (std::vector<std::string>{"skinBananaBomb", "skinFartCloud", "skinPinballer"}));
  // serverIds also gives an empty list for a missing entry, so this check accepts both an empty
  // and an absent perk selection.
  EXPECT_EQ(serverIds(*zoe.state, "items.active.perk"), std::vector<std::string>{});
  // value_or gives a copy, so sorting does not disturb the stored player, and the comparison does
  // not depend on the order in which the defaults were collected.
  auto selected = zoe.selectedItemIds.value_or(std::vector<std::string>{});
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<std::string>{"elementalForce", "launcherGeneral", "skinBananaBomb", "skinFartCloud",
                                                "skinPinballer", "ultimateGeneral"}));
  // The defaults cover items only; a mission is not chosen for the player.
  EXPECT_FALSE(zoe.activeMissionId);
}

}  // namespace
}  // namespace corvane::game
