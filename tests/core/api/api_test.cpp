/*
 * Drives the API client against a local test server and checks both what goes over the wire and
 * what the caller gets back. A test usually registers an answer for a path, starts a request that
 * yields a task, and passes that task to the fixture's finish(), which turns the runtime until the
 * exchange is done. It then compares the value or error, and often the requests the server
 * recorded. Table-driven tests give their cases separate paths or compare request counts before
 * and after, because the server keeps its record for the whole test.
 */
#include "core/api/api.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "run_until.h"
#include "test_server.h"

namespace corvane {
namespace {

using apitest::Answer;
using apitest::ReceivedRequest;
using apitest::runUntilDone;
using apitest::TestServer;

// Both fields are optional, so an answer that carries just one of them still reads as a Greeting.
struct Greeting {
  std::optional<std::string> name;
  std::optional<int32_t> n;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("name", &Greeting::name), json::field("n", &Greeting::n));
  }
};

// A client whose default headers the test chooses (none at all, by default).
class TestClient : public API {
 public:
  explicit TestClient(std::optional<HTTPParams> defaults = std::nullopt) { defaultHeaders = std::move(defaults); }
  const std::optional<HTTPParams>& getDefaultHeaders() override { return defaultHeaders; }
};

HTTPParams jsonType() { return HTTPParams{{"Content-Type", "application/json"}}; }
HTTPParams formType() { return HTTPParams{{"Content-Type", API::URL_ENCODED_CONTENT_TYPE}}; }

// Member order matters: the runtime is given the clock's address, so the clock is declared first
// and destroyed after it. Tests may replace the client, but finish() uses whichever one is in
// place when it is called.
class RequestLayerTest : public ::testing::Test {
 protected:
  engine::ManualClock clock;
  engine::Runtime runtime{engine::PlatformSettings{}, &clock};
  TestServer server;
  std::shared_ptr<TestClient> client = std::make_shared<TestClient>();

  // Waits for the task, then checks that the current client holds no transfer any more, so each
  // test that calls it also covers the release of requests. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns a value.
  template <class T>
  T finish(const engine::Task<T>& task) {
    EXPECT_TRUE(runUntilDone(runtime, task, *client)) << "the exchange did not complete";
    EXPECT_EQ(client->transfersInFlight(), 0u) << "a request was not released";
    return task.result();
  }
  // For tests that send a single request. With nothing received it reports the failure and returns
  // an empty record, since front() on an empty vector is undefined.
  ReceivedRequest only() {
    auto all = server.received();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? ReceivedRequest{} : all.front();
  }
};

