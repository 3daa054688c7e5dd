/*
 * The blaster data string, its way to the tag and the choice between device and server selection
 * are checked here. BlasterStringTest changes title data and selection in memory and compares the
 * strings PlayerController builds. BlasterNfcTest runs against a backend emulator while the test
 * itself plays the host: an operation sends a request, the test answers with the same correlation
 * id through NativeBridge, and the result, the analytics bodies and the server's inventory are
 * compared. The last test sets selections and time stamps for both sides and looks at what the
 * device keeps and what is uploaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/bridge/messages.h"
#include "core/bridge/native_bridge.h"
#include "engine/json/json.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/nfc_request.h"
#include "game/controllers/player_controller.h"
#include "game/game_fixture.h"
#include "game/local_fixture.h"

namespace corvane::game {
namespace {

constexpr const char* MAYA_ID = "2d30ce3ce3f2cc70bcb1a01b";
constexpr int64_t MAYA_SERVER_STAMP = 1797724861000;

void removeComponent(TitleData& titleData, std::string_view name) {
  std::erase_if(*titleData.stringComponents, [&](const StringComponents& c) { return c.component == name; });
}

// Returns a reference into the title data, valid until its component list changes. A name that is
// not there throws, so a tweak cannot silently change nothing and leave a case passing for the
// wrong reason.
StringComponents& component(TitleData& titleData, std::string_view name) {
  for (auto& c : *titleData.stringComponents) {
    if (c.component == name) return c;
  }
  throw std::logic_error("no component " + std::string(name));
}

// The code is raw JSON, so a case can replace it by a number text, an empty text or null. The
// value found must have an id.
json::Raw& codeOf(TitleData& titleData, std::string_view name, std::string_view value) {
  for (auto& v : *component(titleData, name).values) {
    if (v.value == value) return *v.id;
  }
  throw std::logic_error("no value " + std::string(value) + " in " + std::string(name));
}

// ---- The blaster data string --------------------------------------------------------------

class BlasterStringTest : public testing::LocalGameTest {
 protected:
  // The item dictionary is derived from the local game data, so it can be filled only once the
  // base class has set them up. Tests that change the catalog or title data rebuild it.
  void SetUp() override {
    LocalGameTest::SetUp();
    InventoryItemController::updateItemDictionary();
  }
  PlayerData& maya() { return data().players->front(); }

 public:
  // The same player id on the player and as the stored active id, for both variants.
  void renameMaya(const std::string& playerId) {
    // Both places must change together: with the old id left in activePlayerId, it would no longer
    // name Maya and the active variant could not find her.
    maya().state->playerId = playerId;
    data().activePlayerId = playerId;
  }
};

TEST_F(BlasterStringTest, SegmentsFollowTheSelectionInComponentOrder) {
  const std::string pid = MAYA_ID;
  struct Case {
    const char* name;
    std::vector<std::string> selected;
    std::optional<std::string> mission;
    // Runs after the title data are restored and the selection is set, so a tweak changes this
    // case alone.
    std::function<void(TitleData&, BlasterStringTest&)> tweak;
    std::string expected;
  };
  // The expected strings read as one digit for the system, one for the mode, the player id, then
  // eleven slots: elemental, launcher, three skins, ultimate, four perks, mission. In the full
  // loadout 24211212303 that is fire 2, falcon 4, skins 2, 1 and 1, meteor 2, perks 1, 2, 3 and an
  // empty 0, mission 3.
  const std::vector<Case> cases = {
      {"nothing selected: every slot is 0, no defaults", {}, std::nullopt, {}, "10" + pid + "00000000000"},
      {"a full loadout",
       {"elementalFire", "launcherFalcon", "skinCoralReef", "skinFartCloud", "skinPinballer", "ultimateMeteor",
        "perkRapidReload", "perkSteadyAim", "perkDoubleTap"},
       "mission03",
       {},
       "10" + pid + "24211212303"},
      {"two perks in compendium order, not selection order, then 0 and 0",
       {"perkEagleEye", "perkSteadyAim"},
       std::nullopt,
       {},
       "10" + pid + "00000027000"},
      {"five perks: only four slots",
       {"perkComboKeeper", "perkRapidReload", "perkSteadyAim", "perkDoubleTap", "perkShieldPulse"},
       std::nullopt,
       {},
       "10" + pid + "00000012340"},
      {"skins sit in their own category's slot",
       {"skinBumperBlast", "skinSwampGas"},
       std::nullopt,
       {},
       "10" + pid + "00023000000"},
      {"an item without a code in its component gives 0",
       {"launcherComet"},
       "mission06",
       [](TitleData& t, BlasterStringTest&) {
         // The component loses the value while the catalog still has the item. The 6 of mission06
         // at the end shows that the slots behind the 0 keep their places.
         std::erase_if(*component(t, "launcher").values,
                       [](const ComponentValue& v) { return v.value == "launcherComet"; });
       },
       "10" + pid + "00000000006"},
      {"a code given as an empty text gives 0: the later slots keep their places",
       {"elementalFire", "launcherFalcon"},
       "mission03",
       [](TitleData& t, BlasterStringTest&) { codeOf(t, "elemental", "elementalFire") = json::Raw{R"("")"}; },
       "10" + pid + "04000000003"},
      {"a code that is no number gives 0",
       {"elementalFire", "launcherFalcon"},
       "mission03",
       [](TitleData& t, BlasterStringTest&) { codeOf(t, "launcher", "launcherFalcon") = json::Raw{R"("abc")"}; },
       "10" + pid + "20000000003"},
      {"a code given as a number text is written as it is",
       {"elementalFire", "launcherFalcon"},
       "mission03",
       [](TitleData& t, BlasterStringTest&) { codeOf(t, "launcher", "launcherFalcon") = json::Raw{R"("7")"}; },
       "10" + pid + "27000000003"},
      {"a system code that is no number gives 0",
       {},
       std::nullopt,
       [](TitleData& t, BlasterStringTest&) { codeOf(t, "system", "hexadecimal") = json::Raw{"null"}; },
       "00" + pid + "00000000000"},
      {"a mission the catalog does not hold gives 0", {}, "missionGone", {}, "10" + pid + "00000000000"},
      {"a filled slot without its component adds nothing, an empty one still 0",
       {"ultimateVortex"},
       std::nullopt,
       [](TitleData& t, BlasterStringTest&) {
         // Ten digits remain of eleven. The ultimate slot is filled but its component is gone, so
         // it adds nothing; the empty fourth perk is written as 0 with or without its component.
         removeComponent(t, "ultimate");
         removeComponent(t, "perk4");
       },
       "10" + pid + "0000000000"},
      {"without system and mode components the string starts with the id",
       {"elementalForce"},
       std::nullopt,
       [](TitleData& t, BlasterStringTest&) {
         removeComponent(t, "system");
         removeComponent(t, "runDebugMode");
       },
       pid + "10000000000"},
      {"a short id is left-padded with 0 to the component's length",
       {},
       std::nullopt,
       [](TitleData& t, BlasterStringTest& test) {
         // The length pads but does not cut: 123 with length 6 becomes 000123, while the next case
         // keeps all 24 characters with length 4.
         component(t, "playerId").length = 6;
         test.renameMaya("123");
       },
       "10" + std::string("000123") + "00000000000"},
      {"an id longer than the component is written whole",
       {},
       std::nullopt,
       [](TitleData& t, BlasterStringTest&) { component(t, "playerId").length = 4; },
       "10" + pid + "00000000000"},
  };
  // Copies, because the tweaks change the live data. Each round puts them back before it sets its
  // own selection; without that a removed component would be missing in the cases after it.
  const TitleData original = *data().titleData;
  const PlayerData originalMaya = maya();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data().titleData = original;
    maya() = originalMaya;
    data().activePlayerId = originalMaya.state->playerId;
    maya().selectedItemIds = c.selected;
    maya().activeMissionId = c.mission;
    if (c.tweak) c.tweak(*data().titleData, *this);
    // Comes after the last change to the data, so that no lookup answers from the previous round.
    // Both variants must then give the same string.
    InventoryItemController::updateItemDictionary();
    EXPECT_EQ(PlayerController::generateBlasterData(), c.expected) << "active player";
    EXPECT_EQ(PlayerController::generateBlasterData(maya()), c.expected) << "given player";
  }
}

TEST_F(BlasterStringTest, TheActivePlayerTakesSkinsInDisplayOrderAGivenPlayerInCatalogOrder) {
  for (auto& item : *data().catalog) {
    // Coral Reef moves to the front of the display order while its place in the catalog stays.
    // Both skins want the same slot and the first one met takes it: the active variant meets Coral
    // Reef and writes 2, the other meets Banana Bomb and writes 1.
    if (item.hasId("skinCoralReef")) item.customData->mobileApp->order = -1;
  }
  maya().selectedItemIds = std::vector<std::string>{"skinBananaBomb", "skinCoralReef"};
  InventoryItemController::updateItemDictionary();
  const std::string prefix = std::string("10") + MAYA_ID + "00";
  EXPECT_EQ(PlayerController::generateBlasterData(), prefix + "200000000");
  EXPECT_EQ(PlayerController::generateBlasterData(maya()), prefix + "100000000");
}

TEST_F(BlasterStringTest, AnotherLocalPlayerIsWrittenWithItsOwnIdAndSelection) {
  PlayerData& zoe = data().players->back();
  // Lightning is 4, the pinball launcher 3, and mission02 ends the string with 2. Maya's own
  // elemental, code 1, must not show up.
  zoe.selectedItemIds = std::vector<std::string>{"elementalLightning", "launcherPinball"};
  zoe.activeMissionId = "mission02";
  maya().selectedItemIds = std::vector<std::string>{"elementalForce"};
  EXPECT_EQ(PlayerController::generateBlasterData(zoe), "10" + *zoe.state->playerId + "43000000002");
}

TEST_F(BlasterStringTest, MissingConfigurationFailsOrGivesNothing) {
  // An empty list and a missing component are different failures: with no components at all the
  // given-player variant returns an empty text, but with a list that lacks playerId it throws.
  data().titleData->stringComponents = std::vector<StringComponents>{};
  EXPECT_EQ(PlayerController::generateBlasterData(maya()), "");
  EXPECT_THROW(PlayerController::generateBlasterData(), std::runtime_error)
      << "the active variant has no empty case and needs the player id component";

  data().titleData = json::read<TitleData>(testing::demoFile("title-data.json"));
  removeComponent(*data().titleData, "playerId");
  EXPECT_THROW(PlayerController::generateBlasterData(maya()), std::runtime_error);

  data().titleData.reset();
  // The plus turns both lambdas into plain function pointers. Each lambda has a type of its own,
  // and a braced list in a range loop needs one common type.
  for (auto variant : {+[] { return PlayerController::generateBlasterData(); },
                       +[] { return PlayerController::generateBlasterData(*MainController::getActivePlayer()); }}) {
    try {
      variant();
      ADD_FAILURE() << "no failure without title data";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "No title data");
    }
  }
}

// ---- The host's NFC service against the backend emulator ----------------------------------

class BlasterNfcTest : public testing::EmulatorGameTest {
 protected:
  // Title data, catalog and player states are fetched one after the other, so the codes and Maya's
  // selection on the device are the server's. The drain before the count keeps start-up events out
  // of newAnalytics.
  void SetUp() override {
    EmulatorGameTest::SetUp();
    startFacade(testing::MAYA_GUEST);
    await(MainController::syncTitleDataFromRemote());
    await(MainController::syncGameCatalogDataFromRemote());
    await(MainController::syncAllPlayersStateFromRemote());
    drain();
    baseline = analyticsBodies().size();
  }
  // The last request the module sent to the host.
  GameletMessage lastHostRequest() const {
    // Searched from the newest text back. Texts without a correlation id cannot be matched to an
    // answer and are passed over.
    for (auto text = hostTexts.rbegin(); text != hostTexts.rend(); ++text) {
      auto message = json::read<GameletMessage>(*text);
      if (message.correlationId) return message;
    }
    ADD_FAILURE() << "no request reached the host";
    return {};
  }
  // Answers the last request as the host does.
  void answer(const std::string& type, const std::string& status, const std::string& payload = {}) {
    // The bridge finds the waiting operation by correlation id, so the answer must carry the id of
    // the request.
    NativeResponse response(*lastHostRequest().correlationId);
    response.type = type;
    response.status = status;
    response.payload = payload;
    NativeBridge::getInstance().processMessageFromNative(json::writeCompact(response));
  }
  // The analytics bodies the backend received since the fixture was ready.
  std::vector<std::string> newAnalytics() {
    drain();
    auto bodies = analyticsBodies();
    // The min keeps the start inside the list should fewer bodies be there than at the baseline;
    // the result is then empty.
    return {bodies.begin() + static_cast<std::ptrdiff_t>(std::min(baseline, bodies.size())), bodies.end()};
  }
  static bool has(const std::vector<std::string>& bodies, const std::string& part) {
    return std::any_of(bodies.begin(), bodies.end(),
                       [&](const std::string& b) { return b.find(part) != std::string::npos; });
  }
  // Asks the server and not the device. An empty result covers both a failed request and an item
  // the player lacks, while a count proves that a grant was stored.
  std::optional<int64_t> serverCount(const std::string& itemId) {
    auto [response, error] = await(facade->vantle()->getPlayerStateByArtifactId(testing::MAYA_WRISTBAND));
    if (!response || !response->state || !response->state->inventoryItems) return std::nullopt;
    for (const auto& item : *response->state->inventoryItems) {
      if (item.id == itemId) return item.count;
    }
    return std::nullopt;
  }
  static std::string payloadOf(const std::vector<std::string>& values) {
    PayloadData read;
    read.payloads = values;
    return json::writeCompact(read);
  }
  PlayerData maya() const { return *MainController::getActivePlayer(); }
  std::size_t baseline = 0;
};

TEST_F(BlasterNfcTest, TheServerSelectionIsWrittenToTheBlasterWithTheHostsPrompts) {
  const std::string blasterData = PlayerController::generateBlasterData();
  EXPECT_EQ(blasterData, "102d30ce3ce3f2cc70bcb1a01b24211212303") << "the loadout the server holds for Maya";
  EXPECT_EQ(PlayerController::generateBlasterData(maya()), blasterData);

  auto sync = PlayerController::syncBlaster(maya(), blasterData);
  const GameletMessage request = lastHostRequest();
  EXPECT_EQ(request.type, GameletMessageType::NFC_WRITE);
  ASSERT_TRUE(request.payload);
  // The host gets the request payload as indented JSON; this looks for the line break and the two
  // spaces before the key, which compact output would not have.
  EXPECT_NE(request.payload->find("\n  \"tagData\": "), std::string::npos) << "indented: " << *request.payload;
  const auto sent = json::read<NfcRequest>(*request.payload);
  EXPECT_EQ(sent.tagData, blasterData);
  EXPECT_EQ(sent.alertMessage, "Hold your phone near the blaster.");
  EXPECT_EQ(sent.successMessage, "Blaster ready for MayaBlaze!");
  EXPECT_FALSE(sync.done()) << "the write waits for the host";

  answer(NativeMessageType::NFC_WRITE_RESULT, NativeResponseStatus::SUCCESS);
  EXPECT_EQ(await(sync), ResultPair::ok());
  EXPECT_TRUE(has(newAnalytics(), "\"artifactId\":\"" + std::string(testing::MAYA_WRISTBAND) +
                                      "\",\"analyticType\":\"BLASTER_SYNC\",\"talerisId\":\"" +
                                      std::string(testing::MAYA_GUEST) + "\",\"tagData\":\"" + blasterData + "\""));
}

TEST_F(BlasterNfcTest, EveryHostAnswerToAWriteBecomesAResultPair) {
  struct Case {
    const char* name;
    std::string type;
    std::string status;
    ResultPair expected;
    // The analytics text differs from what the caller sees: a host time-out is "Timeout" in the
    // ResultPair but "NFC_TIMEOUT" in the report, and the other failures carry no message yet
    // report "ERROR".
    std::string reported;
  };
  const Case cases[] = {
      {"written", NativeMessageType::NFC_WRITE_RESULT, NativeResponseStatus::SUCCESS, ResultPair::ok(), "SUCCESS"},
      {"the host timed out", NativeMessageType::NFC_TIMEOUT, NativeResponseStatus::ERROR, ResultPair::failed("Timeout"),
       "NFC_TIMEOUT"},
      {"the tag was not written", NativeMessageType::NFC_WRITE_RESULT, NativeResponseStatus::ERROR,
       ResultPair::failed(), "ERROR"},
      {"an answer the bridge refuses", "SOMETHING_ELSE", NativeResponseStatus::ERROR, ResultPair::failed(), "ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    baseline = analyticsBodies().size();
    auto sync = PlayerController::syncBlaster(maya(), "1234");
    // The after-sync report only counts results from one second after the sync began.
    clock.advance(2000);
    answer(c.type, c.status);
    EXPECT_EQ(await(sync), c.expected);
    EXPECT_TRUE(has(newAnalytics(), "\"syncResult\":\"" + c.reported + "\"")) << c.reported;
  }
}

TEST_F(BlasterNfcTest, AHostThatNeverAnswersIsATimeOutAfterNinetySeconds) {
  struct Case {
    const char* name;
    std::function<engine::Task<ResultPair>()> start;
    const char* lateAnswerType;
  };
  const Case cases[] = {
      {"blaster sync", [this] { return PlayerController::syncBlaster(maya(), "1234"); },
       NativeMessageType::NFC_WRITE_RESULT},
      {"loot scan", [] { return PlayerController::scanLoot(); }, NativeMessageType::NFC_READ_RESULT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    baseline = analyticsBodies().size();
    const auto grantsBefore = requestsTo("grantPlayerItems").size();
    auto operation = c.start();
    ASSERT_EQ(NativeBridge::getInstance().pendingCount(), 1u);
    // One millisecond short of the limit the operation must still wait. The next one reaches the
    // limit exactly, and the request then fails without any answer from the host.
    clock.advance(NativeBridge::HOST_REQUEST_TIMEOUT_MS - 1);
    frames(2, 0);
    EXPECT_FALSE(operation.done()) << "the host still has time";
    clock.advance(1);
    frames(1, 0);
    ASSERT_TRUE(operation.done());
    EXPECT_EQ(operation.result(), ResultPair::failed("Timeout"));
    EXPECT_EQ(NativeBridge::getInstance().pendingCount(), 0u);
    EXPECT_TRUE(has(newAnalytics(), "\"syncResult\":\"NFC_TIMEOUT\""));

    // The host answers after all: nothing is waiting for it any more, and nothing happens.
    answer(c.lateAnswerType, NativeResponseStatus::SUCCESS, payloadOf({"loc01"}));
    // The late answer still carries the old correlation id, but the pending entry is gone. For the
    // loot scan its payload names loc01, so an answer that was accepted would show up as one more
    // grant request.
    frames(3);
    drain();
    EXPECT_EQ(requestsTo("grantPlayerItems").size(), grantsBefore);
  }
}

TEST_F(BlasterNfcTest, WithoutAFacadeTheNfcOperationsFailAtOnce) {
  facade.reset();
  Corvane::deinit();
  const PlayerData player;
  auto sync = PlayerController::syncBlaster(player, "1234");
  // No frame has run, so the result must be there when the call returns; a request to the host
  // would leave the task waiting.
  ASSERT_TRUE(sync.done());
  EXPECT_EQ(sync.result(), ResultPair::failed());
  auto scan = PlayerController::scanLoot();
  ASSERT_TRUE(scan.done());
  EXPECT_EQ(scan.result(), ResultPair::failed());
}

TEST_F(BlasterNfcTest, LootTagsGrantTheirLocationsToTheActivePlayer) {
  auto scan = PlayerController::scanLoot();
  const GameletMessage request = lastHostRequest();
  EXPECT_EQ(request.type, GameletMessageType::NFC_READ);
  const auto sent = json::read<NfcRequest>(request.payload.value_or("{}"));
  EXPECT_FALSE(sent.tagData) << "a read writes nothing";
  EXPECT_EQ(sent.alertMessage, "Hold your phone near the loot tag.");
  EXPECT_EQ(sent.successMessage, "Loot tag read!");

  // The last two characters of a value name the location: TAG-PARK-02 gives 02 and x03 gives 03,
  // whatever stands before them.
  answer(NativeMessageType::NFC_READ_RESULT, NativeResponseStatus::SUCCESS, payloadOf({"TAG-PARK-02", "x03"}));
  auto granted = await(scan);
  EXPECT_TRUE(granted.success);
  // Each location's reward rule grants its loot item with it.
  EXPECT_EQ(granted.message, "actionLootLocation02,actionLootLocation03,lootTap2,lootTap3");
  EXPECT_EQ(serverCount("actionLootLocation02"), 1);
  EXPECT_EQ(serverCount("actionLootLocation03"), 1);
  EXPECT_EQ(serverCount("lootTap2"), 1);
  EXPECT_TRUE(InventoryItemController::getItemById("actionLootLocation02")->inventoryItem) << "the device has it too";
  auto events = newAnalytics();
  EXPECT_TRUE(has(events, "\"analyticType\":\"OUTDOOR_LOOT_SCAN\""));
  EXPECT_TRUE(has(events, "\"scannedValue\":\"TAG-PARK-02\""));
  EXPECT_TRUE(has(events, "\"scannedValue\":\"x03\""));

  // The same tag again: the location's and its loot's counts rise, and that is what the grant reports.
  auto again = PlayerController::scanLoot();
  answer(NativeMessageType::NFC_READ_RESULT, NativeResponseStatus::SUCCESS, payloadOf({"TAG-PARK-02"}));
  // The message lists what this grant touched and not what is new: both items were held already
  // and rise from 1 to 2.
  EXPECT_EQ(await(again), ResultPair::ok("actionLootLocation02,lootTap2"));
  EXPECT_EQ(serverCount("actionLootLocation02"), 2);
  EXPECT_EQ(serverCount("lootTap2"), 2);
}

TEST_F(BlasterNfcTest, LootReadsThatNameNoKnownLocation) {
  struct Case {
    const char* name;
    std::string type;
    std::string status;
    std::string payload;
    bool expectSuccess;
    bool expectMessage;
    std::vector<std::string> grantedIds;  // the ids of the grant request, none when none is made
    std::string reported;                 // the after-sync result sent, when the read failed
  };
  // Three kinds of failure are kept apart. Unknown locations are requested and refused by the
  // server, with a message. Values too short are dropped before the request, so with none left no
  // request is made. A failed or unreadable read asks for no grant and sends an after-sync report,
  // which the other two do not.
  const Case cases[] = {
      {"locations the catalog lacks",
       NativeMessageType::NFC_READ_RESULT,
       NativeResponseStatus::SUCCESS,
       payloadOf({"loc05", "loc12"}),
       false,
       true,
       {"actionLootLocation05", "actionLootLocation12"},
       ""},
      {"a value too short is skipped",
       NativeMessageType::NFC_READ_RESULT,
       NativeResponseStatus::SUCCESS,
       payloadOf({"7", "loc01"}),
       true,
       true,
       {"actionLootLocation01"},
       ""},
      {"only values too short",
       NativeMessageType::NFC_READ_RESULT,
       NativeResponseStatus::SUCCESS,
       payloadOf({"7"}),
       false,
       false,
       {},
       ""},
      {"the host timed out",
       NativeMessageType::NFC_TIMEOUT,
       NativeResponseStatus::ERROR,
       "",
       false,
       true,
       {},
       "NFC_TIMEOUT"},
      {"the read failed",
       NativeMessageType::NFC_READ_RESULT,
       NativeResponseStatus::ERROR,
       "",
       false,
       false,
       {},
       "ERROR"},
      {"a payload that is no read result",
       NativeMessageType::NFC_READ_RESULT,
       NativeResponseStatus::SUCCESS,
       R"({"payloads":"loc01"})",
       false,
       false,
       {},
       "ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    baseline = analyticsBodies().size();
    const auto grantsBefore = requestsTo("grantPlayerItems").size();
    auto scan = PlayerController::scanLoot();
    // The report on a failed read depends on the time since the scan began: two seconds lie inside
    // its window, while in the same second nothing would be sent.
    clock.advance(2000);
    answer(c.type, c.status, c.payload);
    auto result = await(scan);
    EXPECT_EQ(result.success, c.expectSuccess);
    EXPECT_EQ(!result.message.empty(), c.expectMessage) << result.message;
    if (c.type == NativeMessageType::NFC_TIMEOUT) {
      EXPECT_EQ(result.message, PlayerController::NFC_TIMEOUT_MESSAGE) << "the text the screens react to";
    }
    auto events = newAnalytics();
    EXPECT_EQ(has(events, "\"syncResult\":"), !c.reported.empty());
    if (!c.reported.empty()) {
      EXPECT_TRUE(has(events, "\"syncResult\":\"" + c.reported + "\""));
    }
    auto grants = requestsTo("grantPlayerItems");
    ASSERT_EQ(grants.size(), grantsBefore + (c.grantedIds.empty() ? 0 : 1));
    for (const auto& id : c.grantedIds) {
      EXPECT_NE(grants.back().find("{\"id\":\"" + id + "\",\"count\":1,"), std::string::npos) << grants.back();
    }
  }
  EXPECT_FALSE(serverCount("actionLootLocation05")) << "a refused grant changes nothing";
}

// ---- The selection between device and server ----------------------------------------------

KeyValueData serverEntry(const std::string& key, const std::string& valueJson, std::optional<int64_t> stamp) {
  // The value is JSON text, so a case can pass something that is no list. An absent stamp stays
  // absent, since the sync has to cope with entries that have none.
  KeyValueData entry(key, json::Raw{valueJson});
  entry.lastUpdated = stamp;
  entry.version = 0;
  return entry;
}

TEST_F(BlasterNfcTest, TheSelectionFollowsTheNewerSideByTimeStamp) {
  using Entries = std::vector<KeyValueData>;
  enum class Outcome { AdoptsServer, KeepsDevice, Uploads };
  struct Case {
    const char* name;
    Entries server;
    std::vector<std::string> local;
    std::optional<std::string> localMission;
    int64_t localStamp;
    Outcome outcome;
    std::vector<std::string> adopted;
    // Mission ids arrive as ordinary entries and the active one is then taken out of the item list
    // once. With mission01, mission04 and mission04 in the entries, the last mission entry makes
    // mission04 active, and removing one occurrence leaves mission01 and mission04.
    std::optional<std::string> adoptedMission;
  };
  const int64_t t = MAYA_SERVER_STAMP;
  // The server's newest stamp, or 0 when it has none, is compared with the device's. If it is
  // equal or newer, the server's ids are adopted; otherwise the device keeps its own and uploads
  // them if they differ, order ignored. In the second case the stamps t - 10 and t give t, which
  // beats t - 5, so the older perk entry is adopted along with the skin.
  const std::vector<Case> cases = {
      {"a newer server copy wins; its mission leaves the item list",
       {serverEntry("items.active.mission", R"(["mission02"])", t),
        serverEntry("items.active.perk", R"(["perkEagleEye"])", t)},
       {"perkRapidReload"},
       std::nullopt,
       t - 1,
       Outcome::AdoptsServer,
       {"perkEagleEye"},
       "mission02"},
      {"the largest stamp of all entries decides",
       {serverEntry("items.active.perk", R"(["perkEagleEye"])", t - 10),
        serverEntry("x.items.active.skin", R"(["skinMidnight"])", t)},
       {"perkRapidReload"},
       std::nullopt,
       t - 5,
       Outcome::AdoptsServer,
       {"perkEagleEye", "skinMidnight"},
       std::nullopt},
      {"an unstamped server copy ties with a device that never changed anything",
       {serverEntry("items.active.launcher", R"(["launcherComet"])", std::nullopt)},
       {},
       std::nullopt,
       0,
       Outcome::AdoptsServer,
       {"launcherComet"},
       std::nullopt},
      {"a later mission entry overrides, and only one occurrence of it leaves the list",
       {serverEntry("items.active.mission", R"(["mission01"])", t),
        serverEntry("items.active.mission2", R"(["mission04"])", t),
        serverEntry("items.active.perk", R"(["mission04"])", t)},
       {},
       std::nullopt,
       t,
       Outcome::AdoptsServer,
       {"mission01", "mission04"},
       "mission04"},
      {"a value that is no list of texts gives no ids",
       {serverEntry("items.active.perk", R"({"id":"perkEagleEye"})", t)},
       {"perkRapidReload"},
       std::nullopt,
       t - 1,
       Outcome::AdoptsServer,
       {},
       std::nullopt},
      {"a newer device with the same ids in another order uploads nothing",
       {serverEntry("items.active.mission", R"(["mission03"])", t),
        serverEntry("items.active.perk", R"(["perkSteadyAim","perkDoubleTap"])", t)},
       {"perkDoubleTap", "perkSteadyAim"},
       "mission03",
       t + 1,
       Outcome::KeepsDevice,
       {"perkDoubleTap", "perkSteadyAim"},
       "mission03"},
      {"a newer device with another selection uploads it",
       {serverEntry("items.active.perk", R"(["perkSteadyAim"])", t)},
       {"perkDoubleTap"},
       std::nullopt,
       t + 1,
       Outcome::Uploads,
       {},
       std::nullopt},
      {"nothing selected on either side: the defaults go up",
       {},
       {},
       std::nullopt,
       t + 1,
       Outcome::Uploads,
       {},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto uploadsBefore = requestsTo("setPlayerData").size();
    PlayerData* local = MainController::getActivePlayer();
    local->state->playerData = c.server;
    local->selectedItemIds = c.local;
    local->activeMissionId = c.localMission;
    local->lastLocalUpdateTime = c.localStamp;
    PlayerController::syncSelectedItemsIfNeeded(*local);
    // An upload is answered on a later frame: what the device holds now is this pass's doing.
    local = MainController::getActivePlayer();
    if (c.outcome != Outcome::Uploads) {
      EXPECT_EQ(local->selectedItemIds, c.adopted);
      EXPECT_EQ(local->activeMissionId, c.adoptedMission);
      int64_t newest = 0;
      for (const auto& entry : c.server) newest = std::max(newest, entry.lastUpdated.value_or(0));
      // Adopting also takes over the server's newest stamp, so a pass over the same entries finds
      // a tie. When the device keeps its ids, its stamp is left as it was.
      EXPECT_EQ(local->lastLocalUpdateTime, c.outcome == Outcome::AdoptsServer ? newest : c.localStamp);
    }
    drain();
    auto uploads = requestsTo("setPlayerData");
    ASSERT_EQ(uploads.size(), uploadsBefore + (c.outcome == Outcome::Uploads ? 1 : 0));
    if (c.outcome != Outcome::Uploads) continue;
    std::size_t at = 0;
    for (const char* key : {"items.active.mission", "items.active.elemental", "items.active.launcher",
                            "items.active.skin", "items.active.ultimate", "items.active.perk"}) {
      // The search starts at the last hit, so the keys must appear in this order and not merely be
      // present. After a miss the position is past the end, and the loop stops to avoid failures
      // that only follow from the first.
      at = uploads.back().find(std::string("\"key\":\"") + key + "\"", at);
      EXPECT_NE(at, std::string::npos) << key << " in order in " << uploads.back();
      if (at == std::string::npos) break;
    }
  }
}

}  // namespace
}  // namespace corvane::game
