#pragma once

// Route registration of the two services. Both share one port: the player backend lives under
// /vantle/, the identity service under /taleris/.

#include <optional>
#include <string>

#include <httplib.h>

#include "tools/emulator/identity_service.h"
#include "tools/emulator/player_backend.h"
#include "tools/emulator/store.h"

namespace corvane::emulator {

inline constexpr const char* PLAYER_BACKEND_PREFIX = "/vantle/";
inline constexpr const char* IDENTITY_PREFIX = "/taleris/";
inline constexpr const char* IDENTITY_TOKEN_PATH = "/taleris/oidc/connect/token";

void addPlayerBackendRoutes(httplib::Server& server, Store& store, PlayerBackend& backend,
                            const std::string& bearerToken);
void addIdentityRoutes(httplib::Server& server, Store& store, IdentityService& identity);

// Whether the request's "sessionToken" header is the token of the player its body names by
// "playerId"; runs its own transaction, for the request log.
bool sessionTokenValid(Store& store, const httplib::Request& req);

}  // namespace corvane::emulator
