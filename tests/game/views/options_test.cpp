// The options tab against the emulator, driven by the pipe's screen commands: creating players until
// the device is full, renaming, following by name, unfollowing, removing players, the help topics
// and the host's settings. Each case is checked on the emulator's state and the host texts.
#include <gtest/gtest.h>

#include <regex>

#include "core/bridge/messages.h"
#include "core/scene_controller.h"
#include "engine/runtime.h"
#include "game/controllers/main_controller.h"
#include "game/views/main_scene_fixture.h"
#include "game/views/options/options_views.h"

namespace corvane {
namespace {

using testing::parsed;

// Two kinds of id for the same people. The wristbands are artifact ids, which the backend calls
// take as the acting player; the others are player ids, which followee lists return. Zoe needs
// both, since she is renamed by wristband and looked up by player id.
constexpr const char* LEO_WRISTBAND = "RB-74BABBAD";
constexpr const char* ZOE_WRISTBAND = "RB-0193D984";
constexpr const char* MAYA_ID = "2d30ce3ce3f2cc70bcb1a01b";
constexpr const char* ZOE_ID = "6ceca0d4fd893aabf6c68b02";

// Looks the key up in the language active at the moment of the call, so an expected text must be
// fetched after a language change and not before it.
std::string text(const std::string& key) { return game::MainController::getLocalizedText(key); }

class OptionsTest : public testing::MainSceneTest {
 protected:
  // Reports the command, its error and the current node on failure, and also returns the result.
  // The caller's ASSERT_TRUE is what stops the test; the EXPECT here only adds the details.
  bool ok(const std::string& json) {
    auto answer = parsed(command(json));
    EXPECT_TRUE(answer.IsObject() && answer["ok"].GetBool())
        << json << " -> " << (answer.IsObject() && answer.HasMember("error") ? answer["error"].GetString() : "")
        << " at " << node();
    return answer.IsObject() && answer["ok"].GetBool();
  }
  bool tap(const std::string& path) { return ok(R"({"cmd":"tap","path":")" + path + R"("})"); }
  // An input that cannot be read gives "<no value>", which keeps it apart from an input that is
  // really empty.
  std::string value(const std::string& path) {
    auto doc = parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
    return doc.IsObject() && doc.HasMember("value") ? doc["value"].GetString() : "<no value>";
  }
  bool active(const std::string& path) {
    auto doc = parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
    return doc.IsObject() && doc.HasMember("active") && doc["active"].GetBool();
  }
  // Holds a value only while the screen answer carries an error text, so tests can wait for an
  // error to appear as well as compare its wording.
  std::optional<std::string> errorShown() {
    auto doc = parsed(command(R"({"cmd":"screen"})"));
    if (!doc.IsObject() || !doc["error"].IsString()) return std::nullopt;
    return std::string(doc["error"].GetString());
  }
  bool idle() { return loadingDone() && !game::LoadingView::Instance->isShown(); }
  void openOptions() {
    reachHome();
    // The first player's followees are still being fetched by the start-up; let it finish.
    drain();
    ASSERT_TRUE(tap("TabBarView/OptionsTab"));
    ASSERT_TRUE(settle([&] { return node() == game::OptionsMainView::NODE; })) << command(R"({"cmd":"screen"})");
    frames(2);
  }
  template <class V>
  V* screenOf() {
    // Returns the first match, or null when the scene has none. The scene owns the component, so
    // the pointer is only for use while that scene stands.
    auto found = engine::Runtime::current().scenes().findComponents<V>();
    return found.empty() ? nullptr : found.front();
  }
  // The backend's own view.
  rapidjson::Document backend(const std::string& operation, const std::string& body) {
    // Asks the emulator directly instead of the game's controllers, so a check on the result does
    // not rest on what the game believes it has sent or stored.
    return parsed(emulator->vantle(operation, body));
  }
  std::vector<std::string> followeeIds(const std::string& artifactId) {
    std::vector<std::string> ids;
    auto list = backend("getPlayerFollowees", R"({"artifactId":")" + artifactId + R"("})");
    for (const auto& f : list.GetArray()) ids.emplace_back(f["playerId"].GetString());
    // Sorted so that whole lists can be compared whatever order the backend answers in. Expected
    // lists must be sorted too: MAYA_ID begins with 2 and ZOE_ID with 6, so Maya comes first.
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Counts exact matches only, up to ten. An answer that is not a list counts as 0. After a rename
  // this tells a changed name from a second player, since the old name must count 0 and the new
  // one 1.
  std::size_t playersNamed(const std::string& name) {
    auto list = backend("listPlayers",
                        R"({"displayName":")" + name + R"(","resultLimit":10,"allowPartialMatch":false})");
    return list.IsArray() ? list.Size() : 0;
  }
  // The backend requests other than analytics events (screens report their page views).
  std::size_t backendRequests() {
    std::size_t count = 0;
    // The comparison adds 1 for each request that is not analytics. Without the exclusion, merely
    // opening a screen would change the count and break the tests that expect no request.
    for (const auto& r : emulator->requests()) count += r.name() != "/vantle/analytics";
    return count;
  }
  std::string activeName() {
    auto* state = game::MainController::getActivePlayerState();
    return state && state->displayName ? *state->displayName : "";
  }
  std::size_t hostCount(const std::string& type) {
    auto types = hostTypes();
    return static_cast<std::size_t>(std::count(types.begin(), types.end(), type));
  }
};

// ---- Options screen -------------------------------------------------------------------------

TEST_F(OptionsTest, TheOptionsTabShowsItsTextsInTheActiveLanguageAndTheRemoveButtonWithTwoPlayers) {
  openOptions();
  EXPECT_EQ(read("OptionsMainView.header"), text("options.main.header.options"));
  EXPECT_EQ(read("OptionsMainView.currentSetting"), text("options.main.button.currentPlayerSettings"));
  EXPECT_EQ(read("OptionsMainView.howToPlay"), text("options.tips.header.tips"));
  EXPECT_TRUE(parsed(command(R"({"cmd":"read","path":"TabBarView/OptionsTab"})"))["on"].GetBool());
  // The remove button depends on the roster size, so the demo family must hold at least two
  // players for the next check to mean anything.
  ASSERT_GT(game::MainController::getPlayers().size(), 1u);
  EXPECT_TRUE(active("OptionsMainView.removeButton"));

  ASSERT_TRUE(ok(R"({"cmd":"setLanguage","language":"es-ES"})"));
  frames(2);
  // The screen stays open through both changes of language. The Spanish header must match the text
  // looked up now, and the last check makes sure that the English one is really a different text.
  const std::string spanish = read("OptionsMainView.header");
  EXPECT_EQ(spanish, text("options.main.header.options"));
  ASSERT_TRUE(ok(R"({"cmd":"setLanguage","language":"en-US"})"));
  frames(2);
  EXPECT_NE(read("OptionsMainView.header"), spanish);
}

TEST_F(OptionsTest, TheHostSettingsButtonTellsTheHostOpenSettings) {
  // The controller is added before the start-up is stepped through and is marked to outlive scene
  // loads, so it is still there when the button is tapped.
  auto& stack = runtime.scenes().createObject("SceneController");
  runtime.scenes().dontDestroyOnLoad(stack);
  stack.addComponent<SceneController>();
  openOptions();
  ASSERT_TRUE(tap("OptionsMainView/HostSettingsButton"));
  ASSERT_TRUE(settle([&] { return hostCount(GameletMessageType::OPEN_SETTINGS) == 1; }));
  // Opening the settings must not also ask the host to close the gamelet.
  EXPECT_EQ(hostCount(GameletMessageType::QUIT_GAMELET), 0u);
}

// ---- Creating and editing players -----------------------------------------------------------

TEST_F(OptionsTest, CreatingPlayersWithGeneratedNamesUntilTheDeviceIsFullThenNothingIsSent) {
  openOptions();
  const auto limit = static_cast<std::size_t>(game::MainController::getPlayersLimit());
  // Makes sure the loop below runs at least once; a device that was already full would skip every
  // check on creation.
  ASSERT_GT(limit, game::MainController::getPlayers().size());
  const std::string prefix = game::MainController::getTitleData()->getLocalizedPlayerNamePrefixes("en-US")->front();
  // Builds the pattern for a generated name: the prefix taken literally, then seven digits. The
  // inner replace puts a backslash before each character special to a regex, so a prefix "A.B"
  // becomes "A\.B[0-9]{7}" and the dot matches only a dot.
  const std::regex generated(std::regex_replace(prefix, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + "[0-9]{7}");
  // The roster is read anew on each pass. The check for before + 1 further down ends the test when
  // a creation adds nobody, so the loop cannot run for ever.
  while (game::MainController::getPlayers().size() < limit) {
    const auto before = game::MainController::getPlayers().size();
    SCOPED_TRACE(before);
    ASSERT_TRUE(tap("OptionsMainView/AddPlayerButton"));
    ASSERT_TRUE(settle([&] { return node() == game::ConfigurePlayerView::NODE; }));
    frames(2);
    // Read before saving, because the form replaces the name with a new one once the player is
    // created.
    const std::string name = value("ConfigurePlayerView.input");
    ASSERT_TRUE(std::regex_match(name, generated)) << name;
    std::string header = text("home.player.button.addPlayer");
    // toupper is undefined for negative values, so each byte goes through unsigned char first.
    for (auto& ch : header) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(read("ConfigurePlayerView.header"), header);
    ASSERT_TRUE(ok(R"({"cmd":"swipe","path":"ConfigurePlayerView.avatarScrollBar","page":1})"));
    // The avatar is also read before saving and later compared with the URL stored in the new
    // player's state, which proves that the swiped page was saved and not the first one.
    const std::string avatar = screenOf<game::ConfigurePlayerView>()->selectedAvatar();
    ASSERT_TRUE(tap("ConfigurePlayerView/SaveButton"));
    // Each creation offers the switch-player screen; closing it comes back to the options.
    ASSERT_TRUE(settle([&] { return node() == "MainSwitchPlayerAll" && idle(); })) << command(R"({"cmd":"screen"})");
    command(R"({"cmd":"back"})");
    ASSERT_TRUE(settle([&] { return node() == game::OptionsMainView::NODE && idle(); }))
        << command(R"({"cmd":"screen"})");
    frames(5);
    ASSERT_EQ(game::MainController::getPlayers().size(), before + 1);
    EXPECT_EQ(activeName(), name) << "the new player is the active one";
    EXPECT_EQ(playersNamed(name), 1u);
    auto* state = game::MainController::getActivePlayerState();
    ASSERT_TRUE(state && state->avatarURL);
    EXPECT_EQ(*state->avatarURL, avatar);
    // The form is ready for the next player already: a new generated name.
    EXPECT_NE(value("ConfigurePlayerView.input"), name);
    EXPECT_TRUE(std::regex_match(value("ConfigurePlayerView.input"), generated));
  }

  // Requests still running from the last creation must end before the count is taken, or they
  // would look as if the refused taps had sent them.
  drain();
  const auto requests = backendRequests();
  ASSERT_TRUE(tap("OptionsMainView/AddPlayerButton"));
  frames(3);
  // From the options screen the refusal is there within three frames, and the form is not opened:
  // the error node is in front instead.
  EXPECT_EQ(errorShown(), text("options.main.error.maxPlayers"));
  EXPECT_EQ(node(), game::GameViewScript::ERROR_NODE);
  command(R"({"cmd":"back"})");
  frames(2);
  // From the settings screen itself the refusal comes 0.1 s after the tap.
  screenOf<game::OptionsMainView>()->navigateToView(game::ConfigurePlayerView::NODE);
  ASSERT_TRUE(settle([&] { return node() == game::ConfigurePlayerView::NODE; }));
  frames(2);
  ASSERT_TRUE(tap("ConfigurePlayerView/SaveButton"));
  // One short frame must show no error yet. The next frame lasts 100 ms, which carries the delay
  // past its end, and two more let the error screen come up.
  frames(1);
  EXPECT_FALSE(errorShown());
  frames(1, 100);
  frames(2);
  EXPECT_EQ(errorShown(), text("options.main.error.maxPlayers"));
  EXPECT_EQ(game::MainController::getPlayers().size(), limit);
  // The count was taken before the first refusal, so this one comparison covers both of them.
  EXPECT_EQ(backendRequests(), requests) << "a full device sends nothing to the backend";
}

TEST_F(OptionsTest, RenamingToATakenNameIsRefusedAndANonAsciiNameIsCutAtFifteenCharacters) {
  openOptions();
  const std::string original = activeName();
  ASSERT_FALSE(original.empty());
  ASSERT_TRUE(tap("OptionsMainView/PlayerSettingsButton"));
  ASSERT_TRUE(settle([&] { return node() == game::ConfigurePlayerView::NODE; }));
  frames(3);
  EXPECT_EQ(value("ConfigurePlayerView.input"), original);

  // Another player's name, on this device or not.
  const std::string taken = original == "ZoeZap" ? "CaptainLeo" : "ZoeZap";
  ASSERT_TRUE(ok(R"({"cmd":"type","path":"ConfigurePlayerView.input","text":")" + taken + R"("})"));
  ASSERT_TRUE(tap("ConfigurePlayerView/SaveButton"));
  ASSERT_TRUE(settle([&] { return errorShown().has_value(); }));
  EXPECT_EQ(errorShown(), std::string(game::MainController::PLAYER_NAME_TAKEN));
  // After the refusal neither side has changed: the player keeps the old name and the backend
  // still knows just one holder of the taken name.
  EXPECT_EQ(activeName(), original);
  EXPECT_EQ(playersNamed(taken), 1u);
  command(R"({"cmd":"back"})");
  ASSERT_TRUE(settle([&] { return idle(); }));
  // Going back closes only the error, so the form is still open and the next name can be typed
  // into it.
  ASSERT_EQ(node(), game::ConfigurePlayerView::NODE);

  // Seventeen characters, most of them two bytes: fifteen characters are kept.
  const std::string typed = command(R"({"cmd":"type","path":"ConfigurePlayerView.input","text":"ÑandúÁgilÑoñoÉxtra"})");
  // Counted in characters: Ñandú makes 5, Ágil 9, Ñoño 13, then É and x make 15, and "tra" is
  // dropped. A limit of 15 bytes would have stopped much earlier, after "ÑandúÁgilÑo", because
  // each accented letter takes two bytes in UTF-8.
  const std::string kept = "ÑandúÁgilÑoñoÉx";
  ASSERT_EQ(typed, R"({"ok":true,"value":")" + kept + R"("})");
  ASSERT_TRUE(ok(R"({"cmd":"swipe","path":"ConfigurePlayerView.backgroundScrollBar","page":2})"));
  // The centred picture lights up within its animation, and the one it left goes dark.
  frames(20);
  EXPECT_TRUE(active("ConfigurePlayerView.backgroundScrollBar[2].highlightObject"));
  EXPECT_FALSE(active("ConfigurePlayerView.backgroundScrollBar[2].darkOverlayObject"));
  EXPECT_FALSE(active("ConfigurePlayerView.backgroundScrollBar[0].highlightObject"));
  const std::string avatar = screenOf<game::ConfigurePlayerView>()->selectedAvatar();
  ASSERT_TRUE(tap("ConfigurePlayerView/SaveButton"));
  ASSERT_TRUE(settle([&] { return node() == game::OptionsMainView::NODE && idle(); }))
      << command(R"({"cmd":"screen"})");
  EXPECT_EQ(activeName(), kept);
  EXPECT_EQ(playersNamed(kept), 1u);
  // No player is left under the old name, so the save renamed the player and did not create
  // another.
  EXPECT_EQ(playersNamed(original), 0u);
  ASSERT_TRUE(game::MainController::getActivePlayerState()->avatarURL);
  EXPECT_EQ(*game::MainController::getActivePlayerState()->avatarURL, avatar);

  // Editing again starts from the player's own panels.
  ASSERT_TRUE(tap("OptionsMainView/PlayerSettingsButton"));
  ASSERT_TRUE(settle([&] { return node() == game::ConfigurePlayerView::NODE; }));
  frames(3);
  // The avatar was never swiped in this test, so it must come back as it was, while the background
  // must open on the page 2 that was saved.
  EXPECT_EQ(screenOf<game::ConfigurePlayerView>()->selectedAvatar(), avatar);
  EXPECT_EQ(parsed(command(R"({"cmd":"read","path":"ConfigurePlayerView.backgroundScrollBar"})"))["page"].GetUint(),
            2u);
}

TEST_F(OptionsTest, SavingAnEmptyNameShowsTheRequiredNameErrorAfterAMoment) {
  openOptions();
  ASSERT_TRUE(tap("OptionsMainView/PlayerSettingsButton"));
  ASSERT_TRUE(settle([&] { return node() == game::ConfigurePlayerView::NODE; }));
  frames(2);
  ASSERT_TRUE(ok(R"({"cmd":"type","path":"ConfigurePlayerView.input","text":""})"));
  // Lets earlier requests finish so that the count below can only change through the refused save.
  drain();
  const auto requests = backendRequests();
  ASSERT_TRUE(tap("ConfigurePlayerView/SaveButton"));
  // The same short delay as for a full device: nothing after one frame, then a frame of 100 ms
  // takes it past the end.
  frames(1);
  EXPECT_FALSE(errorShown());
  frames(1, 100);
  frames(2);
  EXPECT_EQ(errorShown(), text("error.requiredName"));
  EXPECT_EQ(backendRequests(), requests);
}

// ---- Following ------------------------------------------------------------------------------

struct FollowCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  // The name entered in the follow form; an empty one leads to the required-name error.
  const char* typed;
  // The backend operation made to fail, or none.
  const char* failing;
  // The error text's key; empty when the follow succeeds.
  const char* errorKey;
};

// OptionsTest already derives from the gtest Test class, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class FollowByName : public OptionsTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowByName, FollowingByNameEndsAsTheBackendSays) {
  const FollowCase& c = GetParam();
  openOptions();
  auto* player = game::MainController::getActivePlayer();
  // The player's last artifact id is the key for asking the backend about followees, so it has to
  // exist before it is dereferenced.
  ASSERT_TRUE(player && player->state && player->state->getLastArtifactId());
  const std::string artifact = *player->state->getLastArtifactId();
  const auto before = followeeIds(artifact);
  ASSERT_TRUE(tap("OptionsMainView/FollowPlayersButton"));
  ASSERT_TRUE(settle([&] { return node() == game::FollowPlayersView::NODE && idle(); }));
  // Waits until the list shows the followees the backend has now. Only then does one row more,
  // after the follow, show that the list was loaded again.
  ASSERT_TRUE(settle([&] {
    return parsed(command(R"({"cmd":"read","path":"FollowPlayersView.listContainer"})"))["children"].Size() ==
           before.size();
  }));

