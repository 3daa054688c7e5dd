// What a real service refuses: missing or wrong credentials, another player's session,
// malformed bodies, unknown operations. Every refusal carries the error record.

#include "tools/emulator/emulator_fixture.h"

namespace corvane::emulator::testing {
namespace {

const std::string BEARER = std::string("Bearer ") + VANTLE_TOKEN;

// One row of a refusal table. The tests send body and headers through vantleRaw(), which adds no
// credential of its own, so a credential left out here is really absent from the request.
struct Refusal {
  std::string name;
  std::string operation;
  std::string body;
  httplib::Headers headers;
  // Compared with the HTTP status; hasErrorShape() then requires the same number in the record's
  // status code and httpCode.
  int status;
};

using Refusals = EmulatorTest;

// Three answers are told apart: 401 when the bearer token is absent, wrong or under another
// scheme, 403 when the bearer is right but a body naming a playerId lacks that player's session
// token, and 404 when the playerId does not exist. A body that names only an artifactId needs no
// session token, which is why stateOf() works without one.
TEST_F(Refusals, PlayerBackendCredentials) {
  const std::string alpha = R"({"playerId":"P-ALPHA"})";
  for (const Refusal& c : std::vector<Refusal>{
           {"no bearer", "getGameCatalog", "", {}, 401},
           {"wrong bearer", "login", R"({"artifactId":"art-bravo"})", {{"Authorization", "Bearer nope"}}, 401},
           {"token without scheme", "login", R"({"artifactId":"art-bravo"})", {{"Authorization", VANTLE_TOKEN}}, 401},
           {"basic scheme", "getGameConfiguration", "", {{"Authorization", std::string("Basic ") + VANTLE_TOKEN}}, 401},
           {"no session token", "getPlayerState", alpha, {{"Authorization", BEARER}}, 403},
           {"another player's session token",
            "getPlayerState",
            alpha,
            {{"Authorization", BEARER}, {"sessionToken", "session-bravo-secret"}},
            403},
           {"session token of nobody",
            "getPlayerState",
            alpha,
            {{"Authorization", BEARER}, {"sessionToken", "made-up"}},
            403},
           {"any operation naming a player",
            "setPlayerName",
            R"({"playerId":"P-ALPHA","artifactId":"art-alpha-1","displayName":"Mallory"})",
            {{"Authorization", BEARER}},
            403},
           {"unknown player id",
            "getPlayerState",
            R"({"playerId":"P-NOBODY"})",
            {{"Authorization", BEARER}, {"sessionToken", "session-alpha-secret"}},
            404},
       }) {
    SCOPED_TRACE(c.name);
    Reply reply = http().vantleRaw(c.operation, c.body, c.headers);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  }
  // A 403 alone would not show that the rename was stopped, so the name is read back: the row that
  // sent Mallory must have left Alpha in place.
  EXPECT_EQ(stateOf("art-alpha-1")["displayName"], "Alpha");
}

TEST_F(Refusals, IdentityCallsNeedACurrentAccessToken) {
  // The empty token still sends an Authorization header, just the scheme with nothing after it.
  // The client credential is refused as a token too: identityToken() has to exchange it under the
  // Basic scheme first.
  for (const std::string& token : {std::string(), std::string("made-up"), std::string(TALERIS_CREDENTIAL)}) {
    SCOPED_TRACE("token \"" + token + "\"");
    Reply lookup = http().identityGet("instances/guest-one/games/7/wearables", token);
    EXPECT_EQ(lookup.status, 401);
    EXPECT_TRUE(lookup.hasErrorShape()) << lookup.body;
    Reply assign = http().identityPost("instances/guest-one/games/7/assign-wearable",
                                       {{"wearable_type", "phone_device"}, {"wearable_id", "art-x"}}, token);
    EXPECT_EQ(assign.status, 401);
  }
  // identityGet() sets an Authorization header whatever token it gets, so the case without that
  // header goes through get().
  Reply none = http().get("/taleris/instances/guest-one/games/7/wearables");
  EXPECT_EQ(none.status, 401);
}

// Each row carries the valid bearer token, so the 400 is about the body and not the credentials.
// The numeric playerId gets 400 although no session token is sent, so its type counts before the
// session check that gives 403 elsewhere.
TEST_F(Refusals, MalformedBodies) {
  const httplib::Headers auth = {{"Authorization", BEARER}};
  for (const Refusal& c : std::vector<Refusal>{
           {"empty body", "login", "", auth, 400},
           {"not JSON", "login", "artifactId=art-bravo", auth, 400},
           {"truncated JSON", "login", R"({"artifactId":"art-)", auth, 400},
           {"array instead of object", "login", R"(["art-bravo"])", auth, 400},
           {"missing field", "login", "{}", auth, 400},
           {"empty artifact id", "login", R"({"artifactId":""})", auth, 400},
           {"number for a string", "login", R"({"artifactId":5})", auth, 400},
           {"null artifact id", "setPlayerName", R"({"artifactId":null,"displayName":"X"})", auth, 400},
           {"name missing", "setPlayerName", R"({"artifactId":"art-bravo"})", auth, 400},
           {"data not an array", "setPlayerData", R"({"artifactId":"art-bravo","data":"x"})", auth, 400},
           {"data entry without key", "setPlayerData", R"({"artifactId":"art-bravo","data":[{"value":1}]})", auth, 400},
           {"grant count zero", "grantPlayerItems",
            R"({"artifactId":"art-bravo","items":[{"id":"lootGem","count":0}]})", auth, 400},
           {"grant item without id", "grantPlayerItems", R"({"artifactId":"art-bravo","items":[{"count":1}]})", auth,
            400},
           {"limit as text", "listPlayers", R"({"displayName":"Bravo","resultLimit":"ten"})", auth, 400},
           {"no statistic", "getGeneralLeaderboard", "{}", auth, 400},
           {"follow nobody", "followPlayer", R"({"artifactId":"art-bravo"})", auth, 400},
           {"follow oneself", "followPlayer", R"({"artifactId":"art-bravo","followeePlayerId":"P-BRAVO"})", auth, 400},
           {"player id as number", "getPlayerState", R"({"playerId":7})", auth, 400},
       }) {
    SCOPED_TRACE(c.name);
    Reply reply = http().vantleRaw(c.operation, c.body, c.headers);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  }
  const std::string token = http().identityToken();
  // The token is valid and the content type claims JSON, but the body is form text. identityPost()
  // dumps a json value and could not send this, hence the plain post().
  Reply assign = http().post("/taleris/instances/guest-one/games/7/assign-wearable", "wearable_id=x",
                             "application/json", {{"Authorization", "Bearer " + token}});
  EXPECT_EQ(assign.status, 400);
  EXPECT_TRUE(assign.hasErrorShape()) << assign.body;
}

TEST_F(Refusals, UnknownPathsAreNotFound) {
  const httplib::Headers auth = {{"Authorization", BEARER}};
  // The bearer token is valid here too, so a 404 is about the route. A known operation asked for
  // with GET is not found rather than refused as a wrong method, and so is an operation without
  // its /vantle prefix.
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/vantle/deletePlayer"},
           {"GET", "/vantle/getGameCatalog"},
           {"POST", "/getGameCatalog"},
           {"GET", "/taleris/instances/guest-one/wearables"},
           {"GET", "/"},
       }) {
    SCOPED_TRACE(method + " " + path);
    Reply reply = method == "GET" ? http().get(path, auth) : http().post(path, "{}", "application/json", auth);
    EXPECT_EQ(reply.status, 404);
    EXPECT_TRUE(reply.hasErrorShape()) << reply.body;
  }
}

}  // namespace
}  // namespace corvane::emulator::testing
