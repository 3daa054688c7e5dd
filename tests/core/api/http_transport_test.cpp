#include "core/api/http_transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/api/api.h"
#include "emulator.h"
#include "engine/runtime.h"
#include "raw_server.h"
#include "test_server.h"

namespace corvane {
namespace {

using apitest::Answer;
using apitest::TestServer;

class PlainClient : public API {
 public:
  const std::optional<HTTPParams>& getDefaultHeaders() override { return none_; }

 private:
  std::optional<HTTPParams> none_;
};

HTTPParams jsonType() { return HTTPParams{{"Content-Type", "application/json"}}; }

// Checks the condition until it holds, within the bound; the loop is not touched meanwhile.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class TransportPacingTest : public ::testing::Test {
 protected:
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{}, &clock};
  TestServer server;
  std::shared_ptr<PlainClient> client = std::make_shared<PlainClient>();

  engine::Task<ApiResult<json::Raw>> ask(const std::string& path) {
    return client->post<json::Raw>(server.url(path), std::nullopt, jsonType(), 0, 0);
  }
  // Waits between turns as the host's frame driver does, without running a frame.
  template <class T>
  bool waitBetweenTurns(const engine::Task<T>& task) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.done() && std::chrono::steady_clock::now() < deadline) runtime.loop().waitForActivity(100);
    return task.done();
  }
};

TEST_F(TransportPacingTest, RequestMadeInTheUpdatesLeavesWithinTheTurn) {
  std::optional<engine::Task<ApiResult<json::Raw>>> reply;
  auto update = runtime.loop().addUpdate([&] {
    if (!reply) reply = ask("/from-update");
  });
  runtime.runFrame();
  runtime.loop().removeUpdate(update);
  // Nothing drives the transfer now: only what the turn did can have reached the server.
  EXPECT_TRUE(eventually([&] { return server.count() == 1; })) << "the request waited for the next turn";
  ASSERT_TRUE(reply);
  EXPECT_TRUE(waitBetweenTurns(*reply));
}

TEST_F(TransportPacingTest, AnswerLandingDuringTheTurnResumesBeforeItEnds) {
  std::atomic<bool> answered{false};
  apitest::RawServer raw([&](const apitest::RawServer::Connection& c) {
    const std::string body = R"({"n":1})";
    c.send(apitest::RawServer::head("Content-Length: " + std::to_string(body.size()) + "\r\n") + body);
    answered = true;
  });
  auto reply = client->post<json::Raw>(raw.url("/early"), std::nullopt, jsonType(), 0, 0);
  bool resumedInTurn = false;
  // The answer lands while the updates run: the update holds the turn until it is all sent.
  auto update = runtime.loop().addUpdate([&] {
    if (!eventually([&] { return answered.load(); })) return;
    runtime.loop().addEndOfTurn([&] { resumedInTurn = reply.done(); });
  });
  runtime.runFrame();
  runtime.loop().removeUpdate(update);
  EXPECT_TRUE(answered) << "the request did not leave in the turn";
  EXPECT_TRUE(resumedInTurn) << "the answer waited for the next turn";
  ASSERT_TRUE(reply.done());
  EXPECT_TRUE(reply.result().value);
}

// Each request of a chain waits for the one before it; between turns, each answer is handled as it
// lands, so the chain costs no frame per link.
TEST_F(TransportPacingTest, DependentRequestsCompleteBetweenTurns) {
  server.answer("/first", Answer{.status = 200, .body = R"({"n":1})"});
  server.answer("/second", Answer{.status = 200, .body = R"({"n":2})"});
  server.answer("/third", Answer{.status = 200, .body = R"({"n":3})"});
  auto chain = [this]() -> engine::Task<int> {
    int answered = 0;
    for (const char* path : {"/first", "/second", "/third"}) {
      auto [value, error] = co_await ask(path);
      if (value) ++answered;
    }
    co_return answered;
  };
  auto all = chain();
  runtime.runFrame();
  ASSERT_TRUE(waitBetweenTurns(all));
  EXPECT_EQ(all.result(), 3);
  EXPECT_EQ(runtime.loop().frameCount(), 1u);
  EXPECT_EQ(server.count(), 3u);
}

// A burst as wide as the start-up's is all on the wire at once, not a handful at a time.
TEST(TransportConnectionsTest, BurstToOneHostIsInFlightAtOnce) {
  apitest::Emulator emulator;
  const std::string path = "/vantle/getGeneralLeaderboard";
  auto rule = emulator.request("POST", "/_admin/fail", R"({"path":")" + path + R"(","count":100,"stall_ms":20000})");
  ASSERT_EQ(rule.status, 200) << rule.body;
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{}, &clock};
  auto client = std::make_shared<PlainClient>();
  constexpr std::size_t BURST = 24;
  std::vector<engine::Task<ApiResult<json::Raw>>> tasks;
  for (std::size_t i = 0; i < BURST; ++i) {
    tasks.push_back(client->post<json::Raw>(emulator.base() + path, std::nullopt, jsonType(), 0, 0));
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  std::size_t seen = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    runtime.runFrame();
    runtime.loop().waitForActivity(50);
    seen = emulator.requests().size();
    if (seen >= BURST) break;
  }
  EXPECT_EQ(seen, BURST) << "requests to one host waited for each other's connections";
  emulator.clearFailures();
}

}  // namespace
}  // namespace corvane
