// A few thousand hostile requests over raw sockets: random methods, paths with bytes that are not
// UTF-8 and odd %-escapes, junk headers, bodies of random bytes, hostile JSON, truncated requests
// and connections left half open. Every answer must be a well-formed HTTP answer below 500 whose
// JSON is valid UTF-8, and afterwards the emulator still answers as usual. The generator is
// seeded (CORVANE_FUZZ_SEED overrides the seed), so a failure can be replayed.

#include <chrono>
#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

#include "tools/emulator/emulator_fixture.h"
#include "tools/emulator/raw_socket.h"

namespace corvane::emulator::testing {
namespace {

using Clock = std::chrono::steady_clock;

// An upper bound: TIME_BUDGET can end the loop earlier, but the test still needs more than 1500
// answers to pass.
constexpr int REQUESTS = 3000;
constexpr std::size_t HELD_OPEN = 150;
constexpr auto TIME_BUDGET = std::chrono::seconds(90);

// Turns one random stream into request parts. Every helper draws from the same rng_, so adding,
// removing or reordering a draw changes all the requests after it for a given seed. The text is
// pieced together by hand because an HTTP client library would not send much of it.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Uniform over 0 to n - 1, so n must be at least 1; pick() therefore needs a non-empty vector.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
  }

  // Bytes of any value except CR and LF, which would end the line they are put in.
  std::string bytes(int maxLength, bool allowSpace = true) {
    std::string out;
    for (int n = below(maxLength + 1); n > 0; --n) {
      char c = static_cast<char>(below(256));
      // The byte is replaced rather than dropped, so the length drawn above holds. Paths and
      // header names pass allowSpace = false, because a space would end the request target early.
      // NUL stays possible.
      if (c == '\r' || c == '\n' || (!allowSpace && c == ' ')) c = '\xFF';
      out += c;
    }
    return out;
  }

  std::string escape() {
    // Some of these decode to bytes that are not UTF-8, such as a surrogate in %ED%A0%80 or the
    // cut-off sequence %E2%82. Others are no complete escape at all, such as % and %G1.
    static const std::vector<std::string> odd{"%FF", "%00", "%C0%AF", "%ED%A0%80", "%F4%90%80%80", "%E2%82",
                                              "%",   "%G1", "%2F",    "%0A",       "%25"};
    if (chance(50)) return pick(odd);
    static constexpr char HEX[] = "0123456789ABCDEF";
    return std::string("%") + HEX[below(16)] + HEX[below(16)];
  }

  std::string path() {
    static const std::vector<std::string> known{"/vantle/login",
                                                "/vantle/getPlayerState",
                                                "/vantle/grantPlayerItems",
                                                "/vantle/setPlayerData",
                                                "/vantle/setPlayerName",
                                                "/vantle/analytics",
                                                "/vantle/listPlayers",
                                                "/vantle/getAllLeaderboards",
                                                "/vantle/followPlayer",
                                                "/taleris/oidc/connect/token",
                                                "/taleris/instances/guest-one/games/7/wearables",
                                                "/taleris/instances/guest-one/games/7/assign-wearable",
                                                "/_admin/health",
                                                "/_admin/requests",
                                                "/_admin/analytics",
                                                "/assets/bundle",
                                                "/",
                                                "/nothing"};
    // Starting from a real route lets part of the traffic get past routing. below(3) adds 0, 1 or
    // 2 pieces of junk, so about a third of the paths get nothing appended here.
    std::string p = pick(known);
    for (int n = below(3); n > 0; --n) p += chance(50) ? escape() : bytes(6, false);
    // The + 1 makes the end of the path a possible position too, so the escape can land anywhere
    // from before the first slash to after the last character.
    if (chance(20)) p.insert(static_cast<std::size_t>(below(static_cast<int>(p.size()) + 1)), escape());
    if (chance(20)) p += "?" + bytes(8, false) + "=" + escape();
    if (chance(2)) p += std::string(9000, 'a');  // past the library's limit for a request line
    return p;
  }

  std::string method() {
    // POST is listed three times to make it more likely, as the operations are reached with POST.
    // The empty string gives a request line that starts with a space.
    static const std::vector<std::string> methods{"GET",   "POST",    "POST", "POST",   "PUT", "DELETE",
                                                  "PATCH", "OPTIONS", "BREW", "G\xFFT", "",    "post"};
    return pick(methods);
  }

  std::string jsonish() {
    switch (below(9)) {
      // Only opening brackets, up to 4999 of them, so this is never complete JSON.
      case 0: return std::string(static_cast<std::size_t>(below(5000)), '[');
      case 1:
        return "{\"artifactId\":\"art-bravo\",\"items\":[{\"id\":\"lootGem\",\"count\":" +
               pick(std::vector<std::string>{"18446744073709551616", "-9223372036854775808", "1e999", "2147483648",
                                             "0.5", "9223372036854775807"}) +
               "}]}";
      case 2: return "{\"artifactId\":\"" + bytes(12) + "\"}";
      case 3: return R"({"artifactId":"\uD800","displayName":"\u0000"})";
      case 4: return R"({"playerId":"P-ALPHA","artifactId":"art-alpha-1"})";
      case 5:
        // The brackets balance, so this is valid JSON nested 70 arrays deep inside the value.
        return "{\"artifactId\":\"art-bravo\",\"data\":[{\"key\":\"k\",\"value\":" + std::string(70, '[') +
               std::string(70, ']') + "}]}";
      case 6: return "grant_type=client_credentials&scope=" + escape() + bytes(6);
      case 7: return R"({"artifactId":"art-bravo","statisticId":"total_points"})";
      default: return bytes(300);
    }
  }

