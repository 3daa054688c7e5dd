// Several players on one device through corvane-host: the switch-player screen that follows a new
// player's creation, switches from its list with every screen family following the new player,
// the blaster marks of a running sync window, and the removal list behind the options screen.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

// Plays user journeys on a real corvane-host child process, writing one JSON command per line and
// reading its answer before sending the next. The fixture starts an emulator and the host for each
// test, and its helpers build on each other: answer() exchanges one command, run() also demands
// success, and tap() and reach() add the wait for the loading overlay to go. Tests compare screens
// by the names and sprite strings read back from view paths. Checks of the switch list need that
// screen open, so tests navigate to it and wait for its node first. This small check holds all of
// that together, as it is also false for an answer that is no object.
bool ok(const rapidjson::Value& doc) { return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool(); }

class SwitchPlayerPipeTest : public ::testing::Test {
 protected:
  static constexpr const char* LIST = "SwitchPlayerMainView.listContainer";

  // The order matters: the assets variable is set before the child starts so that the child can
  // inherit it, and the emulator comes before the initial load line, which carries its port. No
  // screen is awaited here, so a test begins with pastFirstLaunch().
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::GUEST_WITH_THREE));
  }
  // Runs after a failed assertion in the test body too, so the host is still told to quit. A host
  // that ends with any status but 0 fails a test whose body passed.
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }
  // Lines that begin with a quote are JSON strings the module sends on its own; they are put aside
  // in texts, and the first other line is taken as the answer. Nothing matches an answer to its
  // command, so a second command must not be written before the first is answered. The 30 seconds
  // apply to each line read, not to the whole exchange.
  rapidjson::Document answer(const std::string& command) {
    host->writeLine(command);
    rapidjson::Document doc;
    while (auto line = host->readLine(std::chrono::seconds(30))) {
      if (!line->empty() && line->front() == '"') {
        texts.push_back(json::read<std::string>(*line));
        continue;
      }
      doc.Parse(line->data(), line->size());
      return doc;
    }
    ADD_FAILURE() << "no answer to " << command << "\n" << host->stderrText();
    // An empty object makes ok() false, so callers that test it first take their normal failure
    // path.
    doc.SetObject();
    return doc;
  }
  // Records a failure without ending the test and returns the result, so that helpers returning a
  // value can chain it with && while the test body decides, with ASSERT_TRUE, whether to stop.
  bool run(const std::string& command) {
    auto doc = answer(command);
    EXPECT_TRUE(ok(doc)) << command << " -> "
                         << (doc.IsObject() && doc.HasMember("error") && doc["error"].IsString()
                                 ? doc["error"].GetString()
                                 : "")
                         << "\n"
                         << host->stderrText();
    return ok(doc);
  }
  // Asks up to 600 times with a 20 ms wait between, so about 12 seconds of waiting plus the
  // exchanges themselves. Running out records no failure of its own: the caller has to assert the
  // result.
  bool loaded() {
    for (int i = 0; i < 600; ++i) {
      auto screen = answer(R"({"cmd":"screen"})");
      if (ok(screen) && !screen["loading"]["shown"].GetBool()) return true;
      answer(R"({"cmd":"wait","ms":20})");
    }
    return false;
  }
  // Waits for the loading overlay before the tap, not after it. A caller that depends on what the
  // tap starts follows it with reach() or loaded().
  bool tap(const std::string& path) { return loaded() && run(R"({"cmd":"tap","path":")" + path + "\"}"); }
  // The node is awaited first and the overlay second, because a node can be current while its data
  // is still loading. The host's 20 second limit is shorter than the 30 seconds answer() gives a
  // line, so a node that never comes is reported as a failed command.
  bool reach(const std::string& node) {
    return run(R"({"cmd":"until","node":")" + node + R"(","ms":20000})") && loaded();
  }
  // Gives an empty string when the path can't be read, the member is missing or it is no string.
  // Reading goes through answer() and not run(), so none of these is a failure by itself; tests
  // that need a value check that it isn't empty.
  std::string field(const std::string& path, const char* member) {
    auto doc = answer(R"({"cmd":"read","path":")" + path + "\"}");
    return ok(doc) && doc.HasMember(member) && doc[member].IsString() ? doc[member].GetString() : std::string();
  }
  std::string text(const std::string& path) { return field(path, "text"); }
  std::string sprite(const std::string& path) { return field(path, "sprite"); }
  bool exists(const std::string& path) { return ok(answer(R"({"cmd":"read","path":")" + path + "\"}")); }
  // Zero means an empty list or one that can't be read, so it doesn't prove that the list is on
  // screen.
  std::size_t rows(const std::string& list) {
    auto doc = answer(R"({"cmd":"read","path":")" + list + "\"}");
    return ok(doc) && doc.HasMember("children") ? doc["children"].Size() : 0;
  }
  // Rows count from zero: row(2) is "SwitchPlayerMainView.listContainer[2]".
  std::string row(std::size_t i) { return std::string(LIST) + "[" + std::to_string(i) + "]"; }
  bool rowOn(std::size_t i) {
    auto doc = answer(R"({"cmd":"read","path":")" + row(i) + ".toggle\"}");
    return ok(doc) && doc.HasMember("on") && doc["on"].GetBool();
  }

  // A first start, on the home screen once the first-launch view is closed.
  bool pastFirstLaunch() {
    return run(R"({"cmd":"until","node":"MainFirstTime","ms":30000})") && tap("FirstLaunchView/CloseButton") &&
           reach("Main");
  }

  // A first start, a new player made from the options screen: the switch-player screen follows.
  void openSwitchScreenByCreation() {
    // A failed ASSERT leaves only this helper, so the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(pastFirstLaunch());
    ASSERT_TRUE(tap("TabBarView/OptionsTab"));
    ASSERT_TRUE(reach("MainOptions"));
    ASSERT_TRUE(tap("OptionsMainView/AddPlayerButton"));
    ASSERT_TRUE(reach("OptionsPlayerSettings"));
    ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
    // The form is saved without typing, so the name it already holds is the one the new player
    // gets. It has to be read before the save, while the form is still open.
    created = field("ConfigurePlayerView.input", "value");
    ASSERT_FALSE(created.empty());
    ASSERT_TRUE(tap("ConfigurePlayerView/SaveButton"));
    ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  }

  struct Player {
    std::string name, foreground, background;
  };
  // What each row of the switch list shows, in roster order.
  std::vector<Player> listed() {
    // A row is named from the player's state, which start-up may still be fetching: the list is
    // opened again until every row has its name.
    for (int i = 0; i < 10; ++i) {
      // An empty list counts as not yet named, and the check stops at the first row without a
      // name. Without the first condition, a list with no rows would pass as complete.
      bool named = rows(LIST) > 0;
      for (std::size_t r = 0; named && r < rows(LIST); ++r) named = !text(row(r) + ".userName").empty();
      if (named) break;
      // These answers are ignored because the next round judges the outcome by the names. After
      // ten rounds the list is read as it stands, so a name may still be empty.
      answer(R"({"cmd":"back"})");
      answer(R"({"cmd":"wait","ms":100})");
      answer(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})");
      reach("MainSwitchPlayerAll");
    }
    std::vector<Player> found;
    for (std::size_t i = 0; i < rows(LIST); ++i) {
      found.push_back(
          {text(row(i) + ".userName"), sprite(row(i) + ".avatarForeground"), sprite(row(i) + ".avatarBackground")});
    }
    return found;
  }

  // Members are destroyed in reverse order: the host goes first, then the emulator it talks to,
  // and the directory both were given last.
  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
  // Filled by openSwitchScreenByCreation() alone; empty in tests that don't create a player.
  std::string created;
};

