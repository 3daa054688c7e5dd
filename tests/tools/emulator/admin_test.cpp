/*
 * Exercises the emulator's admin endpoints over HTTP: rules that make chosen requests fail, stall,
 * trickle or go unanswered, and the log of requests received. A test first posts a rule to the
 * fail endpoint, then sends ordinary requests to the rule's path and compares what comes back with
 * the usual answer. Rules and log are state held by the emulator, so order matters: a rule must be
 * accepted before the request it is meant for, and each matching request uses up one of its count.
 * The output on stderr is examined after stop().
 */
#include <chrono>

#include "tools/emulator/emulator_fixture.h"
#include "tools/emulator/raw_socket.h"

namespace corvane::emulator::testing {
namespace {

using Admin = EmulatorTest;

TEST_F(Admin, Health) {
  Reply reply = http().get("/_admin/health");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "ok");
}

TEST_F(Admin, InjectedStatusAnswersTheNextRequestsToThatPathOnly) {
  Reply set = http().admin("fail", {{"path", "/vantle/getGameCatalog"}, {"count", 2}, {"status", 503}});
  ASSERT_EQ(set.status, 200) << set.body;

  // A request to another path must neither fail nor use up the rule: if it took one of the two,
  // the second pass of the loop below would see 200 instead of 503.
  ASSERT_EQ(http().vantle("getGameConfiguration", nullptr).status, 200);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    Reply failed = http().vantle("getGameCatalog", nullptr);
    EXPECT_EQ(failed.status, 503);
    // The rule gives no body, so the emulator builds one itself, which repeats the status in two
    // places and has no "error" member.
    EXPECT_EQ(failed.parsed["status"]["code"], 503);
    EXPECT_EQ(failed.parsed["httpCode"], 503);
    EXPECT_FALSE(failed.parsed.contains("error"));
  }
  EXPECT_EQ(http().vantle("getGameCatalog", nullptr).status, 200);
}

// The two rules differ in the kind of body: a JSON object is sent as JSON, while a JSON string is
// sent as its bare text, without quotes. Neither request below brings credentials, so getting the
// injected status shows that the rule is applied before they are looked at.
TEST_F(Admin, InjectedFailuresComeBeforeAuthenticationAndCanCarryTheirOwnBody) {
  const json body = {{"error", {{"message", "Maintenance"}, {"code", 4711}}}};
  ASSERT_EQ(http().admin("fail", {{"path", "/vantle/login"}, {"count", 1}, {"status", 500}, {"body", body}}).status,
            200);
  ASSERT_EQ(
      http()
          .admin("fail", {{"path", "/taleris/oidc/connect/token"}, {"count", 1}, {"status", 200}, {"body", "not json"}})
          .status,
      200);

  Reply unauthenticated = http().post("/vantle/login", R"({"artifactId":"art-bravo"})", "application/json");
  EXPECT_EQ(unauthenticated.status, 500);
  EXPECT_EQ(unauthenticated.parsed, body);

  Reply raw = http().post("/taleris/oidc/connect/token", "", "application/x-www-form-urlencoded");
  EXPECT_EQ(raw.status, 200);
  EXPECT_EQ(raw.body, "not json");
}

// A dropped request still leaves a log entry. The log holds exactly two, the dropped request and
// the one after it, so the admin calls made here are not counted among them.
TEST_F(Admin, DroppedRequestsGetNoAnswerAtAll) {
  ASSERT_EQ(http().admin("fail", {{"path", "/vantle/getPlayerState"}, {"count", 1}, {"drop", true}}).status, 200);
  Reply dropped = http().vantle("getPlayerState", {{"artifactId", "art-bravo"}});
  EXPECT_FALSE(dropped.answered) << dropped.status << " " << dropped.body;
  EXPECT_EQ(http().vantle("getPlayerState", {{"artifactId", "art-bravo"}}).status, 200);

  Reply log = http().get("/_admin/requests");
  ASSERT_EQ(log.parsed.size(), 2u) << log.body;
  EXPECT_EQ(log.parsed[0]["dropped"], true);
  EXPECT_EQ(log.parsed[1]["dropped"], false);
}

