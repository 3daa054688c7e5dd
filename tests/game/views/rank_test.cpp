// The rank tab against the emulator's boards: each board in each mode from the caches the last
// refresh stored, the active player's row marked and centred, and following or unfollowing a
// player from the pop-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/controllers/main_controller.h"
#include "game/views/main_scene_fixture.h"
#include "game/views/rank/rank_view.h"

namespace corvane {
namespace {

using testing::parsed;
using Slot = std::optional<std::vector<LeaderboardEntry>> LeaderboardTypeSet::*;

// Ties a board's widget to its carousel page and to the cached list it draws from, so one test
// body can serve the three boards.
struct Board {
  const char* widget;
  int page;
  // A pointer to member and not to a list: the same slot can be read out of the top, around or
  // followed set, whichever the mode selects.
  Slot slot;
};
// The entries stand in page order, and tests that need one fixed board use BOARDS[1], the all-time
// list shown by RankWidget2. Reordering them would break the row paths that name that widget.
const Board BOARDS[] = {{"RankWidget1", 0, &LeaderboardTypeSet::daily},
                        {"RankWidget2", 1, &LeaderboardTypeSet::allTime},
                        {"RankWidget3", 2, &LeaderboardTypeSet::seasonal}};

enum class Mode { Top, Around, Following };
// Following is served by the default branch, so a mode added to the enum needs its own case or it
// would press FollowingButton.
const char* buttonOf(Mode mode) {
  switch (mode) {
    case Mode::Top: return "TopButton";
    case Mode::Around: return "AroundButton";
    default: return "FollowingButton";
  }
}

class RankTest : public testing::MainSceneTest {
 protected:
  // Leaves the rank tab open with its first refresh finished. It returns void because the ASSERT
  // macros return from the function they stand in, which a function with a result does not allow.
  void openRank() {
    reachHome();
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"TabBarView/RankTab"})"))["ok"].GetBool());
    ASSERT_TRUE(settle([&] { return node() == "Rank"; })) << command(R"({"cmd":"screen"})");
    // The node changes before the data is in, so this also waits for the loading to end and for
    // rows to appear. Without it a test could compare an empty list with caches that are still
    // being filled.
    ASSERT_TRUE(settle([&] { return loadingDone() && rows("RankWidget2") > 0; })) << command(R"({"cmd":"screen"})");
    frames(2);
  }
  // Counts the children the list container reports. A reply without children, such as one for a
  // widget that is not there, counts as zero rows.
  std::size_t rows(const std::string& widget) {
    auto list = parsed(command(R"({"cmd":"read","path":")" + widget + R"(.listContainer"})"));
    return list.IsObject() && list.HasMember("children") ? list["children"].Size() : 0;
  }
  std::vector<std::string> shownNames(const std::string& widget) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < rows(widget); ++i)
      names.push_back(read(widget + ".listContainer[" + std::to_string(i) + "].username"));
    return names;
  }
  // The expected side of the comparisons: picks the set the mode draws from, takes the board's
  // list out of it and returns a sorted copy. A missing player, set or list gives an empty vector.
  // Being a copy, it does not follow later refreshes, so tests call it again after one.
  std::vector<LeaderboardEntry> cached(const Board& board, Mode mode) {
    const LeaderboardTypeSet* set = nullptr;
    const PlayerData* active = game::MainController::getActivePlayer();
    if (mode == Mode::Top) set = game::MainController::getLeaderboards();
    if (mode == Mode::Around && active && active->playerAroundLeaderboards) set = &*active->playerAroundLeaderboards;
    if (mode == Mode::Following && active && active->onlyFollowedLeaderboards) set = &*active->onlyFollowedLeaderboards;
    std::vector<LeaderboardEntry> list = set && (set->*board.slot) ? *(set->*board.slot)
                                                                   : std::vector<LeaderboardEntry>{};
    // The sort is stable, so entries that share a position keep their cached order. An entry
    // without a position comes first, because an empty optional compares less than any value.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    return list;
  }
  // Swipes to the board's page before tapping, so the mode button belongs to the board in view.
  // The frames after the swipe and after the tap let the carousel and the rebuilt rows catch up
  // before a test reads them.
  void showBoard(const Board& board, Mode mode) {
    ASSERT_TRUE(parsed(command(R"({"cmd":"swipe","path":"RankView.scrollRect","page":)" + std::to_string(board.page) +
                               "}"))["ok"]
                    .GetBool());
    frames(2);
    auto tap = parsed(
        command(R"({"cmd":"tap","path":")" + std::string(board.widget) + "/Modes/" + buttonOf(mode) + R"("})"));
    ASSERT_TRUE(tap["ok"].GetBool()) << tap["error"].GetString();
    frames(2);
  }
  // Gives an empty string when the active player has no id, so callers can compare it without
  // unwrapping.
  std::string activeId() { return game::MainController::getActivePlayerState()->playerId.value_or(""); }
  // The first row of another player, in the all-time top list, that the active player does or
  // does not follow.
  std::optional<std::size_t> otherRow(bool followed) {
    const auto list = cached(BOARDS[1], Mode::Top);
    const PlayerData* active = game::MainController::getActivePlayer();
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The own row is passed over, since tapping it opens no pop-up.
      if (list[i].playerId == activeId()) continue;
      // A player with no followee list at all counts as following nobody, so otherRow(false) then
      // returns the first row that is not the player's own.
      const bool follows = active->followees &&
                           std::any_of(active->followees->begin(), active->followees->end(),
                                       [&](const FolloweeData& f) { return f.playerId == list[i].playerId; });
      if (follows == followed) return i;
    }
    return std::nullopt;
  }
  std::string rowPath(std::size_t i) { return "RankWidget2.listContainer[" + std::to_string(i) + "].username"; }
  // Looks at the active player afresh on each call, which lets a settle condition poll it until a
  // follow or unfollow has reached the cached data.
  bool follows(const std::string& playerId) {
    const PlayerData* active = game::MainController::getActivePlayer();
    return active->followees && std::any_of(active->followees->begin(), active->followees->end(),
                                            [&](const FolloweeData& f) { return f.playerId == playerId; });
  }
};

