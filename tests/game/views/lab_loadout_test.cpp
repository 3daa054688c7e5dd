// The rest of the Lab loadout end to end: ultimate blasters, elementals and perks, chosen through
// the host pipe's screen commands against the emulator on 127.0.0.1 with the demo content, for
// the family guest (CaptainLeo, high level with four perks; ZoeZap, level 2, one perk slot).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/lab/perks_view.h"
#include "main_scene_fixture.h"

namespace corvane {
namespace {

using game::InventoryItemController;
using game::MainController;
using game::PlayerController;
using testing::parsed;

// Later than every selection stamp the demo players carry, so that a choice made on the device is
// the newer one and goes up.
constexpr int64_t AFTER_SERVER_STAMPS = 1798000000000;

// A null entry becomes "<null>" instead of being skipped, so positions in the result match
// positions in the list. Comparing two results therefore checks order as well as content.
std::vector<std::string> idsOf(const CompleteItemList& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item ? item->getId() : "<null>");
  return ids;
}

// An unknown id gives a marker that contains the id, so a failed comparison names it. An item
// without a localized name gives an empty string.
std::string nameOf(const std::string& id) {
  auto item = InventoryItemController::getItemById(id);
  return item ? item->getLocalizedName().value_or("") : "<no item " + id + ">";
}

// The lookup happens at the time of the call, so an expected text taken after a language change is
// in the new language.
std::string localized(const std::string& key) { return MainController::getLocalizedText(key); }

// Replaces the first occurrence only, and returns a text without the placeholder unchanged. With
// "${num}" and "4", the perk refusal is turned into the sentence the error screen shows.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// The server's copy of one selection entry ("items.active.<what>") of the active player.
std::string serverEntry(const std::string& key) {
  // Missing state, key or value each give their own marker in angle brackets. None of them can
  // equal an uploaded entry such as ["ultimateMeteor"], and a failed expectation prints which part
  // was absent.
  auto state = MainController::getActivePlayerState();
  if (!state || !state->playerData) return "<no player data>";
  for (const auto& entry : *state->playerData) {
    if (entry.key == key) return entry.value ? entry.value->text : "<no value>";
  }
  return "<no " + key + ">";
}

// The code the blaster reads for an item in one slot of its data string.
std::string codeOf(const std::string& component, const std::string& id) {
  // A reverse lookup: the component's table is searched by value, here the item id, and gives back
  // the code that stands for it.
  const auto* codes = MainController::getTitleData()->getStringByComponent(component);
  return codes ? codes->getIDByValue(id) : "<no component " + component + ">";
}

// Whether `after` is `before` with one occurrence of `from` replaced by `to`.
bool oneSlotChanged(const std::string& before, const std::string& after, const std::string& from,
                    const std::string& to) {
  // A code may also occur by chance elsewhere in the data, so each position gets its own trial.
  // For "0100" with "0" to "7" the trials are "7100", "0170" and "0107"; any one of them equal to
  // `after` is enough. Searching on from at + 1 covers overlapping matches too.
  for (std::size_t at = before.find(from); at != std::string::npos; at = before.find(from, at + 1)) {
    std::string expected = before;
    expected.replace(at, from.size(), to);
    if (expected == after) return true;
  }
  return false;
}

// Wraps the pipe's JSON commands so that the tests can speak in widget paths. Helpers that use
// ASSERT return void, and a fatal failure in them leaves only the helper; callers wrap them in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
class LabLoadoutTest : public testing::MainSceneTest {
 protected:
  // The path goes into the JSON text as it is, without escaping, so it must not contain quotes or
  // backslashes.
  rapidjson::Document readDoc(const std::string& path) {
    return parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
  }
  // Flattens one member of the answer to text, so that a bool, a null and an absent member can all
  // be compared with EXPECT_EQ. A JSON null becomes "null", which is how an empty perk slot's
  // sprite is recognised; numbers, arrays and objects become "<other>".
  std::string member(const std::string& path, const char* name) {
    auto doc = readDoc(path);
    if (!doc.IsObject() || !doc.HasMember(name)) return "<no " + std::string(name) + " at " + path + ">";
    if (doc[name].IsString()) return doc[name].GetString();
    if (doc[name].IsBool()) return doc[name].GetBool() ? "true" : "false";
    if (doc[name].IsNull()) return "null";
    return "<other>";
  }
  // True only for an "active" member that is true. A path whose answer lacks that member reads as
  // false too, so a false does not tell a hidden widget from an absent one.
  bool active(const std::string& path) { return member(path, "active") == "true"; }
  // Asks whether the path leads to anything at all, which is a different question from whether the
  // widget is active. The list tests use it for lock icons.
  bool resolves(const std::string& path) { return readDoc(path)["ok"].GetBool(); }
  // The clip last loaded into a widget's audio source, once it has played; empty before.
  std::string playedClip(const std::string& path) {
    // The clip counts only once the "played" flag is set. An answer without audio, an unplayed
    // source and a source without a clip all give the empty string, so callers can wait for a
    // non-empty result.
    auto doc = readDoc(path);
    if (!doc.HasMember("audio") || !doc["audio"]["played"].GetBool() || !doc["audio"]["clip"].IsString()) return "";
    return doc["audio"]["clip"].GetString();
  }
  // Leaves the "played" flag aside, so a list row's clip can be checked without anything having
  // sounded.
  std::string loadedClip(const std::string& path) {
    auto doc = readDoc(path);
    if (!doc.HasMember("audio") || !doc["audio"]["clip"].IsString()) return "";
    return doc["audio"]["clip"].GetString();
  }
  // A failed tap is recorded as a non-fatal failure with the path, the pipe's error and the
  // current node. The result lets the caller decide, through ASSERT_TRUE, whether going on makes
  // sense.
  bool tap(const std::string& path) {
    auto answer = parsed(command(R"({"cmd":"tap","path":")" + path + R"("})"));
    EXPECT_TRUE(answer["ok"].GetBool()) << path << ": "
                                        << (answer.HasMember("error") ? answer["error"].GetString() : "") << " on "
                                        << node();
    // Two frames let the tap take effect before the caller reads the screen, which is why many
    // checks follow a tap without settle().
    frames(2);
    return answer["ok"].GetBool();
  }
  // The answer is not looked at; callers check node() afterwards to see where they landed.
  void back() {
    command(R"({"cmd":"back"})");
    frames(2);
  }
  // Counts the container's direct children. An answer without "children" counts as zero rows.
  std::size_t rows(const std::string& container) {
    auto doc = readDoc(container);
    return doc.HasMember("children") ? doc["children"].Size() : 0;
  }
  // An "error" that is not a string, such as null, means that no error is showing and gives the
  // empty string.
  std::string screenError() {
    auto doc = parsed(command(R"({"cmd":"screen"})"));
    return doc["error"].IsString() ? doc["error"].GetString() : "";
  }
  void openLab() {
    ASSERT_NO_FATAL_FAILURE(reachHome());
    ASSERT_TRUE(tap("HomeView/LabButton"));
    // Waits for the Lab with its specButton still inactive, that is, before a tile has been
    // chosen. openCategory relies on a tile tap to make that button usable.
    ASSERT_TRUE(settle([&] { return node() == "Lab" && !active("LabMainView.specButton"); })) << node();
  }
  // Expects the Lab's main screen to be showing. The first tap picks the tile, the second opens
  // its list, and the node must have changed within the frames that tap() runs.
  void openCategory(const std::string& tile, const std::string& listNode) {
    ASSERT_TRUE(tap("LabMainView." + tile));
    ASSERT_TRUE(tap("LabMainView.specButton"));
    ASSERT_EQ(node(), listNode);
  }
  // The command takes a position in the list of local players, so the name is translated first.
  // Comparing the display name at the end proves that the switch arrived, also when indexOf fell
  // back to 0.
  void switchTo(const std::string& displayName) {
    auto answer = parsed(command(R"({"cmd":"switchPlayer","index":)" + std::to_string(indexOf(displayName)) + "}"));
    ASSERT_TRUE(answer["ok"].GetBool());
    drain();
    frames(2);
    ASSERT_EQ(MainController::getActivePlayerState()->displayName, displayName);
  }
  // ASSERT cannot be used in a function that returns a value, so an unknown name records a failure
  // with ADD_FAILURE and yields index 0.
  int indexOf(const std::string& displayName) {
    const auto players = MainController::getPlayers();
    for (std::size_t i = 0; i < players.size(); ++i) {
      if (players[i].state && players[i].state->displayName == displayName) return static_cast<int>(i);
    }
    ADD_FAILURE() << displayName << " is no local player";
    return 0;
  }
  // Finds the active player by display name and returns a pointer to the fixture's own copy, or
  // null if nobody matches. The next successful call overwrites that copy, so the pointer should
  // not be kept across calls as a snapshot.
  const PlayerData* activePlayer() {
    auto state = MainController::getActivePlayerState();
    for (const auto& player : MainController::getPlayers()) {
      if (player.state && state && player.state->displayName == state->displayName) {
        active_ = player;
        return &active_;
      }
    }
    return nullptr;
  }

