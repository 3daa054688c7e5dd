// The identity service: a form-encoded client-credentials token request, then bearer-token
// calls on a guest's wearables under /taleris/instances/<guest>/games/<game>/.

#include <iostream>

#include "tools/emulator/http_support.h"
#include "tools/emulator/routes.h"
#include "tools/emulator/util.h"

namespace corvane::emulator {

namespace {

constexpr const char* COMPONENT = "identity";
constexpr const char* FORM_TYPE = "application/x-www-form-urlencoded";

// Handlers put their checks inside produce too, so a thrown ApiError surfaces within answerWith
// and not in the handler itself.
template <class F>
void answer(httplib::Response& res, F&& produce) {
  answerWith(res, COMPONENT, "identity", std::forward<F>(produce));
}

ApiError unauthorized(const std::string& message) {
  return ApiError(401, ErrorCode::Unauthorized, "Unauthorized", message);
}

ordered_json jsonBody(const httplib::Request& req) {
  auto body = requireJsonBody(req.body);
  requireObjectBody(body);
  return body;
}

}  // namespace

// The handlers keep references to store and identity, so both must outlive the server.
void addIdentityRoutes(httplib::Server& server, Store& store, IdentityService& identity) {
  server.Post(IDENTITY_TOKEN_PATH, [&](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      // The credential is checked before the content type and form, so a caller without one gets
      // 401 whatever it sent.
      if (!identity.clientCredentialValid(authorizationCredential(req, "Basic")))
        throw unauthorized("a valid Basic client credential is required");
      // A prefix test, so a header with parameters after the type, such as a charset, is accepted.
      if (!startsWith(headerValue(req, "Content-Type").value_or(""), FORM_TYPE))
        throw malformed(std::string("the token request must be sent as ") + FORM_TYPE);
      auto form = parseForm(req.body);
      if (form["grant_type"] != "client_credentials") throw invalidField("grant_type", "\"client_credentials\"");
      // A missing scope and an empty one both become "default".
      std::string scope = form.count("scope") && !form["scope"].empty() ? form["scope"] : "default";
      // The scope is echoed in the answer, which must stay UTF-8.
      if (!isValidUtf8(scope)) throw invalidField("scope", "UTF-8 text");
      return store.transaction([&] { return identity.issueToken(scope); });
    });
  });

  // The two groups become matches[1] and matches[2]: instances/g1/games/demo/ gives g1 and demo.
  // Neither can be empty or contain a slash.
  const std::string guestGame = std::string(IDENTITY_PREFIX) + "instances/([^/]+)/games/([^/]+)/";

  // Opens its own transaction, so it must be called before the handler's, never inside it: the
  // store's mutex is not recursive.
  auto authorized = [&](const httplib::Request& req) {
    auto token = authorizationCredential(req, "Bearer");
    if (!store.transaction([&] { return identity.accessTokenValid(token); }))
      throw unauthorized("a valid, unexpired access token is required");
  };

  // The check is captured by copy because it is a local of this function, which returns before
  // requests are served.
  server.Get(guestGame + "wearables", [&, authorized](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      authorized(req);
      return store.transaction([&] { return identity.wearables(req.matches[1], req.matches[2]); });
    });
  });

  server.Post(guestGame + "assign-wearable", [&, authorized](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      // Runs before the body is parsed, so a bad token is reported ahead of a bad body.
      authorized(req);
      ordered_json body = jsonBody(req);
      return store.transaction([&] { return identity.assign(req.matches[1], req.matches[2], body); });
    });
  });

  server.Post(guestGame + "unassign-wearable", [&, authorized](const httplib::Request& req, httplib::Response& res) {
    answer(res, [&] {
      authorized(req);
      ordered_json body = jsonBody(req);
      return store.transaction([&] { return identity.unassign(req.matches[1], req.matches[2], body); });
    });
  });
}

}  // namespace corvane::emulator
