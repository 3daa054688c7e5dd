// The Lab end to end: the emulator on 127.0.0.1 with the demo content, a full facade for the
// family guest (CaptainLeo, who has earned every launcher and skin, and ZoeZap, who has earned
// little), and the Lab's screens driven through the host pipe's screen commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/views/lab/standard_launcher_no_skin_detail_view.h"
#include "main_scene_fixture.h"

namespace corvane {
namespace {

using game::InventoryItemController;
using game::MainController;
using testing::parsed;

// Later than every selection stamp the demo players carry, so that a choice made on the device is
// the newer one and goes up.
constexpr int64_t AFTER_SERVER_STAMPS = 1798000000000;
// The tint expected on a summary dot that applies to the tapped category. A dot that does not
// apply is WHITE, and so is the face of a tile that is not tapped.
constexpr const char* AMBER = "#E5A762FF";
constexpr const char* WHITE = "#FFFFFFFF";
// Compared in full with the "error" field of the screen answer, so it must match the shown text to
// the letter.
constexpr const char* LOCKED_SKIN_MESSAGE =
    "You have not unlocked this skin yet! Visit Scowlfest again when the month is right.";
// Serves both as the expected row order and as the index that rowOf() searches, so a launcher
// added to or moved in the list has to change here too.
const std::vector<std::string> LAUNCHER_ORDER = {"launcherGeneral", "launcherFart", "launcherPinball", "launcherFalcon",
                                                 "launcherComet"};

// A null item becomes "<null>" instead of being dereferenced, so a comparison fails with readable
// text and the number of entries stays right.
std::vector<std::string> idsOf(const CompleteItemList& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item ? item->getId() : "<null>");
  return ids;
}

// An unknown id gives a text that no shown name should equal, while an item without a localized
// name gives an empty string.
std::string nameOf(const std::string& id) {
  auto item = InventoryItemController::getItemById(id);
  return item ? item->getLocalizedName().value_or("") : "<no item " + id + ">";
}

std::string localized(const char* key) { return MainController::getLocalizedText(key); }

// Builds the pipe path of one field in a list row: row(3, "title") is
// "StandardLaunchersView.listContainer[3].title".
std::string row(std::size_t i, const std::string& field) {
  return "StandardLaunchersView.listContainer[" + std::to_string(i) + "]." + field;
}

// The same for one carousel panel, where the index is also the page that swipeTo() takes.
std::string panel(std::size_t i, const std::string& field) {
  return "StandardLauncherDetailView.skinsScrollBar[" + std::to_string(i) + "]." + field;
}

// The helpers turn the pipe's JSON answers into plain values for the tests. Those that contain
// ASSERT macros return void, and a failure there leaves only the helper, so callers wrap them in
// ASSERT_NO_FATAL_FAILURE to stop the test as well.
class LabTest : public testing::MainSceneTest {
 protected:
  // The path goes into the JSON text unescaped, so it must not hold quotes or backslashes.
  rapidjson::Document readDoc(const std::string& path) {
    return parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
  }
  // Flattens a field to text so that one comparison serves strings, booleans and null. A missing
  // field gives a "<no ... at ...>" text that names the path in the failure message, and numbers
  // give "<other>", which is why the carousel has its own reader.
  std::string member(const std::string& path, const char* name) {
    auto doc = readDoc(path);
    if (!doc.IsObject() || !doc.HasMember(name)) return "<no " + std::string(name) + " at " + path + ">";
    if (doc[name].IsString()) return doc[name].GetString();
    if (doc[name].IsBool()) return doc[name].GetBool() ? "true" : "false";
    if (doc[name].IsNull()) return "null";
    return "<other>";
  }
  std::string sprite(const std::string& path) { return member(path, "sprite"); }
  // Also false when the path does not resolve or has no "active" field, so a false answer covers
  // both a hidden object and an absent one.
  bool active(const std::string& path) { return member(path, "active") == "true"; }
  // A field whose object is gone (a lock taken off an earned item) resolves no more.
  bool resolves(const std::string& path) { return readDoc(path)["ok"].GetBool(); }
  // A refused tap records a failure together with the current screen, and the result lets the
  // caller stop with ASSERT_TRUE. The two frames let the scene react before the next read.
  bool tap(const std::string& path) {
    auto answer = parsed(command(R"({"cmd":"tap","path":")" + path + R"("})"));
    EXPECT_TRUE(answer["ok"].GetBool()) << path << ": " << command(R"({"cmd":"screen"})");
    frames(2);
    return answer["ok"].GetBool();
  }
  // Unlike tap() this records no failure itself, so the caller has to check the result.
  bool swipeTo(std::size_t page) {
    auto answer = parsed(command(R"({"cmd":"swipe","path":"StandardLauncherDetailView.skinsScrollBar","page":)" +
                                 std::to_string(page) + "}"));
    frames(1);
    return answer["ok"].GetBool();
  }
  // The answer is not looked at; tests check node() afterwards to see where they landed.
  void back() {
    command(R"({"cmd":"back"})");
    frames(2);
  }
  std::size_t carouselPage() { return carousel("page"); }
  std::size_t carouselPages() { return carousel("pages"); }
  // 99 stands for an absent value. Zero would be wrong here because page 0 is a real page, and a
  // wait for it would succeed before the carousel exists.
  std::size_t carousel(const char* what) {
    auto doc = readDoc("StandardLauncherDetailView.skinsScrollBar");
    return doc.HasMember(what) ? doc[what].GetUint64() : 99;
  }
  // A list without children counts as 0 rows, so the size check in openList() fails cleanly
  // instead of reading a missing member.
  std::size_t listRows() {
    auto doc = readDoc("StandardLaunchersView.listContainer");
    return doc.HasMember("children") ? doc["children"].Size() : 0;
  }

