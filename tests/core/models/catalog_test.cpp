/*
 * Checks how catalog JSON is read and written, and how catalog entries are joined with a player's
 * inventory, viewed list and selected list into items that answer questions about state, texts,
 * order and mission status. Small fixtures pin down the rules of the join, and a plain second join
 * then confirms them on seeded random data. Data runs from JSON to Catalog to compendium. Queries
 * take a ProgressView with the level and title data, or fall back on the process-wide
 * ModelContext, which the fixture that fills it clears again in TearDown.
 */
#include "core/models/catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/log.h"

using namespace corvane;

namespace {

// Reduces a list to its ids in list order, so the comparisons check the order as well as the
// membership.
std::vector<std::string> idsOf(const CompleteItemList& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item->getId());
  return out;
}

TEST(CatalogJson, RoundTripKeepsEveryDeclaredField) {
  // The text is deliberately not in the form the writer produces: the bundle has an undeclared
  // member and one category is the number 5, which reads as Category::outside. The checks
  // therefore compare written text with written text, not with this source.
  const std::string text = R"([{"class": "launcher", "id": "launcherFire", "bundle": {"any": 1}, "consumable": {},
      "catalogVersion": "v1", "displayName": "Fire", "description": "d", "isStackable": false, "isTradable": true,
      "initialLimitedEditionCount": 5,
      "customData": {"categories": ["fire", 5], "mobileApp": {"order": 3},
                     "events": [{"id": "player_created", "amountUpdate": {"amount": 1, "type": "add"},
                                 "customDataUpdates": [{"key": "state", "value": 2, "type": "set"}]}],
                     "states": [{"id": 2, "type": "unlocked", "images": ["a", "b"],
                                 "texts": [{"locale": "en-US", "name": "N", "summary": "S", "detail": "D",
                                            "rewardInfo": "R", "rarity": "legendary"}]}]}}])";
  Catalog catalog = json::read<Catalog>(text);
  ASSERT_EQ(catalog.size(), 1u);
  const CatalogItem& item = catalog[0];
  EXPECT_EQ(item.itemClass, "launcher");
  EXPECT_TRUE(item.bundle);
  EXPECT_FALSE(item.container);
  EXPECT_EQ(item.customData->categories, (std::vector<Category>{Category::fire, Category::outside}));
  EXPECT_EQ(item.customData->states->at(0).texts->at(0).rarity, Rarity::legendary);
  const std::string compact = json::writeCompact(catalog);
  // A search with rfind from position 0 can match at the start alone, so this is a prefix test.
  // The undeclared member of the bundle is gone, and the absent container is written out as null.
  EXPECT_EQ(compact.rfind(R"([{"class":"launcher","id":"launcherFire","bundle":{},"container":null,)", 0), 0u)
      << compact;
  // Reading back what was written and writing it again must change nothing. A field that the
  // reader or the writer dropped on the second pass would show up here as a difference.
  EXPECT_EQ(json::writeCompact(json::read<Catalog>(compact)), compact);
  // The same holds by way of the indented form, so the two writers may differ in layout but not in
  // content.
  EXPECT_EQ(json::writeCompact(json::read<Catalog>(json::writeIndented(catalog))), compact);
}

// Separates input that makes the whole read throw, such as a wrong container type or a non-text
// id, from input that costs only the value or the entry concerned.
TEST(CatalogJson, BadInputs) {
  struct Case {
    const char* text;
    bool fails;
  };
  const std::vector<Case> cases{
      {R"({"id": "x"})", true},                                       // not an array
      {R"([{"id": 5}])", true},                                       // id must be text
      {R"([{"customData": {"categories": ["lava"]}}])", false},       // unknown category: the item is skipped
      {R"([{"customData": {"states": {}}}])", true},                  // states must be a list
      {R"([{"isStackable": "yes"}])", true},                          // not a boolean
      {R"([{"customData": {"mobileApp": {"order": "3"}}}])", false},  // number as text reads as absent
      {R"([{"customData": {"states": [{"id": 1.5}]}}])", false},
      {R"([null, {"id": "a", "surprise": [1, 2]}])", false},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      EXPECT_THROW(json::read<Catalog>(c.text), json::ReadError) << c.text;
    } else {
      EXPECT_NO_THROW(json::read<Catalog>(c.text)) << c.text;
    }
  }
  // Not throwing says nothing about what was read. Here the text "3" and the fraction 1.5 both
  // turn out as absent values, and getOrder then turns the absent order into 0.
  Catalog lenient = json::read<Catalog>(R"([{"customData": {"mobileApp": {"order": "3"}, "states": [{"id": 1.5}]}}])");
  EXPECT_FALSE(lenient[0].customData->mobileApp->order);
  EXPECT_FALSE(lenient[0].customData->states->at(0).id);
  EXPECT_EQ(lenient[0].getOrder(), 0);
}

