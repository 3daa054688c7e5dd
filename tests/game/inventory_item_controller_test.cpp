/*
 * Checks the inventory controller over the demo players, with no backend involved. The fixture has
 * the item dictionary rebuilt from the loaded data and then records what the controller announces:
 * selected ids, viewed ids and rebuilds. Tests either edit the active player's data directly or go
 * through the controller, then compare the player's id lists and its update stamp with those
 * records. Items are handed out by pointer and shared between lists until the next rebuild, so a
 * flag set through one list shows in another.
 */
#include "game/controllers/inventory_item_controller.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "game/controllers/notification_controller.h"
#include "game/local_fixture.h"

namespace corvane::game {
namespace {

// Keeps the order of the list, so comparing the result with a literal checks order as well as
// content.
std::vector<std::string> idsOf(const CompleteItemList& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item->getId());
  return ids;
}

class InventoryTest : public testing::LocalGameTest {
 protected:
  // The base class has to load the demo data before the dictionary can be built from it. That
  // first build comes before the compendium subscription, so it is not counted in rebuilds.
  void SetUp() override {
    LocalGameTest::SetUp();
    InventoryItemController::updateItemDictionary();
    InventoryItemController::subscribeToUpdateSelectedItemWatchers(
        [this](const std::string& id) { selected.push_back(id); });
    InventoryItemController::subscribeToUpdateViewedItemWatchers(
        [this](const std::string& id) { viewed.push_back(id); });
    InventoryItemController::subscribeToUpdateCompendiumWatchers([this](const std::optional<int64_t>&) { ++rebuilds; });
  }
  // Looks the player up on each call and dereferences the result unchecked, so call it only while
  // the active id names an existing player.
  PlayerData& maya() { return *MainController::getActivePlayer(); }
  std::vector<std::string> selected, viewed;
  int rebuilds = 0;
};

TEST_F(InventoryTest, ClassListsAreSortedByDisplayOrder) {
  struct Case {
    const char* name;
    CompleteItemList items;
    std::size_t count;
    // Holds the id expected at the front of the list; left empty, the check is skipped for that
    // class.
    std::vector<std::string> first;
  };
  const Case cases[] = {
      {"launchers", InventoryItemController::getStandardLaunchers(), 5, {"launcherGeneral"}},
      {"skins", InventoryItemController::getSkins(), 9, {}},
      {"ultimates", InventoryItemController::getUltimateBlasters(), 4, {"ultimateGeneral"}},
      {"elementals", InventoryItemController::getElementals(), 4, {"elementalForce"}},
      {"perks", InventoryItemController::getPerks(), 8, {}},
      {"missions", InventoryItemController::getMissions(), 6, {"mission01"}},
      {"loot", InventoryItemController::getLoots(), 7, {}},
      {"trophies", InventoryItemController::getTrophies(), 9, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.items.size(), c.count);
    for (std::size_t i = 1; i < c.items.size(); ++i) {
      // Neighbours may share an order value, so only a decrease from one item to the next fails.
      EXPECT_LE(c.items[i - 1]->catalog().getOrder(), c.items[i]->catalog().getOrder());
    }
    if (!c.first.empty()) {
      EXPECT_EQ(c.items.front()->getId(), c.first.front());
    }
  }
  // The flag splits the loot in two: 4 items for true, and with 7 in total the false half must
  // hold the other 3. An item missing from both halves breaks the sum.
  auto outside = InventoryItemController::getLoots(true);
  auto inside = InventoryItemController::getLoots(false);
  EXPECT_EQ(outside.size(), 4u);
  EXPECT_EQ(outside.size() + inside.size(), InventoryItemController::getLoots().size());
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  for (const auto& item : outside) EXPECT_EQ(item->getId().rfind("lootTap", 0), 0u);
}

TEST_F(InventoryTest, SkinsByLauncherCategoryAndElement) {
  struct Case {
    const char* launcher;
    std::vector<std::string> skins;
  };
  const Case cases[] = {
      {"launcherGeneral", {"skinBananaBomb", "skinCoralReef", "skinMidnight"}},
      {"launcherFart", {"skinFartCloud", "skinSwampGas", "skinStinkBug"}},
      {"launcherPinball", {"skinPinballer", "skinTiltMaster", "skinBumperBlast"}},
      {"launcherFalcon", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.launcher);
    auto launcher = InventoryItemController::getItemById(c.launcher);
    ASSERT_TRUE(launcher);
    // Both sides are sorted before comparing, because this test is about which skins belong to a
    // launcher, not their order.
    auto skins = idsOf(InventoryItemController::getSkinsForLauncher(*launcher));
    std::sort(skins.begin(), skins.end());
    auto expected = c.skins;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(skins, expected);
  }
  // Works on a copy of the item with its own copy of the catalog entry, so that the new id does
  // not reach the compendium's shared item.
  CompleteItem suffixed = *InventoryItemController::getItemById("launcherGeneral");
  auto catalog = std::make_shared<CatalogItem>(suffixed.catalog());
  catalog->id = "launcherGeneralPlus";
  suffixed.catalogItem = catalog;
  EXPECT_TRUE(InventoryItemController::getSkinsForLauncher(suffixed).empty()) << "an extra suffix names no category";
  // The same skin is in the launcherGeneral row above, so launcher and element are independent
  // ways to find it.
  EXPECT_EQ(idsOf(InventoryItemController::getSkins(ElementalType::Freeze)), std::vector<std::string>{"skinMidnight"});
}

TEST_F(InventoryTest, SelectingTwiceNotifiesAgainWithoutChangingIdsOrStamp) {
  // Starts from an empty selection, so the exact comparisons below do not depend on what the demo
  // player had selected.
  maya().selectedItemIds = std::vector<std::string>{};
  clock.advance(1000);
  InventoryItemController::markItemAsSelected("perkSteadyAim");
  const int64_t stamped = maya().lastLocalUpdateTime;
  EXPECT_EQ(stamped, clock.unixMs());
  // Moves the clock on, so that a second stamp would differ from the first and be noticed.
  clock.advance(1000);
  InventoryItemController::markItemAsSelected("perkSteadyAim");
  EXPECT_EQ(maya().selectedItemIds, std::vector<std::string>{"perkSteadyAim"});
  EXPECT_EQ(maya().lastLocalUpdateTime, stamped);
  // The repeated call is announced although it changed nothing, so watchers must cope with
  // receiving the same id twice.
  EXPECT_EQ(selected, (std::vector<std::string>{"perkSteadyAim", "perkSteadyAim"}));
  EXPECT_TRUE(InventoryItemController::getItemById("perkSteadyAim")->selected);
  // Checks the selection through the facade's load as well; the front player is the active one,
  // since the fixture puts it first.
  EXPECT_EQ(facade->load(false).players->front().selectedItemIds, std::vector<std::string>{"perkSteadyAim"});
}

TEST_F(InventoryTest, UnselectingRemovesEveryOccurrenceAndMarksViewed) {
  // The duplicate is deliberate: removing perkDoubleTap must take out both copies and leave one id
  // of the three.
  maya().selectedItemIds = std::vector<std::string>{"perkDoubleTap", "perkSteadyAim", "perkDoubleTap"};
  // A small marker value, easily told from a clock reading, that shows whether the call stamped
  // the player.
  maya().lastLocalUpdateTime = 5;
  InventoryItemController::markItemAsUnselected("perkLuckyCharm");
  EXPECT_EQ(maya().selectedItemIds->size(), 3u);
  EXPECT_EQ(maya().lastLocalUpdateTime, 5) << "nothing to remove: no stamp";
  EXPECT_EQ(selected, std::vector<std::string>{"perkLuckyCharm"}) << "but still announced";
  InventoryItemController::markItemAsUnselected("perkDoubleTap");
  EXPECT_EQ(maya().selectedItemIds, std::vector<std::string>{"perkSteadyAim"});
  EXPECT_EQ(maya().lastLocalUpdateTime, clock.unixMs());
  // Nothing here views the item explicitly; unselecting it is what sets the flag.
  EXPECT_TRUE(InventoryItemController::getItemById("perkDoubleTap")->viewed);
}

TEST_F(InventoryTest, SelectedListsFollowCompendiumOrderNotSelectionOrder) {
  maya().selectedItemIds = std::vector<std::string>{};
  // Takes the ids from the controller, so the test relies on compendium order without spelling it
  // out. Indexes 0 and 3 exist because the demo catalog has 8 perks.
  const auto perks = idsOf(InventoryItemController::getPerks());
  // Select the last perk first.
  InventoryItemController::markItemAsSelected(perks[3]);
  // Selected as 3 then 0, but expected back as 0 then 3: the getter follows the compendium, not
  // the stored id list.
  InventoryItemController::markItemAsSelected(perks[0]);
  // Launchers and perks go through the same call, so the two getters below must each pick out
  // their own class.
  InventoryItemController::markItemAsSelected("launcherFalcon");
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedPerks()), (std::vector<std::string>{perks[0], perks[3]}));
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedStandardLaunchers()), std::vector<std::string>{"launcherFalcon"});
  EXPECT_TRUE(InventoryItemController::getSelectedSkinsByCategory(Category::fart).empty());
}

