// The trophies tab against the emulator: the list follows the catalog's achievements for the
// active player, and an earned trophy's detail marks it as seen once.
#include <gtest/gtest.h>

#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/views/main_scene_fixture.h"

namespace corvane {
namespace {

using testing::parsed;

// Works on the second player, whose mix of earned and locked trophies gives both kinds of row to
// compare.
class TrophiesTest : public testing::MainSceneTest {
 protected:
  // Returns void because the ASSERT macros leave the function with a plain return. The steps build
  // on each other: the tab can be tapped once home is reached, and the player is switched while
  // the list is showing.
  void openTrophies() {
    reachHome();
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"TabBarView/TrophiesTab"})"))["ok"].GetBool());
    ASSERT_TRUE(settle([&] { return node() == "Badges"; })) << command(R"({"cmd":"screen"})");
    frames(2);
    // The demo's first player holds every trophy; the second holds one. Switching while the list
    // shows reloads it.
    const auto players = game::MainController::getPlayers();
    ASSERT_GE(players.size(), 2u);
    game::MainController::switchPlayerById(players[1]);
    // The tests address rows by index, so they must not go on until the first row has a name to
    // read.
    ASSERT_TRUE(settle([&] { return read("TrophiesView.listContainer[0].trophyName") != "<no text>"; }));
    frames(2);
  }
  // An earned row has no lock objects at all; a locked one shows both.
  bool rowLocked(std::size_t i) {
    // Both flags start true and each lock object can only clear them. Two present and active locks
    // leave locked true, two absent ones leave unlocked true, and a mix, such as an icon without
    // its overlay, clears both and fails the check below.
    bool locked = true, unlocked = true;
    for (const char* lock : {"lockIcon", "lockOverlay"}) {
      auto read = parsed(
          command(R"({"cmd":"read","path":"TrophiesView.listContainer[)" + std::to_string(i) + "]." + lock + R"("})"));
      const bool present = read["ok"].GetBool();
      locked = locked && present && read["active"].GetBool();
      // The error text is looked at only after a failed read, and it must say the field is not
      // set, so a wrong path does not pass as an unlocked row.
      unlocked = unlocked && !present && std::string(read["error"].GetString()).find("is not set") != std::string::npos;
    }
    EXPECT_TRUE(locked || unlocked) << "row " << i;
    return locked;
  }
};

TEST_F(TrophiesTest, TheListShowsEveryAchievementWithLocksOnThoseNotEarned) {
  openTrophies();
  const auto trophies = game::InventoryItemController::getTrophies();
  ASSERT_FALSE(trophies.empty());
  auto list = parsed(command(R"({"cmd":"read","path":"TrophiesView.listContainer"})"));
  // An assertion, since the loop below pairs row i with trophy i and needs equal lengths.
  ASSERT_EQ(list["children"].Size(), trophies.size());
  // Without one trophy of each kind the lock comparison would have been tried in one direction
  // only.
  bool someEarned = false, someLocked = false;
  for (std::size_t i = 0; i < trophies.size(); ++i) {
    SCOPED_TRACE(trophies[i]->getId());
    EXPECT_EQ(read("TrophiesView.listContainer[" + std::to_string(i) + "].trophyName"),
              trophies[i]->getLocalizedName().value_or(""));
    EXPECT_EQ(rowLocked(i), !trophies[i]->isEarned());
    (trophies[i]->isEarned() ? someEarned : someLocked) = true;
  }
  EXPECT_TRUE(someEarned && someLocked) << "the second player has earned some trophies, not all";
  auto tabs = parsed(command(R"({"cmd":"read","path":"TabBarView/TrophiesTab"})"));
  EXPECT_TRUE(tabs["on"].GetBool());
}

// The first tap opens the detail and going back returns to the list. A drag with dy 0 on the same
// row must then leave the list showing after four frames.
TEST_F(TrophiesTest, ADragThatDoesNotMoveRunsNoActionArmedByAnEarlierTap) {
  openTrophies();
  const std::string row = "TrophiesView.listContainer[0].trophyName";
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":")" + row + R"("})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "BadgesDetails"; }));
  command(R"({"cmd":"back"})");
  frames(2);
  ASSERT_EQ(node(), "Badges");
  ASSERT_TRUE(parsed(command(R"({"cmd":"drag","path":")" + row + R"(","dy":0})"))["ok"].GetBool());
  frames(4);
  EXPECT_EQ(node(), "Badges");
}

TEST_F(TrophiesTest, AnEarnedTrophyIsMarkedSeenOnceAndALockedOneNever) {
  openTrophies();
  const auto trophies = game::InventoryItemController::getTrophies();
  std::optional<std::size_t> earned, locked;
  for (std::size_t i = 0; i < trophies.size(); ++i) {
    // Takes the first earned trophy not yet viewed, because one already seen would give no report
    // to count.
    if (trophies[i]->isEarned() && !trophies[i]->viewed && !earned) earned = i;
    if (!trophies[i]->isEarned() && !locked) locked = i;
  }
  ASSERT_TRUE(earned && locked);
  int viewedReports = 0;
  // Subscribed before the first tap so that both visits below are counted.
  game::InventoryItemController::subscribeToUpdateViewedItemWatchers([&](const std::string&) { ++viewedReports; });

  const std::string earnedRow = "TrophiesView.listContainer[" + std::to_string(*earned) + "].trophyName";
  // The first visit raises the count to 1 and the second must leave it there.
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":")" + earnedRow + R"("})"))["ok"].GetBool());
    ASSERT_TRUE(settle([&] { return node() == "BadgesDetails"; }));
    frames(2);
    EXPECT_EQ(read("TrophyDetailView.trophyName"), trophies[*earned]->getLocalizedName().value_or(""));
    const std::string found = read("TrophyDetailView.foundDate");
    EXPECT_FALSE(found.empty());
    // The date text comes from a template, so a leftover ${date} would mean the value was not
    // filled in.
    EXPECT_EQ(found.find("${date}"), std::string::npos) << found;
    command(R"({"cmd":"back"})");
    frames(2);
  }
  EXPECT_EQ(viewedReports, 1);
  // The detail took its visibility over: the base screen's page view is not among its listeners.
  for (const auto& text : hostTexts) EXPECT_EQ(text.find("TrophyDetailView"), std::string::npos) << text;
  auto* player = game::MainController::getActivePlayer();
  ASSERT_TRUE(player && player->viewedItemIds);
  // A count of 1 rules out both a missing id and one added again by the second visit.
  EXPECT_EQ(std::count(player->viewedItemIds->begin(), player->viewedItemIds->end(), trophies[*earned]->getId()), 1);

  // A locked trophy still opens its detail, but shows no date and leaves the report count at 1.
  command(R"({"cmd":"tap","path":"TrophiesView.listContainer[)" + std::to_string(*locked) + R"(].trophyName"})");
  ASSERT_TRUE(settle([&] { return node() == "BadgesDetails"; }));
  frames(2);
  EXPECT_EQ(read("TrophyDetailView.foundDate"), "");
  EXPECT_EQ(viewedReports, 1);
}

}  // namespace
}  // namespace corvane
