// The player backend's seventeen operations: POST /vantle/<operation> with a JSON body.

#include <functional>
#include <iostream>
#include <vector>

#include "tools/emulator/http_support.h"
#include "tools/emulator/routes.h"

namespace corvane::emulator {

namespace {

constexpr const char* COMPONENT = "player-backend";
// Serves both as the result count when the request gives none and as the cap on what it may ask
// for.
constexpr int LIST_LIMIT = 100;

// Holds references only, so it must not outlive the handler's request and body; the handler builds
// one in place for a single run.
struct Call {
  const httplib::Request& req;
  const ordered_json& body;
  PlayerBackend& backend;

  // Asks the backend anew on each call, so an operation should call it once and keep the result.
  std::string artifactPlayer() const { return backend.playerByArtifact(requireString(body, "artifactId")); }
  std::string statistic() const { return requireString(body, "statisticId"); }
};

// The name becomes the last part of the route's path. With takesBody false the request's body is
// never parsed and run sees a null JSON value, so such an operation must not read fields from it.
struct Operation {
  const char* name;
  bool takesBody;
  std::function<std::string(const Call&)> run;
};

// An absent playerId and a null one both mean that no player is named; any other value that is not
// a string is an error rather than being ignored.
std::optional<std::string> namedPlayer(const ordered_json& body) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find("playerId");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw invalidField("playerId", "a string");
  return it->get<std::string>();
}

// A body that names a player by id speaks for that player, so it must carry the player's token.
void checkSession(Store& store, const httplib::Request& req, const ordered_json& body) {
  auto playerId = namedPlayer(body);
  // Operations without a body end here too, since their body is a null value and not an object.
  if (!playerId) return;
  auto row = store.player(*playerId);
  if (!row) throw ApiError(404, ErrorCode::PlayerNotFound, "PlayerNotFound", "no player with player id " + *playerId);
  // An unknown player has already been answered with 404, so 403 always means that the player
  // exists but the header does not match.
  if (headerValue(req, "sessionToken") != row->sessionToken)
    throw ApiError(403, ErrorCode::InvalidSession, "InvalidSession",
                   "the sessionToken header does not belong to player " + *playerId);
}

// The table that addPlayerBackendRoutes turns into routes. Each entry returns the finished answer
// text; an error leaves by exception and is turned into a response by the handler. A new operation
// needs only an entry here, and gets the bearer and session checks with it.
std::vector<Operation> operations() {
  return {
      {"getGameCatalog", false, [](const Call& c) { return c.backend.catalog(); }},
      {"getGameConfiguration", false, [](const Call& c) { return c.backend.titleData(); }},
      {"login", true,
       [](const Call& c) {
         std::string artifactId = requireString(c.body, "artifactId");
         // The publisher header is optional: get_header_value gives an empty string when it is
         // absent.
         return jsonText(c.backend.login(artifactId, c.req.get_header_value("publisher")));
       }},
      {"setPlayerName", true,
       [](const Call& c) {
         // Read before the call below because C++ does not fix the order in which arguments are
         // evaluated. This way a bad field is reported before the player is looked up; the other
         // operations with two inputs do the same.
         std::string name = requireString(c.body, "displayName", true);
         return jsonText(c.backend.setName(c.artifactPlayer(), name));
       }},
      {"setPlayerAvatar", true,
       [](const Call& c) {
         std::string avatar = requireString(c.body, "URL", true);
         return jsonText(c.backend.setAvatar(c.artifactPlayer(), avatar));
       }},
      {"setPlayerData", true,
       [](const Call& c) {
         const ordered_json& data = requireArray(c.body, "data");
         return jsonText(c.backend.setData(c.artifactPlayer(), data));
       }},
      {"grantPlayerItems", true,
       [](const Call& c) {
         const ordered_json& items = requireArray(c.body, "items");
         return jsonText(c.backend.grant(c.artifactPlayer(), items));
       }},
      {"getPlayerState", true,
       [](const Call& c) {
         auto byId = namedPlayer(c.body);
         // A playerId wins over an artifactId, which is then not even required. Its token was
         // already matched by checkSession before this runs.
         std::string player = byId ? *byId : c.artifactPlayer();
         ordered_json answer;
         answer["fresh"] = true;
         answer["state"] = c.backend.state(player);
         return jsonText(answer);
       }},
      {"listPlayers", true,
       [](const Call& c) {
         std::string name = requireString(c.body, "displayName", true);
         auto limit = optionalInteger(c.body, "resultLimit").value_or(LIST_LIMIT);
         // Too small a limit is refused, while too large a one is quietly lowered below. The
         // minimum is taken in 64 bits before the cast, so 5000000000 becomes 100 instead of
         // wrapping around in an int.
         if (limit < 1) throw invalidField("resultLimit", "at least 1");
         bool partial = optionalBool(c.body, "allowPartialMatch").value_or(false);
         return jsonText(
             c.backend.listPlayers(name, static_cast<int>(std::min<std::int64_t>(limit, LIST_LIMIT)), partial));
       }},
      {"getPlayerFollowees", true, [](const Call& c) { return jsonText(c.backend.followees(c.artifactPlayer())); }},
      {"followPlayer", true,
       [](const Call& c) {
         std::string followee = requireString(c.body, "followeePlayerId");
         return jsonText(c.backend.follow(c.artifactPlayer(), followee));
       }},
      {"unfollowPlayer", true,
       [](const Call& c) {
         std::string followee = requireString(c.body, "followeePlayerId");
         return jsonText(c.backend.unfollow(c.artifactPlayer(), followee));
       }},
      {"getAllLeaderboards", true,
       [](const Call& c) {
         // The statistic is checked first, so a request that lacks both fields is told about
         // statisticId.
         std::string statistic = c.statistic();
         return jsonText(c.backend.allBoards(c.artifactPlayer(), statistic));
       }},
      {"getGeneralLeaderboard", true, [](const Call& c) { return jsonText(c.backend.topBoard(c.statistic())); }},
      {"getGeneralLeaderboardAroundPlayer", true,
       [](const Call& c) {
         std::string statistic = c.statistic();
         return jsonText(c.backend.aroundBoard(c.artifactPlayer(), statistic));
       }},
      {"getFolloweesLeaderboard", true,
       [](const Call& c) {
         std::string statistic = c.statistic();
         return jsonText(c.backend.followeesBoard(c.artifactPlayer(), statistic));
       }},
      {"analytics", true,
       [](const Call& c) {
         // The backend gets the request's text as it arrived, not the parsed body written out
         // again; the parsed body only supplies the artifactId.
         c.backend.recordAnalytic(requireString(c.body, "artifactId"), c.req.body);
         return jsonText(ordered_json{{"success", true}});
       }},
  };
}

}  // namespace