 private:
  // Backs the pointer that activePlayer() returns, and so lives as long as the test's fixture.
  PlayerData active_;
};

// ---- Ultimate blasters and elementals ------------------------------------------------------

struct ChoiceCase {
  // Besides naming the test instance, this is compared with "Elemental" to select the upper-case
  // title and the icon's path. A new name takes the ultimate's branch in both places.
  const char* name;
  const char* tile;
  // Nodes are compared with node(), while views are the prefixes of widget paths. The two differ
  // for the same screen, so each needs its own field.
  const char* listNode;
  const char* listView;
  const char* detailNode;
  const char* detailView;
  const char* nameWidget;
  // The key under which the server keeps the selection; the component below is the table that
  // turns the item's id into its code for the blaster.
  const char* serverKey;
  const char* blasterComponent;
  // Plain function pointers, so one test body can query either category. They are called anew
  // after each step because the selection changes during the test.
  CompleteItemList (*all)();
  CompleteItemList (*selected)();
};

// Both categories follow the same rule, one chosen item at a time, and so share one test body.
const ChoiceCase CHOICE_CASES[] = {
    {"Ultimate", "ultimateButton", "LabUltimateBlasts", "UltimateBlastersView", "LabUltimateBlastsDetails",
     "UltimateBlasterDetailView", "launcherName", "items.active.ultimate", "ultimate",
     &InventoryItemController::getUltimateBlasters, &InventoryItemController::getSelectedUltimateBlasters},
    {"Elemental", "elementalButton", "LabElementalBlasts", "ElementalsView", "LabElementalBlastsDetails",
     "ElementalDetailView", "elementalName", "items.active.elemental", "elemental",
     &InventoryItemController::getElementals, &InventoryItemController::getSelectedElementals},
};

// The parameter is added here and not in the base fixture, so that the plain TEST_F tests can go
// on using LabLoadoutTest.
class LabChoiceTest : public LabLoadoutTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The cast to unsigned char matters: std::toupper is undefined for negative values other than EOF,
// which a plain char can hold for non-ASCII bytes. The conversion goes byte by byte, so it suits
// names in ASCII letters.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Follows one choice along its whole way: list, detail, local selection, upload, blaster data and
// tile. The upload counts are relative to `uploadsBefore`, so the order of the steps matters: one
// upload after leaving the list, a second after the pause.
TEST_P(LabChoiceTest, TileListDetailActivateLeavesOneChoiceThatReachesTheServerAndTheBlaster) {
  const ChoiceCase& c = GetParam();
  const std::string list = c.listView;
  const std::string detail = c.detailView;
  clock.setUnixMs(AFTER_SERVER_STAMPS);
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(openCategory(c.tile, c.listNode));
  const auto items = idsOf(c.all());
  // Fatal, because the loop below addresses the rows by the index of the item list and needs both
  // to have the same length.
  ASSERT_EQ(rows(list + ".listContainer"), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(read(list + ".listContainer[" + std::to_string(i) + "].title"), nameOf(items[i])) << i;
  }

  // The first earned item that is not chosen yet.
  const auto before = idsOf(c.selected());
  // The list's size stands for "none found" and is ruled out by the ASSERT_LT after the loop.
  std::size_t target = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto item = InventoryItemController::getItemById(items[i]);
    // Both conditions are needed: a locked item cannot be activated, and for an item already
    // chosen the action does nothing, so no upload would follow.
    if (item->isEarned() && std::find(before.begin(), before.end(), items[i]) == before.end()) {
      target = i;
      break;
    }
  }
  ASSERT_LT(target, items.size()) << "CaptainLeo has an earned item to choose";
  const std::string id = items[target];
  const std::string row = list + ".listContainer[" + std::to_string(target) + "]";
  // Taken before the choice, since the comparison further down needs the string with the old code
  // still in it.
  const std::string blasterBefore = PlayerController::generateBlasterData();
  // Lets outstanding requests finish first, so that an earlier upload is not counted as this
  // choice's.
  drain();
  const auto uploadsBefore = requestsTo("setPlayerData").size();