// A value the server has added since this build costs the one list entry that holds it.
TEST(CatalogJson, AnUnknownEnumerationValueSkipsTheEntryHoldingItWithAWarning) {
  struct Case {
    const char* name;
    const char* second;  // the middle one of three items
    // Ids expected to survive. A bad category drops the whole item and leaves two, while a bad
    // state or text is dropped inside its item and leaves all three.
    std::vector<std::string> ids;
    std::string warned;  // what the warning names; empty: none
  };
  // Good items on both sides of the one under test show that reading goes on after the skipped
  // part and that what was read before it is kept.
  const std::string ok = R"({"id": "keptBefore", "customData": {"categories": ["fire"]}})";
  const std::string after = R"({"id": "keptAfter", "customData": {"categories": ["general"]}})";
  const Case cases[] = {
      {"a new category",
       R"({"id": "skinNeon", "customData": {"categories": ["general", "neon"]}})",
       {"keptBefore", "keptAfter"},
       "\"skinNeon\""},
      {"a category number past the last",
       R"({"id": "skinNeon", "customData": {"categories": [42]}})",
       {"keptBefore", "keptAfter"},
       "42"},
      {"a new state type: only that state goes",
       R"({"id": "perkOdd", "customData": {"states": [{"id": 1, "type": "archived"}, {"id": 2, "type": "unlocked"}]}})",
       {"keptBefore", "perkOdd", "keptAfter"},
       "\"archived\""},
      {"a new rarity: only that text goes",
       R"({"id": "perkOdd", "customData": {"states": [{"id": 1, "texts": [{"locale": "en-US", "rarity": "mythic"}]}]}})",
       {"keptBefore", "perkOdd", "keptAfter"},
       "\"mythic\""},
      {"a rarity number past the last",
       R"({"id": "perkOdd", "customData": {"states": [{"id": 1, "texts": [{"rarity": -1}]}]}})",
       {"keptBefore", "perkOdd", "keptAfter"},
       "-1"},
      {"known values",
       R"({"id": "perkFine", "customData": {"categories": [8], "states": [{"type": 5}]}})",
       {"keptBefore", "perkFine", "keptAfter"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created anew for each case, so the warning count below does not include those of earlier
    // cases.
    engine::LogCapture log;
    const Catalog catalog = json::read<Catalog>("[" + ok + ", " + c.second + ", " + after + "]");
    std::vector<std::string> ids;
    for (const auto& item : catalog) ids.push_back(item.id.value_or(""));
    EXPECT_EQ(ids, c.ids);
    const auto warnings = log.texts(engine::LogLevel::Warning);
    if (c.warned.empty()) {
      EXPECT_TRUE(warnings.empty());
      continue;
    }
    // One unknown value gives one warning. The assertion also guards the access to warnings[0]
    // below.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.warned), std::string::npos) << warnings[0];
    // The warning gives the place as well as the value. The item under test is the middle one of
    // three, so its path starts with index 1.
    EXPECT_NE(warnings[0].find("$[1]"), std::string::npos) << warnings[0];
  }
  // The state of the second case's item that is known stays.
  const Catalog kept = json::read<Catalog>(
      R"([{"id": "perkOdd", "customData": {"states": [{"id": 1, "type": "archived"}, {"id": 2, "type": "unlocked"}]}}])");
  // The table above compares item ids and so cannot see which states were dropped. Of the two
  // states here, the one with the known type is left.
  ASSERT_EQ(kept[0].customData->states->size(), 1u);
  EXPECT_EQ(kept[0].customData->states->at(0).type, StateType::unlocked);
}

TEST(ItemNames, HiddenActionItemIds) {
  // The id is put between "action" and the suffix with its first letter upper-cased, so
  // "mission01" and "Mission01" name the same hidden item. A leading digit stays as it is, and an
  // empty id has no letter to change.
  EXPECT_EQ(Item::unlockItemId("mission01"), "actionMission01Unlock");
  EXPECT_EQ(Item::attemptItemId("mission01"), "actionMission01Attempt");
  EXPECT_EQ(Item::unlockItemId("Mission01"), "actionMission01Unlock");
  EXPECT_EQ(Item::unlockItemId(""), "actionUnlock");
  EXPECT_EQ(Item::unlockItemId("9lives"), "action9livesUnlock");
  // The values 0 to 8 are the nine known classes. Each must survive the way to text and back, so a
  // new class needs this bound raised.
  for (int i = 0; i <= 8; ++i) {
    auto cls = static_cast<PVuxCatalogItemClass>(i);
    EXPECT_EQ(itemClassFromString(toString(cls)), cls);
  }
  EXPECT_EQ(toString(PVuxCatalogItemClass::achievement), ItemClass::ACHIEVEMENT);
  EXPECT_EQ(toString(PVuxCatalogItemClass::ultimate), ItemClass::ULTIMATE);
  // Class names match by exact case.
  EXPECT_FALSE(itemClassFromString("Launcher"));
}

TEST(CatalogItemQueries, ElementalTypeExternalAndTexts) {
  Catalog catalog = json::read<Catalog>(R"([
      {"id": "a", "customData": {"categories": ["outside", "general", "lightning", "fire"]}},
      {"id": "b", "customData": {"categories": ["inside", "pinball"]}},
      {"id": "c", "customData": {"states": [{"id": 0, "texts": [{"locale": "es-ES", "name": "x"}]},
                                            {"id": 0, "texts": [{"locale": "en-US", "name": "second"}]}]}},
      {"id": "d"}])");
  // The categories are searched in list order: "outside" and "general" are passed over as no
  // element, and "lightning" is taken because it stands before "fire".
  EXPECT_EQ(catalog[0].getElementalType(), ElementalType::Lightning);
  EXPECT_TRUE(catalog[0].isExternal());
  EXPECT_FALSE(catalog[1].getElementalType());
  EXPECT_FALSE(catalog[1].isExternal());
  EXPECT_FALSE(catalog[3].getElementalType());
  EXPECT_FALSE(catalog[3].isExternal());
  // Only the first state with the id is looked at.
  EXPECT_FALSE(catalog[2].getLocalizedTexts(0, "en-US"));
  EXPECT_EQ(catalog[2].getLocalizedTexts(0, "es-ES")->name, "x");
  EXPECT_FALSE(catalog[3].getLocalizedTexts(0, "en-US"));
  EXPECT_EQ(categoryFromName("general"), Category::general);
  EXPECT_FALSE(categoryFromName("General"));
}

// A small catalog and a player whose inventory exercises every branch of the join.
class Compendium : public testing::Test {
 protected:
  // The entries are chosen for their differences. Two missions have an unlock action and mission01
  // has none, one launcher reacts to player_created, and "perkOwned" appears twice to show how
  // duplicates join.
  Catalog catalog = json::read<Catalog>(R"([
    {"class": "launcher", "id": "launcherGeneral", "displayName": "Trailblazer",
     "customData": {"mobileApp": {"order": 3}, "events": [{"id": "player_created"}],
                    "states": [{"id": 2, "images": ["lg", "lg_hero"],
                                "texts": [{"locale": "es-ES", "name": "Pionero"},
                                          {"locale": "en-US", "name": "Trailblazer!", "summary": "S", "detail": "D",
                                           "rewardInfo": "R"}]}]}},
    {"class": "launcher", "id": "launcherFire", "displayName": "Fire",
     "customData": {"states": [{"id": 0, "images": ["locked"], "texts": [{"locale": "en-US", "name": "Locked"}]},
                               {"id": 2, "images": ["fire"]}]}},
    {"class": "launcher", "id": "launcherFart", "displayName": "Fart", "customData": {"mobileApp": {"order": 1}}},
    {"class": "mission", "id": "mission01", "displayName": "M1"},
    {"class": "mission", "id": "mission02", "displayName": "M2"},
    {"class": "mission", "id": "mission03", "displayName": "M3"},
    {"class": "action", "id": "actionMission02Unlock"},
    {"class": "action", "id": "actionMission03Unlock"},
    {"class": "perk", "id": "perkOwned"},
    {"class": "perk", "id": "perkByLevel"},
    {"class": "perk", "id": "perkOwned", "displayName": "duplicate"}
  ])");
  // Contains near misses on purpose. One state is a number and one is text,
  // "actionMission02Attempt" has the class perk and so must not count as an attempt, "perkOwned"
  // is there with counts 3 and 8, and one entry has no catalog item.
  PlayerState state = json::read<PlayerState>(R"({"inventoryItems": [
    {"class": "launcher", "id": "launcherFire", "count": 1, "customData": [{"key": "state", "value": 5}]},
    {"class": "mission", "id": "mission01", "count": 4, "customData": [{"key": "state", "value": "2"}]},
    {"class": "action", "id": "actionMission01Attempt", "count": 6},
    {"class": "perk", "id": "actionMission02Attempt", "count": 9},
    {"class": "perk", "id": "perkOwned", "count": 3},
    {"class": "perk", "id": "perkOwned", "count": 8},
    {"class": "skin", "id": "notInCatalog"}
  ]})");
  std::vector<std::string> viewed{"mission01", "launcherFart"};
  std::vector<std::string> selected{"launcherFire"};
  // Level 2 starts at 100 points and rewards one perk and one mission, neither of which is in the
  // inventory. These two are what changes between levelOne and levelTwo.
  TitleData title = json::read<TitleData>(R"({"levels.total_points": [
      {"id": 1, "minAmount": 0}, {"id": 2, "minAmount": 100, "rewards": ["perkByLevel", "mission03"]}]})");
  ProgressView levelOne{1, &title, std::nullopt};
  ProgressView levelTwo{2, &title, std::nullopt};

  // Builds from the fixture's members as they stand, so a test can extend the catalog first. The
  // player record is a local of pointers that is gone on return, so the compendium must not refer
  // to it later.
  InventoryItemCompendium build() {
    CompendiumPlayer player{&state, &viewed, &selected};
    return InventoryItemCompendium(&catalog, &player);
  }
};

