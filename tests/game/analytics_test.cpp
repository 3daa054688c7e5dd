/*
 * Analytics events are followed to two destinations here. The first group of tests sends through
 * NubraAnalyticSender or MainController into a backend emulator and compares the recorded request
 * bodies, key order included. The second puts its own sink into HostTransport and reads the texts
 * that a view or the tracker sends to the host. Requests travel asynchronously, so the emulator
 * tests drain before they count, and a baseline taken after start-up keeps earlier events out of
 * the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/analytics_tracker.h"
#include "core/bridge/host_transport.h"
#include "core/bridge/messages.h"
#include "core/view_script.h"
#include "engine/json/json.h"
#include "engine/log.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/nubra_analytic_sender.h"
#include "game/game_fixture.h"

namespace corvane::game {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The body as (key, value) pairs in wire order; every value of an analytics body is a text.
Pairs pairsOf(const std::string& body) {
  rapidjson::Document doc;
  json::parse(body, doc);
  Pairs pairs;
  for (const auto& m : doc.GetObject()) {
    // A number 42 and the text "42" would look alike once both were strings, so a value that is
    // not a text becomes a marker no expected pair contains, and the comparison fails.
    pairs.emplace_back(m.name.GetString(), m.value.IsString() ? m.value.GetString() : "<not a text>");
  }
  return pairs;
}

class AnalyticsTest : public testing::EmulatorGameTest {
 protected:
  // The drain has to come before the count: a start-up event still on its way would otherwise
  // arrive after the baseline and be taken for one the test sent.
  void SetUp() override {
    EmulatorGameTest::SetUp();
    startFacade(testing::MAYA_GUEST);
    drain();
    baseline = analyticsBodies().size();
  }
  // The events sent since the fixture started, as pairs.
  std::vector<Pairs> sentSinceStart() {
    drain();
    std::vector<Pairs> events;
    auto bodies = analyticsBodies();
    // The backend's list still holds the start-up events, so the slice begins at the baseline:
    // with a baseline of 2 and 5 bodies, those at 2, 3 and 4 are returned. A second call returns
    // the earlier events again, so tests compare running totals.
    for (std::size_t i = baseline; i < bodies.size(); ++i) events.push_back(pairsOf(bodies[i]));
    return events;
  }
  // The three pairs that open an event's body. Tests rely on these positions: 0 is the artifact, 1
  // the type, 2 the taleris id, and an event's own values begin at 3.
  Pairs head(std::string_view type, const std::string& artifactId) const {
    return {{"artifactId", artifactId}, {"analyticType", std::string(type)}, {"talerisId", testing::MAYA_GUEST}};
  }
  std::size_t baseline = 0;
  NubraAnalyticSender sender{&Corvane::getInstance};
};

TEST_F(AnalyticsTest, EveryEventMapHasItsKeysInOrder) {
  const std::string a = "RB-7B748BC1";
  struct Case {
    const char* name;
    std::function<void(NubraAnalyticSender&)> send;
    std::string_view type;
    Pairs own;
  };
  const std::vector<Case> cases = {
      {"initial interaction",
       [&](auto& s) { s.sendInitialInteractionAnalytic("SYNC", a); },
       NubraAnalyticType::INITIAL_INTERACTION,
       {{"interaction", "SYNC"}}},
      {"player added", [&](auto& s) { s.sendPlayerAddedAnalytic(a); }, NubraAnalyticType::PLAYER_ADDED, {}},
      {"player deleted", [&](auto& s) { s.sendPlayerDeletedAnalytic(a); }, NubraAnalyticType::PLAYER_DELETED, {}},
      {"after sync",
       [&](auto& s) { s.sendAfterSyncInteractionAnalytic(42, a, "SUCCESS"); },
       NubraAnalyticType::AFTER_SYNC_INTERACTION,
       {{"timeSinceSyncSeconds", "42"}, {"timeLimitSeconds", "360"}, {"syncResult", "SUCCESS"}}},
      {"blaster",
       [&](auto& s) { s.sendBlasterAnalytic("1020ff", a); },
       NubraAnalyticType::BLASTER_SYNC,
       {{"tagData", "1020ff"}}},
      {"outdoor loot", [&](auto& s) { s.sendOutdoorLootAnalytic(a); }, NubraAnalyticType::OUTDOOR_LOOT_SCAN, {}},
      {"loot scanned",
       [&](auto& s) { s.sendOutdoorLootScanAnalytic("tag-05", a); },
       NubraAnalyticType::AFTER_SYNC_INTERACTION,
       {{"scannedValue", "tag-05"}}},
      {"view enter",
       [&](auto& s) { s.sendViewEnterAnalytic("HomeView", a); },
       NubraAnalyticType::VIEW_ENTER,
       {{"viewName", "HomeView"}}},
      {"button",
       [&](auto& s) { s.sendButtonPressedAnalytic("syncButton", "HomeView", a); },
       NubraAnalyticType::BUTTON_PRESSED,
       {{"buttonName", "syncButton"}, {"viewName", "HomeView"}}},
  };
  // The backend takes requests concurrently: one at a time keeps the order of arrival.
  for (const auto& c : cases) {
    c.send(sender);
    drain();
  }
  auto events = sentSinceStart();
  ASSERT_EQ(events.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Pairs expected = head(cases[i].type, a);
    // Vectors of pairs compare in order, so swapped keys fail too. For "button" the expected list
    // has five pairs: the three of head, then buttonName, then viewName.
    expected.insert(expected.end(), cases[i].own.begin(), cases[i].own.end());
    EXPECT_EQ(events[i], expected);
  }
}

TEST_F(AnalyticsTest, AfterSyncWindowIsOneTo360SecondsAndReportsOnce) {
  const std::string a = testing::MAYA_WRISTBAND;
  struct Case {
    const char* name;
    int64_t waitMs;
    bool reported;
  };
  // The upper end belongs to the window: 360 seconds is reported and 361 is not, while zero whole
  // seconds is too early. The running total of events over the four rounds is therefore 1, 3, 5
  // and 6.
  const Case cases[] = {{"same second", 0, false},
                        {"5 seconds", 5000, true},
                        {"360 seconds", 360000, true},
                        {"361 seconds", 361000, false}};
  std::size_t expectedEvents = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stamp at the start of a second, so "same second" really is one.
    clock.setUnixMs(clock.unixMs() - clock.unixMs() % 1000 + 1000);
    sender.sendBlasterAnalytic("tag", a);
    ++expectedEvents;
    clock.advance(c.waitMs);
    sender.considerSendAfterSyncInteractionAnalytic(a, "NFC_TIMEOUT");
    // The first call uses up the stamp, so this second result must add nothing even inside the
    // window. In the rounds outside it neither call sends.
    sender.considerSendAfterSyncInteractionAnalytic(a, "SUCCESS");
    if (c.reported) ++expectedEvents;
    auto events = sentSinceStart();
    ASSERT_EQ(events.size(), expectedEvents);
    if (c.reported) {
      // Both events of this round were sent in one turn and may arrive in either order.
      const Pairs* report = nullptr;
      // The total was checked above, so at least 3 events exist here and the unsigned subtraction
      // cannot wrap.
      for (std::size_t i = events.size() - 2; i < events.size(); ++i) {
        if (events[i].at(1).second == "AFTER_SYNC_INTERACTION") report = &events[i];
      }
      ASSERT_TRUE(report);
      const Pairs expected = {{"artifactId", a},
                              {"analyticType", "AFTER_SYNC_INTERACTION"},
                              {"talerisId", testing::MAYA_GUEST},
                              {"timeSinceSyncSeconds", std::to_string(c.waitMs / 1000)},
                              {"timeLimitSeconds", "360"},
                              {"syncResult", "NFC_TIMEOUT"}};
      EXPECT_EQ(*report, expected) << "the first result after the stamp is the one reported";
    }
  }
  // Without any stamp nothing is reported.
  NubraAnalyticSender fresh{&Corvane::getInstance};
  fresh.considerSendAfterSyncInteractionAnalytic(a, "SUCCESS");
  EXPECT_EQ(sentSinceStart().size(), expectedEvents);
}

// The first call wins and clears the flag; the second is dropped although it names another
// interaction. The last pair of an event is its own value, which shows that CONFIGURE was kept.
TEST_F(AnalyticsTest, InitialInteractionIsSentOncePerSender) {
  sender.considerSendInitialInteractionAnalytic(NubraInitialInteraction::CONFIGURE, testing::MAYA_WRISTBAND);
  sender.considerSendInitialInteractionAnalytic(NubraInitialInteraction::SYNC, testing::MAYA_WRISTBAND);
  EXPECT_FALSE(sender.isFirstInteraction());
  auto events = sentSinceStart();
  ASSERT_EQ(events.size(), 1u);
  ASSERT_FALSE(events[0].empty());
  EXPECT_EQ(events[0].back(), (std::pair<std::string, std::string>{"interaction", "CONFIGURE"}));
}

TEST_F(AnalyticsTest, ControllerWrappersReportForTheActivePlayer) {
  ASSERT_TRUE(MainController::getActivePlayer());
  const std::string active = *MainController::getActivePlayer()->getArtifactId();
  MainController::sendButtonPressedAnalytic("lootButton", "LootView");
  drain();
  MainController::sendViewEnterAnalytic("LootView");
  drain();
  // An outdoor loot scan shares the type AFTER_SYNC_INTERACTION with the timed report. What tells
  // them apart is the own key: scannedValue here, timeSinceSyncSeconds there.
  MainController::sendOutdoorLootScanAnalytic("loot-03");
  drain();
  MainController::sendBlasterAnalytic("tagdata", std::string("caller-artifact"));
  auto events = sentSinceStart();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].at(0).second, active);
  EXPECT_EQ(events[0].at(3), (std::pair<std::string, std::string>{"buttonName", "lootButton"}));
  EXPECT_EQ(events[1].at(0).second, active);
  EXPECT_EQ(events[2].at(1).second, "AFTER_SYNC_INTERACTION");
  EXPECT_EQ(events[3].at(0).second, "caller-artifact") << "the blaster event names the artifact the caller gives";
}

// The fixture's sender was made before the second facade and holds the accessor, not a facade. It
// must take the id from the facade now in force, so the event carries FAMILY_GUEST and not the
// MAYA_GUEST of the start.
TEST_F(AnalyticsTest, EventsFollowTheFacadeInForce) {
  auto second = Corvane::initialize(config());
  await(second->receiveTalerisId(testing::FAMILY_GUEST));
  sender.sendPlayerAddedAnalytic(std::string("x"));
  auto events = sentSinceStart();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].at(2), (std::pair<std::string, std::string>{"talerisId", testing::FAMILY_GUEST}));
}

// The host side: page views and interaction events go out as "ANALYTIC_EVENT" texts. Without
// screens there is nothing to tap in corvane-host, so a screen object is made here and the host's
// sink is the one the C interface installs (HostTransport).
class HomeView : public ViewScript {};

class HostAnalyticsTest : public corvane::testing::RuntimeFixture {
 protected:
  std::vector<std::string> sent;
  void SetUp() override {
    // The sink gets a view of the text, so the text is copied into a string of its own. The lambda
    // holds `this`, which is why TearDown has to install an empty sink before the fixture is gone.
    HostTransport::setSink([this](std::string_view t) { sent.emplace_back(t); });
  }
  void TearDown() override { HostTransport::setSink({}); }
  AnalyticEvent payloadOf(const std::string& text) {
    auto message = json::read<GameletMessage>(text);
    EXPECT_EQ(message.type, GameletMessageType::ANALYTIC_EVENT);
    EXPECT_TRUE(message.correlationId && !message.correlationId->empty());
    return json::read<AnalyticEvent>(message.payload.value_or("{}"));
  }
};

TEST_F(HostAnalyticsTest, PageViewThenEventReachTheHostWithTheViewAsReferrer) {
  auto& screen = runtime.scenes().createObject("Home Screen");
  // The object's name and the component's class end up in different fields: "Home Screen" becomes
  // the page view's value, "HomeView" its referrer.
  screen.addComponent<HomeView>();
  frames(1);
  getAnalyticsTracker().trackGenericEvent(jsonText("syncButton"), std::nullopt);
  getAnalyticsTracker().trackEvent("custom", json::Raw{R"({"n":1})"}, std::string("Elsewhere"));
  ASSERT_EQ(sent.size(), 3u);

  auto view = payloadOf(sent[0]);
  EXPECT_EQ(view.eventType, "page_view");
  EXPECT_EQ(view.eventValue.text, R"("Home Screen")");
  EXPECT_EQ(view.referrer, "HomeView");
  EXPECT_EQ(view.timestamp, clock.unixSeconds());
  // Keys in their fixed order.
  EXPECT_EQ(json::read<GameletMessage>(sent[0]).payload->rfind(R"({"eventType":"page_view","eventValue":)", 0), 0u);

  auto tap = payloadOf(sent[1]);
  EXPECT_EQ(tap.eventType, "event");
  EXPECT_EQ(tap.referrer, "Home Screen") << "an event without referrer takes the last page view";
  auto custom = payloadOf(sent[2]);
  EXPECT_EQ(custom.eventValue.text, R"({"n":1})");
  EXPECT_EQ(custom.referrer, "Elsewhere");
}

TEST_F(HostAnalyticsTest, OpenAndCloseReportAViewOnEachShowing) {
  auto& screen = runtime.scenes().createObject("Options");
  screen.setActive(false);
  auto& view = screen.addComponent<HomeView>();
  frames(1);
  EXPECT_TRUE(sent.empty()) << "an inactive screen reports nothing";
  view.Open();
  // Open on a screen that is already open is no new showing. The first Open and the one after
  // Close count, which gives 2.
  view.Open();
  view.Close();
  view.Open();
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(HostAnalyticsTest, PageViewValueMustBeAText) {
  // The value is raw JSON: 42 is valid JSON but no text, and an empty Raw holds nothing at all.
  // Both are refused before a message goes out, as the empty `sent` shows.
  EXPECT_THROW(getAnalyticsTracker().trackViewEnter(json::Raw{"42"}, std::nullopt), std::invalid_argument);
  EXPECT_THROW(getAnalyticsTracker().trackViewEnter(json::Raw{}, std::nullopt), std::invalid_argument);
  EXPECT_TRUE(sent.empty());
  DebugAnalyticSender debug;
  engine::LogCapture log;
  debug.sendAnalyticEvent(AnalyticEvent("event", jsonText("x"), std::nullopt));
  EXPECT_TRUE(log.containsSubstring(R"(sending analytic: {"eventType":"event","eventValue":"x","referrer":null)"));
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace corvane::game