TEST_F(RequestLayerTest, StatusDecidesSuccess) {
  struct Case {
    int status;
    bool succeeds;
  };
  // 199 and 300 lie just outside the success range, 200 and 299 just inside it.
  const Case cases[] = {{199, false}, {200, true}, {201, true}, {299, true}, {300, false}, {404, false}, {503, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    std::string path = "/status" + std::to_string(c.status);
    // The body is a readable Greeting for every status, so nothing but the status can make the
    // outcome differ.
    server.answer(path, Answer{.status = c.status, .body = R"({"name":"x"})"});
    auto [value, error] = finish(client->post<Greeting>(server.url(path), std::nullopt, jsonType(), 0, 0));
    EXPECT_EQ(value.has_value(), c.succeeds);
    EXPECT_EQ(error.has_value(), !c.succeeds);
    if (c.succeeds) {
      EXPECT_EQ(value->name, "x");
    } else if (c.status >= 200) {
      // A 1xx status is never a final answer on the wire, so libcurl reports no response for it.
      EXPECT_EQ(error->httpCode, c.status);
    }
  }
}

TEST_F(RequestLayerTest, RetriesAreFurtherImmediateAttemptsAndTheLastErrorIsReturned) {
  struct Case {
    int retries;
    int failuresFirst;
    std::size_t expectedRequests;
    bool succeeds;
  };
  // Attempts are one plus the retries, cut short by a success. With 2 retries and lasting failure
  // the server sees 3 requests; with 3 retries and one failure the second attempt succeeds and the
  // count stops at 2. A negative number still sends the first attempt.
  const Case cases[] = {{0, 100, 1, false}, {2, 100, 3, false}, {3, 1, 2, true}, {-1, 100, 1, false}};
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("retries " + std::to_string(c.retries) + ", failures " + std::to_string(c.failuresFirst));
    std::string path = "/retry" + std::to_string(i++);
    // The first failuresFirst requests get the 502, later ones the 200; 100 is more than any case
    // here sends. The failure body claims an httpCode of 1, so the 502 expected below must come
    // from the response itself.
    server.answer(path, Answer{.status = 200,
                               .body = R"({"name":"ok"})",
                               .failures = c.failuresFirst,
                               .failureStatus = 502,
                               .failureBody = R"({"error":{"message":"busy","code":7},"httpCode":1})"});
    std::size_t before = server.count();
    auto [value, error] = finish(client->post<Greeting>(server.url(path), std::nullopt, jsonType(), 0, c.retries));
    EXPECT_EQ(server.count() - before, c.expectedRequests);
    EXPECT_EQ(value.has_value(), c.succeeds);
    if (!c.succeeds) {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->httpCode, 502);
      ASSERT_TRUE(error->error);
      EXPECT_EQ(error->error->code, 7);
      EXPECT_EQ(error->error->message, "busy");
    }
  }
}

TEST_F(RequestLayerTest, DefaultHeadersWinOverTheCallsOwn) {
  // Replaced before the request starts, so that finish() checks the same client that sent it.
  client = std::make_shared<TestClient>(
      HTTPParams{{"Content-Type", "application/json"}, {"Authorization", "Bearer default"}, {"X-Default", "d"}});
  // The lower-case content-type must still collide with the default Content-Type, as header names
  // are compared without regard to case. The 42 shows that a number is sent as text.
  HTTPParams own{{"Authorization", "Bearer mine"}, {"content-type", "text/plain"}, {"X-Own", "o"}, {"X-Number", 42}};
  finish(client->post<json::Raw>(server.url("/merge"), HTTPParams{{"a", 1}}, own, 0, 0));
  auto r = only();
  EXPECT_EQ(r.header("Authorization"), "Bearer default");
  // Counting catches a merge that sends both values instead of letting the default replace the
  // call's own.
  EXPECT_EQ(r.headerCount("Authorization"), 1u);
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  EXPECT_EQ(r.headerCount("Content-Type"), 1u);
  EXPECT_EQ(r.header("X-Default"), "d");
  EXPECT_EQ(r.header("X-Own"), "o");
  EXPECT_EQ(r.header("X-Number"), "42");
  EXPECT_EQ(r.body, R"({"a":1})");
}

