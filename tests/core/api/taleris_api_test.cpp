#include "core/api/taleris_api.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator.h"
#include "engine/runtime.h"
#include "run_until.h"
#include "test_server.h"

namespace corvane {
namespace {

using apitest::Emulator;
using apitest::LoggedRequest;

const std::string TOKEN_PATH = "/taleris/oidc/connect/token";

std::vector<std::string> pathsOf(const std::vector<LoggedRequest>& log) {
  std::vector<std::string> paths;
  for (const auto& r : log) paths.push_back(r.path.value_or(""));
  return paths;
}

std::vector<std::string> wearableIds(const ApiResult<std::vector<TalerisWearablesResponseItem>>& result) {
  std::vector<std::string> ids;
  if (!result.value || result.value->empty() || !result.value->front().wearables) return ids;
  for (const auto& w : *result.value->front().wearables) ids.push_back(w.wearable_id.value_or(""));
  return ids;
}

class TalerisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { emulator = std::make_unique<Emulator>(); }
  static void TearDownTestSuite() { emulator.reset(); }
  void SetUp() override {
    emulator->clearFailures();
    emulator->clearRequests();
  }

  static TalerisAPIConfig config(std::string baseURL, std::string credential = apitest::TALERIS_CREDENTIAL) {
    TalerisAPIConfig c;
    c.authToken = std::move(credential);
    c.baseURL = std::move(baseURL);
    c.gameID = "7";
    return c;
  }

  template <class T>
  T await(const engine::Task<T>& task) {
    EXPECT_TRUE(apitest::runUntilDone(runtime, task, *taleris)) << "the exchange did not complete";
    return task.result();
  }
  std::vector<LoggedRequest> logged() const { return emulator->requests(); }

  static inline std::unique_ptr<Emulator> emulator;
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{}, &clock};
  std::shared_ptr<TalerisAPI> taleris = std::make_shared<TalerisAPI>(config(emulator->talerisBaseUrl()));
};