// ---- Every board in every mode -------------------------------------------------------------

class RankBoardTest : public RankTest, public ::testing::WithParamInterface<std::tuple<Board, Mode>> {};

// Runs for nine combinations, three boards in three modes. The cached list is read after
// showBoard, and row i on screen is compared with entry i of the sorted copy, so a wrong order
// fails as surely as a wrong text.
TEST_P(RankBoardTest, TheListIsTheCachedListInPositionOrderWithThePlayersRowMarked) {
  openRank();
  const auto& [board, mode] = GetParam();
  showBoard(board, mode);
  const auto expected = cached(board, mode);
  ASSERT_FALSE(expected.empty()) << "the demo's boards hold the family's players";
  ASSERT_EQ(rows(board.widget), expected.size());
  bool sawPlayer = false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string row = std::string(board.widget) + ".listContainer[" + std::to_string(i) + "]";
    EXPECT_EQ(read(row + ".username"), expected[i].displayName.value_or(""));
    EXPECT_EQ(read(row + ".rankText"), "#" + std::to_string(expected[i].position.value_or(0)));
    EXPECT_EQ(read(row + ".points"), std::to_string(expected[i].value.value_or(0)));
    const bool isPlayer = expected[i].playerId == activeId();
    sawPlayer = sawPlayer || isPlayer;
    auto selected = parsed(command(R"({"cmd":"read","path":")" + row + R"(.selectedImage"})"));
    auto unselected = parsed(command(R"({"cmd":"read","path":")" + row + R"(.unselectedImage"})"));
    // Both images are present in each row and the tint decides which one is seen: opaque white
    // shows it, all zeros makes it transparent. Checking the pair catches a row that shows both or
    // neither.
    EXPECT_STREQ(selected["tint"].GetString(), isPlayer ? "#FFFFFFFF" : "#00000000");
    EXPECT_STREQ(unselected["tint"].GetString(), isPlayer ? "#00000000" : "#FFFFFFFF");
  }
  // The top list may leave the player out when others rank higher, so the marked row is demanded
  // in the other two modes alone.
  if (mode != Mode::Top) {
    EXPECT_TRUE(sawPlayer) << "the around and followed lists hold the player";
  }
}