TEST_F(Compendium, JoinsEveryCatalogEntryInCatalogOrder) {
  InventoryItemCompendium compendium = build();
  // The catalog decides the size: duplicates each get an item, and the inventory entry that has no
  // catalog entry gets none.
  ASSERT_EQ(compendium.list.size(), catalog.size());
  EXPECT_EQ(idsOf(compendium.list)[0], "launcherGeneral");
  EXPECT_EQ(compendium.getItemById("notInCatalog"), nullptr);

  auto fire = compendium.getItemById("launcherFire");
  ASSERT_TRUE(fire && fire->inventoryItem);
  EXPECT_TRUE(fire->selected);
  EXPECT_FALSE(fire->viewed);
  EXPECT_FALSE(fire->isLockable);
  EXPECT_TRUE(compendium.getItemById("launcherFart")->viewed);
  EXPECT_FALSE(compendium.getItemById("launcherFart")->inventoryItem);

  // Both catalog entries with one id match the first inventory entry.
  auto perks = compendium.getListFilteredByClass("perk");
  ASSERT_EQ(perks.size(), 3u);
  EXPECT_EQ(perks[0]->inventoryItem->count, 3);
  EXPECT_EQ(perks[2]->inventoryItem->count, 3);
  EXPECT_EQ(perks[2]->catalogItem->displayName, "duplicate");
  // Compares pointers, not contents: both items refer to one and the same inventory object.
  EXPECT_EQ(perks[0]->inventoryItem, perks[2]->inventoryItem);
  EXPECT_EQ(perks[0]->knownClass, PVuxCatalogItemClass::perk);
}

TEST_F(Compendium, ClassesOutsideTheNineFilterByText) {
  catalog.push_back(json::read<CatalogItem>(R"({"class": "bonus", "id": "b1"})"));
  catalog.push_back(json::read<CatalogItem>(R"({"id": "classless"})"));
  InventoryItemCompendium compendium = build();
  // "bonus" has no enumerator, so knownClass stays empty and the filter must compare the class
  // text itself.
  EXPECT_EQ(idsOf(compendium.getListFilteredByClass("bonus")), std::vector<std::string>{"b1"});
  EXPECT_EQ(idsOf(compendium.getListByIdsAndClass({"b1"}, "bonus")), std::vector<std::string>{"b1"});
  EXPECT_FALSE(compendium.getItemById("b1")->knownClass);
  // An entry without a class is not the same as one with an empty class, so asking for "" finds
  // nothing.
  EXPECT_TRUE(compendium.getListFilteredByClass("").empty());
  EXPECT_EQ(compendium.getListFilteredByClass(PVuxCatalogItemClass::mission).size(), 3u);
}

TEST_F(Compendium, LockableAndAttemptCounters) {
  InventoryItemCompendium compendium = build();
  // An item is lockable if it reacts to player_created, or if the player does not own it and the
  // catalog has its unlock action. Attempts are the count of the inventory entry of class action
  // that bears the item's attempt id.
  struct Case {
    const char* id;
    bool lockable;
    int64_t attempts;
  };
  for (const Case& c : std::vector<Case>{{"launcherGeneral", true, 0},  // player_created
                                         {"mission01", false, 6},       // owned, so the unlock item is not looked for
                                         {"mission02", true, 0},        // attempt entry is not of class action
                                         {"mission03", true, 0},
                                         {"launcherFart", false, 0}}) {
    auto item = compendium.getItemById(c.id);
    ASSERT_TRUE(item) << c.id;
    EXPECT_EQ(item->isLockable, c.lockable) << c.id;
    EXPECT_EQ(item->getTimesAttempted(), c.attempts) << c.id;
  }
  // Successes are one less than the inventory count: 4 gives 3 and 1 gives 0. Without an inventory
  // entry the answer is 0, not -1.
  EXPECT_EQ(compendium.getItemById("mission01")->getTimesSucceeded(), 3);
  EXPECT_EQ(compendium.getItemById("launcherFire")->getTimesSucceeded(), 0);
  EXPECT_EQ(compendium.getItemById("launcherFart")->getTimesSucceeded(), 0);
}

