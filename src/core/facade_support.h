#pragma once
// Helpers shared by the facade's roster, synchronisation and leaderboard operations.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/corvane.h"
#include "core/store/corvane_data.h"
#include "engine/task.h"

namespace corvane::facade {

// Texts the game side and the host rely on; they must not change.
inline constexpr const char* PLAYER_NOT_FOUND = "Player not found!";
inline constexpr const char* NO_ARTIFACT_ID = "Player has not Artifact Id";
inline constexpr const char* NO_ARTIFACT_IDS_FOR_GUEST = "No artifactIds defined for Taleris ID ";
inline constexpr const char* PLAYER_UPDATE_FAILED = "Error attempting to update player";

// A task that has already failed with the message, so that a precondition failure reaches the
// caller at its wait, as any other failure of the operation would.
template <class T>
engine::Task<T> failedTask(std::string message) {
  engine::CompletionSource<T> source;
  engine::Task<T> task = source.task();
  source.setError(engine::TaskError(std::move(message)));
  return task;
}

// The one check for "no backend" (the rule is beside NotAvailableError): throws NotAvailableError
// with notAvailable(operation) on a bare facade. Called first in a Task body, it fails the task.
void requireBackend(const Corvane& facade, const char* operation);
std::string notAvailable(const char* operation);

// What the facade's operations share between calls and keep from everyone else (the facade
// befriends this): the roster mutex that orders roster changes, and the change counts of the
// states adopted so far.
struct Internals {
  static engine::AsyncMutex& rosterMutex(Corvane& facade) { return facade.rosterMutex_; }
  static std::unordered_map<std::string, int64_t>& adoptedStateVersions(Corvane& facade) {
    return facade.adoptedStateVersions_;
  }
};

// The roster, created empty when the local data has none.
std::vector<PlayerData>& roster(Corvane& facade);
int rosterSize(Corvane& facade);
PlayerData* entryAt(Corvane& facade, int index);
// The entry at index only while it still lists the artifact: after a wait the roster may have been
// rebuilt, and a result must not land on another player.
PlayerData* entryCarrying(Corvane& facade, int index, const std::optional<std::string>& artifactId);

// Replaces the player's state with the backend's. When the backend's real player id replaces a
// temporary one, the session token is kept on the player so the next save stores it under the new id.
void adoptState(Corvane& facade, PlayerData& player, PlayerState state);

// An indented notice to the host; a missing host is logged, as a notice expects no answer.
void notifyHost(const char* type, const std::optional<std::string>& artifactId);

// A short developer text for a failed exchange (never carries request headers or tokens).
std::string describe(const ErrorResponse& error);

}  // namespace corvane::facade