INSTANTIATE_TEST_SUITE_P(
    BoardsAndModes, RankBoardTest,
    ::testing::Combine(::testing::ValuesIn(BOARDS), ::testing::Values(Mode::Top, Mode::Around, Mode::Following)),
    [](const auto& info) {
      // Test names must be unique and made of letters and digits, so the widget and the mode are
      // joined, as in "RankWidget2Around".
      const Board& board = std::get<0>(info.param);
      const Mode mode = std::get<1>(info.param);
      return std::string(board.widget) + (mode == Mode::Top ? "Top" : mode == Mode::Around ? "Around" : "Following");
    });

TEST_F(RankTest, TheTitlesNameTheBoardsAndTheSeason) {
  openRank();
  EXPECT_EQ(read("RankView.header"), game::MainController::getLocalizedText("rank.main.header.leaderboard"));
  EXPECT_NE(read("RankWidget3.boardTitle").find("FROSTFALL"), std::string::npos) << read("RankWidget3.boardTitle");
  EXPECT_NE(read("RankWidget1.seasonalTitle").find("FROSTFALL"), std::string::npos)
      << read("RankWidget1.seasonalTitle");
  // The season's name must take the place of the placeholder and not just be added beside it,
  // hence the check that the raw token is gone.
  EXPECT_EQ(read("RankWidget1.seasonalTitle").find("${SEASONAL}"), std::string::npos);
  auto carousel = parsed(command(R"({"cmd":"read","path":"RankView.scrollRect"})"));
  EXPECT_EQ(carousel["pages"].GetUint(), 3u);
  auto tab = parsed(command(R"({"cmd":"read","path":"TabBarView/RankTab"})"));
  EXPECT_TRUE(tab["on"].GetBool());
}

TEST_F(RankTest, ALanguageChangeUpperCasesAccentedBoardTitlesToo) {
  openRank();
  // The title data is handed out as const, so the cast is needed to change the live object that
  // the views read.
  const_cast<TitleData*>(game::MainController::getTitleData())->locale = "es-ES";
  game::MainController::setActiveLanguage("es-ES");
  frames(2);
  EXPECT_EQ(game::MainController::getLocalizedText("rank.main.header.allTime"), "Histórico");
  // The accented letter takes two bytes in UTF-8. Upper-casing byte by byte in the plain C locale
  // would leave it alone and give "HISTóRICO", which this comparison rejects.
  EXPECT_EQ(read("RankWidget2.boardTitle"), "HISTÓRICO");
  EXPECT_EQ(read("RankView.header"), game::MainController::getLocalizedText("rank.main.header.leaderboard"));
}

TEST_F(RankTest, RowsComeInPositionOrderAndAMissingListIsEmpty) {
  openRank();
  PlayerData* active = game::MainController::getActivePlayer();
  ASSERT_TRUE(active->playerAroundLeaderboards && active->onlyFollowedLeaderboards);
  std::vector<LeaderboardEntry> list;
  // Entries go in as 3, 1, 2, so an untouched cache order would show P3 first. The rows have to
  // read P1, P2, P3 with ranks #1, #2, #3.
  for (int position : {3, 1, 2})
    list.push_back(LeaderboardEntry{
        "0101", "P" + std::to_string(position), "X" + std::to_string(position), position, {}, 10 * position});
  active->playerAroundLeaderboards->allTime = list;
  active->onlyFollowedLeaderboards->allTime = std::nullopt;
  showBoard(BOARDS[1], Mode::Around);
  ASSERT_EQ(rows("RankWidget2"), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(read("RankWidget2.listContainer[" + std::to_string(i) + "].rankText"), "#" + std::to_string(i + 1));
    EXPECT_EQ(read("RankWidget2.listContainer[" + std::to_string(i) + "].username"), "P" + std::to_string(i + 1));
  }
  // Empties the emulator's request log, so whatever is found in it afterwards was caused by the
  // mode switch. The drain below lets outstanding requests arrive before the log is checked.
  http("DELETE", "/_admin/requests");
  showBoard(BOARDS[1], Mode::Following);
  EXPECT_EQ(rows("RankWidget2"), 0u);
  drain();
  EXPECT_TRUE(requestsTo("getFolloweesLeaderboard").empty()) << "a mode switch asks nothing";
}

