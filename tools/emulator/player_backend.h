#pragma once

// The player backend's behaviour, independent of HTTP: players, their server state, grants,
// followees, analytics and leaderboards. Every member runs inside a store transaction that the
// caller holds, and throws ApiError for requests a real service would refuse.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/emulator/store.h"

namespace corvane::emulator {

struct BackendSettings {
  // Statistics whose amounts count only within the current UTC day / the active season.
  std::string dailyStatistic = "daily_points";
  std::string seasonalStatistic = "seasonal_points";
};

inline constexpr const char* TOTAL_POINTS = "total_points";
inline constexpr const char* BEST_POINTS = "best_points";
inline constexpr const char* LAST_POINTS = "last_points";

// A reward rule of the game configuration ("rewards.items") that owned items alone set off, such
// as a loot location granting its loot item. Rules that also ask for statistics, player data or a
// season are left to the real backend.
struct ItemRewardRule {
  struct Reward {
    std::string id;
    std::int64_t amount = 1;
    // "never": not granted again to a player who owns it.
    bool repeat = true;
    ordered_json customData = ordered_json::array();
  };
  std::vector<std::pair<std::string, std::int64_t>> requiredItems;  // id, least owned count
  std::vector<Reward> rewards;
};

class PlayerBackend {
 public:
  PlayerBackend(Store& store, BackendSettings settings);

  std::string titleData();
  std::string catalog();

  // The window a statistic's amount belongs to right now ("" for statistics without one).
  std::string currentPeriod(const std::string& statisticId, std::int64_t nowMs);

  ordered_json login(const std::string& artifactId, const std::string& publisher);
  std::string playerByArtifact(const std::string& artifactId);
  PlayerRow player(const std::string& playerId);

  ordered_json state(const std::string& playerId);
  ordered_json listPlayers(const std::string& displayName, int limit, bool partial);
  ordered_json setName(const std::string& playerId, const std::string& name);
  ordered_json setAvatar(const std::string& playerId, const std::string& avatar);
  ordered_json setData(const std::string& playerId, const ordered_json& entries);
  ordered_json grant(const std::string& playerId, const ordered_json& items);

  ordered_json followees(const std::string& playerId);
  ordered_json follow(const std::string& playerId, const std::string& followeeId);
  ordered_json unfollow(const std::string& playerId, const std::string& followeeId);

  ordered_json topBoard(const std::string& statisticId);
  ordered_json aroundBoard(const std::string& playerId, const std::string& statisticId);
  ordered_json followeesBoard(const std::string& playerId, const std::string& statisticId);
  ordered_json allBoards(const std::string& playerId, const std::string& statisticId);

  void recordAnalytic(const std::string& artifactId, const std::string& body);

  // The mission targets of the game configuration's reward rules, for the player's active mission.
  void applyMissionTargets(const std::string& playerId);
  // One ride of the attraction: `points` scored, plus free deltas on named statistics.
  ordered_json ride(const std::string& playerId, std::int64_t points,
                    const std::vector<std::pair<std::string, std::int64_t>>& deltas);

 private:
  struct CatalogEntry {
    std::string itemClass;
    std::optional<std::string> displayName;
  };

  const std::map<std::string, CatalogEntry>& catalogIndex();
  const std::vector<ItemRewardRule>& itemRewardRules();
  // Stores one granted item: a new inventory entry, or a raised count with merged custom data.
  void storeGrant(const std::string& playerId, const std::string& id, std::int64_t count,
                  const ordered_json& customData, std::int64_t now);
  // Grants what the rules set off by the items just granted (and by what those rules grant).
  void applyItemRewardRules(const std::string& playerId, std::vector<std::string> granted, std::int64_t now);
  const std::string& seasonId();
  const std::string& gameId();
  ordered_json stateOf(const PlayerRow& row);
  std::vector<BoardRow> boardRows(const std::string& statisticId);
  void addToStatistic(const std::string& playerId, const std::string& id, std::int64_t delta, std::int64_t now);
  void setStatistic(const std::string& playerId, const std::string& id, std::int64_t amount, std::int64_t now,
                    bool onlyWhenHigher);

  Store& store_;
  BackendSettings settings_;
  // Game configuration and catalog never change after seeding, so their parsed forms are kept.
  std::optional<std::map<std::string, CatalogEntry>> catalogIndex_;
  std::optional<std::vector<ItemRewardRule>> itemRewardRules_;
  std::optional<std::string> seasonId_;
  std::optional<std::string> gameId_;
};

// A KeyValueData record as stored: key and value as sent, absent optional numbers left out.
ordered_json normalizeKeyValue(const ordered_json& entry, const char* field);

}  // namespace corvane::emulator
