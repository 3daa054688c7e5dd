#pragma once

// The resort identity service: client-credentials tokens and the guests' wearables. Members
// other than the credential check run inside a store transaction held by the caller.

#include <optional>
#include <string>

#include "tools/emulator/store.h"

namespace corvane::emulator {

class IdentityService {
 public:
  IdentityService(Store& store, std::string clientCredential, int tokenTtlSeconds);

  bool clientCredentialValid(const std::optional<std::string>& basicCredential) const;
  ordered_json issueToken(const std::string& scope);
  bool accessTokenValid(const std::optional<std::string>& bearerToken);

  // The wearables lookup answer: one item for the guest, holding the guest's wearables.
  ordered_json wearables(const std::string& guestId, const std::string& gameId);
  ordered_json assign(const std::string& guestId, const std::string& gameId, const ordered_json& body);
  ordered_json unassign(const std::string& guestId, const std::string& gameId, const ordered_json& body);

 private:
  ordered_json guestItem(const std::string& guestId, const std::string& gameId);

  Store& store_;
  std::string clientCredential_;
  int tokenTtlSeconds_;
};

}  // namespace corvane::emulator