TEST_F(InventoryTest, ViewingStampsAndAnnouncesUnknownIdsDoNothing) {
  // Begins with no list at all rather than an empty one, so the first viewing has to create it.
  maya().viewedItemIds.reset();
  maya().lastLocalUpdateTime = 0;
  InventoryItemController::markItemAsViewed("lootRubberDuck");
  // Neither the unknown id nor the null item may add an entry or reach the watcher, which leaves
  // one id in both lists below.
  InventoryItemController::markItemAsViewed("noSuchItem");
  InventoryItemController::markItemAsViewed(CompleteItemPtr{});
  EXPECT_EQ(maya().viewedItemIds, std::vector<std::string>{"lootRubberDuck"});
  EXPECT_EQ(maya().lastLocalUpdateTime, clock.unixMs()) << "viewing makes the device selection count as newer";
  EXPECT_EQ(viewed, std::vector<std::string>{"lootRubberDuck"});

  // With an id that matches no player there is nobody to select for: the call must announce
  // nothing and log exactly one warning. From here on maya() must not be used.
  data().activePlayerId = "nobody";
  engine::LogCapture log;
  InventoryItemController::markItemAsSelected("perkSteadyAim");
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(log.texts(engine::LogLevel::Warning).size(), 1u);
}

TEST_F(InventoryTest, ListsHandedOutKeepTheirItemsAcrossARebuild) {
  auto before = InventoryItemController::getPerks();
  // Restarts the count, so that the two calls below account for exactly two announcements, one
  // each.
  rebuilds = 0;
  InventoryItemController::updateItemDictionary();
  InventoryItemController::reloadInventory();
  EXPECT_EQ(rebuilds, 2);
  auto after = InventoryItemController::getPerks();
  ASSERT_EQ(before.size(), after.size());
  // Same perks, different objects: a rebuild creates new items instead of updating those already
  // handed out.
  EXPECT_NE(before.front().get(), after.front().get());
  auto again = InventoryItemController::getPerks();
  InventoryItemController::markItemAsViewed(again.front());
  EXPECT_TRUE(after.front()->viewed) << "lists of one compendium share their items";
  // The older list still holds items from before the rebuild, so the new flag does not reach them.
  // Code that keeps a list must fetch it again to see changes.
  EXPECT_FALSE(before.front()->viewed);
}