TEST_F(RankTest, WithoutAnActiveSeasonTheCarouselHasTwoPages) {
  ASSERT_TRUE(settle([&] { return game::MainController::getTitleData() != nullptr; }));
  // The season is removed before the tab is opened, so that the carousel is built without it. The
  // wait above is needed because there is nothing to change until the title data has loaded.
  const_cast<TitleData*>(game::MainController::getTitleData())->activeSeason = std::nullopt;
  openRank();
  auto carousel = parsed(command(R"({"cmd":"read","path":"RankView.scrollRect"})"));
  EXPECT_EQ(carousel["pages"].GetUint(), 2u);
  EXPECT_FALSE(parsed(command(R"({"cmd":"read","path":"RankWidget3.boardTitle"})"))["ok"].GetBool());
  auto tab = parsed(command(R"({"cmd":"read","path":"RankWidget1/Tabs/SeasonalTab"})"));
  EXPECT_FALSE(tab["active"].GetBool()) << "no tab leads to the missing board";
}

TEST_F(RankTest, AModeButtonOfABoardIsReportedOnceAsPressedOnThatBoard) {
  openRank();
  drain();
  // Collects the view named in each press report for the given button. Names are matched with
  // their quotes, so "Rank" does not match inside a longer name, and it is tried last so that a
  // report naming both a widget and the tab counts for the widget.
  auto pressesOf = [&](const std::string& button) {
    std::vector<std::string> views;
    for (const auto& body : analyticsBodies()) {
      if (body.find("BUTTON_PRESSED") == std::string::npos || body.find("\"" + button + "\"") == std::string::npos)
        continue;
      for (const char* view : {"DailyWidget", "AllTimeWidget", "SeasonalWidget", "Rank"}) {
        if (body.find("\"" + std::string(view) + "\"") != std::string::npos) {
          views.push_back(view);
          break;
        }
      }
    }
    return views;
  };
  showBoard(BOARDS[1], Mode::Top);
  drain();
  ASSERT_TRUE(settle([&] { return !pressesOf("TopButton").empty(); }));
  // The first report is already in; these extra frames and the drain give a duplicate time to show
  // up before the list is compared with a single entry.
  frames(5);
  drain();
  EXPECT_EQ(pressesOf("TopButton"), std::vector<std::string>{"AllTimeWidget"});
}

// ---- Around mode: centred on the player a second after the rows are built -------------------