// Paced rules: the answer is held back stall_ms, and its body written one byte every trickle_ms.
struct PacedCase {
  std::string name;
  json rule;  // path and count are added
  int status;
  // Compared byte for byte; its length also sets the shortest time a trickled answer may take.
  std::string body;
};

TEST_F(Admin, PacedRulesAnswerLateAndSlowly) {
  const std::string done = R"({"success":true})";
  // Three of these four cases let the request through to the analytics handler and the one with a
  // status does not. With the four unpaced requests that follow them, seven events are recorded in
  // the end.
  for (const PacedCase& c : std::vector<PacedCase>{
           {"stall, then the usual answer", {{"stall_ms", 400}}, 200, done},
           {"stall, then the injected status", {{"stall_ms", 300}, {"status", 503}, {"body", "busy"}}, 503, "busy"},
           {"the usual answer a byte at a time", {{"trickle_ms", 25}}, 200, done},
           {"stall and trickle", {{"stall_ms", 200}, {"trickle_ms", 20}}, 200, done},
       }) {
    SCOPED_TRACE(c.name);
    json rule = c.rule;
    rule["path"] = "/vantle/analytics";
    rule["count"] = 1;
    Reply set = http().admin("fail", rule);
    ASSERT_EQ(set.status, 200) << set.body;
    // A delay the case leaves out counts as zero, so one formula for the shortest time fits all
    // four cases.
    const int stall = c.rule.value("stall_ms", 0);
    const int trickle = c.rule.value("trickle_ms", 0);

    const auto start = std::chrono::steady_clock::now();
    Reply reply = http().vantle("analytics", {{"artifactId", "art-bravo"}, {"screen", c.name}});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
    // Only a lower bound is checked, so a slow machine can't fail the test. For "stall and
    // trickle" the body has 16 bytes, which gives 200 + 20 * 16 = 520 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(stall + trickle * static_cast<int>(c.body.size())));
    // The rule is used up: the next request is answered as usual.
    EXPECT_EQ(http().vantle("analytics", {{"artifactId", "art-bravo"}}).body, done);
  }
  // Only the paced rules without a status carried the request out: they were answered as usual.
  EXPECT_EQ(http().get("/_admin/analytics").parsed.size(), 3u + 4u);
}