TEST_F(Compendium, EarnedAndCurrentState) {
  InventoryItemCompendium compendium = build();
  struct Case {
    const char* id;
    bool earnedAtOne;
    int32_t stateAtOne;
    bool earnedAtTwo;
    int32_t stateAtTwo;
  };
  // A state stored in the inventory is used first. Otherwise an unearned item that is lockable or
  // no mission has state 0, an earned mission has 1 and other earned items have 2. So at level 2,
  // perkByLevel goes from 0 to 2 but mission03 from 0 to 1.
  for (const Case& c : std::vector<Case>{
           {"launcherGeneral", true, 2, true, 2},  // player_created, no inventory
           {"launcherFire", true, 5, true, 5},     // inventory state wins, even one the catalog lacks
           {"launcherFart", false, 0, false, 0},
           {"mission01", true, 2, true, 2},  // state given as text
           {"mission02", false, 0, false, 0},
           {"mission03", false, 0, true, 1},  // lockable mission earned by level
           {"perkByLevel", false, 0, true, 2},
           {"perkOwned", true, 2, true, 2},
       }) {
    auto item = compendium.getItemById(c.id);
    ASSERT_TRUE(item) << c.id;
    EXPECT_EQ(item->isEarned(levelOne), c.earnedAtOne) << c.id;
    EXPECT_EQ(item->getCurrentStateId(levelOne), c.stateAtOne) << c.id;
    EXPECT_EQ(item->isEarned(levelTwo), c.earnedAtTwo) << c.id;
    EXPECT_EQ(item->getCurrentStateId(levelTwo), c.stateAtTwo) << c.id;
  }
}

TEST_F(Compendium, UnlockableMissionKeepsTheDefaultState) {
  catalog.push_back(json::read<CatalogItem>(R"({"class": "mission", "id": "mission04"})"));
  // The compendium is a temporary that ends with this statement. The returned item is shared, so
  // it can still be queried.
  auto mission = build().getItemById("mission04");
  EXPECT_FALSE(mission->isLockable);
  EXPECT_FALSE(mission->isEarned(levelTwo));
  EXPECT_EQ(mission->getCurrentStateId(levelTwo), 1);
  // State and status part here: a mission without an unlock action has state 1 although it is not
  // earned, while the status goes by whether it is earned and so says locked.
  EXPECT_EQ(MissionStatus::getMissionStatus(*mission, levelTwo), MissionStatus::LOCKED);
}

TEST_F(Compendium, TextsAndImagesFollowTheCurrentState) {
  InventoryItemCompendium compendium = build();
  auto general = compendium.getItemById("launcherGeneral");
  // The English text is found by its locale although the Spanish one stands before it in the list.
  EXPECT_EQ(general->getLocalizedName(levelOne), "Trailblazer!");
  EXPECT_EQ(general->getLocalizedSummary(levelOne), "S");
  EXPECT_EQ(general->getLocalizedDetail(levelOne), "D");
  EXPECT_EQ(general->getLocalizedRewardInfo(levelOne), "R");
  EXPECT_EQ(general->getImages(levelOne), (std::vector<std::string>{"lg", "lg_hero"}));

  // State 5 is not in the catalog: the display name, no images.
  auto fire = compendium.getItemById("launcherFire");
  // The catalog has states 0 and 2 for this item. Neither stands in for the missing state 5, so
  // the "Locked" text and the "fire" image must not appear.
  EXPECT_EQ(fire->getLocalizedName(levelOne), "Fire");
  EXPECT_FALSE(fire->getLocalizedSummary(levelOne));
  EXPECT_FALSE(fire->getImages(levelOne));

  auto fart = compendium.getItemById("launcherFart");
  EXPECT_EQ(fart->getLocalizedName(levelOne), "Fart");
  EXPECT_FALSE(fart->getImages(levelOne));

  // An item without a catalog entry answers with empty values, so a caller does not have to check
  // for one before asking.
  CompleteItem bare;
  EXPECT_EQ(bare.getId(), "");
  EXPECT_FALSE(bare.getLocalizedName(levelOne));
  EXPECT_FALSE(bare.getImages(levelOne));
  EXPECT_EQ(bare.getCurrentStateId(ProgressView{}), 0);
}

TEST_F(Compendium, ListsByClassIdsAndOrder) {
  InventoryItemCompendium compendium = build();
  EXPECT_EQ(idsOf(compendium.getListFilteredByClass("launcher")),
            (std::vector<std::string>{"launcherGeneral", "launcherFire", "launcherFart"}));
  // Orders 3, absent and 1 sort as absent (0), 1, 3.
  EXPECT_EQ(idsOf(compendium.getSortedListFilteredByClass("launcher")),
            (std::vector<std::string>{"launcherFire", "launcherFart", "launcherGeneral"}));
  // The overload with the class value and a sort flag must agree with the one that takes text.
  EXPECT_EQ(idsOf(compendium.getListFilteredByClass(PVuxCatalogItemClass::launcher, true)),
            idsOf(compendium.getSortedListFilteredByClass("launcher")));
  EXPECT_TRUE(compendium.getListFilteredByClass("Launcher").empty());

  // The result follows catalog order, not the order of the ids asked for, and launcherFire drops
  // out because of its class.
  EXPECT_EQ(idsOf(compendium.getListByIdsAndClass({"mission03", "mission01", "launcherFire"}, "mission")),
            (std::vector<std::string>{"mission01", "mission03"}));
  auto sorted = compendium.getSortedListFilteredByClass("launcher");
  // The order comes from the list that is filtered, here the sorted one. An id without an item is
  // skipped and leaves no gap.
  EXPECT_EQ(idsOf(InventoryItemCompendium::getFilteredListByIds(sorted, {"launcherGeneral", "launcherFire", "zzz"})),
            (std::vector<std::string>{"launcherFire", "launcherGeneral"}));
}

TEST_F(Compendium, ListsShareTheirItemsAndOutliveARebuild) {
  InventoryItemCompendium compendium = build();
  auto launchers = compendium.getListFilteredByClass("launcher");
  // In catalog order, launchers[2] is launcherFart and launchers[1] is launcherFire. The lookups
  // below find the same objects by id, so a change through a list is seen by the compendium, and
  // the other way round.
  launchers[2]->select();
  launchers[1]->markAsViewed();
  EXPECT_TRUE(compendium.getItemById("launcherFart")->selected);
  EXPECT_TRUE(compendium.getItemById("launcherFire")->viewed);
  EXPECT_EQ(selected, std::vector<std::string>{"launcherFire"});  // the player's lists are untouched
  compendium.getItemById("launcherFire")->unselect();
  EXPECT_FALSE(launchers[1]->selected);

  // A rebuild makes new items from the player's unchanged lists, so the selection of launcherFart
  // is gone from the compendium. The old list still holds the earlier item with its mark.
  compendium = build();
  EXPECT_TRUE(launchers[2]->selected);
  EXPECT_FALSE(compendium.getItemById("launcherFart")->selected);
}