TEST_F(RequestLayerTest, BodiesFollowVerbAndContentType) {
  struct Record {
    std::optional<std::string> id;
    std::optional<int32_t> count;
    static constexpr auto jsonFields() {
      return std::make_tuple(json::field("id", &Record::id), json::field("count", &Record::count));
    }
  };
  // One entry for each kind of value: text with a quote and a non-ASCII letter, a number, a
  // boolean, an absent optional and a list of records. In JSON the absent ones are written as
  // null, not dropped, both at the top level and inside a record.
  HTTPParams mixed{{"playerName", "Zoë \"Z\""},
                   {"limit", 5},
                   {"partial", true},
                   {"missing", std::optional<std::string>()},
                   {"items", HttpValue::fromJson(std::vector<Record>{{"a", 1}, {std::nullopt, std::nullopt}})}};
  // Form encoding has to escape its own separators: the space becomes +, & becomes %26, = becomes
  // %3D and / becomes %2F. The é is escaped byte by byte from its UTF-8 form, giving %C3%A9.
  HTTPParams formFields{{"grant_type", "client_credentials"}, {"scope", "a b&c=d/é"}, {"n", 3}};
  struct Case {
    const char* name;
    HTTPVerb verb;
    std::optional<HTTPParams> headers;
    std::optional<HTTPParams> body;
    std::string expectedBody;
    std::string expectedContentType;
    bool expectsContentLength;
  };
  // A POST without entries has an empty body yet still announces a Content-Length. A GET sends its
  // content type but neither a body nor a length, and its entries are left out altogether.
  const Case cases[] = {
      {"json post", HTTPVerb::POST, jsonType(), mixed,
       R"({"playerName":"Zoë \"Z\"","limit":5,"partial":true,"missing":null,"items":[{"id":"a","count":1},{"id":null,"count":null}]})",
       "application/json", true},
      {"json post without entries", HTTPVerb::POST, jsonType(), std::nullopt, "", "application/json", true},
      {"form post", HTTPVerb::POST, formType(), formFields,
       "grant_type=client_credentials&scope=a+b%26c%3Dd%2F%C3%A9&n=3", "application/x-www-form-urlencoded", true},
      {"form post without entries", HTTPVerb::POST, formType(), std::nullopt, "", "application/x-www-form-urlencoded",
       true},
      {"no content type means form", HTTPVerb::POST, std::nullopt, HTTPParams{{"k", "v"}}, "k=v",
       "application/x-www-form-urlencoded", true},
      {"json get", HTTPVerb::GET, jsonType(), mixed, "", "application/json", false},
      {"form get", HTTPVerb::GET, formType(), formFields, "", "application/x-www-form-urlencoded", false},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "/body" + std::to_string(i++);
    // Earlier cases stay in the server's record, so this case's request is the one added after
    // this count.
    std::size_t before = server.count();
    auto task = c.verb == HTTPVerb::POST ? client->post<json::Raw>(server.url(path), c.body, c.headers, 0, 0)
                                         : client->get<json::Raw>(server.url(path), c.body, c.headers, 0, 0);
    finish(task);
    auto all = server.received();
    ASSERT_EQ(all.size(), before + 1);
    const auto& r = all.back();
    EXPECT_EQ(r.method, c.verb == HTTPVerb::POST ? "POST" : "GET");
    EXPECT_EQ(r.path, path) << "a GET must not turn its entries into a query";
    EXPECT_EQ(r.body, c.expectedBody);
    EXPECT_EQ(r.header("Content-Type"), c.expectedContentType);
    EXPECT_EQ(r.header("Content-Length").has_value(), c.expectsContentLength);
  }
}

TEST_F(RequestLayerTest, FailureBodiesBecomeErrorRecordsWithTheRealStatus) {
  struct Case {
    const char* name;
    std::string body;
    bool hasError;
    bool hasStatus;
  };
  // A body that yields no record leaves both parts absent, but the caller still gets an error with
  // the status. A message of the wrong kind costs the whole error part, while an unreadable status
  // code costs just that code. The full record carries an httpCode of 999, which must not replace
  // the real 404.
  const Case cases[] = {
      {"empty", "", false, false},
      {"not json", "<html>bad gateway</html>", false, false},
      {"an array", "[1,2]", false, false},
      {"wrong kinds", R"({"error":{"message":12}})", false, false},
      {"full record",
       R"({"error":{"message":"m","cause":{"component":"c"},"code":1200,"id":"i","name":"n"},"status":{"code":404,"message":"sm","name":"sn"},"httpCode":999})",
       true, true},
      {"status only", R"({"status":{"code":"not a number","name":"Gateway"}})", false, true},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "/fail" + std::to_string(i++);
    server.answer(path, Answer{.status = 404, .body = c.body});
    auto [value, error] = finish(client->post<Greeting>(server.url(path), std::nullopt, jsonType(), 0, 0));
    EXPECT_FALSE(value);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->httpCode, 404);
    EXPECT_EQ(error->error.has_value(), c.hasError);
    EXPECT_EQ(error->status.has_value(), c.hasStatus);
  }
  // Paths are numbered from 0 in table order, so /fail4 is the full record and /fail5 below is the
  // status-only case. Adding a case ahead of them shifts these numbers.
  auto [value, error] = finish(client->post<Greeting>(server.url("/fail4"), std::nullopt, jsonType(), 0, 0));
  ASSERT_TRUE(error && error->error && error->status);
  EXPECT_EQ(error->error->code, 1200);
  EXPECT_EQ(error->error->cause->component, "c");
  EXPECT_EQ(error->status->code, 404);
  auto statusOnly = finish(client->post<Greeting>(server.url("/fail5"), std::nullopt, jsonType(), 0, 0));
  ASSERT_TRUE(statusOnly.error && statusOnly.error->status);
  EXPECT_FALSE(statusOnly.error->status->code) << "an unreadable code is left absent";
  EXPECT_EQ(statusOnly.error->status->name, "Gateway");
}

