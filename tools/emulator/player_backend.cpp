/*
 * Carries out the player operations over the store: login, profile edits, grants, follows,
 * leaderboards and rides. Most edits write to the store, touch the player and then answer with a
 * state read back from it. A grant is checked as a whole, stored item by item, and then run
 * through the item reward rules; a ride updates statistics first and then turns met mission rules
 * into another grant. The catalog index, season, game id and item reward rules are read from the
 * stored documents on first use and kept in the object, so those documents must be in place by
 * then. Refusals are thrown as ApiError.
 */
#include "tools/emulator/player_backend.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "tools/emulator/http_support.h"
#include "tools/emulator/leaderboard.h"
#include "tools/emulator/util.h"

namespace corvane::emulator {

namespace {

ApiError playerNotFound(const std::string& what) {
  return ApiError(404, ErrorCode::PlayerNotFound, "PlayerNotFound", "no player with " + what);
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char may hold.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Merges KeyValueData entries by key: a sent key replaces the stored entry in place.
void mergeKeyValues(ordered_json& stored, const ordered_json& sent) {
  // Stored [a:1, b:2] with sent [a:3, c:4] gives [a:3, b:2, c:4]. The whole entry is replaced, so
  // an old lastUpdated does not survive, and a key sent twice ends with its later entry. Sent
  // entries must have a string key, as normalizeKeyValue leaves them.
  for (const auto& entry : sent) {
    auto same = std::find_if(stored.begin(), stored.end(), [&](const ordered_json& e) {
      return e.value("key", std::string()) == entry.at("key").get<std::string>();
    });
    if (same != stored.end()) *same = entry;
    else stored.push_back(entry);
  }
}

}  // namespace

// Builds a new record from the known fields, so others are dropped, and a missing value becomes
// null. The field name serves the error texts alone.
ordered_json normalizeKeyValue(const ordered_json& entry, const char* field) {
  if (!entry.is_object()) throw invalidField(field, "an array of key-value records");
  ordered_json out;
  out["key"] = requireString(entry, "key");
  out["value"] = entry.contains("value") ? entry.at("value") : ordered_json();
  // An error from either integer is replaced by one that names the array the caller sent, such as
  // "data[].lastUpdated/version".
  try {
    if (auto when = optionalInteger(entry, "lastUpdated")) out["lastUpdated"] = *when;
    if (auto version = optionalInteger(entry, "version")) out["version"] = *version;
  } catch (const ApiError&) {
    throw invalidField(std::string(field) + "[].lastUpdated/version", "integers or null");
  }
  return out;
}

PlayerBackend::PlayerBackend(Store& store, BackendSettings settings) : store_(store), settings_(std::move(settings)) {}

// A missing document reads as an empty object, so the callers can parse the result without a case
// of their own.
std::string PlayerBackend::titleData() { return store_.document("title-data").value_or("{}"); }

std::string PlayerBackend::catalog() { return store_.document("catalog").value_or("[]"); }

// The index is built on the first call and not refreshed here, so references into it stay valid
// while a grant is worked on.
const std::map<std::string, PlayerBackend::CatalogEntry>& PlayerBackend::catalogIndex() {
  if (!catalogIndex_) {
    catalogIndex_.emplace();
    for (const auto& item : ordered_json::parse(catalog())) {
      // Entries without a string id cannot be looked up and are left out, which makes a grant of
      // them answer ItemNotFound.
      if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
      CatalogEntry entry;
      entry.itemClass = item.value("class", std::string());
      if (item.contains("displayName") && item["displayName"].is_string())
        entry.displayName = item["displayName"].get<std::string>();
      // The first entry of an id wins, as the client's lookups do.
      catalogIndex_->emplace(item["id"].get<std::string>(), std::move(entry));
    }
  }
  return *catalogIndex_;
}

// Gives the season as text for a period key. An id that is not a string is taken as its JSON, so 7
// becomes "7" and a missing id becomes "null"; without an active season the text stays empty.
const std::string& PlayerBackend::seasonId() {
  if (!seasonId_) {
    auto config = ordered_json::parse(titleData());
    seasonId_ = "";
    if (config.contains("activeSeason") && config["activeSeason"].is_object()) {
      const auto& id = config["activeSeason"].value("id", ordered_json());
      seasonId_ = id.is_string() ? id.get<std::string>() : id.dump();
    }
  }
  return *seasonId_;
}

const std::string& PlayerBackend::gameId() {
  if (!gameId_) {
    auto config = ordered_json::parse(titleData());
    const auto& id = config.value("gameId", ordered_json());
    gameId_ = id.is_string() ? id.get<std::string>() : std::string();
  }
  return *gameId_;
}

// The result is stored beside an amount and tells whether that amount still counts: season 7 gives
// "season:7". An empty period marks a statistic that does not restart.
std::string PlayerBackend::currentPeriod(const std::string& statisticId, std::int64_t now) {
  if (statisticId == settings_.dailyStatistic) return "day:" + utcDay(now);
  if (statisticId == settings_.seasonalStatistic) return "season:" + seasonId();
  return "";
}

// The artifact id alone decides who logs in; the publisher is used just when a player is created.
ordered_json PlayerBackend::login(const std::string& artifactId, const std::string& publisher) {
  const std::int64_t now = nowMs();
  ordered_json answer;
  answer["_id"] = artifactId;
  answer["lastLoginTime"] = isoTime(now);
  // A returning player gets the session token stored at creation, so another login does not
  // replace the one already in use.
  if (auto existing = store_.playerIdByArtifact(artifactId)) {
    store_.setLastLogin(*existing, now);
    answer["isNewlyCreated"] = false;
    answer["playerId"] = *existing;
    answer["sessionToken"] = store_.player(*existing)->sessionToken;
    return answer;
  }
  PlayerRow row;
  row.playerId = upper(randomHex(16));
  row.sessionToken = randomHex(40);
  row.docId = randomHex(24);
  row.publisherId = publisher;
  row.createdMs = row.updatedMs = now;
  row.lastLoginMs = now;
  store_.insertPlayer(row);
  store_.addArtifact(row.playerId, artifactId);
  answer["isNewlyCreated"] = true;
  answer["playerId"] = row.playerId;
  answer["sessionToken"] = row.sessionToken;
  return answer;
}

std::string PlayerBackend::playerByArtifact(const std::string& artifactId) {
  auto id = store_.playerIdByArtifact(artifactId);
  if (!id) throw playerNotFound("artifact id " + artifactId);
  return *id;
}

PlayerRow PlayerBackend::player(const std::string& playerId) {
  auto row = store_.player(playerId);
  if (!row) throw playerNotFound("player id " + playerId);
  return *row;
}

// Mixes the given row with fresh reads of statistics, inventory and data. A caller that has just
// written must load the row again first, as state does, or the answer combines old and new.
ordered_json PlayerBackend::stateOf(const PlayerRow& row) {
  const std::int64_t now = nowMs();
  ordered_json s;
  // An unset name or avatar leaves its key out instead of sending null.
  if (row.displayName) s["displayName"] = *row.displayName;
  if (row.avatarUrl) s["avatarURL"] = *row.avatarUrl;

  ordered_json statistics = ordered_json::array();
  for (const auto& stat : store_.statistics(row.playerId)) {
    ordered_json entry;
    entry["id"] = stat.id;
    // An amount from an earlier day or season no longer counts.
    entry["amount"] = stat.period == currentPeriod(stat.id, now) ? stat.amount : 0;
    if (stat.version) entry["version"] = *stat.version;
    statistics.push_back(std::move(entry));
  }
  s["statistics"] = std::move(statistics);

  ordered_json inventory = ordered_json::array();
  for (auto& item : store_.inventory(row.playerId)) inventory.push_back(std::move(item.item));
  s["inventoryItems"] = std::move(inventory);

  // A version above 2147483647 is reported as that maximum, since the narrowing cast alone could
  // turn it negative.
  s["gameProviderObjectVersion"] = static_cast<std::int32_t>(
      std::min<std::int64_t>(row.objectVersion, std::numeric_limits<std::int32_t>::max()));
  s["_id"] = row.docId;
  s["playerId"] = row.playerId;
  s["artifactIds"] = store_.artifacts(row.playerId);
  s["syncControl"] = {{"pulled", now}, {"updated", row.updatedMs}, {"remoteUpdated", isoTime(row.updatedMs)}};

  ordered_json data = ordered_json::array();
  for (auto& entry : store_.playerData(row.playerId)) data.push_back(std::move(entry));
  s["playerData"] = std::move(data);

  s["tags"] = row.extra.value("tags", ordered_json::array());
  s["currencies"] = row.extra.value("currencies", ordered_json::array());
  s["metadata"] = row.extra.contains("metadata") ? row.extra["metadata"]
                                                 : ordered_json{{"gameId", gameId()}, {"publisherId", row.publisherId}};
  // Extra fields fill gaps and do not override: an extra "playerId" is ignored, while an extra
  // "displayName" shows when the row has none.
  for (const auto& [key, value] : row.extra.items())
    if (!s.contains(key)) s[key] = value;
  return s;
}

ordered_json PlayerBackend::state(const std::string& playerId) { return stateOf(player(playerId)); }

ordered_json PlayerBackend::listPlayers(const std::string& displayName, int limit, bool partial) {
  ordered_json states = ordered_json::array();
  for (const auto& id : store_.playerIdsByName(displayName, partial, limit)) states.push_back(state(id));
  return states;
}

// The state is read after both writes, so the answer reflects the stored row and not the
// arguments.
ordered_json PlayerBackend::setName(const std::string& playerId, const std::string& name) {
  store_.setDisplayName(playerId, name);
  store_.touch(playerId, nowMs());
  return state(playerId);
}

ordered_json PlayerBackend::setAvatar(const std::string& playerId, const std::string& avatar) {
  store_.setAvatar(playerId, avatar);
  store_.touch(playerId, nowMs());
  return state(playerId);
}

ordered_json PlayerBackend::setData(const std::string& playerId, const ordered_json& entries) {
  // Every entry is normalized before the first is stored, so a malformed one later in the list
  // leaves the player's data as it was.
  std::vector<ordered_json> normalized;
  for (const auto& entry : entries) normalized.push_back(normalizeKeyValue(entry, "data"));
  for (const auto& entry : normalized) store_.putPlayerData(playerId, entry);
  store_.touch(playerId, nowMs());
  return state(playerId);
}

ordered_json PlayerBackend::grant(const std::string& playerId, const ordered_json& items) {
  struct Grant {
    std::string id;
    std::int64_t count;
    ordered_json customData;
  };
  // Everything is checked before anything is stored, so a refused grant changes nothing.
  // Counts are 32-bit for the clients: no grant may take an owned count past that.
  constexpr std::int64_t MAX_COUNT = std::numeric_limits<std::int32_t>::max();
  std::vector<Grant> grants;
  // Sums the counts per item within this request, because the same id may be listed more than
  // once. Two entries of 2000000000 each pass the single check, but their total of 4000000000 is
  // refused.
  std::map<std::string, std::int64_t> added;
  for (const auto& item : items) {
    if (!item.is_object()) throw invalidField("items", "an array of item records");
    Grant g;
    g.id = requireString(item, "id");
    // An entry without a count grants one.
    g.count = optionalInteger(item, "count").value_or(1);
    if (g.count < 1 || g.count > MAX_COUNT) throw invalidField("items[].count", "from 1 to 2147483647");
    std::int64_t& total = added[g.id];
    total += g.count;
    std::int64_t held = 0;
    // The held count comes from stored JSON, where a count that is missing or not an integer is
    // taken as 0, the same reading storeGrant uses when it adds.
    if (auto owned = store_.inventoryItem(playerId, g.id)) {
      const ordered_json count = owned->item.value("count", ordered_json());
      held = count.is_number_integer() ? count.get<std::int64_t>() : 0;
    }
    // Written as a subtraction so that a large held value cannot overflow a sum. With 2147483640
    // held, a total of 7 passes and 8 is refused.
    if (held > MAX_COUNT - total)
      throw invalidField("items[].count", "a count that keeps the owned count of " + g.id + " at most 2147483647");
    g.customData = ordered_json::array();
    if (item.contains("customData") && !item["customData"].is_null()) {
      if (!item["customData"].is_array()) throw invalidField("items[].customData", "an array");
      for (const auto& entry : item["customData"]) g.customData.push_back(normalizeKeyValue(entry, "customData"));
    }
    // storeGrant looks the item up with at(), so an unknown id has to be stopped here.
    if (!catalogIndex().count(g.id))
      throw ApiError(404, ErrorCode::ItemNotFound, "ItemNotFound", "no catalog item " + g.id);
    grants.push_back(std::move(g));
  }

  // One time is used for the whole grant, rewards included, so all of its new items carry the same
  // creation time.
  const std::int64_t now = nowMs();
  std::vector<std::string> granted;
  for (const auto& g : grants) {
    storeGrant(playerId, g.id, g.count, g.customData, now);
    granted.push_back(g.id);
  }
  // The rules run after all items are stored, so a rule that needs two items of the same grant
  // finds both. Rewards skip the checks above and are checked there instead.
  applyItemRewardRules(playerId, std::move(granted), now);
  store_.touch(playerId, now);
  return state(playerId);
}

// Adds to an owned item or creates a new one. The caller must have checked that the id is in the
// catalog and that the new count stays within 32 bits; touching the player is left to the caller
// as well.
void PlayerBackend::storeGrant(const std::string& playerId, const std::string& id, std::int64_t count,
                               const ordered_json& customData, std::int64_t now) {
  // An owned item keeps its stored class, name, creation time and instance id; the count grows and
  // the custom data is merged.
  if (auto owned = store_.inventoryItem(playerId, id)) {
    ordered_json& item = owned->item;
    const ordered_json held = item.value("count", ordered_json());
    item["count"] = (held.is_number_integer() ? held.get<std::int64_t>() : 0) + count;
    // The merge appends to an array, so custom data of another shape is replaced by an empty one
    // first.
    if (!item.contains("customData") || !item["customData"].is_array()) item["customData"] = ordered_json::array();
    mergeKeyValues(item["customData"], customData);
    store_.updateInventoryItem(owned->seq, item);
    return;
  }
  const CatalogEntry& entry = catalogIndex().at(id);
  ordered_json item;
  item["class"] = entry.itemClass;
  item["id"] = id;
  item["count"] = count;
  item["created"] = std::to_string(now);
  item["instanceId"] = randomHex(16);
  if (entry.displayName) item["name"] = *entry.displayName;
  item["customData"] = customData;
  store_.insertInventoryItem(playerId, item);
}

// Parses the rules that depend on owned items alone. The list is created before the parsing, so an
// unreadable configuration leaves it empty and is not parsed again on the next grant.
const std::vector<ItemRewardRule>& PlayerBackend::itemRewardRules() {
  if (itemRewardRules_) return *itemRewardRules_;
  itemRewardRules_.emplace();
  // The configuration was seeded as it is: a rule that cannot be read is skipped, never a reason
  // to refuse a grant.
  auto integer = [](const ordered_json& object, const char* key, std::int64_t fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number_integer() ? found->get<std::int64_t>() : fallback;
  };
  auto text = [](const ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  // With exceptions turned off, a failed parse gives a discarded value, which the is_object test
  // below rejects.
  const auto config = ordered_json::parse(titleData(), nullptr, false);
  // "rewards.items" is one key with a dot in its name, not a path into nested objects.
  if (!config.is_object() || !config.contains("rewards.items") || !config["rewards.items"].is_array())
    return *itemRewardRules_;
  for (const auto& rule : config["rewards.items"]) {
    if (!rule.is_object() || !rule.contains("required") || !rule["required"].is_object()) continue;
    const auto& required = rule["required"];
    // A missing type means that all requirements must hold; rules with any other type are passed
    // over.
    if (required.contains("type") && text(required, "type") != "all") continue;
    // Statistics, player data and seasons are not judged on this path, so a rule that uses them
    // must not fire on its items alone. An empty array sets no condition and is accepted. Rules
    // about the active mission are handled by applyMissionTargets.
    bool otherConditions = false;
    for (const char* key : {"statistics", "playerData", "seasons"}) {
      if (required.contains(key) && !(required[key].is_array() && required[key].empty())) otherConditions = true;
    }
    if (otherConditions || !required.contains("requiredItems") || !required["requiredItems"].is_array()) continue;
    ItemRewardRule parsed;
    for (const auto& item : required["requiredItems"]) {
      if (item.is_object() && !text(item, "id").empty())
        parsed.requiredItems.emplace_back(text(item, "id"), integer(item, "minAmount", 1));
    }
    const auto reward = rule.value("reward", ordered_json::object());
    if (reward.is_object() && reward.contains("items") && reward["items"].is_array()) {
      for (const auto& item : reward["items"]) {
        if (!item.is_object() || text(item, "id").empty()) continue;
        ItemRewardRule::Reward r;
        r.id = text(item, "id");
        r.amount = integer(item, "amount", 1);
        // Anything except "never", a missing field included, lets the reward be given again.
        r.repeat = text(item, "repeat") != "never";
        if (item.contains("customData") && item["customData"].is_array()) {
          for (const auto& entry : item["customData"]) {
            if (entry.is_object() && !text(entry, "key").empty())
              r.customData.push_back({{"key", text(entry, "key")}, {"value", entry.value("value", ordered_json())}});
          }
        }
        // Requiring at least 1 also keeps the later MAX_COUNT - amount from overflowing, which a
        // huge negative amount could cause.
        if (r.amount >= 1) parsed.rewards.push_back(std::move(r));
      }
    }
    // A rule without required items could not be set off, and one without rewards would fire to no
    // effect, so neither is kept.
    if (!parsed.requiredItems.empty() && !parsed.rewards.empty()) itemRewardRules_->push_back(std::move(parsed));
  }
  return *itemRewardRules_;
}

// Works on its own copy of the granted ids and appends each reward to it, which is how one rule's
// reward can set off another rule.
void PlayerBackend::applyItemRewardRules(const std::string& playerId, std::vector<std::string> granted,
                                         std::int64_t now) {
  constexpr std::int64_t MAX_COUNT = std::numeric_limits<std::int32_t>::max();
  // Reads the store on each call, because the rewards given along the way change the counts.
  auto owned = [&](const std::string& id) -> std::int64_t {
    auto row = store_.inventoryItem(playerId, id);
    if (!row) return 0;
    const ordered_json count = row->item.value("count", ordered_json());
    return count.is_number_integer() ? count.get<std::int64_t>() : 0;
  };
  const auto& rules = itemRewardRules();
  // A rule fires at most once per grant, so rules that set each other off still come to an end.
  std::vector<bool> fired(rules.size(), false);
  // Passes repeat until one stores no reward. With B giving C listed before A giving B, granting A
  // stores B in the first pass and C in the second. Each repeat needs a newly fired rule, so n
  // rules take at most n + 1 passes.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < rules.size(); ++i) {
      const ItemRewardRule& rule = rules[i];
      if (fired[i]) continue;
      // At least one required item must come from this grant or its rewards. Items owned from
      // before can complete a requirement but not set it off, so an unrelated grant does not pay a
      // reward again.
      const bool setOff = std::any_of(rule.requiredItems.begin(), rule.requiredItems.end(), [&](const auto& need) {
        return std::find(granted.begin(), granted.end(), need.first) != granted.end();
      });
      if (!setOff) continue;
      const bool met = std::all_of(rule.requiredItems.begin(), rule.requiredItems.end(),
                                   [&](const auto& need) { return owned(need.first) >= need.second; });
      // An unmet rule is not marked as fired, since a reward later in the loop may still complete
      // it.
      if (!met) continue;
      fired[i] = true;
      for (const auto& reward : rule.rewards) {
        if (!catalogIndex().count(reward.id)) continue;
        const std::int64_t held = owned(reward.id);
        // A one-time reward is skipped while any are held, and a reward that would pass the 32-bit
        // limit is skipped whole, not cut down. The remaining rewards of the rule are still tried.
        if ((!reward.repeat && held > 0) || held > MAX_COUNT - reward.amount) continue;
        storeGrant(playerId, reward.id, reward.amount, reward.customData, now);
        granted.push_back(reward.id);
        again = true;
      }
    }
  }
}

ordered_json PlayerBackend::followees(const std::string& playerId) {
  ordered_json list = ordered_json::array();
  for (const auto& id : store_.followees(playerId)) {
    // A followed id without a player row is left out of the list.
    auto row = store_.player(id);
    if (!row) continue;
    ordered_json profile;
    if (row->avatarUrl) profile["avatarUrl"] = *row->avatarUrl;
    if (row->displayName) profile["displayName"] = *row->displayName;
    profile["playerId"] = row->playerId;
    profile["publisherId"] = row->publisherId;
    ordered_json followee;
    if (row->displayName) followee["displayName"] = *row->displayName;
    followee["playerId"] = row->playerId;
    followee["profile"] = std::move(profile);
    list.push_back(std::move(followee));
  }
  return list;
}

ordered_json PlayerBackend::follow(const std::string& playerId, const std::string& followeeId) {
  // followeesBoard adds the asking player itself, so following oneself is refused as an invalid
  // field.
  if (followeeId == playerId) throw invalidField("followeePlayerId", "another player's id");
  if (!store_.player(followeeId)) throw playerNotFound("player id " + followeeId);
  store_.addFollowee(playerId, followeeId);
  return followees(playerId);
}

ordered_json PlayerBackend::unfollow(const std::string& playerId, const std::string& followeeId) {
  // The followee is not looked up first, unlike in follow, so an id without a player row is also
  // passed to the store.
  store_.removeFollowee(playerId, followeeId);
  return followees(playerId);
}

std::vector<BoardRow> PlayerBackend::boardRows(const std::string& statisticId) {
  // An empty period becomes nullopt, so the store is given a period just for the daily and
  // seasonal statistics.
  std::string period = currentPeriod(statisticId, nowMs());
  return store_.board(statisticId, period.empty() ? std::nullopt : std::optional<std::string>(period));
}

ordered_json PlayerBackend::topBoard(const std::string& statisticId) {
  return leaderboard::top(boardRows(statisticId), statisticId);
}

ordered_json PlayerBackend::aroundBoard(const std::string& playerId, const std::string& statisticId) {
  return leaderboard::around(boardRows(statisticId), store_.boardRowOf(playerId), statisticId);
}

ordered_json PlayerBackend::followeesBoard(const std::string& playerId, const std::string& statisticId) {
  auto board = boardRows(statisticId);
  std::vector<BoardRow> members;
  std::set<std::string> seen;
  std::vector<std::string> ids{playerId};
  for (auto& id : store_.followees(playerId)) ids.push_back(std::move(id));
  for (const auto& id : ids) {
    // The asking player comes first in the list, and a repeated id is taken once, since a
    // duplicate row would push later positions down.
    if (!seen.insert(id).second) continue;
    auto held = std::find_if(board.begin(), board.end(), [&](const BoardRow& r) { return r.playerId == id; });
    if (held != board.end()) {
      members.push_back(*held);
    } else {
      BoardRow row = store_.boardRowOf(id);
      // Ties go to whoever reached the value earlier, so the latest possible time puts a member
      // without the statistic behind one who holds it at the same value.
      row.updatedMs = std::numeric_limits<std::int64_t>::max();
      members.push_back(std::move(row));
    }
  }
  return leaderboard::among(std::move(members), statisticId);
}

ordered_json PlayerBackend::allBoards(const std::string& playerId, const std::string& statisticId) {
  ordered_json set;
  set["general"] = topBoard(statisticId);
  set["generalAroundPlayer"] = aroundBoard(playerId, statisticId);
  set["followees"] = followeesBoard(playerId, statisticId);
  return set;
}

void PlayerBackend::recordAnalytic(const std::string& artifactId, const std::string& body) {
  // The player is handed over as an optional, so an event from an artifact without a player does
  // not end in a not-found error.
  store_.addAnalytic(artifactId, store_.playerIdByArtifact(artifactId), body, nowMs());
}

// Adds within the current period. With 50 stored for today, a delta of 20 gives 70; if the 50 is
// from an earlier day, the result is 20.
void PlayerBackend::addToStatistic(const std::string& playerId, const std::string& id, std::int64_t delta,
                                   std::int64_t now) {
  const std::string period = currentPeriod(id, now);
  auto stat = store_.statistic(playerId, id);
  StatisticRow row = stat.value_or(StatisticRow{id, 0, std::nullopt, period, now});
  if (row.period != period) row.amount = 0;  // a new day or season starts from nothing
  // On overflow the wrapped result is in the local row alone, and the throw comes before the
  // write, so this statistic keeps its stored amount.
  if (__builtin_add_overflow(row.amount, delta, &row.amount))
    throw invalidField("points", "an amount that keeps statistic " + id + " within 64 bits");
  row.period = period;
  // A new row starts at version 1, and the version goes on counting when a new period sets the
  // amount back to nothing.
  row.version = row.version.value_or(0) + 1;
  row.updatedMs = now;
  store_.putStatistic(playerId, row);
}

void PlayerBackend::setStatistic(const std::string& playerId, const std::string& id, std::int64_t amount,
                                 std::int64_t now, bool onlyWhenHigher) {
  const std::string period = currentPeriod(id, now);
  auto stat = store_.statistic(playerId, id);
  // An equal amount returns as well: rewriting it would move updatedMs, and the boards rank equal
  // values by who got there first. An amount from another period does not hold back a lower new
  // one.
  if (onlyWhenHigher && stat && stat->period == period && stat->amount >= amount) return;
  StatisticRow row = stat.value_or(StatisticRow{id, 0, std::nullopt, period, now});
  row.amount = amount;
  row.period = period;
  row.version = row.version.value_or(0) + 1;
  row.updatedMs = now;
  store_.putStatistic(playerId, row);
}

ordered_json PlayerBackend::ride(const std::string& playerId, std::int64_t points,
                                 const std::vector<std::pair<std::string, std::int64_t>>& deltas) {
  // One time serves every update, so a ride at midnight UTC cannot be split over two days.
  const std::int64_t now = nowMs();
  addToStatistic(playerId, TOTAL_POINTS, points, now);
  // Every ride is a new score, even one equal to the last: its version always moves.
  setStatistic(playerId, LAST_POINTS, points, now, false);
  // A ride that does not beat the best leaves amount, version and time as they are.
  setStatistic(playerId, BEST_POINTS, points, now, true);
  addToStatistic(playerId, settings_.dailyStatistic, points, now);
  addToStatistic(playerId, settings_.seasonalStatistic, points, now);
  for (const auto& [id, delta] : deltas) addToStatistic(playerId, id, delta, now);
  store_.touch(playerId, now);
  // Must follow the statistic updates, because the mission rules compare the stored amounts, and
  // must precede the final read so that the answer includes what they grant.
  applyMissionTargets(playerId);
  return state(playerId);
}

namespace {

// A stored data entry's value as the rules compare it: a text as it is, anything else as JSON.
std::string valueText(const ordered_json& value) {
  // The number 5 and the text "5" compare as equal this way, and null becomes an empty text.
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? std::string() : value.dump();
}

}  // namespace

void PlayerBackend::applyMissionTargets(const std::string& playerId) {
  ordered_json rules;
  try {
    // Broken JSON and a document that is not an object both end in the catch, so the ride goes on
    // without rules. The rules are parsed again on every ride.
    rules = ordered_json::parse(titleData()).value("rewards.items", ordered_json::array());
  } catch (const ordered_json::exception&) {
    return;
  }
  if (!rules.is_array()) return;
  // The player's data is read once into a map, so every rule in this call is compared with the
  // same values.
  std::map<std::string, std::string> data;
  for (const auto& entry : store_.playerData(playerId)) {
    if (entry.contains("key") && entry["key"].is_string())
      data[entry["key"].get<std::string>()] = valueText(entry.value("value", ordered_json()));
  }
  // Only rules that ask for the active mission are carried out here; every requirement is read
  // before anything is granted, so the order of the rules does not matter.
  ordered_json grants = ordered_json::array();
  for (const auto& rule : rules) {
    if (!rule.is_object() || !rule.contains("required") || !rule["required"].is_object()) continue;
    const ordered_json& required = rule["required"];
    const ordered_json playerData = required.value("playerData", ordered_json::array());
    const bool aboutMission = playerData.is_array() &&
                              std::any_of(playerData.begin(), playerData.end(), [](const ordered_json& c) {
                                return c.is_object() && c.value("key", std::string()) == "items.active.mission";
                              });
    if (!aboutMission) continue;
    bool met = true;
    for (const auto& condition : playerData) {
      const std::string key = condition.value("key", std::string());
      const std::string wanted = condition.contains("value") ? valueText(condition["value"]) : std::string();
      auto held = data.find(key);
      // A comparison other than "contains", or none at all, means equality. With "m1,m2" held, a
      // wanted "m2" is met by "contains" and not by equality.
      const std::string comparison = condition.value("comparisonType", std::string("equals"));
      // A condition without a wanted value counts as unmet; otherwise "contains" with an empty
      // text would match everything.
      if (held == data.end() || wanted.empty()) met = false;
      else if (comparison == "contains") met = met && held->second.find(wanted) != std::string::npos;
      else met = met && held->second == wanted;
    }
    for (const auto& condition : required.value("statistics", ordered_json::array())) {
      if (!condition.is_object() || !condition.contains("id") || !condition["id"].is_string()) {
        met = false;
        continue;
      }
      // The amount is compared without looking at its period. The ride has already brought the
      // daily and seasonal statistics to the current one.
      auto row = store_.statistic(playerId, condition["id"].get<std::string>());
      const auto minimum = condition.value("minAmount", std::int64_t{0});
      // The player must have a row for the statistic even when the minimum is 0.
      if (!row || row->amount < minimum) met = false;
    }
    // A requirement of another kind (items, seasons) is not judged here: such a rule waits.
    if (required.contains("requiredItems") || required.contains("seasons")) met = false;
    if (!met || !rule.contains("reward") || !rule["reward"].is_object()) continue;
    for (const auto& item : rule["reward"].value("items", ordered_json::array())) {
      if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
      const std::string id = item["id"].get<std::string>();
      auto owned = store_.inventoryItem(playerId, id);
      // Ownership is read as it was before this batch, since the grants are stored after the loop.
      if (item.value("repeat", std::string("always")) == "never" && owned) continue;
      std::int64_t count = item.value("amount", std::int64_t{1});
      ordered_json customData = ordered_json::array();
      for (const auto& update : item.value("customData", ordered_json::array())) {
        if (update.is_object() && update.contains("key"))
          customData.push_back({{"key", update["key"]}, {"value", update.value("value", ordered_json())}});
      }
      // A mission's count is one for holding it plus its completions: a first completion of a
      // mission not held yet brings both.
      auto entry = catalogIndex().find(id);
      // For a mission not held yet, a reward amount of 1 is sent as 2; once it is held, the same
      // reward adds 1.
      if (!owned && entry != catalogIndex().end() && entry->second.itemClass == "mission") count += 1;
      grants.push_back({{"id", id}, {"count", count}, {"customData", customData}});
    }
  }
  // Without this return, an empty grant would still touch the player and build a state for
  // nothing.
  if (grants.empty()) return;
  try {
    // The rewards of all met rules go in as one grant, so they are accepted or refused together,
    // and accepted ones can set off the item reward rules. The returned state is dropped because
    // ride builds its own.
    grant(playerId, grants);
  } catch (const ApiError&) {
    // A rule naming an item the catalog lacks grants nothing; the ride itself stands.
  }
}

}  // namespace corvane::emulator