TEST_F(Compendium, ItemsShareTheCatalogAndKeepItAlive) {
  auto shared = std::make_shared<const Catalog>(catalog);
  CompendiumPlayer player{&state, &viewed, &selected};
  InventoryItemCompendium compendium(shared, &player);
  ASSERT_EQ(compendium.list.size(), shared->size());
  // With a shared catalog the items point into that very vector. Equal addresses prove that the
  // entries were not copied.
  for (std::size_t i = 0; i < shared->size(); ++i) EXPECT_EQ(compendium.list[i]->catalogItem.get(), &(*shared)[i]);

  // A copied catalog outlives its source; a list outlives its compendium and catalog.
  CompleteItemList launchers;
  {
    auto source = std::make_unique<Catalog>(catalog);
    // A plain pointer carries no ownership, so this constructor has to copy the catalog. The
    // source is destroyed on the next line, before the items are used.
    InventoryItemCompendium copied(source.get(), &player);
    source.reset();
    launchers = copied.getListFilteredByClass("launcher");
  }
  shared.reset();
  // Drops the other compendium too, so the launchers list is now all that keeps its items and
  // their catalog entries alive.
  compendium = InventoryItemCompendium();
  ASSERT_EQ(launchers.size(), 3u);
  EXPECT_EQ(launchers[0]->getLocalizedName(levelOne), "Trailblazer!");
}

TEST_F(Compendium, AbsentCatalogOrPlayer) {
  // The typed arguments select the three constructors in turn, and an absent catalog must give an
  // empty list in each.
  EXPECT_TRUE(InventoryItemCompendium(static_cast<const Catalog*>(nullptr), nullptr).list.empty());
  EXPECT_TRUE(InventoryItemCompendium(std::shared_ptr<const Catalog>(), nullptr).list.empty());
  EXPECT_TRUE(InventoryItemCompendium(std::optional<Catalog>{}, nullptr).list.empty());

  InventoryItemCompendium anonymous(&catalog, nullptr);
  ASSERT_EQ(anonymous.list.size(), catalog.size());
  for (const auto& item : anonymous.list) {
    EXPECT_FALSE(item->inventoryItem) << item->getId();
    EXPECT_FALSE(item->viewed || item->selected) << item->getId();
  }
  // Without a player there is no inventory entry, so the unlock action in the catalog is enough to
  // make the mission lockable.
  EXPECT_TRUE(anonymous.getItemById("mission02")->isLockable);

  // A player record may be present while its inventory and both lists are absent. The join still
  // gives one item per catalog entry.
  PlayerState noInventory;
  CompendiumPlayer empty{&noInventory, nullptr, nullptr};
  EXPECT_EQ(InventoryItemCompendium(&catalog, &empty).list.size(), catalog.size());
}

TEST_F(Compendium, PlayerRecordsAdaptWithOptionalMembers) {
  // Mixes optional members with a plain vector, since the adapter has to take both. The absent
  // viewed list reads as nothing viewed.
  struct LocalPlayer {
    std::optional<PlayerState> state;
    std::optional<std::vector<std::string>> viewedItemIds;
    std::vector<std::string> selectedItemIds;
  } local{state, std::nullopt, {"mission01"}};
  // The adapted record holds pointers into local, so local has to live until the compendium has
  // been built.
  CompendiumPlayer player = CompendiumPlayer::of(local);
  InventoryItemCompendium compendium(&catalog, &player);
  EXPECT_TRUE(compendium.getItemById("mission01")->selected);
  EXPECT_FALSE(compendium.getItemById("mission01")->viewed);
  EXPECT_TRUE(compendium.getItemById("launcherFire")->inventoryItem);
}

TEST_F(Compendium, MissionStatus) {
  InventoryItemCompendium compendium = build();
  auto withMission = [&](const char* id) { return ProgressView{2, &title, std::string(id)}; };
  struct Case {
    const char* id;
    ProgressView view;
    std::string_view status;
  };
  // The status is decided in order: the active mission first, then a completed one, then one that
  // is not earned. An earned mission is newly unlocked until it is viewed. Hence mission01 with
  // its stored state 2 is completed, but active while it is the current mission.
  for (const Case& c : std::vector<Case>{
           {"mission01", levelOne, MissionStatus::COMPLETED},
           {"mission01", withMission("mission01"), MissionStatus::ACTIVE},  // active beats completed
           {"mission02", levelTwo, MissionStatus::LOCKED},
           {"mission02", withMission("mission02"), MissionStatus::ACTIVE},
           {"mission03", levelOne, MissionStatus::LOCKED},
           {"mission03", levelTwo, MissionStatus::NEWLY_UNLOCKED},
       }) {
    auto item = compendium.getItemById(c.id);
    EXPECT_EQ(MissionStatus::getMissionStatus(*item, c.view), c.status) << c.id;
  }
  auto mission03 = compendium.getItemById("mission03");
  // The view stays the same, so the viewed mark alone turns newly unlocked into unlocked.
  mission03->markAsViewed();
  EXPECT_EQ(MissionStatus::getMissionStatus(*mission03, levelTwo), MissionStatus::UNLOCKED);
  EXPECT_FALSE(MissionStatus::isActive(*mission03, withMission("mission01")));
}

// The queries without a view read the game state the game layer installs.
class InstalledContext : public Compendium {
 protected:
  // 150 points reach the 100 needed for level 2 but say nothing of an inventory, so what is earned
  // below comes from the level.
  PlayerState active = json::read<PlayerState>(R"({"statistics": [{"id": "total_points", "amount": 150}]})");
  void SetUp() override {
    ModelContext& context = ModelContext::current();
    // The callbacks capture this fixture, so they must not stay installed after it is destroyed.
    // TearDown therefore replaces the whole context.
    context.titleData = [this] { return &title; };
    context.activePlayerState = [this] { return &active; };
    context.activeMissionId = [] { return std::optional<std::string>("mission02"); };
  }
  void TearDown() override { ModelContext::current() = ModelContext{}; }
};