// Answers false for a missing header, a malformed body or an unknown player, where checkSession
// throws or lets the request pass. Unlike checkSession, it needs a playerId to succeed.
bool sessionTokenValid(Store& store, const httplib::Request& req) {
  const auto token = headerValue(req, "sessionToken");
  if (!token) return false;
  auto body = parseBody(req.body);
  if (body.is_discarded() || !body.is_object() || !body.contains("playerId") || !body["playerId"].is_string())
    return false;
  // Opens its own transaction, while checkSession runs inside the one its caller has opened.
  auto row = store.transaction([&] { return store.player(body["playerId"].get<std::string>()); });
  return row && *token == row->sessionToken;
}

void addPlayerBackendRoutes(httplib::Server& server, Store& store, PlayerBackend& backend,
                            const std::string& bearerToken) {
  // The handler keeps its own copies of the operation and the bearer token, as both originals are
  // gone when requests arrive. Store and backend are captured by reference and must outlive the
  // server's handling of requests.
  for (Operation op : operations()) {
    server.Post(std::string(PLAYER_BACKEND_PREFIX) + op.name,
                [&store, &backend, bearerToken, op](const httplib::Request& req, httplib::Response& res) {
                  try {
                    // Comes before the body is parsed, so a caller without the token gets 401
                    // whatever the body holds.
                    if (authorizationCredential(req, "Bearer") != bearerToken)
                      throw ApiError(401, ErrorCode::Unauthorized, "Unauthorized", "a valid bearer token is required");
                    ordered_json body;
                    if (op.takesBody) {
                      body = requireJsonBody(req.body);
                      requireObjectBody(body);
                    }
                    // The session check and the operation share one transaction, so the player
                    // whose token was checked cannot change in between. The response is filled in
                    // only after the transaction has returned.
                    std::string answer = store.transaction([&] {
                      checkSession(store, req, body);
                      return op.run(Call{req, body, backend});
                    });
                    res.status = 200;
                    res.set_content(answer, "application/json");
                  } catch (const ApiError& error) {
                    sendError(res, error, COMPONENT);
                  } catch (const std::exception& error) {
                    // The cause goes to the log alone; the client gets a fixed text.
                    std::cerr << "corvane-emulator: " << op.name << " failed: " << error.what() << std::endl;
                    sendError(res, ApiError(500, ErrorCode::Internal, "Internal", "internal error"), COMPONENT);
                  }
                });
  }
}

}  // namespace corvane::emulator
