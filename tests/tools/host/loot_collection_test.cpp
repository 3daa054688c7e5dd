// Outdoor loot collected end to end through corvane-host: the collect button asks the host to read
// a tag ("NFC_READ"), the pipe answers as the phone would, and the emulator grants the location's
// loot by the content's reward rules. Each tag answer is checked by what the player sees (the
// reward or error pop-up, the home loot counter, the notifications) and by what the backend holds.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge/messages.h"
#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

rapidjson::Document parsedJson(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  return doc;
}

// MayaBlaze: the demo's guest with one wristband. She holds the outside loot lootTap1 (twice, from
// location 01) and the inside lootRubberDuck: 2 of the 7 loot items.
constexpr const char* MAYA = "RB-7B748BC1";

struct TagCase {
  const char* name;
  // The pipe's answer to the read, after "cmd":"answer".
  const char* answer;
  // The flow node the collection ends on: the reward pop-up, the error pop-up, or the loot screen.
  const char* node;
  // What the pop-up says: the reward's title, or the error's text.
  const char* shown;
  const char* counter;
  // The loot item whose count the grant raised, with its count after; none when nothing changed.
  const char* loot;
  int64_t count;
  // Its name, as the new notification names it.
  const char* lootName;
  // The ids the grant returned, as the loot screen reports them.
  const char* granted;
};

const TagCase CASES[] = {
    {"ANewLocation", R"("status":"SUCCESS","payload":{"payloads":["PARK-TAG-02"]})", "LootConfirmation",
     "You found Golden Gear!", "3 / 7", "lootTap2", 1, "Golden Gear", "actionLootLocation02,lootTap2"},
    {"ALocationAlreadyCollected", R"("status":"SUCCESS","payload":{"payloads":["PARK-TAG-01"]})", "LootConfirmation",
     "You found Crystal Compass!", "2 / 7", "lootTap1", 3, "Crystal Compass", "lootTap1,actionLootLocation01"},
    {"ATagThatMatchesNoLocation", R"("status":"SUCCESS","payload":{"payloads":["PARK-TAG-99"]})", "MainError",
     "no catalog item actionLootLocation99", "2 / 7", nullptr, 0, nullptr, nullptr},
    {"AnEmptyPayload", R"("status":"SUCCESS","payload":"")", "Loot", nullptr, "2 / 7", nullptr, 0, nullptr, nullptr},
    {"NoTagValues", R"("status":"SUCCESS","payload":{"payloads":[]})", "Loot", nullptr, "2 / 7", nullptr, 0, nullptr,
     nullptr},
    {"AValueTooShortToNameALocation", R"("status":"SUCCESS","payload":{"payloads":["7"]})", "Loot", nullptr, "2 / 7",
     nullptr, 0, nullptr, nullptr},
    {"AnUnreadablePayload", R"("status":"SUCCESS","payload":"{\"payloads\":[\"PARK-TAG-02\"")", "Loot", nullptr,
     "2 / 7", nullptr, 0, nullptr, nullptr},
    {"ATimeOut", R"("status":"NFC_TIMEOUT")", "MainError", "The connection timed out. Please try again.", "2 / 7",
     nullptr, 0, nullptr, nullptr},
    {"AReadError", R"("status":"ERROR")", "Loot", nullptr, "2 / 7", nullptr, 0, nullptr, nullptr},
};

class LootCollectionTest : public ::testing::TestWithParam<TagCase> {
 protected:
  void SetUp() override {
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    emulator = std::make_unique<EmulatorHarness>(dir.path());
    host = std::make_unique<ChildProcess>(
        CORVANE_HOST_PATH,
        std::vector<std::string>{"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
    host->writeLine(testing::initialLoadLine(emulator->port(), testing::GUEST_WITH_ONE));
  }
  void TearDown() override {
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0);
  }

  // The next answer of a pipe command; the module's texts on the way are kept.
  rapidjson::Document answer(const std::string& command) { return testing::pipeAnswer(*host, command, texts); }
  static bool ok(const rapidjson::Document& doc) {
    return doc.IsObject() && doc.HasMember("ok") && doc["ok"].GetBool();
  }
  std::string text(const std::string& path) {
    auto doc = answer(R"({"cmd":"read","path":")" + path + R"("})");
    return ok(doc) && doc.HasMember("text") ? doc["text"].GetString() : "<" + path + " unreadable>";
  }
  std::string node() {
    auto screen = answer(R"({"cmd":"screen"})");
    return ok(screen) ? screen["node"].GetString() : "";
  }
  void until(const std::string& node) {
    ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":")" + node + R"(","ms":20000})"))) << node << "\n"
                                                                                      << host->stderrText();
  }
  int64_t held(const std::string& id) {
    auto state = parsedJson(emulator->vantle("getPlayerState", std::string(R"({"artifactId":")") + MAYA + "\"}"));
    for (const auto& item : state["state"]["inventoryItems"].GetArray()) {
      if (id == item["id"].GetString()) return item["count"].GetInt64();
    }
    return 0;
  }
  std::string inventory() {
    auto state = parsedJson(emulator->vantle("getPlayerState", std::string(R"({"artifactId":")") + MAYA + "\"}"));
    std::string out;
    for (const auto& item : state["state"]["inventoryItems"].GetArray()) {
      out += std::string(item["id"].GetString()) + "x" + std::to_string(item["count"].GetInt64()) + " ";
    }
    return out;
  }
  // The loading screen of a grant closes once its bar has filled.
  void untilLoadingGone() {
    for (int i = 0; i < 400; ++i) {
      auto screen = answer(R"({"cmd":"screen"})");
      if (ok(screen) && !screen["loading"]["shown"].GetBool()) return;
      ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":5})")));
    }
    FAIL() << "the loading screen stays";
  }
  // The notification cells' titles, newest first; opening the pop-up marks them seen.
  std::vector<std::string> notifications() {
    std::vector<std::string> titles;
    untilLoadingGone();
    auto tapped = answer(R"({"cmd":"tap","path":"HomeView/NotificationsButton"})");
    if (!ok(tapped))
      return {std::string("<no pop-up: ") + (tapped.HasMember("error") ? tapped["error"].GetString() : "?") + ">"};
    until("MainNotifications");
    auto list = answer(R"({"cmd":"read","path":"NotificationsView.listContainer"})");
    for (std::size_t i = 0; ok(list) && i < list["children"].Size(); ++i) {
      titles.push_back(text("NotificationsView.listContainer[" + std::to_string(i) + "].notificacionTitle"));
    }
    answer(R"({"cmd":"back"})");
    until("Main");
    return titles;
  }
  std::size_t nfcReads() const {
    std::size_t n = 0;
    for (const auto& t : texts) n += json::read<GameletMessage>(t).type == "NFC_READ";
    return n;
  }

  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::vector<std::string> texts;
};