  // Waits for the summary button to be hidden as well as for the node, so each test starts with no
  // tile tapped.
  void openLab() {
    ASSERT_NO_FATAL_FAILURE(reachHome());
    ASSERT_TRUE(tap("HomeView/LabButton"));
    ASSERT_TRUE(settle([&] { return node() == "Lab" && !active("LabMainView.specButton"); })) << node();
  }
  // Must start on the Lab. The summary button leads to the list of the tapped category, so the
  // standard tile has to be tapped first.
  void openList() {
    ASSERT_TRUE(tap("LabMainView.standardButton"));
    ASSERT_TRUE(tap("LabMainView.specButton"));
    ASSERT_EQ(node(), "LabStandardLauncher");
    ASSERT_EQ(listRows(), LAUNCHER_ORDER.size());
  }
  // Looks the player up by display name among the local ones. Players without a loaded state are
  // skipped, since there is no name to compare.
  void switchTo(const std::string& displayName) {
    const PlayerData* target = nullptr;
    for (const auto& player : MainController::getPlayers()) {
      if (player.state && player.state->displayName == displayName) target = &player;
    }
    ASSERT_NE(target, nullptr) << displayName << " is no local player";
    // Hands over a copy of the entry, so the argument does not refer to the element that target
    // points at.
    MainController::switchPlayerById(PlayerData(*target));
    // Lets the work started by the switch finish before the active player is checked.
    drain();
    ASSERT_EQ(MainController::getActivePlayerState()->displayName, displayName);
  }
  // The row of a launcher in the list, which shows them in the controller's order.
  static std::size_t rowOf(const std::string& id) {
    // launcherFalcon gives 3. An unknown id gives LAUNCHER_ORDER.size(), one past the last row, so
    // its path should not resolve.
    return static_cast<std::size_t>(std::find(LAUNCHER_ORDER.begin(), LAUNCHER_ORDER.end(), id) -
                                    LAUNCHER_ORDER.begin());
  }
  // Skins are chosen per launcher family, so a choice in one family can be checked against the
  // others.
  std::vector<std::string> selectedSkins(Category family) {
    return idsOf(InventoryItemController::getSelectedSkinsByCategory(family));
  }
};

TEST_F(LabTest, EachTileShowsItsChoiceAndATapSummarizesItsCategory) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  // No elemental chosen: the tile and the summary fall back to the placeholder and "none".
  for (const auto& elemental : InventoryItemController::getSelectedElementals()) {
    InventoryItemController::markItemAsUnselected(elemental->getId());
  }
  ASSERT_TRUE(settle([&] {
    return sprite("LabMainView.elementalIcon") == "Art/Sprites/Elementals/Placeholder_thumb.png";
  })) << sprite("LabMainView.elementalIcon");
  // The tile uses the "_thumb" image, whereas the summary checked below uses the full one for the
  // launcher.
  EXPECT_EQ(sprite("LabMainView.standardIcon"), "Art/Sprites/Launchers/launcherPinball_thumb.png");
  EXPECT_TRUE(active("LabMainView.instructionsButton"));