TEST_F(RankTest, AroundModeCentresThePlayersRowOneSecondLater) {
  openRank();
  // A ride that puts the player at the top of all time; the next refresh shows it.
  const auto list = cached(BOARDS[1], Mode::Around);
  showBoard(BOARDS[1], Mode::Top);
  auto position = [&] {
    return parsed(command(R"({"cmd":"read","path":"RankWidget2.scrollView"})"))["position"].GetDouble();
  };
  // Position 1.0 is the top of the scroll view and lower values are further down, so a board that
  // has not been centred yet reads 1.0.
  ASSERT_DOUBLE_EQ(position(), 1.0);
  showBoard(BOARDS[1], Mode::Around);
  std::size_t index = 0;
  while (index < list.size() && list[index].playerId != activeId()) ++index;
  ASSERT_LT(index, list.size());
  // Aims at the middle of the row, measured from the top: index 4 of 10 gives 1 - 4.5 / 10 = 0.55.
  const double expected = 1.0 - (index + 0.5) / list.size();
  // Keeps the target clear of 1.0. Otherwise the check made before the second is up could not tell
  // a list that is waiting from one already centred.
  ASSERT_LT(expected, 0.99) << "the player is not on the first row of its around list";
  // Fifty frames, with the two run by showBoard, stay short of a second, and twenty more go past
  // it. A change to the default frame step would need new counts here.
  frames(50);
  EXPECT_DOUBLE_EQ(position(), 1.0) << "not before a second has passed";
  frames(20);
  EXPECT_NEAR(position(), expected, 1e-5);
}

// One input of aroundPosition with the scroll position it must give; name becomes the test's
// suffix.
struct AroundCase {
  const char* name;
  int index;
  std::size_t count;
  float position;
};

class AroundPositionTest : public ::testing::TestWithParam<AroundCase> {};

TEST_P(AroundPositionTest, ThePositionIsFiniteAndWithinTheList) {
  // Called directly because some of these inputs are hard to reach through the screen. An empty
  // list is the reason for the finite check, as dividing by a count of zero must not leak into the
  // position.
  const float at = game::Rank::aroundPosition(GetParam().index, GetParam().count);
  EXPECT_TRUE(std::isfinite(at));
  EXPECT_NEAR(at, GetParam().position, 1e-6);
}

// Valid rows give the middle of the row: 0 of 1 is 1 - 0.5 / 1 = 0.5. With no rows, an index of
// -1, or an index equal to the count, the answer is 1.0, the top.
INSTANTIATE_TEST_SUITE_P(Cases, AroundPositionTest,
                         ::testing::Values(AroundCase{"FifthOfTen", 4, 10, 0.55f}, AroundCase{"FirstOfOne", 0, 1, 0.5f},
                                           AroundCase{"LastOfEleven", 10, 11, 1.0f - 10.5f / 11.0f},
                                           AroundCase{"EmptyList", -1, 0, 1.0f},
                                           AroundCase{"PlayerMissing", -1, 7, 1.0f},
                                           AroundCase{"IndexPastTheEnd", 3, 3, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RankTest, AnEmptyAroundListOrOneWithoutThePlayerStandsAtTheTop) {
  openRank();
  PlayerData* active = game::MainController::getActivePlayer();
  ASSERT_TRUE(active->playerAroundLeaderboards);
  // The first pass uses an empty list, the second twelve entries of other players. Both leave the
  // player without a row to centre on.
  for (bool empty : {true, false}) {
    SCOPED_TRACE(empty);
    std::vector<LeaderboardEntry> list;
    if (!empty) {
      for (int i = 1; i <= 12; ++i)
        list.push_back(LeaderboardEntry{"0101", "Other" + std::to_string(i), "X" + std::to_string(i), i, {}, 100 - i});
    }
    game::MainController::getActivePlayer()->playerAroundLeaderboards->allTime = list;
    // Going through Top first makes the tap on Around a real change of mode, also in the second
    // pass, where the board is still in Around from the first.
    showBoard(BOARDS[1], Mode::Top);
    showBoard(BOARDS[1], Mode::Around);
    // Seventy frames pass the one-second delay, so a list that was going to move would have moved
    // by now.
    frames(70);
    EXPECT_EQ(rows("RankWidget2"), list.size());
    auto read = parsed(command(R"({"cmd":"read","path":"RankWidget2.scrollView"})"));
    EXPECT_DOUBLE_EQ(read["position"].GetDouble(), 1.0);
  }
}

// ---- Rows and the player pop-up --------------------------------------------------------------

TEST_F(RankTest, TappingTheOwnRowDoesNothing) {
  openRank();
  showBoard(BOARDS[1], Mode::Around);
  const auto list = cached(BOARDS[1], Mode::Around);
  std::size_t index = 0;
  while (index < list.size() && list[index].playerId != activeId()) ++index;
  ASSERT_LT(index, list.size());
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":")" + rowPath(index) + R"("})"))["ok"].GetBool());
  // Gives a pop-up time to open, since an immediate check of the node would pass even if one were
  // on its way.
  frames(4);
  EXPECT_EQ(node(), "Rank");
}