  ASSERT_TRUE(tap(row + ".title"));
  ASSERT_EQ(node(), c.detailNode);
  // The elemental detail shows its name in capitals, the ultimate detail as it is written.
  const std::string shownName = std::string(c.name) == "Elemental" ? upper(nameOf(id)) : nameOf(id);
  EXPECT_EQ(read(detail + "." + c.nameWidget), shownName);
  EXPECT_EQ(read(detail + ".actionText"), localized("lab.all.button.setDefault"));
  ASSERT_TRUE(tap(detail + ".actionButton"));
  // Comparing with a list of exactly one id also proves that the former choice was dropped.
  EXPECT_EQ(idsOf(c.selected()), std::vector<std::string>{id});
  EXPECT_TRUE(settle([&] { return !playedClip(detail + ".actionButton").empty(); })) << "the choice is confirmed aloud";
  // The list under the detail and the Lab's summary follow at once.
  EXPECT_EQ(member(row + ".toggle", "on"), "true");
  EXPECT_EQ(read("LabMainView.specSubtitle"), nameOf(id));

  // Closing the detail uploads nothing; leaving the list uploads the choice once.
  ASSERT_TRUE(tap(detail + "/CancelButton"));
  ASSERT_EQ(node(), c.listNode);
  drain();
  EXPECT_EQ(requestsTo("setPlayerData").size(), uploadsBefore);
  back();
  ASSERT_EQ(node(), "Lab");
  // settle() ends as soon as the count is reached. The drain and the second count below would then
  // show a surplus upload that arrives a little later.
  ASSERT_TRUE(settle([&] { return requestsTo("setPlayerData").size() == uploadsBefore + 1; }))
      << requestsTo("setPlayerData").size() - uploadsBefore << " uploads";
  drain();
  EXPECT_EQ(requestsTo("setPlayerData").size(), uploadsBefore + 1);
  // The entry is a JSON array in text form, so for one item the expected value is the id in quotes
  // and brackets, such as ["ultimateMeteor"].
  EXPECT_TRUE(settle([&] { return serverEntry(c.serverKey) == "[\"" + id + "\"]"; })) << serverEntry(c.serverKey);

  // The blaster's data string carries the new item's code in the old one's place.
  const std::string oldCode = before.empty() ? "0" : codeOf(c.blasterComponent, before.front());
  EXPECT_TRUE(
      oneSlotChanged(blasterBefore, PlayerController::generateBlasterData(), oldCode, codeOf(c.blasterComponent, id)))
      << blasterBefore << " -> " << PlayerController::generateBlasterData();
  // The Lab's tile shows the new choice.
  EXPECT_TRUE(settle([&] {
    // The sprite is matched by substring, as its reported name may hold more than the item's id
    // and "_thumb".
    return member(std::string("LabMainView.") + (std::string(c.name) == "Elemental" ? "elementalIcon" : "ultimateIcon"),
                  "sprite")
               .find(id + "_thumb") != std::string::npos;
  }));

  // Opened again, the chosen item's action is the "current" label, and it does nothing.
  ASSERT_NO_FATAL_FAILURE(openCategory(c.tile, c.listNode));
  // The row found at the start still serves, because choosing an item does not move it within the
  // list.
  ASSERT_TRUE(tap(row + ".title"));
  EXPECT_EQ(read(detail + ".actionText"), localized("lab.all.button.current"));
  ASSERT_TRUE(tap(detail + ".actionButton"));
  EXPECT_EQ(idsOf(c.selected()), std::vector<std::string>{id});

