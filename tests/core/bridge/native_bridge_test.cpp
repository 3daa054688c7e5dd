/*
 * Plays the host's side of NativeBridge: a sink on HostTransport collects what the bridge sends,
 * and processMessageFromNative feeds in texts as the host would. A text whose correlation id
 * belongs to a pending request settles that request's task; other texts go by type to the manager
 * given to setManager, here a fake that records its calls. The bridge and the sink are shared by
 * the whole process, so the fixture resets both around each test.
 */
#include "core/bridge/native_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge/host_transport.h"
#include "engine/json/json.h"
#include "engine/log.h"
#include "support/runtime_fixture.h"

namespace corvane {
namespace {

using engine::LogCapture;
using engine::LogLevel;

// Records calls in order as prefixed strings, so one comparison checks which method ran, with what
// argument and in what sequence. receiveTalerisId appears under "guest:".
class FakeManager : public INativeMessageManager {
 public:
  std::vector<std::string> calls;
  engine::Task<void> receiveTalerisId(std::string id) override {
    calls.push_back("guest:" + id);
    co_return;
  }
  void openScene(const std::string& name) override { calls.push_back("scene:" + name); }
  engine::Task<void> initialLoad(InitialLoad) override {
    calls.push_back("initialLoad");
    co_return;
  }
};

// Builds a host text. An empty id or status leaves the field unset, so this helper cannot express
// a field that is present but empty.
std::string hostText(const std::string& type, const std::string& payload, const std::string& id = "",
                     const std::string& status = "") {
  NativeResponse r;
  r.type = type;
  r.payload = payload;
  if (!id.empty()) r.correlationId = id;
  if (!status.empty()) r.status = status;
  return json::writeCompact(r);
}

class BridgeTest : public testing::RuntimeFixture {
 protected:
  NativeBridge& bridge = NativeBridge::getInstance();
  std::vector<std::string> sent;
  std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();

  void SetUp() override {
    bridge.reset();
    // The view is copied into a string because it need not outlive the call. The sink captures
    // this, so TearDown must remove it before the fixture is destroyed.
    HostTransport::setSink([this](std::string_view text) { sent.emplace_back(text); });
  }
  void TearDown() override {
    HostTransport::setSink({});
    bridge.reset();
  }
  // Reads the id from the latest text sent, so call it after a send and before the next one. It
  // throws if that message has no id.
  std::string lastCorrelationId() const { return json::read<GameletMessage>(sent.back()).correlationId.value(); }
};

TEST_F(BridgeTest, RequestIsCompactWithAllThreeKeysAndWaitsForItsAnswer) {
  auto request = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_WRITE, "{\"a\":1}"));
  ASSERT_EQ(sent.size(), 1u);
  const auto id = lastCorrelationId();
  // The payload is itself JSON but travels as a string, so its quotes arrive escaped.
  EXPECT_EQ(sent[0], "{\"type\":\"NFC_WRITE\",\"payload\":\"{\\\"a\\\":1}\",\"correlationId\":\"" + id + "\"}");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(bridge.pendingCount(), 1u);
  EXPECT_FALSE(request.done());
  bridge.processMessageFromNative(hostText("NFC_WRITE_RESULT", "", id, "SUCCESS"));
  ASSERT_TRUE(request.done());
  EXPECT_EQ(request.result().type, "NFC_WRITE_RESULT");
  EXPECT_EQ(bridge.pendingCount(), 0u);
}

// The listed NFC types complete the request whatever the status, so the caller must look at the
// status itself. For a different type only SUCCESS completes it; ERROR or no status fails it, with
// the payload as the error text.
TEST_F(BridgeTest, AnswersCompleteOrFailByStatusAndType) {
  struct Case {
    const char* type;
    const char* status;
    bool value;
  };
  const Case cases[] = {{"NFC_READ_RESULT", "ERROR", true},
                        {"NFC_TIMEOUT", "ERROR", true},
                        {"NFC_TIMEOUT", "", true},
                        {"NFC_WRITE_RESULT", "ERROR", true},
                        {"OTHER", "SUCCESS", true},
                        {"OTHER", "ERROR", false},
                        {"OTHER", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "/" + c.status);
    auto request = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "p"));
    bridge.processMessageFromNative(hostText(c.type, "the reason", lastCorrelationId(), c.status));
    ASSERT_TRUE(request.done());
    if (c.value) {
      EXPECT_FALSE(request.failed());
      EXPECT_EQ(request.result().type, c.type);
    } else {
      ASSERT_TRUE(request.failed());
      EXPECT_THROW(request.result(), engine::TaskError);
      // Calls result() once more to read the message; a failed task throws each time it is asked.
      try {
        request.result();
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "the reason");
      }
    }
  }
}