  std::string headers() {
    std::string h;
    // Two of the six suffixes are empty, so at least a third of these headers carry the intact
    // token and reach the code behind the credential check. The explicit length 5 keeps the
    // leading NUL, where a plain literal would be cut to nothing.
    if (chance(60))
      h += "Authorization: Bearer " + std::string(VANTLE_TOKEN) +
           pick(std::vector<std::string>{"", "", std::string("\0junk", 5), "%00", "%FF", bytes(4)}) + "\r\n";
    if (chance(10)) h += std::string("Authorization: Basic ") + TALERIS_CREDENTIAL + "\r\n";
    if (chance(20))
      h += "sessionToken: session-alpha-secret" + pick(std::vector<std::string>{"", std::string("\0", 1), "%FF"}) +
           "\r\n";
    if (chance(30))
      h += "Content-Type: " +
           pick(std::vector<std::string>{"application/json", "application/x-www-form-urlencoded", bytes(10)}) + "\r\n";
    if (chance(20)) h += "publisher: dev-" + (chance(50) ? escape() : bytes(6)) + "\r\n";
    for (int n = below(4); n > 0; --n) {
      std::string name = bytes(12, false);
      // A colon inside the name would end it early, so it is replaced. The missing colon is
      // produced on purpose in the next statement, in about one header of ten.
      for (char& c : name)
        if (c == ':') c = '-';
      h += "X-" + name + (chance(90) ? ": " : " ") + bytes(40) + "\r\n";
    }
    if (chance(5)) h += "Connection: close\r\n";
    return h;
  }

  std::string body() {
    if (chance(30)) return "";
    return chance(60) ? jsonish() : bytes(2000);
  }

 private:
  std::mt19937 rng_;
};

unsigned fuzzSeed() {
  const char* text = std::getenv("CORVANE_FUZZ_SEED");
  // Text that does not start with a number gives seed 0, not the default.
  return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : 20240601u;
}

using HostileTraffic = EmulatorTest;

TEST_F(HostileTraffic, LeavesTheEmulatorAnswering) {
  const unsigned seed = fuzzSeed();
  // Puts the seed into the test report as well, so it is known even for a run that passed.
  RecordProperty("seed", std::to_string(seed));
  SCOPED_TRACE("seed " + std::to_string(seed) + " (set CORVANE_FUZZ_SEED to replay)");
  Generator g(seed);
  std::deque<RawConnection> heldOpen;
  const auto deadline = Clock::now() + TIME_BUDGET;
  int answered = 0, sent = 0;

  for (; sent < REQUESTS && Clock::now() < deadline; ++sent) {
    const std::string method = g.method();
    const std::string body = g.body();
    std::string request = method + " " + g.path() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + g.headers();
    // The length always matches the generated body, so an incomplete body comes only from the two
    // cut-off cases below.
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    SCOPED_TRACE("request " + std::to_string(sent));

    RawConnection connection(emulator_->port());
    // Out of 100, 10 values mean truncated, 5 mean half open and 85 mean a full request, so about
    // 2550 of 3000 requests wait for an answer.
    const int kind = g.below(100);
    if (kind < 10) {
      // Truncated: part of the request, then the connection is closed.
      connection.send(
          std::string_view(request).substr(0, static_cast<std::size_t>(g.below(static_cast<int>(request.size())))));
      continue;
    }
    if (kind < 15) {
      // Half open: part of the request, then the connection is left waiting.
      connection.send(
          std::string_view(request).substr(0, static_cast<std::size_t>(g.below(static_cast<int>(request.size())))));
      heldOpen.push_back(std::move(connection));
      // Dropping the oldest connection bounds the open sockets at 150, so the test does not run
      // out of descriptors.
      if (heldOpen.size() > HELD_OPEN) heldOpen.pop_front();
      continue;
    }
    // A server may answer and close before it has read everything, so a failed send is not counted
    // as an error.
    if (!connection.send(request)) continue;  // refused before the whole body was sent
    auto reply = connection.readReply(std::chrono::seconds(10), method == "HEAD");
    // The library may close a connection whose head it cannot read, without an answer.
    if (!reply) continue;
    ++answered;
    ASSERT_GE(reply->status, 100) << reply->head;
    ASSERT_LT(reply->status, 500) << reply->head << "\n" << reply->body;
    if (reply->status >= 400) {
      // Every refusal carries the error record, as JSON in UTF-8.
      json parsed = json::parse(reply->body, nullptr, false);
      // The parser rejects invalid UTF-8, so this one check covers both the JSON syntax and the
      // encoding.
      ASSERT_FALSE(parsed.is_discarded()) << reply->head << "\n" << reply->body;
      ASSERT_EQ(parsed.value("httpCode", json()), reply->status) << reply->body;
    } else if (reply->head.find("application/json") != std::string::npos) {
      ASSERT_FALSE(json::parse(reply->body, nullptr, false).is_discarded()) << reply->body;
    }
  }
  heldOpen.clear();
  // Guards against a run that passes because hardly anything was answered, since the checks in the
  // loop apply only to requests that got a reply.
  EXPECT_GT(answered, REQUESTS / 2) << "of " << sent << " sent";

  Reply health = http().get("/_admin/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok");
  EXPECT_EQ(http().vantle("login", {{"artifactId", "art-bravo"}}).parsed.value("playerId", json()), "P-BRAVO");
  // None of the fixed bodies above pairs Alpha's ids with a displayName, so the seeded name must
  // still be there.
  EXPECT_EQ(stateOf("art-alpha-1").value("displayName", json()), "Alpha");
  Reply log = http().get("/_admin/requests");
  EXPECT_EQ(log.status, 200);
  EXPECT_TRUE(log.parsed.is_array()) << log.body.substr(0, 200);
  EXPECT_NO_THROW(http().identityToken());
}

}  // namespace
}  // namespace corvane::emulator::testing