  // Pausing the app while the list shows uploads a newer choice too.
  ASSERT_TRUE(tap(detail + "/CancelButton"));
  std::size_t other = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // There is no break, so this ends at the last earned item other than the one just chosen.
    if (items[i] != id && InventoryItemController::getItemById(items[i])->isEarned()) other = i;
  }
  ASSERT_LT(other, items.size());
  ASSERT_TRUE(tap(list + ".listContainer[" + std::to_string(other) + "].title"));
  ASSERT_TRUE(tap(detail + ".actionButton"));
  ASSERT_TRUE(tap(detail + "/CancelButton"));
  drain();
  // Still one upload: the second choice has so far stayed on the device, so the next upload can be
  // put down to the pause.
  ASSERT_EQ(requestsTo("setPlayerData").size(), uploadsBefore + 1);
  ASSERT_TRUE(parsed(command(R"({"cmd":"pause","on":true})"))["ok"].GetBool());
  // The app is resumed before waiting; the count must reach exactly two uploads in all.
  command(R"({"cmd":"pause","on":false})");
  ASSERT_TRUE(settle([&] { return requestsTo("setPlayerData").size() == uploadsBefore + 2; }));
  EXPECT_TRUE(settle([&] { return serverEntry(c.serverKey) == "[\"" + items[other] + "\"]"; }))
      << serverEntry(c.serverKey);
}

// The case's name becomes the end of the test name, such as Lab/LabChoiceTest.<test>/Ultimate, so
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Lab, LabChoiceTest, ::testing::ValuesIn(CHOICE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Each type's sound is checked in two places: loaded in the list row without a tap, and played by
// the detail's button when the item is chosen.
TEST_F(LabLoadoutTest, EachElementalSoundsLikeItsType) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(openCategory("elementalButton", "LabElementalBlasts"));
  // These are fragments of clip names and are searched for with find(), so a longer reported name
  // matches too.
  const std::pair<const char*, const char*> sounds[] = {{"elementalForce", "SFX/Force"},
                                                        {"elementalFire", "SFX/Fireball"},
                                                        {"elementalFreeze", "SFX/Freeze"},
                                                        {"elementalLightning", "SFX/LightningBolt"}};
  const auto items = idsOf(InventoryItemController::getElementals());
  for (const auto& [id, sound] : sounds) {
    SCOPED_TRACE(id);
    // If the id is absent, find() returns end() and the difference equals the size, which the next
    // assertion rejects.
    const auto at = static_cast<std::size_t>(std::find(items.begin(), items.end(), id) - items.begin());
    ASSERT_LT(at, items.size());
    const std::string row = "ElementalsView.listContainer[" + std::to_string(at) + "]";
    EXPECT_TRUE(settle([&] { return loadedClip(row).find(sound) != std::string::npos; })) << loadedClip(row);
    ASSERT_TRUE(tap(row + ".title"));
    ASSERT_EQ(node(), "LabElementalBlastsDetails");
    auto item = InventoryItemController::getItemById(id);
    // The item chosen at that moment is passed over, since its action does nothing and no clip
    // would play. Every choice made here deselects the one before.
    if (!item->selected) {
      ASSERT_TRUE(tap("ElementalDetailView.actionButton"));
      EXPECT_TRUE(settle([&] {
        return playedClip("ElementalDetailView.actionButton").find(sound) != std::string::npos;
      })) << playedClip("ElementalDetailView.actionButton");
      EXPECT_EQ(idsOf(InventoryItemController::getSelectedElementals()), std::vector<std::string>{id});
    }
    // Back to the list, because the next round taps one of its rows.
    ASSERT_TRUE(tap("ElementalDetailView/CancelButton"));
    ASSERT_EQ(node(), "LabElementalBlasts");
  }
}

// Uses ZoeZap, whose low level leaves ultimates locked. The detail's action button then serves as
// a close button and must leave the selection as it was.
TEST_F(LabLoadoutTest, ALockedUltimateOffersOnlyTheCloseLabel) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(switchTo("ZoeZap"));
  ASSERT_NO_FATAL_FAILURE(openCategory("ultimateButton", "LabUltimateBlasts"));
  const auto items = idsOf(InventoryItemController::getUltimateBlasters());
  const auto before = idsOf(InventoryItemController::getSelectedUltimateBlasters());
  std::size_t locked = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Keeps the last locked item; the list's size remains if there is none.
    if (!InventoryItemController::getItemById(items[i])->isEarned()) locked = i;
  }
  ASSERT_LT(locked, items.size()) << "ZoeZap has a locked ultimate";
  const std::string row = "UltimateBlastersView.listContainer[" + std::to_string(locked) + "]";
  EXPECT_TRUE(resolves(row + ".lockIcon"));
  ASSERT_TRUE(tap(row + ".title"));
  EXPECT_EQ(read("UltimateBlasterDetailView.actionText"), localized("all.misc.button.close"));
  // With the action button already closing the detail, a separate cancel would be a second way to
  // do the same and is hidden.
  EXPECT_FALSE(active("UltimateBlasterDetailView.cancelObject"));
  ASSERT_TRUE(tap("UltimateBlasterDetailView.actionButton"));
  EXPECT_EQ(node(), "LabUltimateBlasts");
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedUltimateBlasters()), before);
}

// ---- Perks -----------------------------------------------------------------------------------

