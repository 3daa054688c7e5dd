#include "core/store/corvane_data.h"

#include <sodium.h>

#include <chrono>
#include <stdexcept>

#include "engine/runtime.h"

namespace corvane {
namespace {

int64_t nowUnixMs() {
  if (engine::Runtime::exists()) return engine::Runtime::current().clock().unixMs();
  // Records made outside a running engine (tools, early start-up) still get a real time.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr uint32_t TEMPORARY_ID_BOUND = 99999999;

}  // namespace

NotificationEntry::NotificationEntry(std::string type, std::string description)
    : type(std::move(type)), description(std::move(description)), timestamp(nowUnixMs()) {}

// The system generator is seeded once per process by the OS and is safe to share; a generator
// seeded per call from the clock would hand two players made in the same tick the same id.
std::string PlayerData::drawTemporaryPlayerId() {
  if (sodium_init() < 0) throw std::runtime_error("no random source for a temporary player id");
  return std::to_string(randombytes_uniform(TEMPORARY_ID_BOUND));
}

PlayerData::PlayerData(std::optional<std::string> sessionToken, std::optional<std::string> artifactID)
    : state(PlayerState(drawTemporaryPlayerId(), std::move(artifactID))),
      viewedItemIds(std::vector<std::string>{}),
      selectedItemIds(std::vector<std::string>{}),
      sessionToken(std::move(sessionToken)) {}

PlayerData::PlayerData(std::string id, std::optional<std::string> sessionToken, std::optional<std::string> artifactID)
    : id(id),
      state(PlayerState(std::move(id), std::move(artifactID))),
      viewedItemIds(std::vector<std::string>{}),
      selectedItemIds(std::vector<std::string>{}),
      sessionToken(std::move(sessionToken)) {}

PlayerData::PlayerData(std::string id, std::optional<std::string> displayName, std::optional<std::string> avatarURL,
                       std::optional<std::string> sessionToken, std::optional<std::string> artifactID)
    : id(id),
      state(PlayerState(std::move(id), std::move(displayName), std::move(avatarURL), std::move(artifactID))),
      viewedItemIds(std::vector<std::string>{}),
      selectedItemIds(std::vector<std::string>{}),
      sessionToken(std::move(sessionToken)) {}

bool PlayerData::containsArtifactID(std::string_view artifactID) const {
  if (!state || !state->artifactIds) return false;
  for (const auto& candidate : *state->artifactIds) {
    if (candidate == artifactID) return true;
  }
  return false;
}

std::optional<std::string> PlayerData::getArtifactId() const {
  if (!state || !state->artifactIds || state->artifactIds->empty()) return std::nullopt;
  return state->artifactIds->back();
}

}  // namespace corvane
