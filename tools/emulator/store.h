#pragma once

// Persistent state of both emulated services in one SQLite file (WAL mode). Every access runs
// inside `transaction`, which serialises the server's worker threads on one connection.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/emulator/sqlite.h"

namespace corvane::emulator {

using ordered_json = nlohmann::ordered_json;

struct PlayerRow {
  std::string playerId;
  std::string sessionToken;
  std::string docId;
  std::optional<std::string> displayName;
  std::optional<std::string> avatarUrl;
  std::int64_t objectVersion = 0;
  std::string publisherId;
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;
  std::optional<std::int64_t> lastLoginMs;
  // Keys of a seeded state that the emulator carries without interpreting (tags, currencies...).
  ordered_json extra = ordered_json::object();
};

struct StatisticRow {
  std::string id;
  std::int64_t amount = 0;
  std::optional<std::int64_t> version;
  // The daily or seasonal window the amount belongs to; empty for plain statistics.
  std::string period;
  std::int64_t updatedMs = 0;
};

// One player's value on a board; updatedMs orders equal values (who got there first ranks first).
struct BoardRow {
  std::string playerId;
  std::optional<std::string> displayName;
  std::optional<std::string> avatarUrl;
  std::int64_t value = 0;
  std::int64_t updatedMs = 0;
};

struct InventoryRow {
  std::int64_t seq = 0;
  ordered_json item;
};

class Store {
 public:
  explicit Store(const std::string& path);

  // Runs `fn` under the store lock inside one SQLite transaction; a throw rolls it back.
  template <class F>
  auto transaction(F&& fn) -> decltype(fn()) {
    std::lock_guard lock(mutex_);
    db_.exec("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        db_.exec("COMMIT");
      } else {
        auto result = fn();
        db_.exec("COMMIT");
        return result;
      }
    } catch (...) {
      db_.exec("ROLLBACK");
      throw;
    }
  }

  // Everything below expects the caller to be inside `transaction`.
  bool isSeeded();
  void markSeeded();

  void putDocument(const std::string& name, const std::string& body);
  std::optional<std::string> document(const std::string& name);

  void insertPlayer(const PlayerRow& row);
  std::optional<PlayerRow> player(const std::string& playerId);
  std::optional<std::string> playerIdByArtifact(const std::string& artifactId);
  std::vector<std::string> playerIds();  // in creation order
  std::vector<std::string> playerIdsByName(const std::string& name, bool partial, int limit);
  void setDisplayName(const std::string& playerId, const std::string& name);
  void setAvatar(const std::string& playerId, const std::string& avatar);
  void setLastLogin(const std::string& playerId, std::int64_t whenMs);
  // Stamps a change of the player's server state.
  void touch(const std::string& playerId, std::int64_t whenMs);

  void addArtifact(const std::string& playerId, const std::string& artifactId);
  std::vector<std::string> artifacts(const std::string& playerId);  // oldest first

  std::vector<StatisticRow> statistics(const std::string& playerId);
  std::optional<StatisticRow> statistic(const std::string& playerId, const std::string& id);
  void putStatistic(const std::string& playerId, const StatisticRow& row);
  // Players holding statistic `id`, restricted to `period` when one is given.
  std::vector<BoardRow> board(const std::string& id, const std::optional<std::string>& period);
  BoardRow boardRowOf(const std::string& playerId);

  std::vector<InventoryRow> inventory(const std::string& playerId);
  std::optional<InventoryRow> inventoryItem(const std::string& playerId, const std::string& itemId);
  void insertInventoryItem(const std::string& playerId, const ordered_json& item);
  void updateInventoryItem(std::int64_t seq, const ordered_json& item);

  std::vector<ordered_json> playerData(const std::string& playerId);
  void putPlayerData(const std::string& playerId, const ordered_json& entry);

  std::vector<std::string> followees(const std::string& playerId);
  void addFollowee(const std::string& playerId, const std::string& followeeId);
  void removeFollowee(const std::string& playerId, const std::string& followeeId);

  void addAnalytic(const std::optional<std::string>& artifactId, const std::optional<std::string>& playerId,
                   const std::string& body, std::int64_t receivedMs);
  ordered_json analytics();

  // Guests the identity service knows: listed in the content, or given a wearable since.
  void addGuest(const std::string& guestId);
  bool isGuest(const std::string& guestId);
  // Wearables of the identity service, each stored as the record the lookup returns.
  std::vector<ordered_json> wearables(const std::string& guestId);
  std::optional<std::string> wearableOwner(const std::string& wearableId);
  void putWearable(const std::string& guestId, const ordered_json& wearable);
  bool removeWearable(const std::string& guestId, const std::string& wearableId);

  void addAccessToken(const std::string& token, std::int64_t expiresMs);
  std::optional<std::int64_t> accessTokenExpiry(const std::string& token);
  void dropAccessTokensExpiredBefore(std::int64_t whenMs);

 private:
  sql::Database db_;
  std::mutex mutex_;
};

}  // namespace corvane::emulator