class LabPerksTest : public LabLoadoutTest {
 protected:
  // Builds the path of one part of a slot, counted from 0: slot(1, "title") gives
  // PerksView.perkSlots[1].title.
  std::string slot(std::size_t i, const char* field) {
    return "PerksView.perkSlots[" + std::to_string(i) + "]." + field;
  }
  void slotsSettle() {
    // The slots follow 0.2 s after a refill.
    frames(20, 16);
  }
  // Every slot as the player's level and active perks say.
  void expectSlots(const std::vector<std::string>& activeIds, int64_t limit) {
    // `activeIds` must be in selection order, as slot i is compared with entry i. With one active
    // perk and a limit of 2, slot 0 shows the perk, slot 1 is available, and slots 2 and 3 are
    // locked.
    const auto* titleData = MainController::getTitleData();
    for (std::size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      if (i < activeIds.size()) {
        EXPECT_EQ(read(slot(i, "title")), nameOf(activeIds[i]));
        EXPECT_TRUE(active(slot(i, "checkmarkIcon")));
        EXPECT_FALSE(active(slot(i, "lockIcon")));
        // Only the fragment with the perk's id is compared; a free slot must have no sprite at
        // all.
        EXPECT_NE(member(slot(i, "icon"), "sprite").find(activeIds[i] + "_thumb"), std::string::npos);
      } else if (static_cast<int64_t>(i) < limit) {
        EXPECT_EQ(read(slot(i, "title")), localized("lab.perks.msg.perkSlotAvailable"));
        EXPECT_FALSE(active(slot(i, "checkmarkIcon")));
        EXPECT_FALSE(active(slot(i, "lockIcon")));
        EXPECT_EQ(member(slot(i, "icon"), "sprite"), "null");
      } else {
        // Slots count from 0 but allowances from 1: slot 2 is the third, so its text names the
        // lowest level that allows 3 perks.
        const auto level = titleData->getMinimumLevelForMaxAllowedPerks(static_cast<int64_t>(i) + 1);
        EXPECT_EQ(read(slot(i, "title")),
                  replaced(localized("lab.perks.msg.perkSlotLocked"), "${level}", std::to_string(level)));
        EXPECT_FALSE(active(slot(i, "checkmarkIcon")));
        EXPECT_TRUE(active(slot(i, "lockIcon")));
      }
    }
  }
  // Finds a perk's row by its displayed title, reading the list anew on each call, since rows
  // appear and vanish as perks are switched.
  std::size_t rowOf(const std::string& id) {
    auto doc = readDoc("PerksView.perksListContainer");
    for (rapidjson::SizeType i = 0; doc.HasMember("children") && i < doc["children"].Size(); ++i) {
      if (read("PerksView.perksListContainer[" + std::to_string(i) + "].title") == nameOf(id)) return i;
    }
    // 99 means "not in the list"; callers compare with it, so it must stay larger than any real
    // row index.
    return 99;
  }
};

// Starts with all four slots full, so a fifth perk must be refused without changing the selection.
// Then one perk is switched off to show that the same spare perk fits.
TEST_F(LabPerksTest, APerkBeyondTheLevelsLimitIsRefusedAndReportedOnThePerksScreen) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  // CaptainLeo's level allows four perks, and four are on.
  const int64_t limit = MainController::getTitleData()->getMaxAllowedPerksPerLevel(
      PlayerController::getActivePlayerLevelID());
  const auto on = idsOf(InventoryItemController::getSelectedPerks());
  // The steps below depend on these numbers, on[3] and the "4" in the refusal among them, so a
  // change in the demo content stops the test here.
  ASSERT_EQ(limit, 4);
  ASSERT_EQ(on.size(), 4u);
  ASSERT_NO_FATAL_FAILURE(openCategory("perkButton", "LabPerks"));
  slotsSettle();
  ASSERT_NO_FATAL_FAILURE(expectSlots(on, limit));
  // The list holds only perks that are off; active ones show in the slots instead.
  ASSERT_EQ(rows("PerksView.perksListContainer"), InventoryItemController::getPerks().size() - on.size());
  for (const auto& id : on) EXPECT_EQ(rowOf(id), 99u) << id << " is active and not in the list";
  std::string spare;
  for (const auto& perk : InventoryItemController::getPerks()) {
    // Being earned is not enough: the perk must also have a row, which excludes those already
    // active.
    if (perk->isEarned() && rowOf(perk->getId()) != 99u) spare = perk->getId();
  }
  ASSERT_FALSE(spare.empty()) << "CaptainLeo has an earned perk that is off";

  // A fifth does not fit: nothing changes, and the perks screen says why once it shows again.
  ASSERT_TRUE(tap("PerksView.perksListContainer[" + std::to_string(rowOf(spare)) + "].title"));
  ASSERT_EQ(node(), "LabPerksDetails");
  EXPECT_EQ(read("PerkDetailView.actionText"), localized("lab.perks.button.activate"));
  EXPECT_TRUE(active("PerkDetailView.cancelButtonObject"));
  ASSERT_TRUE(tap("PerkDetailView.actionButton"));
  // The button plays its sound before the limit decides, so hearing a clip does not mean that the
  // perk was accepted.
  EXPECT_TRUE(settle([&] { return !playedClip("PerkDetailView.actionButton").empty(); }))
      << "refused, yet confirmed aloud";
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedPerks()), on);
  ASSERT_TRUE(settle([&] { return node() == "MainError"; })) << node();
  EXPECT_EQ(screenError(), replaced(localized("lab.perks.error.deselect"), "${num}", "4"));
  back();
  ASSERT_EQ(node(), "LabPerks");
  frames(2);
  // Closing the error returns to the perks screen, which must not raise the same error a second
  // time.
  EXPECT_EQ(screenError(), "") << "reported once";

  // An active slot opens its perk, whose action switches it off; it is back in the list.
  ASSERT_TRUE(tap(slot(1, "uiButton")));
  ASSERT_EQ(node(), "LabPerksDetails");
  EXPECT_EQ(read("PerkDetailView.perkName"), nameOf(on[1]));
  EXPECT_EQ(read("PerkDetailView.actionText"), localized("lab.perks.button.deactivate"));
  ASSERT_TRUE(tap("PerkDetailView.actionButton"));
  EXPECT_EQ(node(), "LabPerks");
  // The remaining perks keep their order and close the gap, so on[2] moves from the third slot to
  // the second.
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedPerks()), (std::vector<std::string>{on[0], on[2], on[3]}));
  EXPECT_NE(rowOf(on[1]), 99u);
  EXPECT_EQ(read("LabMainView.specSubtitle"), nameOf(on[0]) + ", " + nameOf(on[2]) + ", " + nameOf(on[3]));
  slotsSettle();
  ASSERT_NO_FATAL_FAILURE(expectSlots({on[0], on[2], on[3]}, limit));
  // Now the spare one fits.
  ASSERT_TRUE(tap("PerksView.perksListContainer[" + std::to_string(rowOf(spare)) + "].title"));
  ASSERT_TRUE(tap("PerkDetailView.actionButton"));
  frames(2);
  EXPECT_EQ(screenError(), "");
  EXPECT_EQ(InventoryItemController::getSelectedPerks().size(), 4u);
}