TEST_F(BridgeTest, TwoRequestsAnsweredInReverseOrderReachTheirOwnCallers) {
  auto first = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "one"));
  auto firstId = lastCorrelationId();
  auto second = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "two"));
  auto secondId = lastCorrelationId();
  EXPECT_NE(firstId, secondId);
  // The later request is answered first. Matching by order of sending would hand this payload to
  // the wrong caller.
  bridge.processMessageFromNative(hostText("NFC_READ_RESULT", "for two", secondId, "SUCCESS"));
  EXPECT_FALSE(first.done());
  bridge.processMessageFromNative(hostText("NFC_READ_RESULT", "for one", firstId, "SUCCESS"));
  EXPECT_EQ(first.result().payload, "for one");
  EXPECT_EQ(second.result().payload, "for two");
}

// The first delivery removes the pending entry, so the second is treated as an ordinary message.
// NFC_READ_RESULT has no handler in the manager, and it is dropped without a log entry.
TEST_F(BridgeTest, SecondDeliveryOfAnAnswerFallsThroughAndIsIgnored) {
  bridge.setManager(manager);
  auto request = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "p"));
  auto answer = hostText("NFC_READ_RESULT", "x", lastCorrelationId(), "SUCCESS");
  LogCapture log;
  bridge.processMessageFromNative(answer);
  bridge.processMessageFromNative(answer);
  EXPECT_TRUE(request.done());
  EXPECT_TRUE(manager->calls.empty());
  EXPECT_TRUE(log.entries().empty());
}

// An id that matches no pending request does not block a message: it is still dispatched by its
// type.
TEST_F(BridgeTest, UnknownCorrelationIdIsHandledAsAMessage) {
  bridge.setManager(manager);
  bridge.processMessageFromNative(hostText("OPEN_SCENE", "PVuxMainScene", "never-issued"));
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"scene:PVuxMainScene"}));
}

// Five texts go in and two calls come out. Types are case-sensitive, so "open_scene" is ignored,
// and ignored types log nothing.
TEST_F(BridgeTest, MessagesGoToTheManagerByExactType) {
  bridge.setManager(manager);
  LogCapture log;
  for (const auto& text :
       {hostText("RECEIVE_TALERIS_ID", "G-1"), hostText("OPEN_SCENE", "Main"), hostText("open_scene", "Lower"),
        hostText("SYNC_WITH_HOST", ""), hostText("NFC_TIMEOUT", "", "not-pending")}) {
    bridge.processMessageFromNative(text);
  }
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"guest:G-1", "scene:Main"}));
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(BridgeTest, BadTextsAreDroppedWithALoggedErrorAndLaterTextsStillWork) {
  bridge.setManager(manager);
  LogCapture log;
  // Broken in different ways: no JSON at all, a type that is an object, an array at the top level,
  // and payloads that are a number or an object where a string is needed.
  const std::string bad[] = {"not json", "{\"type\":{\"a\":1}}", "[1,2]", "{\"type\":\"OPEN_SCENE\",\"payload\":5}",
                             "{\"type\":\"INITIAL_LOAD\",\"payload\":{\"sceneName\":\"x\"}}"};
  for (const auto& text : bad) {
    SCOPED_TRACE(text);
    // Cleared for each text, so the count below means exactly one error per bad text.
    log.clear();
    bridge.processMessageFromNative(text);
    ASSERT_EQ(log.texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(log.texts(LogLevel::Error)[0].rfind("Unhandled error: ", 0), 0u);
  }
  bridge.processMessageFromNative(hostText("OPEN_SCENE", "After"));
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"scene:After"}));
}

// After the reset in SetUp no manager is set. The message is not kept for later, and the logged
// error names its type.
TEST_F(BridgeTest, MessageBeforeAnyFacadeIsDroppedAndLogged) {
  LogCapture log;
  bridge.processMessageFromNative(hostText("OPEN_SCENE", "Main"));
  ASSERT_EQ(log.texts(LogLevel::Error).size(), 1u);
  EXPECT_NE(log.texts(LogLevel::Error)[0].find("OPEN_SCENE"), std::string::npos);
}