TEST_F(InstalledContext, UsesTheActivePlayersLevelForEveryCompendium) {
  ProgressView view = ProgressView::current();
  EXPECT_EQ(view.activePlayerLevel, 2);
  EXPECT_EQ(view.titleData, &title);

  // The compendium was built without a player, yet perkByLevel counts as earned: the level comes
  // from the installed context and not from the join.
  InventoryItemCompendium anonymous(&catalog, nullptr);
  EXPECT_TRUE(anonymous.getItemById("perkByLevel")->isEarned());
  EXPECT_EQ(anonymous.getItemById("mission03")->getCurrentStateId(), 1);
  EXPECT_EQ(MissionStatus::getMissionStatus(*anonymous.getItemById("mission02")), MissionStatus::ACTIVE);
  EXPECT_EQ(MissionStatus::getMissionStatus(*anonymous.getItemById("mission03")), MissionStatus::NEWLY_UNLOCKED);

  // The same items are asked again after the context is cleared. Their answers change, so the
  // progress is looked up when a query is made and not kept from the build.
  ModelContext::current() = ModelContext{};
  EXPECT_EQ(ProgressView::current().activePlayerLevel, 0);
  EXPECT_FALSE(anonymous.getItemById("perkByLevel")->isEarned());
  // This launcher is earned through player_created, which needs no level, so its state and text
  // stay available without a context.
  EXPECT_EQ(anonymous.getItemById("launcherGeneral")->getLocalizedName(), "Trailblazer!");
}

}  // namespace

namespace {

TEST(CompendiumSort, AscendingByOrderWithEqualOrdersInCatalogOrder) {
  struct Case {
    const char* name;
    std::vector<std::optional<int64_t>> orders;  // per catalog position; none: no "order"
    std::vector<int> expected;                   // catalog positions in sorted order
  };
  // In the second case the orders 2, 1, 2, 1, 0 put position 4 first, then 1 and 3, then 0 and 2,
  // with ties in catalog order. The extreme values rule out comparing by subtraction, since
  // INT64_MAX minus INT64_MIN overflows.
  const std::vector<Case> cases{
      {"absent counts as zero", {3, std::nullopt, 1}, {1, 2, 0}},
      {"equal orders keep catalog order", {2, 1, 2, 1, 0}, {4, 1, 3, 0, 2}},
      {"negative orders", {-1, -7, 0}, {1, 0, 2}},
      {"sparse orders", {1000000000000, -5, 0, 1000000000000, 7}, {1, 2, 4, 0, 3}},
      {"extreme orders", {INT64_MAX, INT64_MIN, 0}, {1, 2, 0}},
      {"single", {5}, {0}},
  };
  for (const auto& c : cases) {
    Catalog catalog;
    for (std::size_t i = 0; i < c.orders.size(); ++i) {
      CatalogItem item;
      item.itemClass = "perk";
      item.id = "p" + std::to_string(i);
      item.customData = CustomData{};
      // An absent order is made by leaving out the whole mobileApp part, so the sort key must cope
      // with that as well.
      if (c.orders[i]) item.customData->mobileApp = MobileApp{c.orders[i]};
      catalog.push_back(item);
    }
    std::vector<std::string> expected;
    for (int i : c.expected) expected.push_back("p" + std::to_string(i));
    InventoryItemCompendium compendium(&catalog, nullptr);
    EXPECT_EQ(idsOf(compendium.getSortedListFilteredByClass("perk")), expected) << c.name;
  }
}

}  // namespace