  // Builds the expected subtitle from the controller, in its order and with ", " between names,
  // because the perk summary lists several items.
  std::string perks;
  for (const auto& perk : InventoryItemController::getSelectedPerks())
    perks += (perks.empty() ? "" : ", ") + nameOf(perk->getId());
  // Four names joined by ", " contain three commas. This guards the expectation itself: with fewer
  // perks the subtitle check would prove less.
  ASSERT_EQ(std::count(perks.begin(), perks.end(), ','), 3) << "CaptainLeo has four perks: " << perks;

  // One tile and the summary it should produce. tile is the view's field that gets tapped, face
  // the object name whose tint shows which tile is tapped.
  struct Case {
    const char* tile;
    const char* face;
    const char* titleKey;
    std::string subtitle;
    std::string icon;
    const char* blastsDot;
    const char* launcherDot;
  };
  const Case cases[] = {
      {"elementalButton", "ElementalButton", "lab.elemental.header.elementals", localized("lab.all.txt.noneSelected"),
       "Art/Sprites/Elementals/Placeholder_thumb.png", AMBER, WHITE},
      {"standardButton", "StandardButton", "lab.standard.header.standard", nameOf("launcherPinball"),
       "Art/Sprites/Launchers/launcherPinball.png", WHITE, AMBER},
      {"ultimateButton", "UltimateButton", "lab.ultimate.header.ultimate", nameOf("ultimateTidal"),
       "Art/Sprites/Ultimates/ultimateTidal.png", AMBER, WHITE},
      {"perkButton", "PerkButton", "lab.perks.header.perks", perks, "Art/Sprites/Perks/perkShieldPulse.png", WHITE,
       WHITE},
  };
  // The tiles are tapped one after another without leaving the Lab, so each pass also checks that
  // the summary of the previous category was fully replaced.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tile);
    ASSERT_TRUE(tap(std::string("LabMainView.") + c.tile));
    EXPECT_TRUE(active("LabMainView.specButton"));
    EXPECT_FALSE(active("LabMainView.instructionsButton"));
    EXPECT_EQ(read("LabMainView.specTitle"), localized(c.titleKey));
    EXPECT_EQ(read("LabMainView.specSubtitle"), c.subtitle);
    // The icon may arrive some frames after the texts, so it is waited for while the texts are
    // read at once.
    EXPECT_TRUE(settle([&] { return sprite("LabMainView.specIcon") == c.icon; }, std::chrono::seconds(2)))
        << sprite("LabMainView.specIcon");
    EXPECT_EQ(member("LabMainView.blastsDot", "tint"), c.blastsDot);
    EXPECT_EQ(member("LabMainView.launcherDot", "tint"), c.launcherDot);
    // Checks all four faces after each tap: just the tapped one may differ from WHITE. After the
    // tap on standardButton, for example, ElementalButton must be white again.
    for (const auto& other : cases) {
      const bool tapped = std::string(other.face) == c.face;
      EXPECT_EQ(member(std::string("LabMainView/Tiles/") + other.face + "/Face", "tint") == WHITE, !tapped)
          << other.face;
    }
  }
  // The summary leads to the tapped category's list.
  ASSERT_TRUE(tap("LabMainView.standardButton"));
  // The loop ended on the perk tile, so the standard tile was tapped again to point this button at
  // the launcher list.
  ASSERT_TRUE(tap("LabMainView.specButton"));
  EXPECT_EQ(node(), "LabStandardLauncher");
  // Back on the Lab nothing is tapped any more.
  back();
  // The list was left with back(), and the Lab must return to the state openLab() waits for: no
  // summary, instructions shown, faces white.
  ASSERT_EQ(node(), "Lab");
  EXPECT_FALSE(active("LabMainView.specButton"));
  EXPECT_TRUE(active("LabMainView.instructionsButton"));
  EXPECT_EQ(member("LabMainView/Tiles/StandardButton/Face", "tint"), WHITE);
}