// Takes a player from one slot to two by a level gained on the server. The perk chosen first must
// be uploaded before the ride, so that it survives when the server's state replaces the local one.
TEST_F(LabPerksTest, ARideThatRaisesTheLevelOpensAPerkSlot) {
  clock.setUnixMs(AFTER_SERVER_STAMPS);
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(switchTo("ZoeZap"));
  ASSERT_EQ(PlayerController::getActivePlayerLevelID(), 2);
  const int64_t limit = MainController::getTitleData()->getMaxAllowedPerksPerLevel(2);
  ASSERT_EQ(limit, 1);
  // Clears the demo selection, so that the single slot is free whatever the player had chosen.
  for (const auto& perk : InventoryItemController::getSelectedPerks())
    InventoryItemController::markItemAsUnselected(perk->getId());
  ASSERT_NO_FATAL_FAILURE(openCategory("perkButton", "LabPerks"));
  slotsSettle();
  ASSERT_NO_FATAL_FAILURE(expectSlots({}, limit));
  // Pressing a free or a locked slot does nothing.
  for (std::size_t i : {0u, 3u}) {
    ASSERT_TRUE(tap(slot(i, "uiButton")));
    EXPECT_EQ(node(), "LabPerks");
  }
  std::string first;
  for (const auto& perk : InventoryItemController::getPerks()) {
    // The last earned perk in the list wins; which one it is does not matter to the rest of the
    // test.
    if (perk->isEarned()) first = perk->getId();
  }
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(tap("PerksView.perksListContainer[" + std::to_string(rowOf(first)) + "].title"));
  ASSERT_TRUE(tap("PerkDetailView.actionButton"));
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedPerks()), std::vector<std::string>{first});
  slotsSettle();
  ASSERT_NO_FATAL_FAILURE(expectSlots({first}, limit));

  // Leaving the perks uploads the choice once; a ride then takes ZoeZap to level 3.
  drain();
  const auto uploadsBefore = requestsTo("setPlayerData").size();
  back();
  ASSERT_EQ(node(), "Lab");
  // The upload is awaited here, and its content just below, so the ride cannot overtake it.
  ASSERT_TRUE(settle([&] { return requestsTo("setPlayerData").size() == uploadsBefore + 1; }));
  // The answer's state replaces the local one.
  EXPECT_TRUE(settle([&] { return serverEntry("items.active.perk") == "[\"" + first + "\"]"; }))
      << serverEntry("items.active.perk");
  // The ride is reported to the emulator directly, past the app, so the device knows nothing of
  // the new level until the sync below.
  auto ride = emulator->request("POST", "/_admin/ride", R"({"artifactId":"RB-0193D984","points":130})");
  ASSERT_EQ(ride.status, 200) << ride.body;
  const PlayerData* zoe = activePlayer();
  ASSERT_NE(zoe, nullptr);
  // Waits for the sync to finish; reading the level earlier could still give 2.
  await(MainController::syncPlayerStateFromRemote(*zoe, true));
  ASSERT_EQ(PlayerController::getActivePlayerLevelID(), 3);
  const int64_t newLimit = MainController::getTitleData()->getMaxAllowedPerksPerLevel(3);
  ASSERT_EQ(newLimit, 2);
  ASSERT_NO_FATAL_FAILURE(openCategory("perkButton", "LabPerks"));
  slotsSettle();
  // The old choice is still in slot 0 and slot 1 has turned from locked to available.
  ASSERT_NO_FATAL_FAILURE(expectSlots({first}, newLimit));

  // The level's reward fills the new slot, and the blaster carries both perks.
  std::string second;
  for (const auto& perk : InventoryItemController::getPerks()) {
    // Looks for an earned perk besides the first, which the level reward is expected to provide.
    if (perk->isEarned() && perk->getId() != first) second = perk->getId();
  }
  ASSERT_FALSE(second.empty()) << "level 3 brings a perk";
  ASSERT_TRUE(tap("PerksView.perksListContainer[" + std::to_string(rowOf(second)) + "].title"));
  ASSERT_TRUE(tap("PerkDetailView.actionButton"));
  const auto both = idsOf(InventoryItemController::getSelectedPerks());
  ASSERT_EQ(both.size(), 2u);
  slotsSettle();
  EXPECT_EQ(screenError(), "");
  ASSERT_NO_FATAL_FAILURE(expectSlots(both, newLimit));
  const std::string data = PlayerController::generateBlasterData();
  // The perk codes stand side by side in slot order, each looked up in its own slot's table, and
  // "00" fills the two slots that are still empty.
  EXPECT_NE(data.find(codeOf("perk1", both[0]) + codeOf("perk2", both[1]) + "00"), std::string::npos) << data;
}