TEST_F(RankTest, FollowThenUnfollowFromThePopUpRefreshesTheBoards) {
  openRank();
  showBoard(BOARDS[1], Mode::Top);
  auto row = otherRow(false);
  ASSERT_TRUE(row);
  const std::string playerId = cached(BOARDS[1], Mode::Top)[*row].playerId.value_or("");
  const std::string name = cached(BOARDS[1], Mode::Top)[*row].displayName.value_or("");
  using game::MainController;

  // The first pass follows the player and the second unfollows the same one, so the second depends
  // on the state the first has left behind.
  for (bool unfollowing : {false, true}) {
    SCOPED_TRACE(unfollowing);
    // The row moves when the followed list changes nothing in the top list: find it again.
    const auto top = cached(BOARDS[1], Mode::Top);
    std::size_t at = 0;
    while (at < top.size() && top[at].playerId != playerId) ++at;
    ASSERT_LT(at, top.size());
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":")" + rowPath(at) + R"("})"))["ok"].GetBool());
    ASSERT_TRUE(settle([&] { return node() == "RankFollowPlayers"; }));
    frames(2);
    EXPECT_EQ(read("RankFollowPlayerView.playerName"), name);
    EXPECT_EQ(read("RankFollowPlayerView.header"),
              MainController::getLocalizedText(unfollowing ? "options.followOtherPlayers.header.unfollow"
                                                           : "options.followOtherPlayers.header.followPlayers"));
    EXPECT_EQ(read("RankFollowPlayerView.closeText"),
              MainController::getLocalizedText(unfollowing ? "options.followOtherPlayers.button.unfollow"
                                                           : "rank.main.button.followPlayer"));
    http("DELETE", "/_admin/requests");
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"RankFollowPlayerView/ActionButton"})"))["ok"].GetBool());
    // Waits for the cached followees to change as well as for the node: follows must become true
    // in the first pass and false in the second.
    ASSERT_TRUE(settle([&] { return node() == "Rank" && loadingDone() && follows(playerId) != unfollowing; }));
    // Three boards mean at least three around-player requests. The loading check is repeated
    // because the refresh may start only after the previous wait was satisfied.
    ASSERT_TRUE(settle([&] { return requestsTo("getGeneralLeaderboardAroundPlayer").size() >= 3 && loadingDone(); }))
        << "coming back after following refreshes every board";
    EXPECT_EQ(requestsTo(unfollowing ? "unfollowPlayer" : "followPlayer").size(), 1u);
    drain();
    frames(2);
    // The followed list shows the change.
    showBoard(BOARDS[1], Mode::Following);
    const auto names = shownNames("RankWidget2");
    // The name has to be in the followed list after following and gone from it after unfollowing,
    // so its presence must equal !unfollowing.
    EXPECT_EQ(std::find(names.begin(), names.end(), name) != names.end(), !unfollowing);
    // The next pass looks up its row in the top list, so the board has to show that list again
    // before the tap.
    showBoard(BOARDS[1], Mode::Top);
  }
}