TEST_F(LabTest, TheListShowsEveryLauncherInOrderWithItsLockSelectionAndBadge) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(openList());
  // CaptainLeo has earned them all and chosen the pinball launcher; ZoeZap (level 2) only has the
  // general one. A player switch while the list shows fills it for the new player.
  struct Case {
    const char* player;
    std::vector<std::string> earned;
  };
  // CaptainLeo comes first, so the second pass must put locks back on rows that had none.
  const Case cases[] = {{"CaptainLeo", LAUNCHER_ORDER}, {"ZoeZap", {"launcherGeneral"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.player);
    ASSERT_NO_FATAL_FAILURE(switchTo(c.player));
    frames(2);
    ASSERT_EQ(listRows(), LAUNCHER_ORDER.size());
    // Taken from the controller after the switch. ZoeZap's choice has no fixed expectation here;
    // her rows only have to agree with the controller.
    const auto selected = idsOf(InventoryItemController::getSelectedStandardLaunchers());
    if (std::string(c.player) == "CaptainLeo") {
      EXPECT_EQ(selected, std::vector<std::string>{"launcherPinball"});
    }
    // The position in LAUNCHER_ORDER is used as the row index, so a wrong order shows up as wrong
    // titles.
    for (std::size_t i = 0; i < LAUNCHER_ORDER.size(); ++i) {
      const std::string& id = LAUNCHER_ORDER[i];
      SCOPED_TRACE(id);
      auto item = InventoryItemController::getItemById(id);
      ASSERT_TRUE(item);
      const bool earned = std::find(c.earned.begin(), c.earned.end(), id) != c.earned.end();
      EXPECT_EQ(read(row(i, "title")), item->getLocalizedName().value_or("?"));
      EXPECT_EQ(read(row(i, "description")), item->getLocalizedSummary().value_or("?"));
      const bool marked = std::find(selected.begin(), selected.end(), id) != selected.end();
      EXPECT_EQ(member(row(i, "toggle"), "on"), marked ? "true" : "false");
      // The toggle only displays the choice. Launchers are chosen in the detail that a tap on the
      // row opens.
      EXPECT_EQ(member(row(i, "toggle"), "interactable"), "false");
      // An earned row has its lock objects removed, not hidden, so the test asks whether the path
      // still resolves instead of reading "active".
      EXPECT_EQ(resolves(row(i, "lockIcon")), !earned);
      EXPECT_EQ(resolves(row(i, "lockOverlay")), !earned);
      // The badge needs both conditions: a locked launcher shows none even though it has not been
      // viewed.
      EXPECT_EQ(member(row(i, "notification"), "notify"), earned && !item->viewed ? "true" : "false");
    }
  }
  // A finger that drags the list opens nothing.
  auto dragged = parsed(command(R"({"cmd":"drag","path":")" + row(0, "title") + R"(","dy":80})"));
  // The drag starts on a row title, the same spot a tap would open, so staying on the list shows
  // that the gesture was told apart from a tap.
  ASSERT_TRUE(dragged["ok"].GetBool());
  frames(2);
  EXPECT_EQ(node(), "LabStandardLauncher");
}