// Each screen family, how it is opened from the home screen, and the screen class that shows the
// active player's avatar there.
struct Family {
  const char* open;
  const char* node;
  const char* screen;
};
// The home tab stays first: it brings up the home screen, whose buttons the next three entries
// tap.
const Family FAMILIES[] = {{"TabBarView/HomeTab", "Main", "HomeView"},
                           {"HomeView/LabButton", "Lab", "LabMainView"},
                           {"HomeView/MissionsButton", "MissionsMain", "MissionsView"},
                           {"HomeView/LootButton", "Loot", "LootView"},
                           {"TabBarView/TrophiesTab", "Badges", "TrophiesView"},
                           {"TabBarView/RankTab", "Rank", "RankView"}};

TEST_F(SwitchPlayerPipeTest, EveryScreenFamilyShowsThePlayerSwitchedTo) {
  ASSERT_NO_FATAL_FAILURE(openSwitchScreenByCreation());
  auto players = listed();
  // The guest's three players and the one just created.
  ASSERT_EQ(players.size(), 4u);
  // The new player is active: its row alone is on, and the greeting names it.
  for (std::size_t i = 0; i < players.size(); ++i) EXPECT_EQ(rowOn(i), players[i].name == created) << players[i].name;
  EXPECT_NE(text("SwitchPlayerMainView.welcomeText").find(created), std::string::npos)
      << text("SwitchPlayerMainView.welcomeText");
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(reach("MainOptions"));

  // Two players of the guest's roster, then back to the new one.
  std::size_t createdRow = 0;
  while (createdRow < players.size() && players[createdRow].name != created) ++createdRow;
  // The search stops at players.size() when no row has the created name, and this keeps the
  // indexing below within the list.
  ASSERT_LT(createdRow, players.size());
  // The player active before each switch, starting with the new one. With the new player in row 3,
  // the active row goes 3, 0, 1, 3.
  std::string previous = created;
  Player previousLook = players[createdRow];
  for (std::size_t target : {std::size_t{0}, std::size_t{1}, createdRow}) {
    ASSERT_NE(players[target].name, previous);
    // After the creation the switch screen has no other way in: it is opened by its node.
    ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
    ASSERT_TRUE(reach("MainSwitchPlayerAll"));
    ASSERT_EQ(rows(LIST), 4u);
    ASSERT_TRUE(tap(row(target) + ".toggle"));
    ASSERT_TRUE(loaded());
    const Player& now = players[target];
    ASSERT_FALSE(now.name.empty());
    // One differing sprite is enough, since both are compared on each screen: a screen still
    // showing the previous player then fails at least one comparison.
    ASSERT_TRUE(previousLook.foreground != now.foreground || previousLook.background != now.background)
        << "the players must look different for the screens to tell them apart: " << now.name << ", " << previous;
    for (const auto& family : FAMILIES) {
      ASSERT_TRUE(tap(family.open)) << family.node;
      ASSERT_TRUE(reach(family.node));
      ASSERT_TRUE(run(R"({"cmd":"frames","n":3})"));
      EXPECT_EQ(sprite(std::string(family.screen) + ".avatarForeground"), now.foreground)
          << family.screen << " after switching to " << now.name;
      EXPECT_EQ(sprite(std::string(family.screen) + ".avatarBackground"), now.background)
          << family.screen << " after switching to " << now.name;
      // The other families are closed again so that the next entry's button can be found; the home
      // screen is where they return to.
      if (std::string(family.node) != "Main") {
        ASSERT_TRUE(run(R"({"cmd":"back"})"));
        ASSERT_TRUE(loaded());
      }
    }
    ASSERT_TRUE(tap("TabBarView/HomeTab"));
    ASSERT_TRUE(reach("Main"));
    // The search finds parts of words, so this holds only while no player's name is contained in
    // another's.
    EXPECT_EQ(text("HomeView.userName").find(previous), std::string::npos) << text("HomeView.userName");
    EXPECT_NE(text("HomeView.userName").find(now.name), std::string::npos) << text("HomeView.userName");
    // Each round ends on the options screen, where the first one began.
    ASSERT_TRUE(tap("TabBarView/OptionsTab"));
    ASSERT_TRUE(reach("MainOptions"));
    previous = now.name;
    previousLook = now;
  }
}