TEST_F(RankTest, AFollowedPlayersRowInTopModeOffersToUnfollowAndCancelDoesNotRefresh) {
  openRank();
  showBoard(BOARDS[1], Mode::Top);
  auto row = otherRow(true);
  ASSERT_TRUE(row) << "the demo's first player follows others";
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":")" + rowPath(*row) + R"("})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "RankFollowPlayers"; }));
  frames(2);
  EXPECT_EQ(read("RankFollowPlayerView.header"),
            game::MainController::getLocalizedText("options.followOtherPlayers.header.unfollow"));
  http("DELETE", "/_admin/requests");
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"RankFollowPlayerView/CancelButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "Rank"; }));
  // The ten frames and the drain give an unwanted refresh the chance to be sent; checking straight
  // after the cancel would prove little.
  frames(10);
  drain();
  EXPECT_TRUE(requestsTo("getGeneralLeaderboard").empty());
  EXPECT_TRUE(requestsTo("unfollowPlayer").empty());
  EXPECT_EQ(rows("RankWidget2"), cached(BOARDS[1], Mode::Top).size());
}

TEST_F(RankTest, TheHundredthFolloweeIsRefusedWithoutARequest) {
  openRank();
  showBoard(BOARDS[1], Mode::Top);
  auto row = otherRow(false);
  ASSERT_TRUE(row);
  PlayerData* active = game::MainController::getActivePlayer();
  std::vector<FolloweeData> many;
  // Ninety-nine made-up followees fill the list, so the tapped player would be number 100. They
  // exist in the cached player alone, which means the refusal has to come from the local count.
  for (int i = 0; i < 99; ++i)
    many.push_back(FolloweeData{"F" + std::to_string(i), "F" + std::to_string(i), std::nullopt});
  active->followees = many;
  http("DELETE", "/_admin/requests");
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":")" + rowPath(*row) + R"("})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "RankFollowPlayers"; }));
  frames(2);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"RankFollowPlayerView/ActionButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "MainError"; })) << node();
  EXPECT_EQ(read("ErrorView.error"), game::MainController::getLocalizedText("rank.main.pop.followingMax"));
  EXPECT_TRUE(requestsTo("followPlayer").empty());
}

TEST_F(RankTest, ABackendFailureWhileFollowingShowsTheErrorPopUp) {
  openRank();
  showBoard(BOARDS[1], Mode::Top);
  auto row = otherRow(false);
  ASSERT_TRUE(row);
  const std::string playerId = cached(BOARDS[1], Mode::Top)[*row].playerId.value_or("");
  // Set up before the pop-up is used, so that the one follow request made by the action button is
  // the one answered with a 500.
  failNext("followPlayer", 1, 500);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":")" + rowPath(*row) + R"("})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "RankFollowPlayers"; }));
  frames(2);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"RankFollowPlayerView/ActionButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "MainError"; })) << node();
  EXPECT_FALSE(read("ErrorView.error").empty());
  // A failed request must not leave the player among the cached followees, or the next pop-up
  // would offer to unfollow.
  EXPECT_FALSE(follows(playerId));
}

TEST_F(RankTest, APlayerSwitchWhileTheTabShowsReloadsForTheNewPlayer) {
  openRank();
  showBoard(BOARDS[1], Mode::Around);
  const auto players = game::MainController::getPlayers();
  ASSERT_GE(players.size(), 2u);
  game::MainController::switchPlayerById(players[1]);
  const std::string newId = players[1].state->playerId.value_or("");
  // Rows of the previous player can still be on screen when the switch returns. Waiting for the
  // new id in the around list, which is read from whoever is active now, avoids accepting the old
  // board.
  ASSERT_TRUE(settle([&] {
    if (!loadingDone() || rows("RankWidget2") == 0) return false;
    const auto list = cached(BOARDS[1], Mode::Around);
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.playerId == newId; });
  }));
  drain();
  frames(4);
  const auto list = cached(BOARDS[1], Mode::Around);
  ASSERT_EQ(rows("RankWidget2"), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto selected = parsed(
        command(R"({"cmd":"read","path":"RankWidget2.listContainer[)" + std::to_string(i) + R"(].selectedImage"})"));
    // Checks the unmarked rows too, so a mark left over on the previous player's row fails the
    // test.
    EXPECT_STREQ(selected["tint"].GetString(), list[i].playerId == newId ? "#FFFFFFFF" : "#00000000") << i;
  }
}

}  // namespace
}  // namespace corvane