TEST_F(LabTest, ActivatingALauncherLeavesItTheOnlySelectedOneAndLeavingTheListUploadsTheChoice) {
  // Set before anything is chosen, so that the stamps of the choices below are newer than the
  // server's.
  clock.setUnixMs(AFTER_SERVER_STAMPS);
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(openList());
  // Requests still under way from the start must be counted in uploadsBefore, or they would look
  // like uploads caused by the choice.
  drain();
  const auto uploadsBefore = requestsTo("setPlayerData").size();

  const std::size_t falcon = rowOf("launcherFalcon");
  ASSERT_TRUE(tap(row(falcon, "title")));
  ASSERT_EQ(node(), "LabStandardLauncherDetails");
  EXPECT_EQ(read("StandardLauncherNoSkinDetailView.launcherName"), nameOf("launcherFalcon"));
  EXPECT_EQ(read("StandardLauncherNoSkinDetailView.actionText"), localized("lab.all.button.setDefault"));
  EXPECT_TRUE(active("StandardLauncherNoSkinDetailView.cancelObject"));
  // Gives the clip's name only once it has been played, and an empty string before that, so the
  // same lambda serves the check for silence and the wait for the sound.
  auto sound = [&] {
    auto doc = readDoc("StandardLauncherNoSkinDetailView.actionButton");
    return doc.HasMember("audio") && doc["audio"]["played"].GetBool() ? std::string(doc["audio"]["clip"].GetString())
                                                                      : std::string();
  };
  // Without this check, a sound played on opening the detail could pass for the confirmation.
  EXPECT_EQ(sound(), "");
  ASSERT_TRUE(tap("StandardLauncherNoSkinDetailView.actionButton"));
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedStandardLaunchers()), std::vector<std::string>{"launcherFalcon"});
  // The choice is confirmed with its sound, which the pipe reads on the button.
  EXPECT_TRUE(settle([&] { return !sound().empty(); })) << sound();
  EXPECT_NE(sound().find(game::StandardLauncherNoSkinDetailView::SFX_CONFIRMATION), std::string::npos) << sound();
  // The list under the detail follows at once.
  EXPECT_EQ(member(row(falcon, "toggle"), "on"), "true");
  // Choosing a launcher must clear the previous one. Two toggles left on would mean that the
  // choice was added instead of replaced.
  EXPECT_EQ(member(row(rowOf("launcherPinball"), "toggle"), "on"), "false");
  EXPECT_TRUE(InventoryItemController::getItemById("launcherFalcon")->viewed);
  // This detail stays open after the choice; closing it returns to the list without an upload.
  EXPECT_EQ(node(), "LabStandardLauncherDetails");
  ASSERT_TRUE(tap("StandardLauncherNoSkinDetailView.cancelObject"));
  EXPECT_EQ(node(), "LabStandardLauncher");
  // Gives an unwanted upload time to arrive; comparing the count straight away could miss it.
  drain();
  EXPECT_EQ(requestsTo("setPlayerData").size(), uploadsBefore);

  back();
  ASSERT_EQ(node(), "Lab");
  // Exactly one upload is expected for leaving the list, counted from uploadsBefore.
  ASSERT_TRUE(settle([&] { return requestsTo("setPlayerData").size() == uploadsBefore + 1; }))
      << requestsTo("setPlayerData").size() - uploadsBefore << " uploads";
  const std::string upload = requestsTo("setPlayerData").back();
  EXPECT_NE(upload.find("launcherFalcon"), std::string::npos) << upload;
  // The replaced launcher must be gone from the body too, otherwise the server would get two
  // selected launchers.
  EXPECT_EQ(upload.find("launcherPinball"), std::string::npos) << upload;
  // The Lab shows the new choice on its tile and in its summary.
  EXPECT_TRUE(settle([&] {
    return sprite("LabMainView.standardIcon") == "Art/Sprites/Launchers/launcherFalcon_thumb.png";
  })) << sprite("LabMainView.standardIcon");
  ASSERT_TRUE(tap("LabMainView.standardButton"));
  EXPECT_EQ(read("LabMainView.specSubtitle"), nameOf("launcherFalcon"));

  // Pausing the app while the list shows uploads a newer choice too.
  ASSERT_TRUE(tap("LabMainView.specButton"));
  // Makes a second choice, so there is something newer than the upload just sent.
  ASSERT_TRUE(tap(row(rowOf("launcherComet"), "title")));
  ASSERT_TRUE(tap("StandardLauncherNoSkinDetailView.actionButton"));
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedStandardLaunchers()), std::vector<std::string>{"launcherComet"});
  // Shows that choosing alone uploads nothing, so the second upload can be put down to the pause.
  drain();
  ASSERT_EQ(requestsTo("setPlayerData").size(), uploadsBefore + 1);
  ASSERT_TRUE(parsed(command(R"({"cmd":"pause","on":true})"))["ok"].GetBool());
  // Resumes at once so that the app is running again for the wait; the total must then be one
  // higher, uploadsBefore + 2.
  command(R"({"cmd":"pause","on":false})");
  ASSERT_TRUE(settle([&] { return requestsTo("setPlayerData").size() == uploadsBefore + 2; }));
  EXPECT_NE(requestsTo("setPlayerData").back().find("launcherComet"), std::string::npos);
}