TEST_F(SwitchPlayerPipeTest, TheAddAndEditButtonsOpenThePlayerFormWhenTheSwitchScreenCloses) {
  ASSERT_TRUE(pastFirstLaunch());
  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
  ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  const auto players = listed();
  // Stays empty if no row is on, which the assertion below catches before the name is compared
  // with the form.
  std::string active;
  for (std::size_t i = 0; i < players.size(); ++i) {
    if (rowOn(i)) active = players[i].name;
  }
  ASSERT_FALSE(active.empty());

  ASSERT_TRUE(tap("SwitchPlayerMainView/EditPlayerButton"));
  ASSERT_TRUE(reach("OptionsPlayerSettings"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":5})"));
  EXPECT_EQ(field("ConfigurePlayerView.input", "value"), active) << "the form edits the active player";
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(loaded());

  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
  ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  ASSERT_TRUE(tap("SwitchPlayerMainView/AddPlayerButton"));
  ASSERT_TRUE(reach("OptionsPlayerSettings"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":5})"));
  const std::string fresh = field("ConfigurePlayerView.input", "value");
  // Checked apart from the comparison below, which an empty field would also pass.
  EXPECT_FALSE(fresh.empty());
  EXPECT_NE(fresh, active) << "a new player's form carries a generated name";
}