// The Lab reads the compendium after a player switch; the rebuild subscriptions it made on first
// use must survive the home screen emptying the watcher lists.
TEST_F(InventoryTest, CompendiumAndNotificationsFollowTheActivePlayerAfterClearWatchers) {
  // The results are dropped on purpose; these calls count as the first use, and must come before
  // the first clearWatchers.
  InventoryItemController::getInventoryItemCompendium();
  NotificationController::getNotificationEntries();
  // Gives the second player exactly one entry, so the size check after the switch shows whose
  // notifications are returned.
  data().players->at(1).notificationsData = NotificationsData(true, {NotificationEntry("level_up", "2")});
  // The second round repeats the clearing and switching, so a subscription that survived only once
  // would be caught.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    MainController::clearWatchers();
    MainController::switchPlayerById(data().players->at(1));
    ASSERT_EQ(MainController::getActivePlayer()->state->displayName, "ZoeZap");
    // The item itself is found for either player; inventoryItem is what tells whether the active
    // one owns it.
    EXPECT_TRUE(static_cast<bool>(InventoryItemController::getItemById("trophyFirstRide")->inventoryItem));
    EXPECT_FALSE(static_cast<bool>(InventoryItemController::getItemById("lootRubberDuck")->inventoryItem))
        << "ZoeZap has no rubber duck";
    auto entries = NotificationController::getNotificationEntries();
    ASSERT_EQ(entries.size(), 1u);
    MainController::clearWatchers();
    MainController::switchPlayerById(data().players->at(0));
    EXPECT_TRUE(static_cast<bool>(InventoryItemController::getItemById("lootRubberDuck")->inventoryItem))
        << "MayaBlaze's again";
  }
}

}  // namespace
}  // namespace corvane::game
