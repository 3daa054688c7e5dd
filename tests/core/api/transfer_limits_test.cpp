// Every exchange ends: answers too long for the limit, answers that trickle in, and services that
// never answer are all failures within bounds, and each is logged once, saying what failed.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/api.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "raw_server.h"
#include "run_until.h"
#include "test_server.h"

namespace corvane {
namespace {

using apitest::RawServer;
using apitest::runUntilDone;
using engine::LogCapture;
using engine::LogLevel;

class TestClient : public API {
 public:
  TestClient() { defaultHeaders = HTTPParams{{"Content-Type", "application/json"}}; }
  const std::optional<HTTPParams>& getDefaultHeaders() override { return defaultHeaders; }
};

class TransferLimitsTest : public ::testing::Test {
 protected:
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{}, &clock};
  std::shared_ptr<TestClient> client = std::make_shared<TestClient>();
  LogCapture log;

  ApiResult<json::Raw> post(const std::string& url, int32_t retries = 0) {
    auto task = client->post<json::Raw>(url, std::nullopt, std::nullopt, 0, retries);
    EXPECT_TRUE(runUntilDone(runtime, task, *client)) << "the exchange did not end";
    EXPECT_EQ(client->transfersInFlight(), 0u) << "a request was not released";
    return task.done() ? task.result() : ApiResult<json::Raw>{};
  }
  std::vector<std::string> warnings() const { return log.texts(LogLevel::Warning); }
};

// A body that goes on for as long as anyone reads it.
void endlessChunks(const RawServer::Connection& c) {
  if (!c.send(RawServer::head("Transfer-Encoding: chunked\r\n"))) return;
  const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
  while (c.send(chunk)) {
  }
}

std::string announced(std::size_t size) {
  return RawServer::head("Content-Length: " + std::to_string(size) + "\r\n") + "\"" + std::string(size - 2, 'a') + "\"";
}

TEST_F(TransferLimitsTest, AnswersLongerThanTheLimitAreRefusedUnreadAndNotAskedForAgain) {
  constexpr std::size_t SMALL = 64 * 1024;
  struct Case {
    const char* name;
    std::optional<std::size_t> limit;  // none: the client's own
    RawServer::Script answer;
    bool refused;
  };
  const Case cases[] = {
      {"announced length one byte over", SMALL, [](const RawServer::Connection& c) { c.send(announced(SMALL + 1)); },
       true},
      {"exactly the limit", SMALL, [](const RawServer::Connection& c) { c.send(announced(SMALL)); }, false},
      {"a body without end", SMALL, endlessChunks, true},
      {"a body without end, default limit", std::nullopt, endlessChunks, true},
      {"announced over the default limit", std::nullopt,
       [](const RawServer::Connection& c) {
         c.send(RawServer::head("Content-Length: " + std::to_string(MAX_RESPONSE_BYTES + 1) + "\r\n"));
         c.pause(std::chrono::seconds(5));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(c.answer);
    TransferLimits limits;
    if (c.limit) limits.maxResponseBytes = *c.limit;
    client->setTransferLimits(limits);
    log.clear();

    auto [value, error] = post(server.url("/big"), 5);

    EXPECT_EQ(value.has_value(), !c.refused);
    if (!c.refused) continue;
    ASSERT_TRUE(error && error->error);
    EXPECT_EQ(error->error->name, "ResponseTooLarge");
    EXPECT_EQ(error->httpCode, 200);
    EXPECT_EQ(server.connections(), 1) << "the same answer would come again";
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("POST " + server.url("/big")), std::string::npos) << warnings()[0];
    EXPECT_NE(warnings()[0].find("larger than"), std::string::npos) << warnings()[0];
  }
}

TEST_F(TransferLimitsTest, AnAnswerTricklingInEndsAtTheAttemptsDeadline) {
  struct Case {
    const char* name;
    TransferLimits limits;
  };
  TransferLimits wholeAttempt;
  wholeAttempt.total = std::chrono::milliseconds(800);
  wholeAttempt.lowSpeedBytesPerSecond = 0;
  TransferLimits tooSlow;
  tooSlow.lowSpeedBytesPerSecond = 1000;
  tooSlow.lowSpeedWindow = std::chrono::seconds(1);
  const Case cases[] = {{"the whole attempt's time", wholeAttempt}, {"slower than the window allows", tooSlow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A byte every 100 ms of a 10000-byte answer: each byte would keep an idle check quiet for good.
    RawServer server([](const RawServer::Connection& connection) {
      if (!connection.send(RawServer::head("Content-Length: 10000\r\n"))) return;
      while (connection.send("a") && connection.pause(std::chrono::milliseconds(100))) {
      }
    });
    client->setTransferLimits(c.limits);
    log.clear();

    auto [value, error] = post(server.url("/trickle"));

    EXPECT_FALSE(value);
    ASSERT_TRUE(error && error->error);
    EXPECT_EQ(error->error->name, "ConnectionError");
    EXPECT_EQ(error->httpCode, 0);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("POST " + server.url("/trickle") + ": no answer: "), std::string::npos)
        << warnings()[0];
  }
}

TEST_F(TransferLimitsTest, FailuresWithoutAnyAnswerAreRetriedAtMostThreeTimes) {
  struct Case {
    int32_t retries;
    int attempts;
  };
  const Case cases[] = {{0, 1}, {2, 3}, {3, 4}, {100, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE("retries " + std::to_string(c.retries));
    // Reads the request and closes the connection without a word.
    RawServer server([](const RawServer::Connection&) {});
    log.clear();

    auto [value, error] = post(server.url("/dropped"), c.retries);

    ASSERT_TRUE(error && error->error);
    EXPECT_EQ(error->error->name, "ConnectionError");
    EXPECT_EQ(server.connections(), c.attempts);
    ASSERT_EQ(warnings().size(), 1u) << "logged once, when no attempt is left";
    EXPECT_NE(warnings()[0].find("POST " + server.url("/dropped") + ": no answer: "), std::string::npos)
        << warnings()[0];
    const std::string counted = " (" + std::to_string(c.attempts) + " attempts)";
    EXPECT_EQ(warnings()[0].find(counted) != std::string::npos, c.attempts > 1) << warnings()[0];
  }
}

TEST_F(TransferLimitsTest, HttpErrorsStillUseEveryRetry) {
  apitest::TestServer server;
  server.answer("/busy", apitest::Answer{.status = 503, .body = R"({"error":{"message":"come back later"}})"});

  auto [value, error] = post(server.url("/busy"), 10);

  ASSERT_TRUE(error);
  EXPECT_EQ(error->httpCode, 503);
  EXPECT_EQ(server.count(), 11u);
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0], "Request failed: POST " + server.url("/busy") + ": HTTP 503: come back later (11 attempts)");
  client.reset();
}

TEST_F(TransferLimitsTest, ARefusedConnectionIsLoggedWithItsCauseAndWithoutTheAddressesSecrets) {
  int port = 0;
  {
    RawServer gone([](const RawServer::Connection&) {});
    port = gone.port();
  }
  const std::string shown = "http://127.0.0.1:" + std::to_string(port) + "/vantle/getGameCatalog";

  auto [value, error] = post(
      "http://player:s3cret@127.0.0.1:" + std::to_string(port) + "/vantle/getGameCatalog?token=t0ken#frag", 100);

  ASSERT_TRUE(error);
  EXPECT_EQ(error->httpCode, 0);
  ASSERT_EQ(warnings().size(), 1u);
  const std::string text = warnings()[0];
  EXPECT_EQ(text.rfind("Request failed: POST " + shown + ": no answer: ", 0), 0u) << text;
  EXPECT_NE(text.find("Connection refused"), std::string::npos) << text;
  EXPECT_NE(text.find("(4 attempts)"), std::string::npos) << text;
  for (const char* secret : {"s3cret", "player", "t0ken", "frag"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace corvane