TEST_F(Admin, ATrickledAnswerSendsItsHeadAtOnceAndItsBodyByteByByte) {
  // Fetched before the rule is set; afterwards this request would use up the count of one and the
  // raw connection would get an ordinary answer.
  const std::string catalog = http().vantle("getGameCatalog", nullptr).body;
  ASSERT_EQ(http().admin("fail", {{"path", "/vantle/getGameCatalog"}, {"count", 1}, {"trickle_ms", 30}}).status, 200);

  // A raw connection lets the test look at an answer that is still arriving, where http() hands
  // back a finished Reply.
  RawConnection connection(emulator_->port());
  ASSERT_TRUE(connection.send(std::string("POST /vantle/getGameCatalog HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                              "Authorization: Bearer " + VANTLE_TOKEN + "\r\nContent-Length: 0\r\n\r\n"));
  auto head = connection.readHead(std::chrono::seconds(10));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // The head announces the full length although most of the body is still to come.
  EXPECT_EQ(contentLength(head->head), static_cast<long>(catalog.size()));
  // Ten bytes take at least ten pauses; the rest of the body is not waited for.
  const auto start = std::chrono::steady_clock::now();
  while (head->body.size() < 10) ASSERT_TRUE(connection.readSome(*head, std::chrono::seconds(10)));
  // The clock starts after the head was read, when the first byte may already be in. That leaves
  // nine pauses for certain, 270 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30 * (10 - 1)));
  // One read may bring more than ten bytes, so the comparison uses the length actually received.
  EXPECT_EQ(head->body, catalog.substr(0, head->body.size()));
  EXPECT_LT(head->body.size(), catalog.size());
}

TEST_F(Admin, AStopEndsAStalledAnswer) {
  // The stall is ten minutes, far beyond the nine seconds allowed for stopping, so the test passes
  // only if stop() cuts the wait short.
  ASSERT_EQ(http().admin("fail", {{"path", "/vantle/getGameCatalog"}, {"count", 1}, {"stall_ms", 600000}}).status, 200);
  RawConnection connection(emulator_->port());
  // Sent without reading the answer, since waiting for it would block the test for the whole
  // stall.
  ASSERT_TRUE(connection.send(std::string("POST /vantle/getGameCatalog HTTP/1.1\r\nHost: 127.0.0.1\r\n") +
                              "Authorization: Bearer " + VANTLE_TOKEN + "\r\nContent-Length: 0\r\n\r\n"));
  // The request is logged before its answer is held back.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (http().get("/_admin/requests").parsed.empty()) ASSERT_LT(std::chrono::steady_clock::now(), deadline);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(stop(), 0) << stderrText_;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}

TEST_F(Admin, FailureRulesAreCheckedAndCanBeCleared) {
  // Refused in turn: no path, no effect named, a status of 42, an admin path, a path without its
  // leading slash, a stall of 0, a trickle of 600001, a stall that is text, and a drop combined
  // with a stall. The 600000 accepted in the stop test above shows how close to the limit 600001
  // lies.
  for (const json& bad : {json{{"count", 1}, {"status", 500}}, json{{"path", "/vantle/login"}, {"count", 1}},
                          json{{"path", "/vantle/login"}, {"count", 1}, {"status", 42}},
                          json{{"path", "/_admin/health"}, {"count", 1}, {"status", 500}},
                          json{{"path", "vantle/login"}, {"count", 1}, {"status", 500}},
                          json{{"path", "/vantle/login"}, {"count", 1}, {"status", 500}, {"stall_ms", 0}},
                          json{{"path", "/vantle/login"}, {"count", 1}, {"status", 500}, {"trickle_ms", 600001}},
                          json{{"path", "/vantle/login"}, {"count", 1}, {"status", 500}, {"stall_ms", "soon"}},
                          json{{"path", "/vantle/login"}, {"count", 1}, {"drop", true}, {"stall_ms", 10}}}) {
    SCOPED_TRACE(bad.dump());
    Reply reply = http().admin("fail", bad);
    EXPECT_EQ(reply.status, 400);
    EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  }
  // The rule still has all five failures left when it is deleted, so the 200 afterwards can only
  // come from the clearing.
  ASSERT_EQ(http().admin("fail", {{"path", "/vantle/getGameCatalog"}, {"count", 5}, {"status", 500}}).status, 200);
  ASSERT_EQ(http().del("/_admin/fail").status, 200);
  EXPECT_EQ(http().vantle("getGameCatalog", nullptr).status, 200);
}

TEST_F(Admin, RequestLogShowsWhatArrivedButNoSecret) {
  Reply login = http().vantle("login", {{"artifactId", "art-charlie"}});
  ASSERT_EQ(login.status, 200);
  ASSERT_EQ(
      http().vantle("getPlayerState", {{"playerId", "P-CHARLIE"}}, {{"sessionToken", "session-charlie-secret"}}).status,
      200);
  ASSERT_EQ(http().vantle("getPlayerState", {{"playerId", "P-CHARLIE"}}, {{"sessionToken", "wrong"}}).status, 403);
  // Getting the token is itself a request to the emulator. It becomes the fourth of the five log
  // entries, between the refused getPlayerState and the wearables request.
  const std::string token = http().identityToken();
  ASSERT_EQ(http().identityGet("instances/guest-two/games/7/wearables", token).status, 200);

  Reply log = http().get("/_admin/requests");
  ASSERT_EQ(log.status, 200);
  ASSERT_EQ(log.parsed.size(), 5u) << log.body;

  const json& first = log.parsed[0];
  EXPECT_EQ(first["method"], "POST");
  EXPECT_EQ(first["path"], "/vantle/login");
  // The log keeps the body as text, not as parsed JSON, hence the comparison with a string.
  EXPECT_EQ(first["body"], R"({"artifactId":"art-charlie"})");
  EXPECT_EQ(first["status"], 200);
  EXPECT_EQ(first["authorizationPresent"], true);
  EXPECT_EQ(first["authorizationValid"], true);
  EXPECT_EQ(first["sessionTokenPresent"], false);
  EXPECT_EQ(first["headers"]["publisher"], "test-device");
  EXPECT_EQ(first["headers"]["Content-Type"], "application/json");
  // Names and values are logged apart: Authorization appears in the list of names, while its value
  // is kept out of "headers".
  const auto& names = first["headerNames"];
  EXPECT_NE(std::find(names.begin(), names.end(), "Authorization"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "REMOTE_ADDR"), names.end());
  EXPECT_FALSE(first["headers"].contains("Authorization"));

  EXPECT_EQ(log.parsed[1]["sessionTokenPresent"], true);
  EXPECT_EQ(log.parsed[1]["sessionTokenValid"], true);
  EXPECT_FALSE(log.parsed[1]["headers"].contains("sessionToken"));
  EXPECT_EQ(log.parsed[2]["sessionTokenValid"], false);
  EXPECT_EQ(log.parsed[2]["status"], 403);
  EXPECT_EQ(log.parsed[3]["path"], "/taleris/oidc/connect/token");
  EXPECT_EQ(log.parsed[3]["authorizationValid"], true);
  EXPECT_EQ(log.parsed[4]["method"], "GET");
  EXPECT_EQ(log.parsed[4]["authorizationValid"], true);

  // Searches the raw text of the whole log, so a secret is found whichever field it slipped into.
  for (const std::string& secret :
       {std::string(VANTLE_TOKEN), std::string(TALERIS_CREDENTIAL), token, std::string("session-charlie-secret")})
    EXPECT_EQ(log.body.find(secret), std::string::npos) << secret;

  ASSERT_EQ(http().del("/_admin/requests").status, 200);
  EXPECT_EQ(http().get("/_admin/requests").parsed, json::array());
}

// Requests carry any bytes; the log must still be readable as JSON afterwards, with what is not
// UTF-8 shown as U+FFFD.
TEST_F(Admin, RequestLogStaysReadableAfterTextsThatAreNotUtf8) {
  // The byte FF can't occur in UTF-8, and B0 in the path below is a continuation byte with nothing
  // before it. Only the fact of an answer matters here, not its status.
  ASSERT_TRUE(http().vantleRaw("login", "{\"artifactId\":\"art-\xff\"}", {}).answered);
  ASSERT_TRUE(http().post("/_ad\xb0min/ride", "{}", "application/json").answered);

  Reply log = http().get("/_admin/requests");
  ASSERT_EQ(log.status, 200) << log.body;
  ASSERT_EQ(log.parsed.size(), 2u) << log.body;
  // EF BF BD is U+FFFD in UTF-8: one bad byte becomes one replacement character and the text
  // around it is unchanged.
  EXPECT_EQ(log.parsed[0]["body"], "{\"artifactId\":\"art-\xef\xbf\xbd\"}");
  EXPECT_EQ(log.parsed[1]["path"], "/_ad\xef\xbf\xbdmin/ride");
}

TEST_F(Admin, TheLogOutputNamesRequestsButNoSecret) {
  const std::string token = http().identityToken();
  ASSERT_EQ(http().identityGet("instances/guest-one/games/7/wearables", token).status, 200);
  Reply created = http().vantle("login", {{"artifactId", "art-fresh"}});
  ASSERT_EQ(created.status, 200);
  const std::string session = created.parsed["sessionToken"];
  ASSERT_EQ(
      http().vantle("getPlayerState", {{"playerId", created.parsed["playerId"]}}, {{"sessionToken", session}}).status,
      200);
  // A wrong token must stay out of the output as well, so this one is among the strings searched
  // for at the end.
  ASSERT_EQ(http().vantleRaw("login", "{}", {{"Authorization", "Bearer guessed-secret"}}).status, 401);

  // The emulator has to end before stderrText_ is searched, so that the lines for all the requests
  // above are in it.
  ASSERT_EQ(stop(), 0);
  EXPECT_NE(stderrText_.find("POST /vantle/login 200"), std::string::npos) << stderrText_;
  EXPECT_NE(stderrText_.find("GET /taleris/instances/guest-one/games/7/wearables 200"), std::string::npos);
  EXPECT_NE(stderrText_.find("POST /vantle/login 401"), std::string::npos);
  for (const std::string& secret :
       {std::string(VANTLE_TOKEN), std::string(TALERIS_CREDENTIAL), token, session, std::string("guessed-secret")})
    EXPECT_EQ(stderrText_.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace corvane::emulator::testing