namespace {

// The join spelled out as plain scans and ordered maps over the same records, to hold the indexed
// one against on lists far larger than a hand-written fixture.
struct ScannedJoin {
  std::optional<std::size_t> entry;    // inventory position
  std::optional<std::size_t> attempt;  // inventory position
  bool lockable = false;
  bool viewed = false;
  bool selected = false;
};

// Works out the expected join with standard containers, which makes its rules easy to check by
// eye. The player must have an inventory, even if an empty one, because it is dereferenced without
// a test.
std::vector<ScannedJoin> joinByScanning(const Catalog& catalog, const PlayerState& player,
                                        const std::vector<std::string>& viewed,
                                        const std::vector<std::string>& selected) {
  const auto& inventory = *player.inventoryItems;
  std::map<std::string, std::size_t> firstEntry;
  std::map<std::string, std::size_t> firstAction;
  for (std::size_t k = 0; k < inventory.size(); ++k) {
    if (!inventory[k].id) continue;
    // A map's emplace keeps the existing value, so the first entry with an id wins. The first
    // action is tracked apart from it, because an earlier entry with the same id may have another
    // class.
    firstEntry.emplace(*inventory[k].id, k);
    if (inventory[k].hasClass(ItemClass::ACTION)) firstAction.emplace(*inventory[k].id, k);
  }
  std::set<std::string> catalogActions;
  for (const auto& item : catalog) {
    if (item.id && item.hasClass(ItemClass::ACTION)) catalogActions.insert(*item.id);
  }
  auto find = [](const std::map<std::string, std::size_t>& map, const std::string& id) -> std::optional<std::size_t> {
    auto it = map.find(id);
    return it == map.end() ? std::nullopt : std::optional<std::size_t>(it->second);
  };
  auto listed = [](const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  std::vector<ScannedJoin> out;
  for (const auto& item : catalog) {
    const std::string id = item.id.value_or("");
    ScannedJoin join;
    // Catalog items without an id must not match inventory entries whose id is the empty string.
    // The random data contains both, so this test on item.id matters.
    if (item.id) join.entry = find(firstEntry, id);
    // The attempt lookup has no such condition: an item without an id searches for the attempt id
    // built from an empty string.
    join.attempt = find(firstAction, Item::attemptItemId(id));
    join.lockable = item.hasEvent(ItemEvent::PLAYER_CREATED) ||
                    (!join.entry && catalogActions.count(Item::unlockItemId(id)) > 0);
    join.viewed = item.id && listed(viewed, id);
    join.selected = item.id && listed(selected, id);
    out.push_back(join);
  }
  return out;
}

// Ids that differ only in the case of their first letter, start with no letter, are empty or are
// longer than a short string keeps inline, and the unlock and attempt ids named after them, whole
// or cut short.
struct RandomPlayerAndCatalog {
  Catalog catalog;
  PlayerState player;
  std::vector<std::string> viewed;
  std::vector<std::string> selected;

  // The data depends on the seed and on the order of the draws, so adding, removing or moving a
  // draw changes all the data that follows it.
  RandomPlayerAndCatalog(unsigned seed, std::size_t catalogSize, std::size_t inventorySize, std::size_t poolSize) {
    std::mt19937 random(seed);
    // Takes the remainder of the raw generator output, whose sequence the standard fixes, while a
    // library distribution may differ between platforms. The argument must not be 0.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // Starting with the empty id makes sure that the pool is never empty when anyId picks from it.
    std::vector<std::string> pool{""};
    for (std::size_t k = 0; k < poolSize; ++k) {
      const std::string n = std::to_string(k);
      // "item" and "Item" with the same number are different ids but give the same unlock and
      // attempt ids, so several catalog items can share one action.
      pool.insert(pool.end(), {"item" + n, "Item" + n, "7item" + n, "aMuchLongerItemIdentifier" + n});
    }
    auto anyId = [&]() -> std::optional<std::string> {
      const std::string& base = pool[pick(pool.size())];
      // Of 20 equally likely draws, 1 gives no id, 2 an unlock id, 2 an attempt id, 2 a near miss
      // and the other 13 a plain id.
      switch (pick(20)) {
        case 0: return std::nullopt;
        case 1:
        case 2: return Item::unlockItemId(base);
        case 3:
        case 4: return Item::attemptItemId(base);
        case 5: return "action" + base + "Unlock";  // the stem is not upper-cased
        // The prefix and the suffix without its first character: it looks much like an unlock id
        // but must not match one.
        case 6: return std::string(ItemClass::ACTION) + std::string(Item::ITEM_UNLOCK_SUFFIX).substr(1);
        default: return base;
      }
    };
    // Listing "action" twice doubles its share, since unlock and attempt entries count only with
    // that class. "Action" and the empty class must not be taken for it.
    const std::vector<std::optional<std::string>> classes{"mission", "action", "action",    "perk",
                                                          "Action",  "",       std::nullopt};
    for (std::size_t i = 0; i < catalogSize; ++i) {
      CatalogItem item;
      item.id = anyId();
      item.itemClass = classes[pick(classes.size())];
      item.customData = CustomData{};
      item.customData->mobileApp = MobileApp{static_cast<int64_t>(pick(5))};
      if (pick(8) == 0)
        item.customData->events = std::vector<ItemEvent>{ItemEvent{std::string(ItemEvent::PLAYER_CREATED)}};
      // This draw may replace the event set just above. An item with some other event must not
      // count as created with the player.
      if (pick(16) == 0) item.customData->events = std::vector<ItemEvent>{ItemEvent{std::string("other")}};
      catalog.push_back(std::move(item));
    }
    player.inventoryItems.emplace();
    for (std::size_t k = 0; k < inventorySize; ++k) {
      InventoryItem entry;
      entry.id = anyId();
      entry.itemClass = classes[pick(classes.size())];
      // The instance id is unique, and the count repeats the inventory position. checkJoin relies
      // on both to tell which entry an item was joined with.
      entry.instanceId = "entry" + std::to_string(k);
      entry.count = static_cast<int64_t>(k);
      // States of every kind the reading tells apart: small numbers, one beyond 32 bits, a number
      // as text, and none.
      switch (pick(6)) {
        case 0: break;
        case 1:
          // The value 2 to the power of 40 does not fit in 32 bits, so it must not be used as a
          // state.
          entry.customData = std::vector<KeyValueData>{KeyValueData("state", KeyValueData::numberValue(1LL << 40))};
          break;
        case 2:
          entry.customData = std::vector<KeyValueData>{KeyValueData("state", KeyValueData::stringValue("3"))};
          break;
        default:
          entry.customData = std::vector<KeyValueData>{
              KeyValueData("other", KeyValueData::numberValue(9)),
              KeyValueData("state", KeyValueData::numberValue(static_cast<int64_t>(pick(4))))};
      }
      player.inventoryItems->push_back(std::move(entry));
    }
    for (const auto& id : pool) {
      // Drawn separately, so an id can be in both lists, in one or in neither.
      if (pick(4) == 0) viewed.push_back(id);
      if (pick(9) == 0) selected.push_back(id);
    }
    // An id that belongs to no catalog item must have no effect on the join.
    viewed.push_back("notInAnyList");
  }
};

// Every field of every item against the scanned join; the state read when the compendium was
// built against the one its entry gives now.
void checkJoin(const InventoryItemCompendium& compendium, const Catalog& catalog, const RandomPlayerAndCatalog& data) {
  const std::vector<ScannedJoin> expected = joinByScanning(catalog, data.player, data.viewed, data.selected);
  // A fatal assertion, because the loop below uses the expected size to index both lists.
  ASSERT_EQ(compendium.list.size(), expected.size());

  // Which inventory entry a copy came from, and that items naming one entry share one copy.
  std::map<std::string, const InventoryItem*> copyOf;
  auto sourceOf = [&](const std::shared_ptr<const InventoryItem>& copy) -> std::optional<std::size_t> {
    if (!copy) return std::nullopt;
    // The first item seen with an instance id records the address of its inventory object. A later
    // item with the same id must show the same address.
    auto [it, added] = copyOf.emplace(*copy->instanceId, copy.get());
    EXPECT_EQ(it->second, copy.get()) << *copy->instanceId;
    // The generator stored the position as the count, so this turns a joined entry back into the
    // index that the scan gives.
    return static_cast<std::size_t>(*copy->count);
  };
  const ProgressView noLevels{};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const CompleteItem& item = *compendium.list[i];
    const CatalogItem& entry = catalog[i];
    const std::string where = "item " + std::to_string(i) + " id " + entry.id.value_or("(none)");
    // Compares addresses, so the caller must pass the very catalog object that the compendium was
    // built on and not an equal copy.
    EXPECT_EQ(item.catalogItem.get(), &entry) << where;
    EXPECT_EQ(item.knownClass, entry.itemClass ? itemClassFromString(*entry.itemClass) : std::nullopt) << where;
    EXPECT_EQ(item.order, entry.getOrder()) << where;
    EXPECT_EQ(item.createdWithPlayer, entry.hasEvent(ItemEvent::PLAYER_CREATED)) << where;
    EXPECT_EQ(sourceOf(item.inventoryItem), expected[i].entry) << where;
    EXPECT_EQ(sourceOf(item.inventoryItemAttempt), expected[i].attempt) << where;
    EXPECT_EQ(item.isLockable, expected[i].lockable) << where;
    EXPECT_EQ(item.viewed, expected[i].viewed) << where;
    EXPECT_EQ(item.selected, expected[i].selected) << where;

    int32_t state = 0;
    const auto stored = item.inventoryItem ? item.inventoryItem->getCurrentStateId() : std::nullopt;
    // The value must survive the cast to 32 bits. A stored 2 to the power of 40 does not, so the
    // state is worked out as if none were stored.
    if (stored && *stored == static_cast<int32_t>(*stored)) {
      state = static_cast<int32_t>(*stored);
    } else {
      const bool mission = entry.hasClass(ItemClass::MISSION);
      const bool earned = item.createdWithPlayer || item.inventoryItem;
      // Without levels, being earned means created with the player or owned. A mission that is not
      // lockable gets 1, any other mission 1 or 0, and an item of another class 2 or 0.
      state = mission && !item.isLockable ? 1 : (earned ? (mission ? 1 : 2) : 0);
    }
    EXPECT_EQ(item.getCurrentStateId(noLevels), state) << where;
  }
}

TEST(CompendiumJoin, MatchesAPlainScanOfTheSameRecords) {
  struct Case {
    const char* name;
    unsigned seed;
    std::size_t catalogSize;
    std::size_t inventorySize;
    std::size_t poolSize;
  };
  const std::vector<Case> cases{
      {"a few of each", 1, 30, 20, 4},
      {"ids repeat in both lists", 2, 400, 600, 10},
      {"lists larger than any cache line of slots", 3, 4000, 2500, 900},
      {"no inventory", 4, 200, 0, 60},
      {"no catalog", 5, 0, 80, 20},
  };
  // One index of each catalog serves the joins of every player, here two: the case's own and a
  // second one drawn over the same ids.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RandomPlayerAndCatalog data(c.seed, c.catalogSize, c.inventorySize, c.poolSize);
    // Drawn without a catalog, since only the player's part is used. The same pool size gives the
    // same pool of ids, so many of them match the first catalog.
    const RandomPlayerAndCatalog other(c.seed + 100, 0, c.inventorySize, c.poolSize);
    const auto catalog = std::make_shared<const Catalog>(data.catalog);
    const CatalogIndex index(catalog);
    // The first player comes round again at the end, which would reveal whether joining the second
    // one had left something behind in the shared index.
    for (const RandomPlayerAndCatalog* who : {&data, &other, &data}) {
      const CompendiumPlayer player{&who->player, &who->viewed, &who->selected};
      checkJoin(InventoryItemCompendium(index, &player), *catalog, *who);
    }
    const CompendiumPlayer player{&data.player, &data.viewed, &data.selected};
    // The same join straight from the catalog, with no index made beforehand, must give the same
    // items.
    checkJoin(InventoryItemCompendium(catalog, &player), *catalog, data);
  }
}