TEST_F(LabTest, TheCarouselOpensAtTheChosenSkinAndCentringAnotherChoosesItAlone) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  ASSERT_NO_FATAL_FAILURE(openList());
  // CaptainLeo wears the third fart skin; the other families keep their choices throughout.
  ASSERT_EQ(selectedSkins(Category::fart), std::vector<std::string>{"skinStinkBug"});
  // Snapshots of two other families, compared after each swipe to show that choosing a fart skin
  // leaves them alone.
  const auto general = selectedSkins(Category::general);
  const auto pinball = selectedSkins(Category::pinball);

  ASSERT_TRUE(tap(row(rowOf("launcherFart"), "title")));
  ASSERT_EQ(node(), "SkinDetails");
  EXPECT_EQ(read("StandardLauncherDetailView.launcherName"), nameOf("launcherFart"));
  EXPECT_EQ(read("StandardLauncherDetailView.actionText"), localized("lab.all.button.setDefault"));
  ASSERT_EQ(carouselPages(), 3u);
  // The carousel needs some frames to reach the chosen skin: skinStinkBug is the third of three,
  // hence page 2.
  ASSERT_TRUE(settle([&] { return carouselPage() == 2; }, std::chrono::seconds(2))) << carouselPage();
  const std::vector<std::string> family = {"skinFartCloud", "skinSwampGas", "skinStinkBug"};
  // Only the centred panel shows its name and highlight; the others read as an empty name.
  // CaptainLeo has earned all three, so none shows a lock.
  for (std::size_t i = 0; i < family.size(); ++i) {
    EXPECT_EQ(read(panel(i, "skinName")), i == 2 ? nameOf(family[i]) : "") << i;
    EXPECT_EQ(active(panel(i, "highlightObject")), i == 2) << i;
    EXPECT_FALSE(active(panel(i, "lockIcon"))) << i;
  }
  // Opening the carousel and its move to page 2 must not change the choice on the way past the
  // other skins.
  EXPECT_EQ(selectedSkins(Category::fart), std::vector<std::string>{"skinStinkBug"});

  struct Case {
    std::size_t page;
    const char* skin;
  };
  // The second swipe starts from page 0, so each pass has to replace the choice made by the one
  // before it.
  for (const Case& c : {Case{0, "skinFartCloud"}, Case{1, "skinSwampGas"}}) {
    SCOPED_TRACE(c.skin);
    ASSERT_TRUE(swipeTo(c.page));
    EXPECT_EQ(selectedSkins(Category::fart), std::vector<std::string>{c.skin});
    EXPECT_EQ(read(panel(c.page, "skinName")), nameOf(c.skin));
    // The panel centred at the start must have dropped its name once another one is centred.
    EXPECT_EQ(read(panel(2, "skinName")), "");
    EXPECT_EQ(selectedSkins(Category::general), general);
    EXPECT_EQ(selectedSkins(Category::pinball), pinball);
  }
  // The skin was already chosen by centring; this button chooses the launcher. Unlike the detail
  // without skins, this one closes itself and returns to the list.
  ASSERT_TRUE(tap("StandardLauncherDetailView.actionButton"));
  EXPECT_EQ(node(), "LabStandardLauncher");
  EXPECT_EQ(idsOf(InventoryItemController::getSelectedStandardLaunchers()), std::vector<std::string>{"launcherFart"});
  EXPECT_EQ(selectedSkins(Category::fart), std::vector<std::string>{"skinSwampGas"});

  // Opened again, the carousel starts at the skin now chosen.
  ASSERT_TRUE(tap(row(rowOf("launcherFart"), "title")));
  // Page 1 is skinSwampGas, the last one centred before the detail closed.
  ASSERT_TRUE(settle([&] { return carouselPage() == 1; }, std::chrono::seconds(2))) << carouselPage();
  // The launcher is now the selected one, so the button no longer offers to set it as default.
  EXPECT_EQ(read("StandardLauncherDetailView.actionText"), localized("lab.all.button.current"));
  EXPECT_EQ(carouselPages(), 3u);
}