// A throwing sink does not throw out of sendMessageAsync: the task carries the original exception,
// and the request is taken off the pending list.
TEST_F(BridgeTest, FailedSendLeavesNothingPending) {
  HostTransport::setSink([](std::string_view) { throw std::runtime_error("host gone"); });
  auto request = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "p"));
  ASSERT_TRUE(request.failed());
  EXPECT_THROW(request.result(), std::runtime_error);
  EXPECT_EQ(bridge.pendingCount(), 0u);
}

// Unlike the bad texts above, these name a pending request, so the error goes to its caller and
// not to the log. The third text spells the key in capitals, so the id has to be found regardless
// of case.
TEST_F(BridgeTest, AnAnswerThatCannotBeReadFailsTheRequestItNames) {
  bridge.setManager(manager);
  const std::string unreadable[] = {
      R"({"type":"NFC_READ_RESULT","status":"SUCCESS","payload":{"payloads":["loc01"]},"correlationId":"@"})",
      R"({"type":"NFC_READ_RESULT","status":7,"payload":"x","correlationId":"@"})",
      R"({"type":["NFC_WRITE_RESULT"],"CORRELATIONID":"@"})",
  };
  for (std::string text : unreadable) {
    SCOPED_TRACE(text);
    auto request = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "p"));
    // The id exists only once the request is sent, so each text holds an "@" to be replaced by it.
    text.replace(text.find('@'), 1, lastCorrelationId());
    LogCapture log;
    bridge.processMessageFromNative(text);
    ASSERT_TRUE(request.done()) << "the request must not wait for an answer that already came";
    try {
      request.result();
      ADD_FAILURE() << "an unreadable answer completed the request";
    } catch (const engine::TaskError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("The host's answer could not be read: ", 0), 0u) << e.what();
    }
    EXPECT_EQ(bridge.pendingCount(), 0u);
    EXPECT_TRUE(log.texts(LogLevel::Error).empty()) << "the waiting caller has the failure";
  }
  EXPECT_TRUE(manager->calls.empty());
}

TEST_F(BridgeTest, ARequestUnansweredForNinetySecondsOfEngineTimeFailsAndIsForgotten) {
  bridge.setManager(manager);
  auto unanswered = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_WRITE, "p"));
  const auto unansweredId = lastCorrelationId();
  // Sent at the same engine time as the unanswered request, so its limit would run out on the same
  // frame.
  auto answered = bridge.sendMessageAsync(GameletMessage(GameletMessageType::NFC_READ, "q"));
  bridge.processMessageFromNative(hostText("NFC_READ_RESULT", "read", lastCorrelationId(), "SUCCESS"));
  ASSERT_TRUE(answered.done());

  // One millisecond short of the limit the request still waits; the next frame of 1 ms reaches it
  // exactly.
  frames(1, NativeBridge::HOST_REQUEST_TIMEOUT_MS - 1);
  EXPECT_FALSE(unanswered.done());
  EXPECT_EQ(bridge.pendingCount(), 1u);
  LogCapture log;
  frames(1, 1);
  ASSERT_TRUE(unanswered.done());
  EXPECT_EQ(bridge.pendingCount(), 0u);
  try {
    unanswered.result();
    ADD_FAILURE() << "a request the host never answered completed";
  } catch (const HostRequestTimeout& e) {
    EXPECT_STREQ(e.what(), "The host did not answer NFC_WRITE within 90 seconds");
  }
  EXPECT_EQ(answered.result().payload, "read") << "an answered request is not touched by its time-out";

  // Answered after all: nothing waits for it any more, so it is one more ignored host text.
  bridge.processMessageFromNative(hostText("NFC_WRITE_RESULT", "", unansweredId, "SUCCESS"));
  // Lets another full limit pass, to show that neither the late answer nor the expired request
  // causes anything further.
  frames(1, NativeBridge::HOST_REQUEST_TIMEOUT_MS);
  EXPECT_TRUE(manager->calls.empty());
  EXPECT_TRUE(log.entries().empty());
}

// Unset fields are left out entirely and not written as null, so a notice without a payload has
// just its type.
TEST_F(BridgeTest, NoticesAreIndentedAndCarryNoCorrelationId) {
  GameletMessage quit;
  quit.type = GameletMessageType::QUIT_GAMELET;
  EXPECT_EQ(json::writeIndented(quit), "{\n  \"type\": \"QUIT_GAMELET\"\n}");
  GameletMessage add;
  add.type = GameletMessageType::ADD_PLAYER;
  add.payload = "ART-1";
  EXPECT_EQ(json::writeIndented(add), "{\n  \"type\": \"ADD_PLAYER\",\n  \"payload\": \"ART-1\"\n}");
}

}  // namespace
}  // namespace corvane