TEST_F(TalerisTest, FirstCallFetchesATokenAndLaterCallsReuseIt) {
  auto first = await(taleris->getPlayerIds("guest-one"));
  ASSERT_TRUE(first.value) << first.error->httpCode;
  EXPECT_EQ(wearableIds(first), (std::vector<std::string>{"art-alpha-2", "art-bravo"}));
  auto second = await(taleris->getPlayerIds("guest-two"));
  EXPECT_EQ(wearableIds(second), (std::vector<std::string>{"art-charlie"}));

  auto log = logged();
  EXPECT_EQ(pathsOf(log), (std::vector<std::string>{TOKEN_PATH, "/taleris/instances/guest-one/games/7/wearables",
                                                    "/taleris/instances/guest-two/games/7/wearables"}));
  ASSERT_EQ(log.size(), 3u);
  const auto& token = log[0];
  EXPECT_EQ(token.method, "POST");
  EXPECT_EQ(token.body, "grant_type=client_credentials&scope=default");
  EXPECT_EQ(token.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(token.authorizationValid, true) << "Basic and the client credential";
  for (std::size_t i = 1; i < log.size(); ++i) {
    EXPECT_EQ(log[i].method, "GET");
    EXPECT_EQ(log[i].body, "");
    EXPECT_FALSE(log[i].hasHeader("Content-Length")) << "a GET carries no body";
    EXPECT_EQ(log[i].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(log[i].authorizationValid, true) << "token type, a space, the access token";
  }
}

TEST_F(TalerisTest, TokenIsRenewedThirtySecondsBeforeItRunsOut) {
  ASSERT_TRUE(await(taleris->getPlayerIds("guest-one")).value);
  // The emulator's tokens live 3600 s; from 3570 s on the client counts its token as expired.
  struct Step {
    int64_t advanceMs;
    bool expectsTokenRequest;
  };
  const Step steps[] = {{3'570'000, false}, {1, true}, {3'569'999, false}, {2, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE("after " + std::to_string(step.advanceMs) + " ms more");
    emulator->clearRequests();
    clock.advance(step.advanceMs);
    EXPECT_EQ(taleris->isTokenExpired(), step.expectsTokenRequest);
    ASSERT_TRUE(await(taleris->getPlayerIds("guest-one")).value);
    auto paths = pathsOf(logged());
    ASSERT_EQ(paths.size(), step.expectsTokenRequest ? 2u : 1u);
    EXPECT_EQ(paths.front() == TOKEN_PATH, step.expectsTokenRequest);
  }
}

TEST_F(TalerisTest, AShortLivedTokenIsUsedForItsLifeInsteadOfFetchedForEveryCall) {
  struct Case {
    int expiresIn;
    int64_t usedForMs;  // from the token answer until it counts as expired
  };
  // Tokens longer than the renewal margin give it up; shorter ones keep what they can.
  const Case cases[] = {{30, 30'000}, {5, 5'000}, {45, 30'000}, {61, 31'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE("expires_in " + std::to_string(c.expiresIn));
    apitest::TestServer server;
    server.answer("/oidc/connect/token",
                  apitest::Answer{.status = 200,
                                  .body = R"({"access_token":"t0k","token_type":"Bearer","expires_in":)" +
                                          std::to_string(c.expiresIn) + "}"});
    server.answer("/instances/guest-one/games/7/wearables", apitest::Answer{.status = 200, .body = "[]"});
    taleris = std::make_shared<TalerisAPI>(config(server.url("/{0}")));
    auto tokenRequests = [&server] {
      std::size_t n = 0;
      for (const auto& r : server.received()) n += r.path == "/oidc/connect/token" ? 1 : 0;
      return n;
    };

    for (int call = 0; call < 3; ++call) ASSERT_TRUE(await(taleris->getPlayerIds("guest-one")).value);
    EXPECT_EQ(tokenRequests(), 1u) << "calls within the token's life share it";
    clock.advance(c.usedForMs);
    ASSERT_TRUE(await(taleris->getPlayerIds("guest-one")).value);
    EXPECT_EQ(tokenRequests(), 1u) << "still in its life";
    clock.advance(1);
    ASSERT_TRUE(await(taleris->getPlayerIds("guest-one")).value);
    EXPECT_EQ(tokenRequests(), 2u) << "renewed once expired";
    taleris.reset();
  }
}

TEST_F(TalerisTest, AssignAndUnassignSendTheGuestTwice) {
  ASSERT_FALSE(await(taleris->getPlayerIds("guest-two")).value->empty());
  EXPECT_TRUE(await(taleris->addPlayer("guest-two", "art-phone-1")).succeeded());
  EXPECT_EQ(wearableIds(await(taleris->getPlayerIds("guest-two"))),
            (std::vector<std::string>{"art-charlie", "art-phone-1"}));
  EXPECT_TRUE(await(taleris->removePlayer("guest-two", "art-phone-1")).succeeded());
  EXPECT_EQ(wearableIds(await(taleris->getPlayerIds("guest-two"))), (std::vector<std::string>{"art-charlie"}));

  // A refused unassignment completes without raising and hands back the service's answer.
  auto refused = taleris->removePlayer("guest-two", "art-never-assigned");
  ASSERT_TRUE(apitest::runUntilDone(runtime, refused, *taleris));
  EXPECT_FALSE(refused.failed());
  ASSERT_TRUE(refused.result().error);
  EXPECT_EQ(refused.result().error->httpCode, 404);
  EXPECT_FALSE(refused.result().value);

  const std::string body =
      R"({"wearable_type":"phone_device","wearable_id":"art-phone-1","travel_party_guest_id":"guest-two","player_id":"guest-two"})";
  auto log = logged();
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(log[2].path, "/taleris/instances/guest-two/games/7/assign-wearable");
  EXPECT_EQ(log[4].path, "/taleris/instances/guest-two/games/7/unassign-wearable");
  for (const auto* r : {&log[2], &log[4]}) {
    EXPECT_EQ(r->method, "POST");
    EXPECT_EQ(r->body, body);
    EXPECT_EQ(r->header("Content-Type"), "application/json");
    EXPECT_EQ(r->authorizationValid, true);
    EXPECT_EQ(r->status, 200);
  }
  EXPECT_EQ(log.back().status, 404);
}

TEST_F(TalerisTest, WithoutATokenNoServiceCallIsSent) {
  struct Case {
    const char* name;
    std::string credential;
    int injectedStatus;
    int64_t httpCode;
  };
  const Case cases[] = {
      {"wrong credential", "wrong", 0, 401},
      {"token service down", apitest::TALERIS_CREDENTIAL, 503, 503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emulator->clearRequests();
    if (c.injectedStatus) emulator->fail(TOKEN_PATH, 2, c.injectedStatus);
    taleris = std::make_shared<TalerisAPI>(config(emulator->talerisBaseUrl(), c.credential));
    auto lookup = await(taleris->getPlayerIds("guest-one"));
    EXPECT_FALSE(lookup.value);
    ASSERT_TRUE(lookup.error);
    EXPECT_EQ(lookup.error->httpCode, c.httpCode);
    EXPECT_FALSE(taleris->hasToken());
    // Nothing is sent, and the caller learns why.
    auto assigned = await(taleris->addPlayer("guest-one", "art-phone-2"));
    ASSERT_TRUE(assigned.error);
    EXPECT_EQ(assigned.error->httpCode, c.httpCode);
    EXPECT_EQ(pathsOf(logged()), (std::vector<std::string>{TOKEN_PATH, TOKEN_PATH}));
    emulator->clearFailures();
  }
}

TEST_F(TalerisTest, ATokenAnswerWithoutAccessTokenCountsAsNoToken) {
  apitest::TestServer server;
  server.answer("/oidc/connect/token", apitest::Answer{.status = 200, .body = R"({"expires_in":3600})"});
  taleris = std::make_shared<TalerisAPI>(config(server.url("/{0}")));
  auto lookup = await(taleris->getPlayerIds("guest-one"));
  ASSERT_TRUE(lookup.error && lookup.error->error);
  EXPECT_EQ(lookup.error->error->name, "NoAccessToken");
  EXPECT_EQ(server.count(), 1u);
  // Closes the kept-alive connection, which would otherwise hold the server's shutdown.
  taleris.reset();
}

TEST_F(TalerisTest, IdsArePercentEncodedInThePath) {
  apitest::TestServer server;
  server.answer(
      "/oidc/connect/token",
      apitest::Answer{.status = 200, .body = R"({"access_token":"t0k","expires_in":60,"token_type":"Bearer"})"});
  auto c = config(server.url("/{0}"));
  c.gameID = "game 7";
  taleris = std::make_shared<TalerisAPI>(c);
  struct Case {
    std::string guest;
    std::string target;
  };
  const Case cases[] = {
      {"G", "/instances/G/games/game%207/wearables"},
      {"a/b?c#d", "/instances/a%2Fb%3Fc%23d/games/game%207/wearables"},
      {"..", "/instances/%2E%2E/games/game%207/wearables"},
      {"zoë", "/instances/zo%C3%AB/games/game%207/wearables"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.guest);
    await(taleris->getPlayerIds(k.guest));
    auto all = server.received();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().target, k.target);
    EXPECT_EQ(all.back().header("Authorization"), "Bearer t0k");
  }
  taleris.reset();
}

TEST_F(TalerisTest, AClientNotOwnedBySharedPtrFailsItsCallsClearly) {
  TalerisAPI unowned(config(emulator->talerisBaseUrl()));
  auto task = unowned.getPlayerIds("guest-one");
  ASSERT_TRUE(task.done());
  EXPECT_THROW(task.result(), std::logic_error);
}

}  // namespace
}  // namespace corvane