// Reads the blaster marks of each row of a switch list: true for "Button Right", false for the grey.
class SwitchMarksTest : public SwitchPlayerPipeTest {
 protected:
  std::vector<bool> marks() {
    std::vector<bool> found;
    for (std::size_t i = 0; i < rows(LIST); ++i) {
      const bool bright = exists(row(i) + ".buttonRight");
      // Having both marks or neither fails here, yet the row still gets an entry, so positions in
      // the result keep matching the rows.
      EXPECT_NE(bright, exists(row(i) + ".buttonRightGrey")) << "a row keeps exactly one mark";
      found.push_back(bright);
    }
    return found;
  }
};

TEST_F(SwitchMarksTest, ASwitchInsideTheSyncWindowKeepsTheMarks) {
  ASSERT_TRUE(pastFirstLaunch());
  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
  ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  ASSERT_EQ(marks(), (std::vector<bool>{false, false, false})) << "no window runs yet";
  const auto players = listed();
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(reach("Main"));

  // The second player's loadout goes to a blaster from the sync list.
  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"BlasterSync"})"));
  ASSERT_TRUE(reach("BlasterSync"));
  // The expected marks are given by switch list row, so row 1 of the sync list has to be the same
  // player.
  ASSERT_EQ(text("SyncBlasterView.listContainer[1].userName"), players[1].name);
  ASSERT_TRUE(tap("SyncBlasterView.listContainer[1].cellButton"));
  // The tap's request reaches the host some time later, and an answer can only be given to a
  // pending one. Up to 500 waits of 20 ms allow about 10 seconds.
  for (int i = 0; i < 500 && answer(R"({"cmd":"screen"})")["requests"].Size() == 0; ++i)
    answer(R"({"cmd":"wait","ms":20})");
  ASSERT_TRUE(run(R"({"cmd":"answer","status":"SUCCESS"})"));
  ASSERT_TRUE(loaded());
  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
  ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));

  // Switching to the third player inside the window: the marks stay as they were.
  ASSERT_TRUE(tap(row(2) + ".toggle"));
  ASSERT_TRUE(loaded());
  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
  ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  // The active row has moved while the marks below have not: a mark belongs to the player who was
  // synced, not to the active one.
  EXPECT_TRUE(rowOn(2));
  EXPECT_FALSE(rowOn(0));
  EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
  EXPECT_NE(text("SwitchPlayerMainView.welcomeText").find(players[2].name), std::string::npos);
}

// Removing from the list behind the options screen's remove button: which row, and which player
// is active afterwards.
struct RemovalCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must be unique among the cases.
  const char* name;
  std::size_t activeBefore;  // row made active first
  std::size_t removed;       // row removed
};

