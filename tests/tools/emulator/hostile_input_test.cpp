// What a client can send that no well-behaved client does: bytes that are not UTF-8 in the
// path, query or headers, NULs after a credential, counts past 32 bits, deep nesting, and
// connections that never finish their request. Each is refused with a 4xx error record (valid
// JSON, valid UTF-8) and the emulator goes on answering.

#include <chrono>
#include <vector>

#include "tools/emulator/emulator_fixture.h"
#include "tools/emulator/raw_socket.h"

namespace corvane::emulator::testing {
namespace {

const std::string BEARER = std::string("Bearer ") + VANTLE_TOKEN;

// Builds the bytes by hand, since a client library might escape or refuse them. `headers` must be
// empty or whole lines that each end in CRLF, because Content-Length follows directly. Strings
// carry their length, so NULs inside them are sent.
std::string request(const std::string& method, const std::string& target, const std::string& headers,
                    const std::string& body) {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct HostileCase {
  // A plain function pointer, so the lambdas in the table cannot capture anything; the token,
  // known only once the test runs, arrives as the argument.
  std::string name;
  // Builds the raw request; it may need an identity access token.
  std::string (*build)(const std::string& identityToken);
  int status;
};

using HostileInput = EmulatorTest;

TEST_F(HostileInput, IsRefusedWithAnErrorRecordAndTheEmulatorGoesOn) {
  const std::string token = http().identityToken();
  // Taken before the first hostile request, to compare with the state after the last one.
  const json before = stateOf("art-bravo");
  for (const HostileCase& c : std::vector<HostileCase>{
           {"escaped path byte that is not UTF-8 on no route",
            [](const std::string&) { return request("POST", "/nothing/%FF", "", "{}"); }, 400},
           {"raw path byte that is not UTF-8 on an operation",
            [](const std::string&) {
              return request("POST", "/vantle/login\xC3", "Authorization: " + BEARER + "\r\n", "{}");
            },
            400},
           {"guest id that is not UTF-8",
            [](const std::string& t) {
              return request("GET", "/taleris/instances/%C0%AF/games/7/wearables",
                             "Authorization: Bearer " + t + "\r\n", "");
            },
            400},
           {"unassigning for a guest id that is not UTF-8",
            [](const std::string& t) {
              return request("POST", "/taleris/instances/%ED%A0%80/games/7/unassign-wearable",
                             "Authorization: Bearer " + t + "\r\nContent-Type: application/json\r\n",
                             R"({"wearable_id":"art-none"})");
            },
            400},
           {"query that is not UTF-8",
            [](const std::string&) { return request("GET", "/_admin/health?x=%FE", "", ""); }, 400},
           {"publisher header that is not UTF-8",
            [](const std::string&) {
              return request("POST", "/vantle/login", "Authorization: " + BEARER + "\r\npublisher: dev-%FF\r\n",
                             R"({"artifactId":"art-publisher"})");
            },
            400},
           {"token scope that is not UTF-8",
            [](const std::string&) {
              return request("POST", "/taleris/oidc/connect/token",
                             std::string("Authorization: Basic ") + TALERIS_CREDENTIAL +
                                 "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                             "grant_type=client_credentials&scope=%FF");
            },
            400},
           {"bearer token followed by a NUL and more",
            [](const std::string&) {
              // The explicit length 5 keeps the NUL in the string. A server that compared the
              // token as a C string would stop at the NUL and accept it, so 401 shows that the
              // whole value is compared.
              return request("POST", "/vantle/getGameCatalog",
                             "Authorization: " + BEARER + std::string("\0junk", 5) + "\r\n", "");
            },
            401},
           {"bearer token followed by an escaped NUL",
            [](const std::string&) {
              return request("POST", "/vantle/getGameCatalog", "Authorization: " + BEARER + "%00junk\r\n", "");
            },
            401},
           {"session token followed by a NUL and more",
            [](const std::string&) {
              return request("POST", "/vantle/getPlayerState",
                             "Authorization: " + BEARER + "\r\nsessionToken: session-alpha-secret" +
                                 std::string("\0junk", 5) + "\r\n",
                             R"({"playerId":"P-ALPHA"})");
            },
            403},
           {"identity access token followed by a NUL and more",
            [](const std::string& t) {
              return request("GET", "/taleris/instances/guest-one/games/7/wearables",
                             "Authorization: Bearer " + t + std::string("\0junk", 5) + "\r\n", "");
            },
            401},
           {"player data nested past the limit",
            [](const std::string&) {
              // The 200000 brackets are balanced, so the text is valid JSON and the depth is the
              // one reason to refuse it. A parser that recursed without a limit could exhaust its
              // stack here.
              return request("POST", "/vantle/setPlayerData", "Authorization: " + BEARER + "\r\n",
                             R"({"artifactId":"art-bravo","data":[{"key":"deep","value":)" + std::string(200000, '[') +
                                 std::string(200000, ']') + "}]}");
            },
            400},
           {"a number past 64 bits where an integer is expected",
            [](const std::string&) {
              // 18446744073709551615 is 2^64 - 1: it fits an unsigned 64-bit integer but not a
              // signed one, so reading it as signed without a range check would turn it into -1.
              return request(
                  "POST", "/vantle/setPlayerData", "Authorization: " + BEARER + "\r\n",
                  R"({"artifactId":"art-bravo","data":[{"key":"k","value":1,"lastUpdated":18446744073709551615}]})");
            },
            400},
           {"admin ride whose statistic would pass 64 bits",
            [](const std::string&) {
              // 9223372036854775807 is the largest signed 64-bit value, so it is acceptable as a
              // number by itself; the refusal has to come from checking the sum.
              return request(
                  "POST", "/_admin/ride", "",
                  R"({"artifactId":"art-bravo","points":5,"statistics":{"total_points":9223372036854775807}})");
            },
            400},
       }) {
    SCOPED_TRACE(c.name);
    auto reply = exchange(emulator_->port(), c.build(token));
    // ASSERT rather than EXPECT, because the reply is dereferenced right below.
    ASSERT_TRUE(reply) << "no answer";
    EXPECT_EQ(reply->status, c.status) << reply->body;
    Reply parsed;
    // hasErrorShape() compares the record with this status, so it has to be filled in by hand for
    // a reply that did not come through Http.
    parsed.status = reply->status;
    parsed.parsed = json::parse(reply->body, nullptr, false);  // refuses text that is not UTF-8
    EXPECT_TRUE(parsed.hasErrorShape()) << reply->body;
    // Asked after every case, so a crash or hang is pinned to the request that caused it.
    ASSERT_EQ(http().get("/_admin/health").status, 200);
  }
  // The row with the bad publisher header used this artifact id. Had that login created the player
  // before being refused, this one would find an existing player.
  EXPECT_EQ(http().vantle("login", {{"artifactId", "art-publisher"}}).parsed["isNewlyCreated"], true)
      << "the refused login must not have created the player";
  const json after = stateOf("art-bravo");
  EXPECT_EQ(after["statistics"], before["statistics"]) << "the refused ride must not have counted";
  EXPECT_EQ(after["playerData"], before["playerData"]) << "refused player data must not have been stored";
}

TEST_F(HostileInput, TheRequestLogKeepsWhatIsNotUtf8AsReplacementCharacters) {
  // Bad bytes sit in the path, a header name, a header value and the body at once. In the value,
  // C3 announces a second byte, but the bracket after it cannot be one.
  auto reply = exchange(emulator_->port(),
                        request("POST", "/vantle/getGameCatalog%FF",
                                "Authorization: " + BEARER + "\r\nX-Odd-\xFE: a\xC3(b\r\n", "\xFF{}"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 400);
  auto header = exchange(emulator_->port(), request("POST", "/vantle/getGameCatalog",
                                                    "Authorization: " + BEARER + "\r\nX-Odd: %FF\r\n", ""));
  ASSERT_TRUE(header);

  Reply log = http().get("/_admin/requests");
  ASSERT_EQ(log.status, 200) << log.body;
  ASSERT_TRUE(log.parsed.is_array()) << log.body;
  // The emulator is fresh, so exactly the two requests above are logged; the request that reads
  // the log is not in its own answer.
  ASSERT_EQ(log.parsed.size(), 2u) << log.body;
  // EF BF BD is the UTF-8 form of U+FFFD, the replacement character.
  EXPECT_EQ(log.parsed[0]["path"], "/vantle/getGameCatalog\xEF\xBF\xBD");
  EXPECT_EQ(log.parsed[0]["status"], 400);
  // Only the stray byte is replaced; the bracket that followed it is kept.
  EXPECT_EQ(log.parsed[0]["headers"]["X-Odd-\xEF\xBF\xBD"], "a\xEF\xBF\xBD(b");
  // The header was sent as the escape %FF, so this also shows that header values are
  // percent-decoded before they are logged.
  EXPECT_EQ(log.parsed[1]["headers"]["X-Odd"], "\xEF\xBF\xBD");
  // Still answering after more of the same.
  EXPECT_EQ(http().get("/_admin/requests").status, 200);
}

TEST_F(HostileInput, AGrantThatWouldTakeACountPast32BitsGrantsNothing) {
  // Brings lootGem to 2147483000, which is 647 below the signed 32-bit limit of 2147483647. The
  // cases below depend on that distance.
  ASSERT_EQ(http()
                .vantle("grantPlayerItems",
                        {{"artifactId", "art-bravo"}, {"items", {{{"id", "lootGem"}, {"count", 2147483000}}}}})
                .status,
            200);
  const json before = stateOf("art-bravo");
  struct Case {
    const char* name;
    json items;
  };
  // Each case breaks the limit in another way. Adding 1000 gives 2147484000, past the limit though
  // both numbers fit. The two grants of 2000000000 fit one by one but add up to 4000000000. In the
  // last case the first item is fine, and 700 more lootGem is too many, so the whole grant must be
  // dropped.
  for (const Case& c : std::vector<Case>{
           {"one count past 32 bits", {{{"id", "skinBananaBomb"}, {"count", 2147483648LL}}}},
           {"owned count plus the grant", {{{"id", "lootGem"}, {"count", 1000}}}},
           {"an owned count raised to the 64-bit limit", {{{"id", "lootGem"}, {"count", 9223372036854775807LL}}}},
           {"the same item twice",
            {{{"id", "mission01"}, {"count", 2000000000}}, {{"id", "mission01"}, {"count", 2000000000}}}},
           {"a good item before the bad one", {{{"id", "skinBananaBomb"}}, {{"id", "lootGem"}, {"count", 700}}}},
       }) {
    SCOPED_TRACE(c.name);
    Reply reply = http().vantle("grantPlayerItems", {{"artifactId", "art-bravo"}, {"items", c.items}});
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  }
  json after = stateOf("art-bravo");
  EXPECT_EQ(after["inventoryItems"], before["inventoryItems"]);
  // The version must stay put as well, so a refused grant leaves no trace of a write.
  EXPECT_EQ(after["gameProviderObjectVersion"], before["gameProviderObjectVersion"]);
  // Up to the limit itself is still a grant.
  Reply full = http().vantle("grantPlayerItems",
                             {{"artifactId", "art-bravo"}, {"items", {{{"id", "lootGem"}, {"count", 647}}}}});
  ASSERT_EQ(full.status, 200) << full.body;
  // 2147483000 + 647 is exactly 2147483647, so the limit itself is allowed. The result also
  // confirms that none of the refused grants was added to the count.
  EXPECT_EQ(full.parsed["inventoryItems"][0]["count"], 2147483647);
}

TEST_F(HostileInput, HalfOpenConnectionsDoNotMakeOthersWait) {
  // Far more connections than a fixed pool of workers would have, half of them silent and half
  // stopping in the middle of their head.
  std::vector<RawConnection> idle;
  for (int i = 0; i < 300; ++i) {
    idle.emplace_back(emulator_->port());
    // Odd indexes send a head cut off inside a header name, even ones send nothing: 150 of each.
    if (i % 2 == 1) {
      ASSERT_TRUE(idle.back().send("POST /vantle/login HTTP/1.1\r\nContent-Le"));
    }
  }
  httplib::Client client("127.0.0.1", emulator_->port());
  client.set_connection_timeout(std::chrono::seconds(5));
  // Shorter than the 10 seconds that http() allows, so a server that makes this request wait
  // behind the idle connections fails here.
  client.set_read_timeout(std::chrono::seconds(5));
  // Names the player by artifactId, so the bearer token is enough and no session token is needed.
  auto answer = client.Post("/vantle/getPlayerState", {{"Authorization", BEARER}}, R"({"artifactId":"art-bravo"})",
                            "application/json");
  ASSERT_TRUE(answer) << "no answer within 5 s: " << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
}

}  // namespace
}  // namespace corvane::emulator::testing
