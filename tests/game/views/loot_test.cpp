// The loot screens against the emulator: the pages list outside and inside loot with locks on what
// is not found yet, a found loot's detail tells when, the carousel keeps its page only for a
// detail's return, a grant that brings nothing new shows nothing, and a loot notification opens
// the loot's detail. The reward pop-up's choice of item is checked on its own.
#include <gtest/gtest.h>

#include <set>

#include "core/bridge/messages.h"
#include "core/bridge/native_bridge.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/views/framework/short_date.h"
#include "game/views/loot/loot_views.h"
#include "game/views/main_scene_fixture.h"

namespace corvane {
namespace {

using testing::parsed;

// One row of the reward table. ids is a comma-separated list whose order matters to the cases, and
// name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct RewardCase {
  const char* name;
  const char* ids;
  const char* shown;  // null: no item
};

class RewardLootIdTest : public ::testing::TestWithParam<RewardCase> {};

TEST_P(RewardLootIdTest, TheRewardShowsTheGrantedLootOrTheOneItsLocationNames) {
  // actionLootLocation07 is itself a known id, so being known is not enough to be shown: in the
  // first row it leads the list and lootTap7 is still the answer.
  const std::set<std::string> known{"lootTap3", "lootTap7", "lootTap12", "actionLootLocation07"};
  auto isKnown = [&](const std::string& id) { return known.count(id) > 0; };
  const auto shown = game::LootConfirmationView::rewardLootId(GetParam().ids, isKnown);
  // A null shown cannot be turned into a std::string, so the rows without an item compare with
  // nullopt in a branch of their own.
  if (GetParam().shown) EXPECT_EQ(shown, std::optional<std::string>(GetParam().shown));
  else EXPECT_EQ(shown, std::nullopt);
}

// The location's digits count as a number, so 07 and 007 both lead to lootTap7 and 12 to
// lootTap12. With "lootTap9,actionLootLocation03" the unknown lootTap9 is passed over and 03 gives
// lootTap3. Location 05 would give lootTap5, which is not in the known set, so nothing is shown.
INSTANTIATE_TEST_SUITE_P(
    GrantedIds, RewardLootIdTest,
    ::testing::Values(RewardCase{"LocationAndItsLoot", "actionLootLocation07,lootTap7", "lootTap7"},
                      RewardCase{"LootFirst", "lootTap7,actionLootLocation07", "lootTap7"},
                      RewardCase{"LocationAloneWithoutLeadingZero", "actionLootLocation12", "lootTap12"},
                      RewardCase{"AnUnknownLootFallsBackToTheLocation", "lootTap9,actionLootLocation03", "lootTap3"},
                      RewardCase{"ThreeDigits", "actionLootLocation007", "lootTap7"},
                      RewardCase{"ALocationWithoutANumber", "actionLootLocationXY", nullptr},
                      RewardCase{"ALocationOfNoKnownLoot", "actionLootLocation05", nullptr},
                      RewardCase{"OtherItemsOnly", "trophyFirstRide,mission01", nullptr},
                      RewardCase{"Nothing", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

class LootScreenTest : public testing::MainSceneTest {
 protected:
  // Waits for the node first and then for the outside grid to hold a cell for each loot, because
  // the tests tap and read cells by index as soon as this returns. It returns void because the
  // ASSERT macros need that.
  void openLoot() {
    reachHome();
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"HomeView/LootButton"})"))["ok"].GetBool());
    ASSERT_TRUE(settle([&] { return node() == "Loot"; })) << command(R"({"cmd":"screen"})");
    ASSERT_TRUE(settle([&] { return cells("LootWidget1") == game::InventoryItemController::getLoots(true).size(); }));
    frames(2);
  }
  // A page that cannot be read yet counts as 0 cells, so a settle loop around this goes on waiting
  // instead of stopping on a missing member.
  std::size_t cells(const std::string& page) {
    auto grid = parsed(command(R"({"cmd":"read","path":")" + page + R"(.gridContainer"})"));
    return grid.IsObject() && grid["ok"].GetBool() ? grid["children"].Size() : 0;
  }
  // The carousel's current page: 0 is the outside loot, 1 the inside loot.
  std::size_t page() { return parsed(command(R"({"cmd":"read","path":"LootView.scrollRect"})"))["page"].GetUint(); }
  // A path that does not resolve counts as not active, the same as an object that is switched off.
  bool active(const std::string& path) {
    auto read = parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
    return read["ok"].GetBool() && read["active"].GetBool();
  }
  // A found loot's cell has no lock object at all; one not found shows it.
  bool locked(const std::string& cell) {
    auto read = parsed(command(R"({"cmd":"read","path":")" + cell + R"(.lockIcon"})"));
    const bool present = read["ok"].GetBool();
    // The only error accepted for an absent lock is the one saying the field is not set; any other
    // error text fails the test. The error is looked at only when the read failed, since the left
    // side of the || settles the other case.
    EXPECT_TRUE(present || std::string(read["error"].GetString()).find("is not set") != std::string::npos) << cell;
    return present && read["active"].GetBool();
  }
  // index is the place in the roster, 0 being the family's first player. The frames after the
  // switch let the open pages refill before a test reads them.
  void switchTo(std::size_t index) {
    const auto players = game::MainController::getPlayers();
    ASSERT_GT(players.size(), index);
    game::MainController::switchPlayerById(players[index]);
    frames(3);
  }
};

TEST_F(LootScreenTest, ThePagesListOutsideAndInsideLootWithLocksOnWhatIsNotFound) {
  openLoot();
  // The family's first player has found all outside loot and some inside; the second none.
  for (std::size_t player : {0u, 1u}) {
    SCOPED_TRACE(player);
    switchTo(player);
    for (auto [name, external] : {std::pair{"LootWidget1", true}, std::pair{"LootWidget2", false}}) {
      // Asked again for each player and page, because isEarned answers for the player who is
      // active now.
      const auto loots = game::InventoryItemController::getLoots(external);
      ASSERT_EQ(cells(name), loots.size()) << name;
      for (std::size_t i = 0; i < loots.size(); ++i) {
        EXPECT_EQ(locked(std::string(name) + ".gridContainer[" + std::to_string(i) + "]"), !loots[i]->isEarned())
            << loots[i]->getId();
        // Pins the demo content as well as the locks. For player 0 the duck is the one loot still
        // locked; for player 1 the right side is false for each loot, so all seven cells show
        // their lock.
        EXPECT_EQ(loots[i]->isEarned(), player == 0 && loots[i]->getId() != "lootRubberDuck") << loots[i]->getId();
      }
    }
  }
  // Fixed counts, because the loops above compare the grid with the controller's own list and
  // would also pass if both were empty.
  EXPECT_EQ(cells("LootWidget1"), 4u);
  EXPECT_EQ(cells("LootWidget2"), 3u);
  EXPECT_EQ(read("LootWidget1.lootTitle"), "Outside loot");
  EXPECT_EQ(read("LootWidget2.lootTitle"), "Inside loot");
  EXPECT_TRUE(parsed(command(R"({"cmd":"read","path":"TabBarView/HomeTab"})"))["on"].GetBool());
}

TEST_F(LootScreenTest, AFoundLootsDetailTellsWhenAndOneNotFoundHidesTheDateAndDivider) {
  openLoot();
  const auto loots = game::InventoryItemController::getLoots(true);
  // Guards the dereferences below: the expected date is computed from this loot's own created
  // value, which is a string of digits until stoll reads it.
  ASSERT_TRUE(loots[0]->isEarned() && loots[0]->inventoryItem && loots[0]->inventoryItem->created);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"LootWidget1.gridContainer[0].cellButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "LootDetails"; }));
  frames(2);
  EXPECT_EQ(read("LootDetailView.lootName"), "Crystal Compass");
  EXPECT_EQ(read("LootDetailView.rewardDescription"), "Reward: 50 bonus points");
  const int64_t created = std::stoll(*loots[0]->inventoryItem->created);
  EXPECT_EQ(read("LootDetailView.foundDate"), "Found on " + game::shortDate(created, "en-US"));
  EXPECT_TRUE(active("LootDetailView.foundDateObject"));
  EXPECT_TRUE(active("LootDetailView.divider"));
  EXPECT_EQ(parsed(command(R"({"cmd":"read","path":"LootDetailView.scrollView"})"))["pages"].GetUint(), 1u);
  command(R"({"cmd":"back"})");
  frames(2);

  // The loot list stays open through the switch, so the same cell 0 now stands for a loot this
  // player has not found. The texts and objects left from the first player's detail must be
  // cleared again.
  switchTo(1);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"LootWidget1.gridContainer[0].cellButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "LootDetails"; }));
  frames(2);
  EXPECT_EQ(read("LootDetailView.foundDate"), "");
  EXPECT_FALSE(active("LootDetailView.foundDateObject"));
  EXPECT_FALSE(active("LootDetailView.divider"));
  // A detail opened again holds one panel, not one more.
  EXPECT_EQ(parsed(command(R"({"cmd":"read","path":"LootDetailView.scrollView"})"))["pages"].GetUint(), 1u);
}

TEST_F(LootScreenTest, AFoundLootIsMarkedSeenOnceWhenItsDetailShowsAndOneNotFoundNever) {
  openLoot();
  const auto loots = game::InventoryItemController::getLoots(false);
  std::optional<std::size_t> found, notFound;
  for (std::size_t i = 0; i < loots.size(); ++i) {
    // The found loot must also be unseen: one already viewed would send no report and the count
    // below would stay at 0.
    if (loots[i]->isEarned() && !loots[i]->viewed && !found) found = i;
    if (!loots[i]->isEarned() && !notFound) notFound = i;
  }
  ASSERT_TRUE(found && notFound);
  int viewedReports = 0;
  game::InventoryItemController::subscribeToUpdateViewedItemWatchers([&](const std::string&) { ++viewedReports; });
  // The found loot is opened twice and the other once. The count goes to 1 on the first opening
  // and must stay there through the second and third.
  for (std::size_t i : {*found, *found, *notFound}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"LootWidget2.gridContainer[)" + std::to_string(i) +
                               R"(].cellButton"})"))["ok"]
                    .GetBool());
    ASSERT_TRUE(settle([&] { return node() == "LootDetails"; }));
    frames(2);
    command(R"({"cmd":"back"})");
    frames(2);
  }
  EXPECT_EQ(viewedReports, 1);
  // The detail took its visibility over: the base screen's page view is not among its listeners.
  for (const auto& text : hostTexts) EXPECT_EQ(text.find("LootDetailView"), std::string::npos) << text;
}