TEST_F(RequestLayerTest, SuccessBodiesThatCannotBeReadFailWithTheRealStatus) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  // A success status promises a readable Greeting, so an empty body and a JSON null count as
  // unreadable too. The 201 case shows that the error repeats the status received rather than a
  // fixed 200.
  const Case cases[] = {
      {"empty", 200, ""},
      {"null", 200, "null"},
      {"not json", 200, "OK"},
      {"wrong shape", 201, R"(["name"])"},
      {"wrong kind", 200, R"({"name":5})"},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "/unreadable" + std::to_string(i++);
    server.answer(path, Answer{.status = c.status, .body = c.body});
    auto [value, error] = finish(client->post<Greeting>(server.url(path), std::nullopt, jsonType(), 0, 0));
    EXPECT_FALSE(value);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->httpCode, c.status);
    ASSERT_TRUE(error->error);
    EXPECT_EQ(error->error->name, "UnreadableResponse");
    EXPECT_FALSE(error->error->code) << "no code: the caller shows the generic failure text";

    // An answer nobody reads is accepted whatever it holds.
    auto untyped = finish(client->post<json::Raw>(server.url(path), std::nullopt, jsonType(), 0, 0));
    EXPECT_TRUE(untyped.value);
    EXPECT_FALSE(untyped.error);
  }
}

TEST_F(RequestLayerTest, NoAnswerEndsAsConnectionFailureAndCountsForTheRetries) {
  // The server takes the request and never answers, so an attempt can end only through one of the
  // client's own limits.
  server.answer("/silent", Answer{.hang = true});
  struct Case {
    const char* name;
    int32_t timeoutSeconds;
    std::chrono::milliseconds idle;
    int32_t retries;
    std::size_t expectedRequests;
  };
  // Each case leaves one limit able to fire. First the attempt's 1 second runs out long before the
  // 60 seconds of idling; then a time-out of 0 sets none, and 200 ms without data ends each
  // attempt. That case allows one retry, hence two requests.
  const Case cases[] = {
      {"time-out of the attempt", 1, std::chrono::seconds(60), 0, 1},
      {"nothing received, no time-out set", 0, std::chrono::milliseconds(200), 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client->setTransferLimits(TransferLimits{std::chrono::seconds(15), c.idle});
    std::size_t before = server.count();
    auto [value, error] = finish(
        client->post<Greeting>(server.url("/silent"), std::nullopt, jsonType(), c.timeoutSeconds, c.retries));
    EXPECT_FALSE(value);
    ASSERT_TRUE(error);
    // No status line ever arrived, so there is no HTTP code to report and zero stands for that.
    EXPECT_EQ(error->httpCode, 0);
    ASSERT_TRUE(error->error);
    EXPECT_EQ(error->error->name, "ConnectionError");
    EXPECT_EQ(server.count() - before, c.expectedRequests);
  }
}

// A listening socket that never accepts, with its accept queue already full: a further connection
// attempt is never answered.
class UnansweredListener {
 public:
  UnansweredListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system pick a free one at bind. getsockname then writes
    // the chosen port back into addr, where both the filling connections and url() get it from.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(fd_, 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The queue takes backlog + 1 connections; these fill it.
    for (int i = 0; i < 2; ++i) {
      // Non-blocking, so connect returns at once and the constructor cannot hang on a queue that
      // is already full.
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr*>(&addr), len);
      // Held open for the life of the listener and closed by the destructor.
      fillers_.push_back(c);
    }
  }
  ~UnansweredListener() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/never"; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST_F(RequestLayerTest, AConnectionThatCannotBeMadeEndsAtTheConnectLimit) {
  UnansweredListener listener;
  // The first limit bounds connecting, the second idling. With 60 seconds for the latter, the 300
  // ms connect limit is what ends both the attempt and its one retry.
  client->setTransferLimits(TransferLimits{std::chrono::milliseconds(300), std::chrono::seconds(60)});
  // Without the limit the attempt would wait for the system's connect time-out, minutes beyond
  // the bound of finish().
  auto [value, error] = finish(client->post<Greeting>(listener.url(), std::nullopt, jsonType(), 0, 1));
  EXPECT_FALSE(value);
  ASSERT_TRUE(error && error->error);
  EXPECT_EQ(error->httpCode, 0);
  EXPECT_EQ(error->error->name, "ConnectionError");
}