// The perk counterpart of the locked ultimate: the action only closes the detail, and the
// selection stays the same.
TEST_F(LabPerksTest, ALockedPerkShowsTheCloseLabelAndNoCancel) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(switchTo("ZoeZap"));
  ASSERT_NO_FATAL_FAILURE(openCategory("perkButton", "LabPerks"));
  std::string locked;
  for (const auto& perk : InventoryItemController::getPerks()) {
    // Ends with the last perk not yet earned; an empty string means that there is none.
    if (!perk->isEarned()) locked = perk->getId();
  }
  ASSERT_FALSE(locked.empty());
  const auto before = idsOf(InventoryItemController::getSelectedPerks());
  ASSERT_TRUE(tap("PerksView.perksListContainer[" + std::to_string(rowOf(locked)) + "].title"));
  ASSERT_EQ(node(), "LabPerksDetails");
  EXPECT_EQ(read("PerkDetailView.actionText"), localized("all.misc.button.close"));
  EXPECT_FALSE(active("PerkDetailView.cancelButtonObject"));
  ASSERT_TRUE(tap("PerkDetailView.actionButton"));
  EXPECT_EQ(node(), "LabPerks");
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedPerks()), before);
}

// Walks through the three categories in one session. Every round must end on the Lab's main
// screen, where openCategory begins.
TEST_F(LabLoadoutTest, EachListOpensItsOwnHelp) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  struct Case {
    // Two nodes and two views are kept per case: those of the list, to which closing must return,
    // and those of the help screen.
    const char* tile;
    const char* list;
    const char* listView;
    const char* node;
    const char* view;
    const char* textKey;
  };
  const Case cases[] = {
      {"ultimateButton", "LabUltimateBlasts", "UltimateBlastersView", "LabUltimateBlastsHelp",
       "UltimateBlastersHelpView", "lab.ultimate.msg.help"},
      {"elementalButton", "LabElementalBlasts", "ElementalsView", "LabElementalBlastsHelp", "ElementalsHelpView",
       "lab.elemental.msg.help"},
      {"perkButton", "LabPerks", "PerksView", "LabPerksHelp", "PerksHelpView", "lab.perks.msg.help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    ASSERT_NO_FATAL_FAILURE(openCategory(c.tile, c.list));
    ASSERT_TRUE(tap(std::string(c.listView) + "/HelpButton"));
    ASSERT_EQ(node(), c.node);
    const std::string view = c.view;
    EXPECT_EQ(read(view + ".header"), localized("all.misc.header.help"));
    // Without this, a missing text could pass unnoticed, since an empty label would equal an empty
    // lookup.
    EXPECT_FALSE(localized(c.textKey).empty());
    EXPECT_EQ(read(view + ".text"), localized(c.textKey));
    EXPECT_EQ(read(view + ".closeText"), localized("all.misc.button.close"));
    ASSERT_TRUE(tap(view + "/CloseButton"));
    ASSERT_EQ(node(), c.list);
    // The close button leads back to the list, and one more step back leads to the Lab for the
    // next round.
    back();
    ASSERT_EQ(node(), "Lab");
  }
}

// ---- Player and language switches -------------------------------------------------------------

TEST_F(LabLoadoutTest, ASwitchOfPlayerOrLanguageRedrawsTheListThatShows) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  struct Case {
    const char* tile;
    const char* node;
    const char* view;
    // The perks screen names its container differently from the other two, so the name is part of
    // the case.
    const char* container;
    const char* headerKey;
    CompleteItemList (*all)();
  };
  const Case cases[] = {
      {"ultimateButton", "LabUltimateBlasts", "UltimateBlastersView", "listContainer", "lab.ultimate.header.ultimate",
       &InventoryItemController::getUltimateBlasters},
      {"elementalButton", "LabElementalBlasts", "ElementalsView", "listContainer", "lab.elemental.header.elementals",
       &InventoryItemController::getElementals},
      {"perkButton", "LabPerks", "PerksView", "perksListContainer", "lab.perks.header.perks",
       &InventoryItemController::getPerks},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.view);
    // The round before ended in Spanish, so player and language are set back before the next list
    // is opened.
    ASSERT_NO_FATAL_FAILURE(switchTo("CaptainLeo"));
    command(R"({"cmd":"setLanguage","language":"en-US"})");
    frames(2);
    ASSERT_NO_FATAL_FAILURE(openCategory(c.tile, c.node));
    const std::string container = std::string(c.view) + "." + c.container;
    // CaptainLeo is active at this point, so starting with ZoeZap makes both rounds real switches
    // while the list is open.
    for (const char* player : {"ZoeZap", "CaptainLeo"}) {
      SCOPED_TRACE(player);
      ASSERT_NO_FATAL_FAILURE(switchTo(player));
      // A copy, because the perks case removes entries from it below.
      CompleteItemList shown = c.all();
      // The perks list leaves out active perks, so they are taken from the expectation too. The
      // other lists show chosen items as well.
      if (std::string(c.view) == "PerksView") {
        const auto active = idsOf(InventoryItemController::getSelectedPerks());
        std::erase_if(shown, [&](const CompleteItemPtr& item) {
          return std::find(active.begin(), active.end(), item->getId()) != active.end();
        });
      }
      ASSERT_EQ(rows(container), shown.size());
      for (std::size_t i = 0; i < shown.size(); ++i) {
        // Both directions are checked: a locked item must have a lock icon and an earned one must
        // not. The assertion on the row count keeps the indices valid.
        EXPECT_EQ(resolves(container + "[" + std::to_string(i) + "].lockIcon"), !shown[i]->isEarned()) << i;
      }
    }
    command(R"({"cmd":"setLanguage","language":"es-ES"})");
    frames(2);
    const std::string spanish = localized(c.headerKey);
    // Two empty texts would compare equal, so the header's text must exist.
    ASSERT_FALSE(spanish.empty());
    EXPECT_EQ(read(std::string(c.view) + ".header"), spanish);
    const auto first = c.all();
    // Row 0 is compared with the first of all items, active or not. For perks this holds only as
    // long as CaptainLeo's first perk is not among the active ones.
    EXPECT_EQ(read(container + "[0].title"), first.front()->getLocalizedName().value_or("?"));
    back();
    ASSERT_EQ(node(), "Lab");
  }
}

