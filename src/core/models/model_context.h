#pragma once
// Some item queries depend on game state the models do not own: the configuration in force, the
// active player's state and active mission. The game layer installs these providers once; until it
// does, there is no configuration, no active player and no active mission.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvane {

struct TitleData;
struct PlayerState;

struct ModelContext {
  std::function<const TitleData*()> titleData;
  std::function<const PlayerState*()> activePlayerState;
  std::function<std::optional<std::string>()> activeMissionId;

  static ModelContext& current();
};

// A snapshot of that state, taken once and handed to the queries that need it.
struct ProgressView {
  // Level id the active player's total points reach (0 without player, configuration or level).
  int64_t activePlayerLevel = 0;
  const TitleData* titleData = nullptr;
  std::optional<std::string> activeMissionId;

  static ProgressView current();
};

}  // namespace corvane