TEST_F(RequestLayerTest, RefusedConnectionEndsWithCodeZero) {
  std::string closedUrl;
  {
    // The inner server exists just long enough to hand out a port. Once it is destroyed nothing
    // listens there, so connecting is refused at once instead of timing out.
    TestServer gone;
    closedUrl = gone.url("/nobody");
  }
  auto [value, error] = finish(client->post<Greeting>(closedUrl, std::nullopt, jsonType(), 0, 2));
  EXPECT_FALSE(value);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->httpCode, 0);
  EXPECT_FALSE(error->status);
}

TEST_F(RequestLayerTest, RequestsThatCannotBeBuiltAreRefusedWithoutSending) {
  struct Case {
    const char* name;
    std::string url;
    HTTPParams headers;
  };
  // Sent as it stands, the line break would end the X-Evil header and start a Host line of its
  // own, and the colon would cut the name X:Y short. Both cases use the live server's address, so
  // a request let through would be counted.
  const Case cases[] = {
      {"no url", "", jsonType()},
      {"line break in a value", server.url("/x"),
       HTTPParams{{"Content-Type", "application/json"}, {"X-Evil", "a\r\nHost: b"}}},
      {"colon in a name", server.url("/x"), HTTPParams{{"Content-Type", "application/json"}, {"X:Y", "v"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Five retries are allowed, yet none may be used: a request that cannot be built is refused
    // before its first attempt.
    auto [value, error] = finish(client->post<Greeting>(c.url, std::nullopt, c.headers, 0, 5));
    EXPECT_FALSE(value);
    ASSERT_TRUE(error && error->error);
    EXPECT_EQ(error->error->name, "InvalidRequest");
  }
  // Covers all the cases together, since nothing else in this test sends a request.
  EXPECT_EQ(server.count(), 0u);
}

TEST_F(RequestLayerTest, SessionTokenHeaderOnlyForKnownPlayersAndOnlyOnThatRequest) {
  std::map<std::string, std::string> tokens{{"p1", "token-of-p1"}};
  client->setSessionTokenLookup([&tokens](const std::string& playerId) -> std::optional<std::string> {
    auto it = tokens.find(playerId);
    if (it == tokens.end()) return std::nullopt;
    return it->second;
  });
  struct Case {
    const char* name;
    std::optional<HTTPParams> body;
    HTTPParams headers;
    std::optional<std::string> expected;
  };
  // The second case follows one that carried a token, so a header left behind on the client would
  // show up there. The form body names the known player p1 and still gets no token, because the
  // lookup applies to JSON bodies.
  const Case cases[] = {
      {"known player", HTTPParams{{"playerId", "p1"}}, jsonType(), "token-of-p1"},
      {"next request without player", HTTPParams{{"artifactId", "a"}}, jsonType(), std::nullopt},
      {"unknown player", HTTPParams{{"playerId", "p2"}}, jsonType(), std::nullopt},
      {"null player id", HTTPParams{{"playerId", nullptr}}, jsonType(), std::nullopt},
      {"no body", std::nullopt, jsonType(), std::nullopt},
      {"form body", HTTPParams{{"playerId", "p1"}}, formType(), std::nullopt},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = "/session" + std::to_string(i++);
    finish(client->post<json::Raw>(server.url(path), c.body, c.headers, 0, 0));
    auto all = server.received();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().header("sessionToken"), c.expected);
  }

  // An exception from the lookup must not stop the request: it still goes out, without the header.
  client->setSessionTokenLookup(
      [](const std::string&) -> std::optional<std::string> { throw std::runtime_error("gone"); });
  finish(client->post<json::Raw>(server.url("/session-throws"), HTTPParams{{"playerId", "p1"}}, jsonType(), 0, 0));
  EXPECT_FALSE(server.received().back().header("sessionToken"));
}

TEST_F(RequestLayerTest, ManyExchangesInFlightCompleteEachWithItsOwnAnswer) {
  std::vector<engine::Task<ApiResult<Greeting>>> tasks;
  for (int i = 0; i < 20; ++i) {
    std::string path = "/many" + std::to_string(i);
    // Each path answers with its own number, for example {"n":7} for /many7, so an answer handed
    // to the wrong task shows up in the comparison at the end.
    server.answer(path, Answer{.status = 200, .body = R"({"n":)" + std::to_string(i) + "}"});
    tasks.push_back(client->post<Greeting>(server.url(path), std::nullopt, jsonType(), 0, 0));
  }
  // Checked before finish() turns the runtime: every post has registered its transfer by the time
  // it returns, so all twenty overlap.
  EXPECT_EQ(client->transfersInFlight(), 20u);
  // Joins the tasks into one, so a single finish() waits for them all and then checks that every
  // transfer has been released.
  auto all = engine::whenAll(tasks);
  finish(all);
  for (int i = 0; i < 20; ++i) {
    auto [value, error] = tasks[i].result();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->n, i);
  }
}

TEST_F(RequestLayerTest, UntypedPostCompletesWhateverTheAnswer) {
  server.answer("/gone", Answer{.status = 410, .body = ""});
  // Without a type argument there is no value or error to inspect. Even a 410 with an empty body
  // must let the task complete normally.
  auto task = client->post(server.url("/gone"), HTTPParams{{"a", "b"}}, jsonType(), 0, 0);
  finish(task);
  EXPECT_FALSE(task.failed());
}

TEST_F(RequestLayerTest, AnExchangeOutlivesTheClientThatStartedIt) {
  server.answer("/slow", Answer{.status = 200, .body = R"({"name":"late"})"});
  auto task = client->post<Greeting>(server.url("/slow"), std::nullopt, jsonType(), 0, 0);
  // Watches the first client without keeping it alive. Its expiry after the reassignment shows
  // that an exchange in progress does not own the client that started it.
  std::weak_ptr<TestClient> weak = client;
  // finish() dereferences the fixture's client, so another one has to take its place before the
  // wait.
  auto keepForWaiting = std::make_shared<TestClient>();
  client = keepForWaiting;
  EXPECT_TRUE(weak.expired());
  // The runtime is first turned here, after the original client is gone, so the answer is read and
  // delivered without it.
  auto [value, error] = finish(task);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->name, "late");
}

}  // namespace
}  // namespace corvane