// The shared fixture is a plain test class, so the parameter comes in through WithParamInterface.
class SwitchRemovalTest : public SwitchPlayerPipeTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(SwitchRemovalTest, TheChosenPlayerLeavesTheDevice) {
  const RemovalCase& c = GetParam();
  ASSERT_TRUE(pastFirstLaunch());
  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
  ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  const auto players = listed();
  ASSERT_EQ(players.size(), 3u);
  // Both cases activate row 1 themselves, so the result doesn't depend on which player a first
  // start makes active.
  ASSERT_TRUE(tap(row(c.activeBefore) + ".toggle"));
  ASSERT_TRUE(loaded());
  ASSERT_TRUE(tap("TabBarView/OptionsTab"));
  ASSERT_TRUE(reach("MainOptions"));

  // Closing the removal list without a choice opens no confirmation and leaves the removal mode.
  ASSERT_TRUE(tap("OptionsMainView/RemovePlayerButton"));
  ASSERT_TRUE(reach("SwitchPlayerList"));
  const std::string selectHeader = text("SwitchPlayerView.header");
  EXPECT_FALSE(selectHeader.empty());
  ASSERT_EQ(rows("SwitchPlayerView.listContainer"), 3u);
  EXPECT_TRUE(exists("SwitchPlayerView.listContainer[0].unfollowButton"));
  ASSERT_TRUE(tap("SwitchPlayerView/CloseButton"));
  ASSERT_TRUE(reach("MainOptions"));
  ASSERT_TRUE(run(R"({"cmd":"frames","n":5})"));
  // Asked after a few more frames, so that a confirmation opening late would be seen. The
  // std::string makes this compare the text and not two pointers.
  EXPECT_EQ(answer(R"({"cmd":"screen"})")["node"].GetString(), std::string("MainOptions"));

  ASSERT_TRUE(tap("OptionsMainView/RemovePlayerButton"));
  ASSERT_TRUE(reach("SwitchPlayerList"));
  EXPECT_EQ(text("SwitchPlayerView.header"), selectHeader);
  // Confirms that the removal list keeps the switch list's order before the row is tapped by its
  // index.
  ASSERT_EQ(text("SwitchPlayerView.listContainer[" + std::to_string(c.removed) + "].userName"),
            players[c.removed].name);
  ASSERT_TRUE(tap("SwitchPlayerView.listContainer[" + std::to_string(c.removed) + "].unfollowButton"));
  ASSERT_TRUE(reach("OptionsUnFollowPlayer"));
  EXPECT_EQ(text("UnfollowPlayerView.followeeName"), players[c.removed].name);
  ASSERT_TRUE(tap("UnfollowPlayerView/ActionButton"));
  ASSERT_TRUE(reach("MainOptions"));

  ASSERT_TRUE(run(R"({"cmd":"navigate","node":"MainSwitchPlayerAll"})"));
  ASSERT_TRUE(reach("MainSwitchPlayerAll"));
  const auto left = listed();
  ASSERT_EQ(left.size(), 2u);
  std::size_t on = 0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_NE(left[i].name, players[c.removed].name);
    // Adds one for each row that is on, so both no active player and two of them fail the check
    // below.
    on += rowOn(i);
  }
  EXPECT_EQ(on, 1u) << "one player stays active";
  const std::string welcome = text("SwitchPlayerMainView.welcomeText");
  EXPECT_EQ(welcome.find(players[c.removed].name), std::string::npos) << welcome;
  // With row 1 active and row 0 removed, player 1 must still be greeted. When the active player is
  // removed, the test leaves open who follows and asks only that one row is on and the removed
  // name is gone.
  if (c.removed != c.activeBefore) {
    EXPECT_NE(welcome.find(players[c.activeBefore].name), std::string::npos) << welcome;
  }
  ASSERT_TRUE(run(R"({"cmd":"back"})"));
  ASSERT_TRUE(tap("TabBarView/HomeTab"));
  ASSERT_TRUE(reach("Main"));
  EXPECT_EQ(text("HomeView.userName").find(players[c.removed].name), std::string::npos) << text("HomeView.userName");
}

INSTANTIATE_TEST_SUITE_P(Rows, SwitchRemovalTest,
                         ::testing::Values(RemovalCase{"TheActivePlayer", 1, 1}, RemovalCase{"AnotherPlayer", 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