TEST(CompendiumJoin, ClassListsMatchAScanOfTheItems) {
  const RandomPlayerAndCatalog data(7, 3000, 1000, 300);
  Catalog catalog = data.catalog;
  // "action" is left out, so its list must come out empty. "Perk" and the absent class belong to
  // no known class and must not turn up in any of the lists.
  const std::vector<std::optional<std::string>> classes{"perk", "mission",  "achievement", "loot", "launcher",
                                                        "skin", "ultimate", "elemental",   "Perk", std::nullopt};
  std::mt19937 random(11);
  for (auto& item : catalog) {
    item.itemClass = classes[random() % classes.size()];
    // Orders close together sort by counting, spread ones by comparison.
    const int64_t spread = random() % 2 ? 1 : 1'000'000'007;
    // Seven base orders over 3000 items give many ties, so the stable order is tested in both
    // kinds of sorting.
    item.customData->mobileApp = MobileApp{static_cast<int64_t>(random() % 7) * spread};
  }
  const CompendiumPlayer player{&data.player, &data.viewed, &data.selected};
  InventoryItemCompendium compendium(std::make_shared<const Catalog>(catalog), &player);
  // Reads the compendium's list when it is called, so the same helper gives the right expectation
  // after the list is changed below.
  auto scanned = [&compendium](PVuxCatalogItemClass cls, bool sorted) {
    CompleteItemList out;
    for (const auto& item : compendium.list) {
      if (item->knownClass == cls) out.push_back(item);
    }
    if (sorted) {
      // A stable sort keeps equal orders in list order, which is the rule the compendium has to
      // follow.
      std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
    }
    return out;
  };
  auto checkAll = [&](const char* when) {
    for (std::size_t c = 0; c < ITEM_CLASS_COUNT; ++c) {
      const auto cls = static_cast<PVuxCatalogItemClass>(c);
      for (bool sorted : {false, true}) {
        // The lists hold shared pointers, so equality means the same item objects in the same
        // order and not just equal contents.
        EXPECT_EQ(compendium.getListFilteredByClass(cls, sorted), scanned(cls, sorted))
            << when << " class " << toString(cls) << (sorted ? " sorted" : "");
      }
      EXPECT_EQ(compendium.getSortedListFilteredByClass(toString(cls)), scanned(cls, true)) << when;
    }
  };
  checkAll("as built");
  // A list changed after the build is filtered as it stands.
  compendium.list.erase(compendium.list.begin(), compendium.list.begin() + 5);
  // Reversing also turns round the items with equal orders. Class lists remembered from the build
  // would still hold the five erased items and the old order of ties, and so would fail.
  std::reverse(compendium.list.begin(), compendium.list.end());
  checkAll("shortened and reversed");
}

TEST(CompendiumJoin, AnItemGivenAnotherEntryReadsThatEntrysState) {
  Catalog catalog(1);
  catalog[0].id = "perkA";
  catalog[0].itemClass = "perk";
  PlayerState player;
  InventoryItem owned;
  owned.id = "perkA";
  owned.customData = std::vector<KeyValueData>{KeyValueData("state", KeyValueData::numberValue(5))};
  player.inventoryItems = std::vector<InventoryItem>{owned};
  const CompendiumPlayer joined{&player, nullptr, nullptr};
  InventoryItemCompendium compendium(&catalog, &joined);
  CompleteItem& item = *compendium.list.at(0);
  EXPECT_EQ(item.getCurrentStateId(ProgressView{}), 5);

  // The player's inventory holds its own copy of this entry, so the change reaches the item only
  // through the assignment on the next line.
  owned.customData = std::vector<KeyValueData>{KeyValueData("state", KeyValueData::numberValue(7))};
  item.inventoryItem = std::make_shared<const InventoryItem>(owned);
  // The state must follow the entry the item has now. A 5 here would mean that the value read at
  // the build was still in use.
  EXPECT_EQ(item.getCurrentStateId(ProgressView{}), 7);
  // With no entry, no player_created event and no level rewards, the perk is not earned and falls
  // back to 0.
  item.inventoryItem = nullptr;
  EXPECT_EQ(item.getCurrentStateId(ProgressView{}), 0) << "not earned without an entry";
}
}  // namespace