TEST_F(LabTest, WhatIsNotEarnedCannotBeChosen) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  // Switched before the list opens, so the rows are filled for ZoeZap from the start.
  ASSERT_NO_FATAL_FAILURE(switchTo("ZoeZap"));
  ASSERT_NO_FATAL_FAILURE(openList());
  // Recorded rather than written out, because the test is about nothing changing, whatever she had
  // selected.
  const auto launchers = idsOf(InventoryItemController::getSelectedStandardLaunchers());
  const auto generalSkins = selectedSkins(Category::general);
  auto unchanged = [&] {
    EXPECT_EQ(idsOf(InventoryItemController::getSelectedStandardLaunchers()), launchers);
    EXPECT_EQ(selectedSkins(Category::general), generalSkins);
  };

  // Locked launchers use the same two kinds of detail as earned ones, but the action button does
  // something different in each.
  struct Case {
    const char* launcher;
    const char* detailNode;
    const char* detailView;
    const char* actionKey;
    // Where the action button leaves the player.
    const char* afterAction;
  };
  const Case cases[] = {
      {"launcherFart", "SkinDetails", "StandardLauncherDetailView", "lab.all.button.locked", "SkinDetails"},
      {"launcherFalcon", "LabStandardLauncherDetails", "StandardLauncherNoSkinDetailView", "all.misc.button.close",
       "LabStandardLauncher"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.launcher);
    ASSERT_TRUE(resolves(row(rowOf(c.launcher), "lockIcon")));
    ASSERT_TRUE(tap(row(rowOf(c.launcher), "title")));
    ASSERT_EQ(node(), c.detailNode);
    EXPECT_EQ(read(std::string(c.detailView) + ".actionText"), localized(c.actionKey));
    // Gives the detail time to settle, so that a choice made by the opening carousel would show up
    // in unchanged().
    frames(10);
    ASSERT_TRUE(tap(std::string(c.detailView) + ".actionButton"));
    EXPECT_EQ(node(), c.afterAction);
    unchanged();
    EXPECT_FALSE(InventoryItemController::getItemById(c.launcher)->viewed) << "a locked launcher is not marked seen";
    // Only the skin detail stays open after its action button; the other has already closed, and a
    // further back would leave the list.
    if (node() != "LabStandardLauncher") back();
    ASSERT_EQ(node(), "LabStandardLauncher");
  }
  // Refers to the falcon detail just closed. On a locked launcher the action button itself closes,
  // so there is no separate cancel object as there is on an earned one.
  EXPECT_FALSE(active("StandardLauncherNoSkinDetailView.cancelObject"));

  // An earned launcher whose centred skin is locked: centring chooses nothing, activating fails.
  ASSERT_TRUE(tap(row(rowOf("launcherGeneral"), "title")));
  ASSERT_EQ(node(), "SkinDetails");
  frames(10);
  // Zero-based page of skinMidnight in the general family; the name check below confirms it.
  const std::size_t midnight = 2;
  ASSERT_TRUE(swipeTo(midnight));
  EXPECT_TRUE(active(panel(midnight, "lockIcon")));
  EXPECT_TRUE(active(panel(midnight, "darkOverlayObject")));
  EXPECT_EQ(read(panel(midnight, "skinName")), nameOf("skinMidnight"));
  unchanged();
  ASSERT_TRUE(tap("StandardLauncherDetailView.actionButton"));
  // The refusal comes as an error screen over the detail, and the selection must be the same
  // before and after it.
  EXPECT_EQ(node(), "MainError");
  EXPECT_EQ(parsed(command(R"({"cmd":"screen"})"))["error"].GetString(), std::string(LOCKED_SKIN_MESSAGE));
  unchanged();
}