TEST_F(LootScreenTest, ShowingTheLootStartsOnTheOutsidePageUnlessADetailReturns) {
  openLoot();
  // The title of the inside page is tapped while the outside page is in front, which moves the
  // carousel to page 1. Cell 0 of that page is then opened, so that the return has a page other
  // than the default to keep.
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"LootWidget1.insideTitle"})"))["ok"].GetBool());
  frames(2);
  ASSERT_EQ(page(), 1u);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"LootWidget2.gridContainer[0].cellButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "LootDetails"; }));
  command(R"({"cmd":"back"})");
  frames(2);
  ASSERT_EQ(node(), "Loot");
  EXPECT_EQ(page(), 1u) << "back from a detail, the page it was opened from";

  command(R"({"cmd":"back"})");
  frames(2);
  ASSERT_EQ(node(), "Main");
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"HomeView/LootButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "Loot"; }));
  frames(2);
  EXPECT_EQ(page(), 0u) << "a new visit starts outside";
}

TEST_F(LootScreenTest, AGrantThatBringsNothingNewShowsNothing) {
  openLoot();
  // The backend answers the grant with the player's state as it was.
  const auto* active = game::MainController::getActivePlayer();
  ASSERT_TRUE(active && active->state);
  // Used here with status 200, so the request succeeds and its answer is the state the player
  // already has. The game then finds no difference between before and after the grant.
  failNext("grantPlayerItems", 1, 200, json::writeCompact(*active->state));
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"LootView/CollectButton"})"))["ok"].GetBool());
  std::optional<std::string> correlationId;
  // The scan waits for a host answer that carries its own correlation id, so the id is taken from
  // the NFC_READ message the tap sent. If there were several, the last one would be used.
  for (const auto& text : hostTexts) {
    auto message = json::read<GameletMessage>(text);
    if (message.type == "NFC_READ") correlationId = message.correlationId;
  }
  ASSERT_TRUE(correlationId);
  NativeResponse response(*correlationId);
  response.type = "NFC_READ_RESULT";
  response.status = "SUCCESS";
  response.payload = R"({"payloads":["PARK-TAG-01"]})";
  NativeBridge::getInstance().processMessageFromNative(json::writeCompact(response));
  // One request shows that the tag did reach the backend; without this check the test could pass
  // because nothing had been asked at all.
  ASSERT_TRUE(settle([&] { return requestsTo("grantPlayerItems").size() == 1 && loadingDone(); }));
  auto* loot = runtime.scenes().findComponents<game::LootView>().front();
  ASSERT_TRUE(settle([&] { return !loot->isScanning(); }));
  frames(3);
  EXPECT_EQ(node(), "Loot");
  EXPECT_TRUE(parsed(command(R"({"cmd":"screen"})"))["error"].IsNull());
}

TEST_F(LootScreenTest, ALootNotificationOpensThatLootsDetail) {
  openLoot();
  // The notifications button belongs to the home view, so the loot screen has to be left first.
  command(R"({"cmd":"back"})");
  frames(2);
  ASSERT_EQ(node(), "Main");
  NotificationEntry entry("loot_collected", "lootTap2");
  entry.timestamp = 1767312000000;
  // The entry carries only the loot's id, lootTap2. The row's title and the detail must both find
  // the name Golden Gear from it.
  game::MainController::setActivePlayerNotifications({entry}, true);
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"HomeView/NotificationsButton"})"))["ok"].GetBool());
  ASSERT_TRUE(settle([&] { return node() == "MainNotifications"; }));
  frames(2);
  EXPECT_EQ(read("NotificationsView.listContainer[0].notificacionTitle"), "Loot collected: Golden Gear");
  ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"NotificationsView.listContainer[0].notificacionTitle"})"))["ok"]
                  .GetBool());
  ASSERT_TRUE(settle([&] { return node() == "LootDetails"; })) << node();
  frames(2);
  EXPECT_EQ(read("LootDetailView.lootName"), "Golden Gear");
}

}  // namespace
}  // namespace corvane