// ---- Notifications ---------------------------------------------------------------------------

struct NotificationCase {
  const char* name;
  const char* type;
  // Usually an item id; for the perk slot notification it is a number in text form.
  const char* item;
  const char* node;
  // An empty name marks a case without an item detail and sends the test into its other branch.
  const char* nameWidget;
};

// Combined with the parameter in the same way as the choice test, leaving the base fixture free of
// it.
class LabNotificationTest : public LabLoadoutTest, public ::testing::WithParamInterface<NotificationCase> {};

// Goes straight from Home to the notification without opening the Lab first, so the target screen
// has to come up from there.
TEST_P(LabNotificationTest, OpensItsScreenAlsoBeforeTheLabWasVisited) {
  const NotificationCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(reachHome());
  NotificationEntry entry(c.type, c.item);
  // Stamped with the test's own clock, the same one that the app under test runs on.
  entry.timestamp = clock.unixMs();
  MainController::setActivePlayerNotifications({entry}, true);
  ASSERT_TRUE(tap("HomeView/NotificationsButton"));
  ASSERT_EQ(node(), "MainNotifications");
  ASSERT_TRUE(tap("NotificationsView.listContainer[0].notificacionTitle"));
  // Allows up to five seconds, since the Lab has not been opened before in this test.
  ASSERT_TRUE(settle([&] { return node() == c.node; }, std::chrono::seconds(5))) << node();
  if (c.nameWidget[0] != '\0') {
    EXPECT_EQ(read(c.nameWidget), nameOf(c.item));
    // The item is fetched again on each try, so the flag is seen once it changes.
    EXPECT_TRUE(settle([&] { return InventoryItemController::getItemById(c.item)->viewed; }, std::chrono::seconds(2)))
        << "seen once its detail is visible";
  } else {
    // The slots follow 0.2 s after a refill.
    frames(20, 16);
    // A first slot with a title shows that the slots were filled although the screen was reached
    // through a notification.
    EXPECT_FALSE(read("PerksView.perkSlots[0].title").empty());
  }
}

// The first two cases open an item's detail, the third the perks screen itself, where there is no
// item name to compare.
const NotificationCase NOTIFICATION_CASES[] = {
    {"UltimateDetail", "ultimate_unlocked", "ultimateMeteor", "LabUltimateBlastsDetails",
     "UltimateBlasterDetailView.launcherName"},
    {"PerkDetail", "perk_unlocked", "perkDoubleTap", "LabPerksDetails", "PerkDetailView.perkName"},
    {"PerkSlots", "new_perk_slot_available", "2", "LabPerks", ""},
};

// Reaches the perk's detail with no perks screen beneath it. Switching the perk on must work all
// the same, and a refusal has to appear by itself, as there is no screen to return to first.
TEST_F(LabLoadoutTest, APerkOpenedFromANotificationCanBeSwitchedOnBeforeThePerksScreenWasFilled) {
  ASSERT_NO_FATAL_FAILURE(reachHome());
  ASSERT_NO_FATAL_FAILURE(switchTo("ZoeZap"));
  // ZoeZap's one slot must be free, or the first activation would already be refused.
  for (const auto& perk : InventoryItemController::getSelectedPerks())
    InventoryItemController::markItemAsUnselected(perk->getId());
  std::string earned;
  for (const auto& perk : InventoryItemController::getPerks()) {
    if (perk->isEarned()) earned = perk->getId();
  }
  ASSERT_FALSE(earned.empty());
  NotificationEntry entry("perk_unlocked", earned);
  entry.timestamp = clock.unixMs();
  MainController::setActivePlayerNotifications({entry}, true);
  ASSERT_TRUE(tap("HomeView/NotificationsButton"));
  ASSERT_TRUE(tap("NotificationsView.listContainer[0].notificacionTitle"));
  ASSERT_TRUE(settle([&] { return node() == "LabPerksDetails"; }, std::chrono::seconds(5))) << node();
  ASSERT_TRUE(tap("PerkDetailView.actionButton"));
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedPerks()), std::vector<std::string>{earned});
  // Closing the detail leads back to the main screen, from which the notification was opened.
  EXPECT_EQ(node(), "Main");

  // A second perk does not fit ZoeZap's level: the refusal shows at once, there being no perks
  // screen under the detail.
  std::string other;
  for (const auto& perk : InventoryItemController::getPerks()) {
    // Any other perk will do, earned or not, because activatePerk is called on the view directly
    // instead of through the detail.
    if (perk->getId() != earned) other = perk->getId();
  }
  auto perk = InventoryItemController::getItemById(other);
  ASSERT_TRUE(perk);
  // Called on the component itself, since the detail is already closed and no widget leads there.
  // The loop reaches the view although its screen is not the one showing.
  for (auto* screen : runtime.scenes().findComponents<game::PerksView>()) screen->activatePerk(*perk);
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedPerks()), std::vector<std::string>{earned});
  ASSERT_TRUE(settle([&] { return node() == "MainError"; })) << node();
  frames(2);
  // The refusal names the limit of the player's level, which is 1 here, compared with 4 for
  // CaptainLeo.
  EXPECT_EQ(screenError(), replaced(localized("lab.perks.error.deselect"), "${num}", "1"));
}

// The table's names become test name endings, such as UltimateDetail.
INSTANTIATE_TEST_SUITE_P(Lab, LabNotificationTest, ::testing::ValuesIn(NOTIFICATION_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
