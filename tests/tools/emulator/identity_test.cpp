/*
 * Drives the emulator's identity service over HTTP: a client credential buys a token, and that
 * token opens the lookup, assign and unassign calls for a guest's wearables. The tests lean on
 * seeded data for game 7, where guest-one holds art-alpha-2 and art-bravo and guest-two holds
 * art-charlie. Assign and unassign change what the next lookup returns, so the order of calls
 * inside a test matters. The last fixture starts the emulator with a very short token lifetime to
 * watch a token expire.
 */
#include "tools/emulator/emulator_fixture.h"

namespace corvane::emulator::testing {
namespace {

// Takes the ids from the first entry of a lookup, in answer order. The guest must be known: an
// unknown guest answers an empty array, and at(0) then throws and fails the test instead of giving
// an empty list.
std::vector<std::string> wearableIds(const Reply& reply) {
  EXPECT_EQ(reply.status, 200) << reply.body;
  std::vector<std::string> ids;
  for (const auto& w : reply.parsed.at(0).at("wearables")) ids.push_back(w["wearable_id"]);
  return ids;
}

using IdentityService = EmulatorTest;

TEST_F(IdentityService, IssuesAClientCredentialsToken) {
  // The credential constant goes behind the scheme word as it stands; nothing is encoded here.
  Reply reply = http().post("/taleris/oidc/connect/token", "grant_type=client_credentials&scope=default",
                            "application/x-www-form-urlencoded",
                            {{"Authorization", std::string("Basic ") + TALERIS_CREDENTIAL}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_FALSE(reply.parsed["access_token"].get<std::string>().empty());
  // The lifetime is a JSON number in seconds, so the text "3600" would fail this check.
  EXPECT_EQ(reply.parsed["expires_in"], 3600);
  EXPECT_EQ(reply.parsed["token_type"], "Bearer");
  EXPECT_EQ(reply.parsed["scope"], "default");
}

TEST_F(IdentityService, ListsTheGuestsWearablesInTheLookupShape) {
  Reply reply = http().identityGet("instances/guest-one/games/7/wearables", http().identityToken());
  ASSERT_EQ(reply.status, 200) << reply.body;
  // The whole document is compared, so an extra field or another order of the wearables fails too.
  EXPECT_EQ(reply.parsed, json::parse(R"([{"game_id":"7","is_guest_account":true,"player_id":"guest-one",
      "wearables":[{"wearable_id":"art-alpha-2","wearable_type":"band","last_modified":1700000000},
                   {"wearable_id":"art-bravo","wearable_type":"band","last_modified":1700000001}]}])"));
}

// Tells an unknown guest, answered with [], from a known guest without wearables, answered with
// one entry whose list is empty.
TEST_F(IdentityService, AGuestIsKnownFromItsFirstWearableOn) {
  const std::string token = http().identityToken();
  const std::string lookup = "instances/guest-new/games/7/wearables";
  Reply unknown = http().identityGet(lookup, token);
  ASSERT_EQ(unknown.status, 200) << unknown.body;
  // Not knowing the guest is no error: the status is 200 and only the array is empty.
  EXPECT_EQ(unknown.parsed, json::array());

  const json phone = {{"wearable_type", "phone_device"},
                      {"wearable_id", "art-first-phone"},
                      {"travel_party_guest_id", "guest-new"},
                      {"player_id", "guest-new"}};
  ASSERT_EQ(http().identityPost("instances/guest-new/games/7/assign-wearable", phone, token).status, 200);
  EXPECT_EQ(wearableIds(http().identityGet(lookup, token)), std::vector<std::string>{"art-first-phone"});
  ASSERT_EQ(http().identityPost("instances/guest-new/games/7/unassign-wearable", phone, token).status, 200);
  // Removing the last wearable must not make the guest unknown again. The size is asserted first
  // because the next line reads entry 0.
  Reply emptied = http().identityGet(lookup, token);
  ASSERT_EQ(emptied.parsed.size(), 1u) << emptied.body;
  EXPECT_EQ(emptied.parsed[0]["wearables"], json::array());
}

TEST_F(IdentityService, AssignAndUnassignChangeTheLookup) {
  const std::string token = http().identityToken();
  const json phone = {{"wearable_type", "phone_device"},
                      {"wearable_id", "art-phone"},
                      {"travel_party_guest_id", "guest-two"},
                      {"player_id", "guest-two"}};
  ASSERT_EQ(http().identityPost("instances/guest-two/games/7/assign-wearable", phone, token).status, 200);
  const std::string lookup = "instances/guest-two/games/7/wearables";
  // A newly assigned wearable goes behind those the guest already holds.
  EXPECT_EQ(wearableIds(http().identityGet(lookup, token)), (std::vector<std::string>{"art-charlie", "art-phone"}));
  EXPECT_EQ(http().identityGet(lookup, token).parsed[0]["wearables"][1]["wearable_type"], "phone_device");

  // A wearable moves when it is assigned to another guest.
  json moved = phone;
  // Works on a copy, because phone is still needed unchanged for the unassign calls below. The
  // wearable named here starts out with guest-one.
  moved["wearable_id"] = "art-bravo";
  ASSERT_EQ(http().identityPost("instances/guest-two/games/7/assign-wearable", moved, token).status, 200);
  EXPECT_EQ(wearableIds(http().identityGet("instances/guest-one/games/7/wearables", token)),
            std::vector<std::string>{"art-alpha-2"});

  ASSERT_EQ(http().identityPost("instances/guest-two/games/7/unassign-wearable", phone, token).status, 200);
  // The list went from charlie, phone to charlie, phone, bravo; taking phone out closes the gap
  // and keeps the order of the rest.
  EXPECT_EQ(wearableIds(http().identityGet(lookup, token)), (std::vector<std::string>{"art-charlie", "art-bravo"}));
  // Unassigning is not repeatable: once the guest no longer holds the wearable, the same request
  // is a 404.
  Reply again = http().identityPost("instances/guest-two/games/7/unassign-wearable", phone, token);
  EXPECT_EQ(again.status, 404);
  EXPECT_TRUE(again.hasErrorShape()) << again.body;
}

TEST_F(IdentityService, TokenRequestRefusals) {
  struct Case {
    const char* name;
    std::string body;
    std::string contentType;
    httplib::Headers headers;
    int status;
  };
  const std::string form = "application/x-www-form-urlencoded";
  const httplib::Headers good = {{"Authorization", std::string("Basic ") + TALERIS_CREDENTIAL}};
  // A missing or wrong credential, or the right one under the wrong scheme, gives 401. The 400
  // cases carry the good header, so only their body or content type can be the cause.
  for (const Case& c : std::vector<Case>{
           {"no credential", "grant_type=client_credentials&scope=default", form, {}, 401},
           {"wrong credential", "grant_type=client_credentials", form, {{"Authorization", "Basic wrong"}}, 401},
           {"credential as bearer",
            "grant_type=client_credentials",
            form,
            {{"Authorization", std::string("Bearer ") + TALERIS_CREDENTIAL}},
            401},
           {"other grant type", "grant_type=password", form, good, 400},
           {"JSON instead of a form", R"({"grant_type":"client_credentials"})", "application/json", good, 400},
       }) {
    SCOPED_TRACE(c.name);
    Reply reply = http().post("/taleris/oidc/connect/token", c.body, c.contentType, c.headers);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  }
}

// Runs the same service with tokens that live for one second, so expiry can be seen without a long
// wait.
class ShortLivedTokens : public EmulatorTest {
 protected:
  std::vector<std::string> extraArgs() const override { return {"--token-ttl", "1"}; }
};

TEST_F(ShortLivedTokens, AnExpiredTokenIsRefused) {
  const std::string token = http().identityToken();
  // Shows that the token worked at first; without this, a token refused from the start would also
  // pass the test.
  ASSERT_EQ(http().identityGet("instances/guest-one/games/7/wearables", token).status, 200);
  int status = 200;
  // Polls until the refusal comes instead of sleeping for a fixed time. If the token never
  // expires, the loop ends after five seconds with status still 200 and the check below fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (status == 200 && std::chrono::steady_clock::now() < deadline) {
    status = http().identityGet("instances/guest-one/games/7/wearables", token).status;
    if (status == 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, 401);
  // A fresh token still works, so the refusal came from the old token's age.
  EXPECT_EQ(http().identityGet("instances/guest-one/games/7/wearables", http().identityToken()).status, 200);
}

}  // namespace
}  // namespace corvane::emulator::testing
