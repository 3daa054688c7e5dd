/*
 * Checks how a change between two player states becomes notifications. The first test compares
 * inventories through a static function that touches no player. The others copy the active
 * player's state, alter a copy, hand both to the detection and read the outcome from that player's
 * stored entries and active mission. The two calls take their states in opposite order:
 * getNewInventoryItems wants the old one first, detectNotificationsOnPlayerState the new one
 * first.
 */
#include "game/controllers/notification_controller.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/local_fixture.h"

namespace corvane::game {
namespace {

InventoryItem item(const std::string& id, const std::string& cls, std::optional<int64_t> count = 1) {
  InventoryItem i;
  i.id = id;
  i.itemClass = cls;
  i.count = count;
  return i;
}

PlayerState withInventory(std::vector<InventoryItem> items) {
  PlayerState s;
  s.inventoryItems = std::move(items);
  return s;
}

// Keeps the order of the items, so the comparisons built on it check order as well as content. The
// items passed in must have an id, because the optional is dereferenced directly.
std::vector<std::string> idsOf(const std::vector<InventoryItem>& items) {
  std::vector<std::string> ids;
  for (const auto& i : items) ids.push_back(*i.id);
  return ids;
}

TEST(NewInventoryItems, AddedIdsThenCountChangesAndTheFirstInventoryRule) {
  const auto duck = item("lootRubberDuck", "loot");
  const auto duckTwice = item("lootRubberDuck", "loot", 2);
  const auto trophy = item("trophyFirstRide", "achievement");
  struct Case {
    const char* name;
    std::optional<PlayerState> before;
    PlayerState after;
    // news is the result with the third argument left out, granted the result with it set to true.
    // They differ when there was no earlier inventory: a first load announces nothing, while a
    // grant reports the whole inventory as new.
    std::vector<std::string> news;
    std::vector<std::string> granted;
  };
  // New ids take precedence over raised counts. With duck going from 1 to 2 while trophy appears,
  // the answer is trophy alone; the duck is reported when its count rises and no id was added.
  const Case cases[] = {
      {"first inventory", withInventory({}), withInventory({duck, trophy}), {}, {"lootRubberDuck", "trophyFirstRide"}},
      {"no old state", std::nullopt, withInventory({duck}), {}, {"lootRubberDuck"}},
      {"one new id", withInventory({duck}), withInventory({duck, trophy}), {"trophyFirstRide"}, {"trophyFirstRide"}},
      {"a count rose",
       withInventory({duck, trophy}),
       withInventory({duckTwice, trophy}),
       {"lootRubberDuck"},
       {"lootRubberDuck"}},
      {"a new id hides count changes",
       withInventory({duck}),
       withInventory({duckTwice, trophy}),
       {"trophyFirstRide"},
       {"trophyFirstRide"}},
      {"nothing changed", withInventory({duck}), withInventory({duck}), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idsOf(NotificationController::getNewInventoryItems(c.before, c.after)), c.news);
    EXPECT_EQ(idsOf(NotificationController::getNewInventoryItems(c.before, c.after, true)), c.granted);
  }
}

class NotificationTest : public testing::LocalGameTest {
 protected:
  PlayerData& maya() { return *MainController::getActivePlayer(); }
  // Needs notificationsData to be present on the active player. A missing list reads as empty and
  // an entry without a type as an empty string, so either shows up as a failed comparison.
  std::vector<std::string> storedTypes() {
    std::vector<std::string> types;
    for (const auto& e : maya().notificationsData->notifications.value_or(std::vector<NotificationEntry>{})) {
      types.push_back(e.type.value_or(""));
    }
    return types;
  }
};

TEST_F(NotificationTest, NewItemsAreTypedByClassAndActionsAreNeverStored) {
  PlayerState before = *maya().state;
  PlayerState after = before;
  after.inventoryItems->push_back(item("perkOvercharge", "perk"));
  after.inventoryItems->push_back(item("actionMission02Unlock", "action"));
  after.inventoryItems->push_back(item("skinMidnight", "skin"));
  // Class names are matched with their case: "Perk" yields no entry although "perk" does. Of the
  // four items added here, one leaves a stored entry.
  after.inventoryItems->push_back(item("oddity", "Perk"));
  NotificationController::detectNotificationsOnPlayerState(after, before);
  EXPECT_EQ(storedTypes(), std::vector<std::string>{"perk_unlocked"});
  EXPECT_TRUE(maya().notificationsData->hasNewNotifications);
  // An action does have an entry type, so its absence from the stored list is not due to the type
  // lookup.
  EXPECT_EQ(NotificationController::getEntryType(PVuxCatalogItemClass::action, "actionMission02Unlock"),
            "item_unlocked");
}

TEST_F(NotificationTest, OnlyTheTenNewestEntriesAreStored) {
  std::vector<NotificationEntry> old;
  for (int i = 0; i < 9; ++i) old.emplace_back("new_score", std::to_string(i));
  MainController::setActivePlayerNotifications(old, false);
  // The home screen's list, read back from what the player has stored.
  EXPECT_EQ(NotificationController::getNotificationEntries().size(), 9u);
  // Moves the clock on so that the three new entries are later than the nine old ones.
  clock.advance(1000);
  PlayerState before = *maya().state;
  PlayerState after = before;
  after.inventoryItems->push_back(item("perkOvercharge", "perk"));
  after.inventoryItems->push_back(item("lootSnowGlobe", "loot"));
  after.inventoryItems->push_back(item("launcherComet", "launcher"));
  NotificationController::detectNotificationsOnPlayerState(after, before);
  auto types = storedTypes();
  // 9 old and 3 new entries make 12, which is cut to 10. The new ones stand in front in inventory
  // order, leaving seven places for old ones.
  ASSERT_EQ(types.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 3),
            (std::vector<std::string>{"perk_unlocked", "loot_collected", "standard_unlocked"}));
}

TEST_F(NotificationTest, ThePlayedActiveMissionIsClearedAndReported) {
  maya().activeMissionId = "mission03";
  PlayerState before = *maya().state;
  PlayerState unchanged = before;
  // Two equal states must leave the active mission alone; otherwise the clearing checked further
  // down would prove nothing.
  NotificationController::detectNotificationsOnPlayerState(unchanged, before);
  EXPECT_EQ(maya().activeMissionId, "mission03");
  PlayerState played = before;
  for (auto& i : *played.inventoryItems) {
    // A play shows as a higher count. An absent count is taken as 1, so it becomes 2 here.
    if (i.id == "mission03") i.count = i.count.value_or(1) + 1;
  }
  NotificationController::detectNotificationsOnPlayerState(played, before);
  EXPECT_FALSE(maya().activeMissionId);
  EXPECT_EQ(storedTypes().front(), "mission_completed");
}

TEST_F(NotificationTest, AnActiveMissionFirstSeenAfterItWasPlayedIsACompletionNotAnUnlock) {
  PlayerState before = *maya().state;
  std::erase_if(*before.inventoryItems, [](const InventoryItem& i) { return i.id == "mission03"; });
  // An empty old inventory would fall under the first-inventory rule and announce nothing,
  // whichever mission is active.
  ASSERT_FALSE(before.inventoryItems->empty()) << "an inventory that was not the first";
  PlayerState after = *maya().state;
  ASSERT_TRUE(std::any_of(after.inventoryItems->begin(), after.inventoryItems->end(),
                          [](const InventoryItem& i) { return i.id == "mission03"; }));
  struct Case {
    const char* name;
    std::optional<std::string> active;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"the active mission: completed", "mission03", {"mission_completed"}},
      {"another mission: only an unlock", "mission01", {"mission_unlocked"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the entries of the previous row; otherwise the second row would find the first row's
    // mission_completed next to its own entry.
    maya().notificationsData.reset();
    NotificationController::getActivePlayerNotifications();
    maya().activeMissionId = c.active;
    NotificationController::detectNotificationsOnPlayerState(after, before);
    EXPECT_EQ(storedTypes(), c.stored);
    // A completion clears the active mission, whereas the unlock of mission03 leaves mission01
    // active.
    EXPECT_EQ(maya().activeMissionId.has_value(), c.active != "mission03");
  }

  // One that vanished was not played.
  maya().notificationsData.reset();
  maya().activeMissionId = "mission03";
  // The states are swapped on purpose: the one without mission03 now counts as the newer.
  NotificationController::detectNotificationsOnPlayerState(before, after);
  EXPECT_EQ(maya().activeMissionId, "mission03");
}

}  // namespace
}  // namespace corvane::game