  // An empty string means that no operation fails. The failure is set after the list has loaded,
  // so that it is still unused when the follow button is tapped.
  if (*c.failing) failNext(c.failing, 1, 503);
  ASSERT_TRUE(ok(std::string(R"({"cmd":"type","path":"FollowPlayersView.input","text":")") + c.typed + R"("})"));
  ASSERT_TRUE(tap("FollowPlayersView/FollowButton"));
  // Waits for either outcome, an error or a changed followee list, so the same line serves each
  // case. The branch below then checks that it was the outcome the case expects.
  ASSERT_TRUE(settle([&] { return idle() && (errorShown() || followeeIds(artifact).size() != before.size()); }));
  frames(3);
  if (!*c.errorKey) {
    EXPECT_FALSE(errorShown());
    EXPECT_EQ(followeeIds(artifact).size(), before.size() + 1);
    ASSERT_TRUE(settle([&] {
      return parsed(command(R"({"cmd":"read","path":"FollowPlayersView.listContainer"})"))["children"].Size() ==
             before.size() + 1;
    }));
    EXPECT_EQ(value("FollowPlayersView.input"), "") << "the input is emptied after a follow";
  } else {
    EXPECT_EQ(errorShown(), text(c.errorKey));
    // Compares the ids and not just their number, so one followee swapped for another would be
    // noticed.
    EXPECT_EQ(followeeIds(artifact), before);
  }
}

// Found and BackendFailure type the same name; only the 503 on listPlayers parts them, which shows
// that the lookup by name goes through that operation. NotFound gets a normal answer without a
// match, and EmptyName has nothing to look up.
INSTANTIATE_TEST_SUITE_P(Outcomes, FollowByName,
                         ::testing::Values(FollowCase{"Found", "PixelPenny", "", ""},
                                           FollowCase{"NotFound", "NoSuchPlayer", "",
                                                      "options.followOtherPlayers.pop.notFound"},
                                           FollowCase{"BackendFailure", "PixelPenny", "listPlayers", "status.503"},
                                           FollowCase{"EmptyName", "", "", "error.requiredName"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Adds the starting point for the unfollow tests: a known player whose two followees are checked
// on the backend before anything is tapped.
class Unfollowing : public OptionsTest {
 protected:
  // Leo, who follows Maya and Zoe, plays; his follow list is open.
  void openLeosList() {
    openOptions();
    // Leo is found by his wristband and not by his place in the roster, so the order of the
    // players does not matter here.
    for (const auto& player : game::MainController::getPlayers()) {
      if (player.state && player.state->getLastArtifactId() == LEO_WRISTBAND)
        game::MainController::switchPlayerById(player);
    }
    // The switch starts requests of its own; they have to end before the follow list is opened and
    // counted.
    drain();
    ASSERT_EQ(activeName(), "CaptainLeo");
    ASSERT_EQ(followeeIds(LEO_WRISTBAND), (std::vector<std::string>{MAYA_ID, ZOE_ID}));
    ASSERT_TRUE(tap("OptionsMainView/FollowPlayersButton"));
    ASSERT_TRUE(settle([&] { return node() == game::FollowPlayersView::NODE && idle(); }));
    ASSERT_TRUE(settle([&] {
      return parsed(command(R"({"cmd":"read","path":"FollowPlayersView.listContainer"})"))["children"].Size() == 2;
    }));
    frames(2);
  }
  // Finds a row by player id, because rows follow the order of the view's followees and two rows
  // may carry the same name. A missing view or an unloaded list ends the search at once. A
  // function that returns a value cannot use ASSERT, so a miss is recorded as a failure and row 0
  // is returned.
  std::size_t rowOf(const std::string& playerId) {
    auto* view = screenOf<game::FollowPlayersView>();
    for (std::size_t i = 0; view && view->followees && i < view->followees->size(); ++i) {
      if ((*view->followees)[i].playerId == playerId) return i;
    }
    ADD_FAILURE() << "no row for " << playerId;
    return 0;
  }
};

TEST_F(Unfollowing, UnfollowingReloadsTheListAndClosesTheConfirmation) {
  openLeosList();
  const std::string row = "FollowPlayersView.listContainer[" + std::to_string(rowOf(ZOE_ID)) + "]";
  EXPECT_EQ(read(row + ".userName"), "ZoeZap");
  ASSERT_TRUE(tap(row + ".unfollowButton"));
  ASSERT_TRUE(settle([&] { return node() == game::UnfollowPlayerView::NODE; }));
  frames(2);
  // The confirmation must name the followee of the row that was tapped, which ties the row to what
  // the action button will do.
  EXPECT_EQ(read("UnfollowPlayerView.followeeName"), "ZoeZap");
  EXPECT_EQ(read("UnfollowPlayerView.header"), text("options.followOtherPlayers.header.unfollow"));
  EXPECT_EQ(read("UnfollowPlayerView.actionText"), text("options.followOtherPlayers.button.unfollow"));
  ASSERT_TRUE(tap("UnfollowPlayerView/ActionButton"));
  ASSERT_TRUE(settle([&] { return node() == game::FollowPlayersView::NODE && idle(); }))
      << command(R"({"cmd":"screen"})");
  // The backend is checked first and the list after it: the row must go because the list was
  // loaded again, leaving Maya at index 0.
  EXPECT_EQ(followeeIds(LEO_WRISTBAND), std::vector<std::string>{MAYA_ID});
  ASSERT_TRUE(settle([&] {
    return parsed(command(R"({"cmd":"read","path":"FollowPlayersView.listContainer"})"))["children"].Size() == 1;
  }));
  EXPECT_EQ(read("FollowPlayersView.listContainer[0].userName"), "MayaBlaze");
}

TEST_F(Unfollowing, TheFolloweeShownIsUnfollowedByItsIdWhenTwoShareADisplayName) {
  // Zoe takes Maya's name on the backend after Leo followed both: the list shows two MayaBlaze rows.
  ASSERT_EQ(emulator->vantle("setPlayerName",
                             std::string(R"({"artifactId":")") + ZOE_WRISTBAND + R"(","displayName":"MayaBlaze"})")
                    .find("MayaBlaze") != std::string::npos,
            true);
  openLeosList();
  const std::string row = "FollowPlayersView.listContainer[" + std::to_string(rowOf(ZOE_ID)) + "]";
  EXPECT_EQ(read(row + ".userName"), "MayaBlaze");
  ASSERT_TRUE(tap(row + ".unfollowButton"));
  ASSERT_TRUE(settle([&] { return node() == game::UnfollowPlayerView::NODE; }));
  frames(2);
  ASSERT_TRUE(tap("UnfollowPlayerView/ActionButton"));
  ASSERT_TRUE(settle([&] { return node() == game::FollowPlayersView::NODE && idle(); }))
      << command(R"({"cmd":"screen"})");
  // Both rows read MayaBlaze, so only the id tells them apart. An unfollow that went by name could
  // have removed Maya instead.
  EXPECT_EQ(followeeIds(LEO_WRISTBAND), std::vector<std::string>{MAYA_ID}) << "the row tapped was Zoe's";
}

TEST_F(Unfollowing, AFailedUnfollowKeepsTheConfirmationOpenWithTheError) {
  openLeosList();
  // Either followee will do here, since the request is made to fail and both must remain.
  ASSERT_TRUE(tap("FollowPlayersView.listContainer[0].unfollowButton"));
  ASSERT_TRUE(settle([&] { return node() == game::UnfollowPlayerView::NODE; }));
  frames(2);
  failNext("unfollowPlayer", 1, 503);
  ASSERT_TRUE(tap("UnfollowPlayerView/ActionButton"));
  ASSERT_TRUE(settle([&] { return errorShown().has_value() && idle(); }));
  EXPECT_EQ(errorShown(), text("status.503"));
  command(R"({"cmd":"back"})");
  // Going back takes away the error alone. The confirmation is in front again, so the player can
  // try once more, and the backend still lists both followees.
  frames(2);
  EXPECT_EQ(node(), game::UnfollowPlayerView::NODE);
  EXPECT_EQ(followeeIds(LEO_WRISTBAND), (std::vector<std::string>{MAYA_ID, ZOE_ID}));
}

// ---- Removing players -----------------------------------------------------------------------

class Removing : public OptionsTest {
 protected:
  // What the switch-player list does when a player is picked for removal.
  void confirmRemovalOf(const PlayerData& player) {
    // The player is handed to the pop-up before it is opened, since that is what puts the shared
    // unfollow pop-up into remove mode. The header and button texts checked below tell which mode
    // it is in.
    auto* popup = screenOf<game::UnfollowPlayerView>();
    ASSERT_TRUE(popup);
    popup->playerDetail(player);
    popup->navigateToView(game::UnfollowPlayerView::NODE);
    ASSERT_TRUE(settle([&] { return node() == game::UnfollowPlayerView::NODE; }));
    frames(2);
    EXPECT_EQ(read("UnfollowPlayerView.header"), text("options.removePlayer.header.removePlayer"));
    EXPECT_EQ(read("UnfollowPlayerView.actionText"), text("options.removePlayer.button.removePlayer"));
    EXPECT_EQ(read("UnfollowPlayerView.followeeName"), player.state->displayName.value_or(""));
    ASSERT_TRUE(tap("UnfollowPlayerView/ActionButton"));
    // The options screen is where each confirmation ends, also for the last player, whose removal
    // is refused. Callers therefore have to check the roster themselves.
    ASSERT_TRUE(settle([&] { return node() == game::OptionsMainView::NODE && idle(); }))
        << command(R"({"cmd":"screen"})");
    frames(2);
  }
  // Collects the artifact ids of the removals told to the host, in the order they were sent. A
  // message without a payload adds an empty string, so it still counts.
  std::vector<std::string> removedArtifacts() {
    std::vector<std::string> artifacts;
    for (const auto& t : hostTexts) {
      auto message = json::read<GameletMessage>(t);
      if (message.type == GameletMessageType::REMOVE_PLAYER) artifacts.push_back(message.payload.value_or(""));
    }
    return artifacts;
  }
};

TEST_F(Removing, RemovingTheActivePlayerAndAnotherLeavesTheLastWhoCannotBeRemoved) {
  openOptions();
  auto players = game::MainController::getPlayers();
  // The steps below take the roster from three to two to one, so they depend on this size.
  ASSERT_EQ(players.size(), 3u);
  // Copied, because the removal changes both the roster and the active player, and the checks
  // after it still need the old one's ids.
  const PlayerData activeOne = *game::MainController::getActivePlayer();
  // The successor of the active player is the last other one in roster order.
  PlayerData successor;
  // Each match overwrites the one before, so the last stays: with A active in a roster of A, B, C
  // the successor is C.
  for (const auto& p : players) {
    if (p.state->playerId != activeOne.state->playerId) successor = p;
  }
  confirmRemovalOf(activeOne);
  EXPECT_EQ(game::MainController::getPlayers().size(), 2u);
  EXPECT_EQ(removedArtifacts(), std::vector<std::string>{*activeOne.state->getLastArtifactId()});
  EXPECT_EQ(game::MainController::getActivePlayer()->state->playerId, successor.state->playerId);
  EXPECT_TRUE(active("OptionsMainView.removeButton"));

  PlayerData other;
  // Two players are left and the successor is active, so this finds the single one who is not.
  // Removing that one must leave the active player as it is.
  for (const auto& p : game::MainController::getPlayers()) {
    if (p.state->playerId != successor.state->playerId) other = p;
  }
  confirmRemovalOf(other);
  EXPECT_EQ(game::MainController::getPlayers().size(), 1u);
  EXPECT_EQ(removedArtifacts().size(), 2u);
  EXPECT_EQ(game::MainController::getActivePlayer()->state->playerId, successor.state->playerId);
  EXPECT_FALSE(active("OptionsMainView.removeButton")) << "one player: no remove button";

  // The last player stays, and the host hears of no removal.
  confirmRemovalOf(*game::MainController::getActivePlayer());
  // Confirming changes nothing this time: the player stays, and the host has still heard of two
  // removals only.
  EXPECT_EQ(game::MainController::getPlayers().size(), 1u);
  EXPECT_EQ(removedArtifacts().size(), 2u);
}

TEST_F(Removing, ALanguageChangeInRemoveModeShowsTheUnfollowTexts) {
  openOptions();
  auto* popup = screenOf<game::UnfollowPlayerView>();
  ASSERT_TRUE(popup);
  popup->playerDetail(game::MainController::getPlayers().back());
  popup->navigateToView(game::UnfollowPlayerView::NODE);
  ASSERT_TRUE(settle([&] { return node() == game::UnfollowPlayerView::NODE; }));
  frames(2);
  ASSERT_EQ(read("UnfollowPlayerView.header"), text("options.removePlayer.header.removePlayer"));
  ASSERT_TRUE(ok(R"({"cmd":"setLanguage","language":"es-ES"})"));
  frames(2);
  EXPECT_EQ(read("UnfollowPlayerView.header"), text("options.followOtherPlayers.header.unfollow"));
}

// ---- Help -----------------------------------------------------------------------------------

TEST_F(OptionsTest, TheHelpTopicsAndTheOptionsHelpShowTheirTexts) {
  openOptions();
  ASSERT_TRUE(tap("OptionsMainView/HelpButton"));
  ASSERT_TRUE(settle([&] { return node() == game::OptionsMainHelpView::NODE; }));
  frames(2);
  EXPECT_EQ(read("OptionsMainHelpView.text"), text("options.main.msg.help"));
  // The help lies over the options screen and must be closed before a button of that screen is
  // tapped again.
  ASSERT_TRUE(tap("OptionsMainHelpView/CloseButton"));
  frames(2);
  ASSERT_TRUE(tap("OptionsMainView/TopicsButton"));
  ASSERT_TRUE(settle([&] { return node() == game::OptionTopicsView::NODE; }));
  frames(2);
  EXPECT_EQ(read("OptionTopicsView.gettingStarted"), text("options.tips.skins.title"));
  // One help topic: the button that opens it, the view that shows it, and the keys of its header
  // and body texts.
  struct Topic {
    const char* button;
    const char* screen;
    const char* header;
    const char* text;
  };
  for (const Topic& t :
       {Topic{"GettingStartedButton", "HelpTopic1", "options.tips.skins.header", "options.tips.skins.msg"},
        Topic{"CollectingLootButton", "HelpTopic2", "options.tips.loot.header", "options.tips.loot.msg"},
        Topic{"GetHelpButton", "HelpTopic3", "options.tips.help.header", "options.tips.moreHelp.msg"},
        Topic{"SyncTipsButton", "HelpTopic5", "lab.perks.header.perks", "options.tips.perks.msg"}}) {
    SCOPED_TRACE(t.button);
    ASSERT_TRUE(tap(std::string("OptionTopicsView/") + t.button));
    // Accepts any node whose name begins with OptionsTopic, except the topic list itself, so the
    // table needs no node names. Without the second condition the wait could end before the list
    // has been left.
    ASSERT_TRUE(settle([&] { return node().rfind("OptionsTopic", 0) == 0 && node() != game::OptionTopicsView::NODE; }));
    frames(2);
    // The view is read by its own name from the table, so a button that opened another topic would
    // show up as a wrong or missing text.
    EXPECT_EQ(read(std::string(t.screen) + ".header"), text(t.header));
    EXPECT_EQ(read(std::string(t.screen) + ".text"), text(t.text));
    EXPECT_EQ(read(std::string(t.screen) + ".closeText"), text("all.misc.button.close"));
    // Each topic has to return to the list, because the next pass taps a button there.
    command(R"({"cmd":"back"})");
    frames(2);
    EXPECT_EQ(node(), game::OptionTopicsView::NODE);
  }
}

}  // namespace
}  // namespace corvane