TEST_F(LabTest, ANotificationAboutAnUnlockedLauncherOpensTheDetailThatFitsIt) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  // The Lab's screens are placed with its first visit; the notifications pop-up looks for the
  // detail screens every 200 ms.
  frames(15);
  // Leaves the Lab for the home screen, where the notifications button is.
  back();
  ASSERT_EQ(node(), "Main");
  NotificationEntry fart("standard_unlocked", "launcherFart");
  NotificationEntry falcon("standard_unlocked", "launcherFalcon");
  // Both entries get the same time, so neither is newer than the other; the cells below expect
  // them in the order given to the controller.
  fart.timestamp = falcon.timestamp = clock.unixMs();
  MainController::setActivePlayerNotifications({fart, falcon}, true);
  // A precondition: without it the later wait for viewed would pass without the detail having done
  // anything.
  ASSERT_FALSE(InventoryItemController::getItemById("launcherFart")->viewed);

  struct Case {
    // Position in the notification list, which follows the order the entries were passed in: 0 for
    // launcherFart, 1 for launcherFalcon.
    std::size_t cell;
    const char* node;
    const char* view;
    const char* launcher;
  };
  const Case cases[] = {{0, "SkinDetails", "StandardLauncherDetailView", "launcherFart"},
                        {1, "LabStandardLauncherDetails", "StandardLauncherNoSkinDetailView", "launcherFalcon"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.launcher);
    ASSERT_TRUE(tap("HomeView/NotificationsButton"));
    ASSERT_EQ(node(), "MainNotifications");
    ASSERT_TRUE(tap("NotificationsView.listContainer[" + std::to_string(c.cell) + "].notificacionTitle"));
    // The detail opens without passing through the launcher list, so the test waits for its node.
    ASSERT_TRUE(settle([&] { return node() == c.node; }, std::chrono::seconds(2))) << node();
    EXPECT_EQ(read(std::string(c.view) + ".launcherName"), nameOf(c.launcher));
    EXPECT_TRUE(
        settle([&] { return InventoryItemController::getItemById(c.launcher)->viewed; }, std::chrono::seconds(2)))
        << "seen once its detail is visible";
    // The two details end differently: this one is closed by its action button, the other with
    // back. Both must return to Main, where the next pass taps the notifications button.
    if (std::string(c.node) == "SkinDetails") {
      EXPECT_EQ(carouselPages(), 3u);
      // The launcher list was never filled, yet the choice still replaces the one there was.
      ASSERT_TRUE(settle([&] { return carouselPage() == 2; }, std::chrono::seconds(2)));
      ASSERT_TRUE(tap("StandardLauncherDetailView.actionButton"));
      EXPECT_EQ(idsOf(InventoryItemController::getSelectedStandardLaunchers()),
                std::vector<std::string>{"launcherFart"});
      // The detail goes back to where it was opened from, which is Main here and not the launcher
      // list as in the carousel test.
      EXPECT_EQ(node(), "Main");
    } else {
      back();
      EXPECT_EQ(node(), "Main");
    }
  }
}

TEST_F(LabTest, EachHelpButtonOpensItsOwnHelp) {
  ASSERT_NO_FATAL_FAILURE(openLab());
  struct Case {
    const char* button;
    const char* node;
    const char* view;
    const char* textKey;
  };
  const Case cases[] = {{"LabMainView/HelpButton", "LabHelp", "LabHelpView", "lab.main.msg.help"},
                        {"StandardLaunchersView/HelpButton", "LabStandardLauncherHelp", "StandardLaunchersHelpView",
                         "lab.standard.msg.help"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    // The second help button sits on the launcher list, which can be opened only because closing
    // the first help returned to the Lab.
    if (std::string(c.view) == "StandardLaunchersHelpView") {
      ASSERT_NO_FATAL_FAILURE(openList());
    }
    ASSERT_TRUE(tap(c.button));
    ASSERT_EQ(node(), c.node);
    EXPECT_EQ(read(std::string(c.view) + ".header"), localized("all.misc.header.help"));
    EXPECT_EQ(read(std::string(c.view) + ".text"), localized(c.textKey));
    EXPECT_EQ(read(std::string(c.view) + ".closeText"), localized("all.misc.button.close"));
    ASSERT_TRUE(tap(std::string(c.view) + "/CloseButton"));
  }
  // Closing the second help uncovers the list it was opened from.
  EXPECT_EQ(node(), "LabStandardLauncher");
}

}  // namespace
}  // namespace corvane
