/*
 * Loads a content folder of JSON files into the store in a single transaction, and does nothing
 * when the store is already marked as seeded. Reader turns each file into JSON, and the seeding
 * function checks and writes the two documents, then the players, then their followees, then the
 * guests with their wearables. That order matters: followees are checked against the stored
 * players, and wearables are looked up among the artifact ids the players brought. Bad content is
 * reported as a SeedError thrown out of the transaction, and the seeded mark is set only after
 * everything else has been written.
 */
#include "tools/emulator/seed.h"

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "tools/emulator/http_support.h"
#include "tools/emulator/util.h"

namespace corvane::emulator {

namespace {

class Reader {
 public:
  explicit Reader(std::filesystem::path dir) : dir_(std::move(dir)) {}

  // The parsed file, or `fallback` when an optional file is missing.
  ordered_json read(const std::string& name, bool required, ordered_json fallback = ordered_json()) {
    const auto path = dir_ / name;
    std::ifstream in(path);
    // A file that cannot be opened counts as missing, so only a required one stops the seeding.
    if (!in) {
      if (required) throw SeedError(name + ": cannot read " + path.string());
      return fallback;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, the parser returns a discarded value on bad input, which lets
    // the error name the file. An empty file is bad input too, even where the file is optional.
    auto value = ordered_json::parse(text.str(), nullptr, false);
    if (value.is_discarded()) throw SeedError(name + ": not valid JSON");
    return value;
  }

 private:
  std::filesystem::path dir_;
};

// The index counts from zero: the first player is reported as "players.json entry 0".
std::string where(const std::string& file, std::size_t index) { return file + " entry " + std::to_string(index); }

// An absent key and an explicit null both give nullopt, while a value of another type throws. An
// empty string is returned as it is, so callers that require a value fold nullopt into "" and test
// for empty.
std::optional<std::string> stringOrNull(const ordered_json& object, const char* key, const std::string& at) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw SeedError(at + ": \"" + key + "\" must be a string");
  return it->get<std::string>();
}

// Stores the player row first and then what hangs on it: artifact ids, statistics, inventory and
// player data. `artifactsSeen` is shared by the calls for all players, which is how an id claimed
// by an earlier player is noticed. Followees are left to the caller.
void seedPlayer(Store& store, PlayerBackend& backend, const ordered_json& entry, const std::string& at,
                std::set<std::string>& artifactsSeen, std::int64_t now) {
  PlayerRow row;
  row.playerId = stringOrNull(entry, "playerId", at).value_or("");
  row.sessionToken = stringOrNull(entry, "sessionToken", at).value_or("");
  if (row.playerId.empty()) throw SeedError(at + ": \"playerId\" is required");
  if (row.sessionToken.empty()) throw SeedError(at + ": \"sessionToken\" is required");
  // Players inserted earlier in this transaction are already visible here, so a repeated id is
  // caught at its second entry.
  if (store.player(row.playerId)) throw SeedError(at + ": player id " + row.playerId + " is used twice");

  // A missing "state" becomes an empty object and gives a bare player; an explicit null is kept as
  // null and refused by the next check.
  const ordered_json state = entry.value("state", ordered_json::object());
  if (!state.is_object()) throw SeedError(at + ": \"state\" must be an object");
  row.displayName = stringOrNull(state, "displayName", at);
  row.avatarUrl = stringOrNull(state, "avatarURL", at);
  row.docId = stringOrNull(state, "_id", at).value_or(randomHex(24));
  // A version that is not an integer is skipped rather than refused, leaving the row's default.
  if (state.contains("gameProviderObjectVersion") && state["gameProviderObjectVersion"].is_number_integer())
    row.objectVersion = state["gameProviderObjectVersion"].get<std::int64_t>();
  if (state.contains("metadata") && state["metadata"].is_object())
    row.publisherId = stringOrNull(state["metadata"], "publisherId", at).value_or("");
  row.createdMs = row.updatedMs = now;
  // Keys with their own handling, or left out on purpose, stay out of `extra`; every other key is
  // kept there unchanged. "metadata" is not listed, so its publisherId is copied into the row
  // while the whole object also remains in `extra`.
  static const std::set<std::string> MODELLED = {
      "displayName", "avatarURL", "statistics",  "inventoryItems", "gameProviderObjectVersion",
      "_id",         "playerId",  "artifactIds", "syncControl",    "playerData"};
  for (const auto& [key, value] : state.items())
    if (!MODELLED.count(key)) row.extra[key] = value;
  store.insertPlayer(row);

  for (const auto& artifact : state.value("artifactIds", ordered_json::array())) {
    if (!artifact.is_string() || artifact.get<std::string>().empty())
      throw SeedError(at + ": \"artifactIds\" must hold non-empty strings");
    if (!artifactsSeen.insert(artifact.get<std::string>()).second)
      throw SeedError(at + ": artifact id " + artifact.get<std::string>() + " belongs to two players");
    store.addArtifact(row.playerId, artifact.get<std::string>());
  }

  for (const auto& stat : state.value("statistics", ordered_json::array())) {
    // The default is passed as JSON so that the type in the file stays visible: a missing amount
    // counts as 0, but 1.5 or "5" is refused. Asking for an integer directly would cut 1.5 down to
    // 1.
    if (!stat.is_object() || !stat.contains("id") || !stat["id"].is_string() ||
        !stat.value("amount", ordered_json(0)).is_number_integer())
      throw SeedError(at + ": statistics need a string \"id\" and an integer \"amount\"");
    StatisticRow s;
    s.id = stat["id"].get<std::string>();
    s.amount = stat.value("amount", std::int64_t{0});
    if (stat.contains("version") && stat["version"].is_number_integer())
      s.version = stat["version"].get<std::int64_t>();
    // The seeded amount is booked to the window open at seeding time, so a daily amount counts for
    // the day of the seeding.
    s.period = backend.currentPeriod(s.id, now);
    s.updatedMs = now;
    store.putStatistic(row.playerId, s);
  }

  for (const auto& item : state.value("inventoryItems", ordered_json::array())) {
    if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
      throw SeedError(at + ": inventory items need a string \"id\"");
    store.insertInventoryItem(row.playerId, item);
  }

  for (const auto& data : state.value("playerData", ordered_json::array())) {
    try {
      // Shares its normalization with the backend, whose ApiError knows nothing of the file; it is
      // rethrown with the entry's position.
      store.putPlayerData(row.playerId, normalizeKeyValue(data, "playerData"));
    } catch (const ApiError& error) {
      throw SeedError(at + ": " + error.what());
    }
  }
}

}  // namespace

SeedSummary seedIfEmpty(Store& store, PlayerBackend& backend, const std::filesystem::path& contentDir) {
  return store.transaction([&] {
    SeedSummary summary;
    // A store seeded before returns the default summary: `seeded` false and all counts zero.
    if (store.isSeeded()) return summary;
    Reader reader(contentDir);
    const std::int64_t now = nowMs();

    ordered_json titleData = reader.read("title-data.json", true);
    if (!titleData.is_object()) throw SeedError("title-data.json: must be one JSON object");
    // Stored ahead of the players, so it can already be read when seedPlayer calls into the
    // backend for statistic periods.
    store.putDocument("title-data", titleData.dump());

    ordered_json catalog = reader.read("catalog.json", true);
    if (!catalog.is_array()) throw SeedError("catalog.json: must be a JSON array");
    for (std::size_t i = 0; i < catalog.size(); ++i)
      if (!catalog[i].is_object() || !catalog[i].contains("id") || !catalog[i]["id"].is_string())
        throw SeedError(where("catalog.json", i) + ": an item needs a string \"id\"");
    store.putDocument("catalog", catalog.dump());
    summary.catalogItems = catalog.size();

    ordered_json players = reader.read("players.json", false, ordered_json::array());
    if (!players.is_array()) throw SeedError("players.json: must be a JSON array");
    std::set<std::string> artifacts;
    for (std::size_t i = 0; i < players.size(); ++i) {
      // Checked before the call because seedPlayer looks up keys with value(), which throws the
      // JSON library's own error on anything but an object.
      if (!players[i].is_object()) throw SeedError(where("players.json", i) + ": must be an object");
      seedPlayer(store, backend, players[i], where("players.json", i), artifacts, now);
    }
    // Followees may name players listed later in the file, so they go in once all exist.
    for (std::size_t i = 0; i < players.size(); ++i) {
      const std::string at = where("players.json", i);
      // Needs no check of its own: the first loop has already refused entries without a non-empty
      // string id.
      const std::string playerId = players[i]["playerId"].get<std::string>();
      for (const auto& followee : players[i].value("followees", ordered_json::array())) {
        if (!followee.is_string() || !store.player(followee.get<std::string>()))
          throw SeedError(at + ": followee " + followee.dump() + " is no player of players.json");
        if (followee.get<std::string>() == playerId) throw SeedError(at + ": a player cannot follow itself");
        store.addFollowee(playerId, followee.get<std::string>());
      }
    }
    summary.players = players.size();

    ordered_json guests = reader.read("guests.json", false, ordered_json::array());
    if (!guests.is_array()) throw SeedError("guests.json: must be a JSON array");
    // Spans all guests, so a wearable can belong to one guest only.
    std::set<std::string> wearables;
    for (std::size_t i = 0; i < guests.size(); ++i) {
      const std::string at = where("guests.json", i);
      if (!guests[i].is_object()) throw SeedError(at + ": must be an object");
      const std::string guestId = stringOrNull(guests[i], "talerisId", at).value_or("");
      if (guestId.empty()) throw SeedError(at + ": \"talerisId\" is required");
      store.addGuest(guestId);
      for (const auto& w : guests[i].value("wearables", ordered_json::array())) {
        // An entry that is not an object ends up with an empty id and gets the same error as one
        // without an id.
        const std::string id = w.is_object() ? stringOrNull(w, "wearable_id", at).value_or("") : "";
        if (id.empty()) throw SeedError(at + ": every wearable needs a \"wearable_id\"");
        if (!wearables.insert(id).second) throw SeedError(at + ": wearable " + id + " is listed twice");
        // The lookup answers each wearable with its keys in one order, whatever the file used.
        ordered_json wearable;
        // ordered_json keeps insertion order, so these three keys come first and the rest follow
        // as in the file. {"color":"red","wearable_id":"w1","last_modified":5} becomes wearable_id
        // "w1", wearable_type "band", last_modified 5, color "red".
        wearable["wearable_id"] = id;
        wearable["wearable_type"] = w.value("wearable_type", ordered_json("band"));
        // The default is in whole seconds, while `now` is in milliseconds: 1700000000500 gives
        // 1700000000.
        wearable["last_modified"] = w.value("last_modified", ordered_json(static_cast<std::uint64_t>(now / 1000)));
        for (const auto& [key, value] : w.items())
          if (!wearable.contains(key)) wearable[key] = value;
        store.putWearable(guestId, wearable);
        // Relies on the players being stored already. A wearable without a player is only noted,
        // and seeding goes on.
        if (!store.playerIdByArtifact(id))
          std::cerr << "corvane-emulator: note: wearable " << id << " of guest " << guestId
                    << " has no player yet; the first login with it creates one" << std::endl;
      }
    }
    summary.guests = guests.size();

    // Comes last and in the same transaction as the data, so a run that failed earlier leaves no
    // mark and the next start seeds again.
    store.markSeeded();
    summary.seeded = true;
    return summary;
  });
}

}  // namespace corvane::emulator
