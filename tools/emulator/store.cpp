/*
 * Maps the emulator's state to SQLite tables, with one short query per method. Methods neither
 * lock nor begin a transaction themselves; callers group them inside transaction(), so a throw
 * from SQLite or from JSON parsing undoes the whole group. Columns hold what queries filter, join
 * or order by, while free-form records are kept as JSON text and parsed again on reading. Lists
 * come back in seq order, which is insertion order, and updates in place keep a row's position.
 */
#include "tools/emulator/store.h"

namespace corvane::emulator {

namespace {

// IF NOT EXISTS lets this run on each open, but it also means that editing a table here leaves a
// table in an existing file unchanged. The UNIQUE constraints do more than guard data: the ON
// CONFLICT and OR IGNORE writes below depend on them. There are no foreign keys, so rows may name
// a player that is not in players.
constexpr const char* SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS documents(name TEXT PRIMARY KEY, body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS players(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL UNIQUE,
  session_token TEXT NOT NULL,
  doc_id TEXT NOT NULL,
  display_name TEXT,
  avatar_url TEXT,
  object_version INTEGER NOT NULL DEFAULT 0,
  publisher_id TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  last_login_ms INTEGER,
  extra TEXT NOT NULL DEFAULT '{}');
CREATE TABLE IF NOT EXISTS artifacts(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  artifact_id TEXT NOT NULL UNIQUE,
  player_id TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS artifacts_by_player ON artifacts(player_id);
CREATE TABLE IF NOT EXISTS statistics(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  stat_id TEXT NOT NULL,
  amount INTEGER NOT NULL,
  version INTEGER,
  period TEXT NOT NULL DEFAULT '',
  updated_ms INTEGER NOT NULL,
  UNIQUE(player_id, stat_id));
CREATE INDEX IF NOT EXISTS statistics_by_id ON statistics(stat_id);
CREATE TABLE IF NOT EXISTS inventory(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  item_id TEXT NOT NULL,
  body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS inventory_by_player ON inventory(player_id, item_id);
CREATE TABLE IF NOT EXISTS player_data(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  key TEXT NOT NULL,
  body TEXT NOT NULL,
  UNIQUE(player_id, key));
CREATE TABLE IF NOT EXISTS followees(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  followee_id TEXT NOT NULL,
  UNIQUE(player_id, followee_id));
CREATE TABLE IF NOT EXISTS analytics(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  artifact_id TEXT,
  player_id TEXT,
  body TEXT NOT NULL,
  received_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS guests(guest_id TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS wearables(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  guest_id TEXT NOT NULL,
  wearable_id TEXT NOT NULL UNIQUE,
  body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS wearables_by_guest ON wearables(guest_id);
CREATE TABLE IF NOT EXISTS access_tokens(token TEXT PRIMARY KEY, expires_ms INTEGER NOT NULL);
)sql";

// readPlayer reads these by position, from player_id at 0 to extra at 10. A column added or moved
// here needs the same change there.
constexpr const char* PLAYER_COLUMNS =
    "player_id, session_token, doc_id, display_name, avatar_url, object_version, publisher_id, "
    "created_ms, updated_ms, last_login_ms, extra";

PlayerRow readPlayer(const sql::Statement& s) {
  PlayerRow row;
  row.playerId = s.text(0);
  row.sessionToken = s.text(1);
  row.docId = s.text(2);
  row.displayName = s.optionalText(3);
  row.avatarUrl = s.optionalText(4);
  row.objectVersion = s.integer(5);
  row.publisherId = s.text(6);
  row.createdMs = s.integer(7);
  row.updatedMs = s.integer(8);
  row.lastLoginMs = s.optionalInteger(9);
  // Throws if the stored text is not valid JSON; insertPlayer writes it with dump().
  row.extra = ordered_json::parse(s.text(10));
  return row;
}

// LIKE patterns treat % and _ as wildcards; a name holding them must still match only itself.
std::string likeEscape(const std::string& text) {
  // The backslash is escaped too, since it is the escape character named in the query. For
  // example, 50%_a becomes 50\%\_a, which matches only those five characters.
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

Store::Store(const std::string& path) : db_(path) {
  db_.exec("PRAGMA journal_mode=WAL");
  db_.exec("PRAGMA synchronous=NORMAL");
  db_.exec(SCHEMA);
}

bool Store::isSeeded() {
  auto s = db_.prepare("SELECT 1 FROM meta WHERE key = 'seeded'");
  return s.step();
}

// Only the presence of the row matters to isSeeded; the stored value is not read.
void Store::markSeeded() { db_.run("INSERT OR REPLACE INTO meta(key, value) VALUES('seeded', ?)", std::to_string(1)); }

void Store::putDocument(const std::string& name, const std::string& body) {
  db_.run("INSERT OR REPLACE INTO documents(name, body) VALUES(?, ?)", name, body);
}

std::optional<std::string> Store::document(const std::string& name) {
  auto s = db_.prepare("SELECT body FROM documents WHERE name = ?");
  s.bindAll(name);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

// A plain INSERT, so a player_id that already exists throws instead of overwriting the player.
// Empty optionals are stored as NULL and come back as empty optionals.
void Store::insertPlayer(const PlayerRow& r) {
  db_.run(
      "INSERT INTO players(player_id, session_token, doc_id, display_name, avatar_url, "
      "object_version, publisher_id, created_ms, updated_ms, last_login_ms, extra) "
      "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      r.playerId, r.sessionToken, r.docId, r.displayName, r.avatarUrl, r.objectVersion, r.publisherId, r.createdMs,
      r.updatedMs, r.lastLoginMs, r.extra.dump());
}

std::optional<PlayerRow> Store::player(const std::string& playerId) {
  auto s = db_.prepare(std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE player_id = ?");
  s.bindAll(playerId);
  if (!s.step()) return std::nullopt;
  return readPlayer(s);
}

std::optional<std::string> Store::playerIdByArtifact(const std::string& artifactId) {
  auto s = db_.prepare("SELECT player_id FROM artifacts WHERE artifact_id = ?");
  s.bindAll(artifactId);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

std::vector<std::string> Store::playerIds() {
  auto s = db_.prepare("SELECT player_id FROM players ORDER BY seq");
  std::vector<std::string> ids;
  while (s.step()) ids.push_back(s.text(0));
  return ids;
}

std::vector<std::string> Store::playerIdsByName(const std::string& name, bool partial, int limit) {
  // A partial match is a case-insensitive substring; an exact match compares every character.
  auto s = partial ? db_.prepare(
                         "SELECT player_id FROM players WHERE display_name LIKE ? ESCAPE '\\' "
                         "ORDER BY seq LIMIT ?")
                   : db_.prepare("SELECT player_id FROM players WHERE display_name = ? ORDER BY seq LIMIT ?");
  // The wildcards are added after escaping, so only these two act as such: a_b is searched as
  // %a\_b%. An empty name with partial set gives %%, which matches every player that has a display
  // name; players whose name is NULL never match. A negative limit means no limit in SQLite.
  s.bindAll(partial ? "%" + likeEscape(name) + "%" : name, limit);
  std::vector<std::string> ids;
  while (s.step()) ids.push_back(s.text(0));
  return ids;
}

// Like the two setters below, this changes one column and leaves object_version and updated_ms
// alone; touch records the change. An unknown player is silently ignored.
void Store::setDisplayName(const std::string& playerId, const std::string& name) {
  db_.run("UPDATE players SET display_name = ? WHERE player_id = ?", name, playerId);
}

void Store::setAvatar(const std::string& playerId, const std::string& avatar) {
  db_.run("UPDATE players SET avatar_url = ? WHERE player_id = ?", avatar, playerId);
}

void Store::setLastLogin(const std::string& playerId, std::int64_t whenMs) {
  db_.run("UPDATE players SET last_login_ms = ? WHERE player_id = ?", whenMs, playerId);
}

void Store::touch(const std::string& playerId, std::int64_t whenMs) {
  // The increment happens in SQL, so no earlier read is needed: version 4 becomes 5 whatever copy
  // of the row the caller holds.
  db_.run("UPDATE players SET object_version = object_version + 1, updated_ms = ? WHERE player_id = ?", whenMs,
          playerId);
}

// artifact_id is unique across all players, so adding one that is already linked throws, even for
// the same player. This is why playerIdByArtifact can find at most one owner.
void Store::addArtifact(const std::string& playerId, const std::string& artifactId) {
  db_.run("INSERT INTO artifacts(artifact_id, player_id) VALUES(?, ?)", artifactId, playerId);
}

std::vector<std::string> Store::artifacts(const std::string& playerId) {
  auto s = db_.prepare("SELECT artifact_id FROM artifacts WHERE player_id = ? ORDER BY seq");
  s.bindAll(playerId);
  std::vector<std::string> ids;
  while (s.step()) ids.push_back(s.text(0));
  return ids;
}

std::vector<StatisticRow> Store::statistics(const std::string& playerId) {
  auto s = db_.prepare(
      "SELECT stat_id, amount, version, period, updated_ms FROM statistics WHERE player_id = ? "
      "ORDER BY seq");
  s.bindAll(playerId);
  std::vector<StatisticRow> rows;
  while (s.step()) rows.push_back({s.text(0), s.integer(1), s.optionalInteger(2), s.text(3), s.integer(4)});
  return rows;
}

std::optional<StatisticRow> Store::statistic(const std::string& playerId, const std::string& id) {
  auto s = db_.prepare(
      "SELECT stat_id, amount, version, period, updated_ms FROM statistics "
      "WHERE player_id = ? AND stat_id = ?");
  s.bindAll(playerId, id);
  if (!s.step()) return std::nullopt;
  return StatisticRow{s.text(0), s.integer(1), s.optionalInteger(2), s.text(3), s.integer(4)};
}

// Stores the given amount as it is and does not add to the old one: 10 followed by a row with 4
// leaves 4. There is one row per player and statistic, so writing a new period replaces the
// previous period's amount, and an empty version clears the stored one. The row keeps its seq, and
// so its place in statistics().
void Store::putStatistic(const std::string& playerId, const StatisticRow& r) {
  db_.run(
      "INSERT INTO statistics(player_id, stat_id, amount, version, period, updated_ms) "
      "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(player_id, stat_id) DO UPDATE SET "
      "amount = excluded.amount, version = excluded.version, period = excluded.period, "
      "updated_ms = excluded.updated_ms",
      playerId, r.id, r.amount, r.version, r.period, r.updatedMs);
}

// The numbered parameters let one bound period serve both tests. With no period, ?2 is NULL and
// every row of the statistic passes; an empty string is a real filter that keeps only rows stored
// without a period. The join drops statistics whose player does not exist. Rows come in no
// promised order, so ranking is left to the caller.
std::vector<BoardRow> Store::board(const std::string& id, const std::optional<std::string>& period) {
  auto s = db_.prepare(
      "SELECT p.player_id, p.display_name, p.avatar_url, s.amount, s.updated_ms "
      "FROM statistics s JOIN players p ON p.player_id = s.player_id "
      "WHERE s.stat_id = ?1 AND (?2 IS NULL OR s.period = ?2)");
  s.bindAll(id, period);
  std::vector<BoardRow> rows;
  while (s.step()) rows.push_back({s.text(0), s.optionalText(1), s.optionalText(2), s.integer(3), s.integer(4)});
  return rows;
}

// Supplies the player's identity for a board with zero as value and time, even when the player has
// statistics. An unknown player still gets a row, holding just the given id.
BoardRow Store::boardRowOf(const std::string& playerId) {
  auto s = db_.prepare("SELECT player_id, display_name, avatar_url FROM players WHERE player_id = ?");
  s.bindAll(playerId);
  if (!s.step()) return {playerId, std::nullopt, std::nullopt, 0, 0};
  return {s.text(0), s.optionalText(1), s.optionalText(2), 0, 0};
}

// A player may hold several rows with the same item_id, as the index on them is not unique. The
// seq returned with each item is what identifies a row for updateInventoryItem.
std::vector<InventoryRow> Store::inventory(const std::string& playerId) {
  auto s = db_.prepare("SELECT seq, body FROM inventory WHERE player_id = ? ORDER BY seq");
  s.bindAll(playerId);
  std::vector<InventoryRow> rows;
  while (s.step()) rows.push_back({s.integer(0), ordered_json::parse(s.text(1))});
  return rows;
}

std::optional<InventoryRow> Store::inventoryItem(const std::string& playerId, const std::string& itemId) {
  // With duplicates of an item, the oldest row is chosen.
  auto s = db_.prepare("SELECT seq, body FROM inventory WHERE player_id = ? AND item_id = ? ORDER BY seq LIMIT 1");
  s.bindAll(playerId, itemId);
  if (!s.step()) return std::nullopt;
  return InventoryRow{s.integer(0), ordered_json::parse(s.text(1))};
}

void Store::insertInventoryItem(const std::string& playerId, const ordered_json& item) {
  // The id is copied into its own column so that inventoryItem can search for it. An item without
  // an id is stored under an empty one; an id that is not a string throws.
  db_.run("INSERT INTO inventory(player_id, item_id, body) VALUES(?, ?, ?)", playerId, item.value("id", std::string()),
          item.dump());
}

void Store::updateInventoryItem(std::int64_t seq, const ordered_json& item) {
  // Only the body is rewritten. The item_id column keeps its value from insertion, so the item's
  // id must not change here, or lookups would still go by the old one.
  db_.run("UPDATE inventory SET body = ? WHERE seq = ?", item.dump(), seq);
}

std::vector<ordered_json> Store::playerData(const std::string& playerId) {
  auto s = db_.prepare("SELECT body FROM player_data WHERE player_id = ? ORDER BY seq");
  s.bindAll(playerId);
  std::vector<ordered_json> entries;
  while (s.step()) entries.push_back(ordered_json::parse(s.text(0)));
  return entries;
}

// The entry must have a string under "key"; otherwise the JSON access throws before anything is
// written.
void Store::putPlayerData(const std::string& playerId, const ordered_json& entry) {
  // An existing key keeps its place in the list; only its content changes.
  db_.run(
      "INSERT INTO player_data(player_id, key, body) VALUES(?, ?, ?) "
      "ON CONFLICT(player_id, key) DO UPDATE SET body = excluded.body",
      playerId, entry.at("key").get<std::string>(), entry.dump());
}

std::vector<std::string> Store::followees(const std::string& playerId) {
  auto s = db_.prepare("SELECT followee_id FROM followees WHERE player_id = ? ORDER BY seq");
  s.bindAll(playerId);
  std::vector<std::string> ids;
  while (s.step()) ids.push_back(s.text(0));
  return ids;
}

// Following someone twice has no effect and keeps the first position in the list. Neither id is
// checked against players.
void Store::addFollowee(const std::string& playerId, const std::string& followeeId) {
  db_.run("INSERT OR IGNORE INTO followees(player_id, followee_id) VALUES(?, ?)", playerId, followeeId);
}

void Store::removeFollowee(const std::string& playerId, const std::string& followeeId) {
  db_.run("DELETE FROM followees WHERE player_id = ? AND followee_id = ?", playerId, followeeId);
}

// The body must be JSON text, because analytics() parses each one and a single malformed body
// would make the whole listing throw. Both ids may be absent and are then stored as NULL.
void Store::addAnalytic(const std::optional<std::string>& artifactId, const std::optional<std::string>& playerId,
                        const std::string& body, std::int64_t receivedMs) {
  db_.run("INSERT INTO analytics(artifact_id, player_id, body, received_ms) VALUES(?, ?, ?, ?)", artifactId, playerId,
          body, receivedMs);
}

ordered_json Store::analytics() {
  auto s = db_.prepare("SELECT artifact_id, player_id, body, received_ms FROM analytics ORDER BY seq");
  ordered_json events = ordered_json::array();
  while (s.step()) {
    ordered_json event;
    // A default-constructed JSON value is null, so an absent id appears as null in the listing and
    // not as an empty string.
    event["artifactId"] = s.isNull(0) ? ordered_json() : ordered_json(s.text(0));
    event["playerId"] = s.isNull(1) ? ordered_json() : ordered_json(s.text(1));
    event["body"] = ordered_json::parse(s.text(2));
    event["receivedAt"] = s.integer(3);
    events.push_back(std::move(event));
  }
  return events;
}

void Store::addGuest(const std::string& guestId) {
  db_.run("INSERT OR IGNORE INTO guests(guest_id) VALUES(?)", guestId);
}

bool Store::isGuest(const std::string& guestId) {
  auto s = db_.prepare("SELECT 1 FROM guests WHERE guest_id = ?");
  s.bindAll(guestId);
  return s.step();
}

std::vector<ordered_json> Store::wearables(const std::string& guestId) {
  auto s = db_.prepare("SELECT body FROM wearables WHERE guest_id = ? ORDER BY seq");
  s.bindAll(guestId);
  std::vector<ordered_json> rows;
  while (s.step()) rows.push_back(ordered_json::parse(s.text(0)));
  return rows;
}

std::optional<std::string> Store::wearableOwner(const std::string& wearableId) {
  auto s = db_.prepare("SELECT guest_id FROM wearables WHERE wearable_id = ?");
  s.bindAll(wearableId);
  if (!s.step()) return std::nullopt;
  return s.text(0);
}

void Store::putWearable(const std::string& guestId, const ordered_json& wearable) {
  // Registering the guest first makes isGuest true for anyone who has been given a wearable. If
  // the record has no wearable_id, the next line throws and the surrounding transaction takes the
  // guest back out.
  addGuest(guestId);
  const std::string id = wearable.at("wearable_id").get<std::string>();
  auto owner = wearableOwner(id);
  // Assigning again to the same guest refreshes the record in place. If A holds w1 and w2 and B
  // holds w3, giving w1 to A keeps A's order, while giving it to B leaves A with w2 and B with w3,
  // w1.
  if (owner && *owner == guestId) {
    db_.run("UPDATE wearables SET body = ? WHERE wearable_id = ?", wearable.dump(), id);
    return;
  }
  // A wearable belongs to one guest at a time: assigning it elsewhere moves it to the end.
  db_.run("DELETE FROM wearables WHERE wearable_id = ?", id);
  // The old row has to be deleted before this, since wearable_id is unique and the insert would
  // otherwise fail. For a new wearable the delete matches nothing.
  db_.run("INSERT INTO wearables(guest_id, wearable_id, body) VALUES(?, ?, ?)", guestId, id, wearable.dump());
}

bool Store::removeWearable(const std::string& guestId, const std::string& wearableId) {
  // The guest is part of the condition, so a wearable held by someone else stays and the result is
  // false. The change count describes the latest write, so it must be read before another one
  // runs.
  db_.run("DELETE FROM wearables WHERE guest_id = ? AND wearable_id = ?", guestId, wearableId);
  return db_.changes() > 0;
}

void Store::addAccessToken(const std::string& token, std::int64_t expiresMs) {
  db_.run("INSERT OR REPLACE INTO access_tokens(token, expires_ms) VALUES(?, ?)", token, expiresMs);
}

// Returns the stored time even if it has passed; comparing it with the clock is up to the caller.
// An empty result means the token is unknown or already dropped.
std::optional<std::int64_t> Store::accessTokenExpiry(const std::string& token) {
  auto s = db_.prepare("SELECT expires_ms FROM access_tokens WHERE token = ?");
  s.bindAll(token);
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

void Store::dropAccessTokensExpiredBefore(std::int64_t whenMs) {
  // The comparison is strict: with whenMs at 1000, a token expiring at 999 goes and one expiring
  // at 1000 stays.
  db_.run("DELETE FROM access_tokens WHERE expires_ms < ?", whenMs);
}

}  // namespace corvane::emulator