TEST_P(LootCollectionTest, EachTagAnswerGivesItsOutcomeAndOnlyAGrantChangesTheItems) {
  const TagCase& c = GetParam();
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})")));
  until("Main");
  ASSERT_TRUE(ok(answer(R"({"cmd":"until","path":"HomeView.lootCounter","equals":"2 / 7","ms":20000})")))
      << host->stderrText();
  const std::vector<std::string> notificationsBefore = notifications();
  const std::string inventoryBefore = inventory();

  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"HomeView/LootButton"})")));
  until("Loot");
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"LootView/CollectButton"})"))) << host->stderrText();
  // A second press while the tag is being read asks for no second read.
  ASSERT_TRUE(ok(answer(R"({"cmd":"tap","path":"LootView/CollectButton"})")));
  auto screen = answer(R"({"cmd":"screen"})");
  ASSERT_EQ(screen["requests"].Size(), 1u) << host->stderrText();
  EXPECT_STREQ(screen["requests"][0]["type"].GetString(), "NFC_READ");
  EXPECT_EQ(nfcReads(), 1u);
  const std::string sent = texts.back();
  EXPECT_NE(sent.find("Hold your phone near the loot tag."), std::string::npos) << sent;

  ASSERT_TRUE(ok(answer(std::string(R"({"cmd":"answer",)") + c.answer + "}")));
  if (std::string(c.node) != "Loot") {
    until(c.node);
  } else {
    // The read's outcome is handled in the turn its answer arrives; a grant would still be in
    // flight behind the loading screen.
    ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":5})")));
    screen = answer(R"({"cmd":"screen"})");
    EXPECT_STREQ(screen["node"].GetString(), "Loot");
    EXPECT_EQ(screen["loading"]["tasks"].GetInt(), 0);
  }
  screen = answer(R"({"cmd":"screen"})");
  if (std::string(c.node) == "MainError") {
    ASSERT_TRUE(screen["error"].IsString());
    EXPECT_EQ(std::string(screen["error"].GetString()), c.shown);
  } else {
    EXPECT_TRUE(screen["error"].IsNull());
  }
  if (std::string(c.node) == "LootConfirmation") {
    EXPECT_EQ(text("LootConfirmationView.lootTitle"), c.shown);
  }

  if (c.loot) {
    EXPECT_EQ(held(c.loot), c.count) << inventory();
    // The loot screen reports the collection with every id the grant returned.
    bool reported = false;
    for (int i = 0; i < 400 && !reported; ++i) {
      const auto events = parsedJson(emulator->call("GET", "/_admin/analytics"));
      for (const auto& event : events.GetArray()) {
        const auto& body = event["body"];
        if (body.HasMember("scannedValue") && std::string(body["scannedValue"].GetString()) == c.granted)
          reported = true;
      }
      if (reported) break;
      ASSERT_TRUE(ok(answer(R"({"cmd":"frames","n":5})")));
    }
    EXPECT_TRUE(reported) << emulator->call("GET", "/_admin/analytics");
  } else {
    EXPECT_EQ(inventory(), inventoryBefore);
    for (const auto& request : emulator->requests()) {
      if (!request.name().ends_with("grantPlayerItems")) continue;
      EXPECT_NE(request.status.value_or(0), 200) << "a grant went through";
    }
  }

  // Back home past the pop-up and the loot screen.
  if (std::string(c.node) != "Loot") {
    answer(R"({"cmd":"back"})");
    until("Loot");
  }
  answer(R"({"cmd":"back"})");
  until("Main");
  EXPECT_EQ(text("HomeView.lootCounter"), c.counter);
  auto after = notifications();
  if (c.loot) {
    ASSERT_EQ(after.size(), notificationsBefore.size() + 1);
    EXPECT_EQ(after.front(), std::string("Loot collected: ") + c.lootName);
  } else {
    EXPECT_EQ(after, notificationsBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(TagAnswers, LootCollectionTest, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane
