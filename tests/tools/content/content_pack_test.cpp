// Checks of the demo content pack in content/demo: the game configuration, the catalog,
// the players and guests the emulator serves, and the list of text keys the module uses.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Loading

const fs::path& packDir() {
  // Function-local, so it is built on first use and does not depend on the order in which
  // namespace-scope objects are initialized.
  static const fs::path dir = fs::path(CORVANE_SOURCE_DIR) / "content" / "demo";
  return dir;
}

// Reads a pack file byte for byte: binary mode keeps line ends and UTF-8 text unchanged. A file
// that cannot be opened throws instead of yielding an empty text, so a misnamed file fails the
// test that asked for it with the full path in the message.
std::string readFile(const std::string& name) {
  std::ifstream in(packDir() / name, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot open " + (packDir() / name).string());
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Malformed JSON throws nlohmann's parse error from here; it is not caught, so the calling test
// fails.
json loadJson(const std::string& name) { return json::parse(readFile(name)); }

// Splits at line feeds. A final line feed adds no extra entry ("a\nb\n" gives two lines), but a
// blank line in the middle is kept as an empty string and a carriage return stays on its line, so
// the key pattern in the text key test refuses both.
std::vector<std::string> readLines(const std::string& name) {
  std::istringstream in(readFile(name));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The parsed pack shared by the tests. Nothing changes it after loading, and it lives until the
// program ends, so helpers may hand out pointers into its documents.
struct Pack {
  json titleData;
  json catalog;
  json guests;
  json players;
  std::vector<std::string> textKeys;
  std::map<std::string, std::size_t> itemIndex;  // catalog id -> position of its first entry

  // Gives a pointer into the catalog, or null for an unknown id. The null is what tests compare
  // against to report a reference to an item that does not exist.
  const json* item(const std::string& id) const {
    const auto found = itemIndex.find(id);
    return found == itemIndex.end() ? nullptr : &catalog[found->second];
  }
  // An unknown id gives an empty string, so comparing the result with a class name catches a
  // missing item and a wrong class in one check. A test that a class is not something needs a
  // separate null check on item(), since the empty string passes it.
  std::string itemClass(const std::string& id) const {
    const json* entry = item(id);
    return entry == nullptr ? std::string() : entry->value("class", std::string());
  }
};

// Loads the five files on the first call and returns the same object afterwards. If a file is
// missing or malformed the exception leaves the static uninitialized, so the next test that calls
// this tries the load again and fails with the same message.
const Pack& pack() {
  static const Pack loaded = [] {
    Pack p;
    p.titleData = loadJson("title-data.json");
    p.catalog = loadJson("catalog.json");
    p.guests = loadJson("guests.json");
    p.players = loadJson("players.json");
    p.textKeys = readLines("text-keys.txt");
    // The index stores positions, not pointers, so it stays right when the pack is moved out of
    // the lambda. emplace leaves an existing key alone: for ids a, b, a the entry for a stays 0,
    // the first one, where operator[] with assignment would end at 2.
    for (std::size_t i = 0; i < p.catalog.size(); ++i) {
      p.itemIndex.emplace(p.catalog[i].value("id", std::string()), i);
    }
    return p;
  }();
  return loaded;
}

// Looks up a top-level key literally, dots included. A missing section gives an empty array, so
// loops over it run zero times and pass without a sound; tests that need entries assert a count or
// a non-empty section themselves. Both branches are long-lived objects and no copy is made, which
// lets textEntry() and component() return pointers into the result.
const json& section(const std::string& key) {
  static const json empty = json::array();
  const json& title = pack().titleData;
  return title.contains(key) ? title.at(key) : empty;
}

// ---------------------------------------------------------------------------
// Small helpers

const std::string ENGLISH = "en-US";
const std::string SPANISH = "es-ES";
// Several tests compare the locales of an entry with this whole list, so both a missing locale and
// an extra one fail. Adding a locale here demands texts for it throughout the pack.
const std::vector<std::string> LOCALES = {ENGLISH, SPANISH};

// The separator goes in only once the output holds something, so there is none at the front: {"a",
// "b"} gives "a\nb", and an empty first part leaves no trace.
std::string join(const std::vector<std::string>& parts, const std::string& separator = "\n") {
  std::string out;
  for (const auto& part : parts) {
    out += (out.empty() ? "" : separator) + part;
  }
  return out;
}

// Number of characters (code points) of a UTF-8 text.
std::size_t utf8Length(const std::string& text) {
  // Counts the bytes that do not have the form 10xxxxxx, since UTF-8 uses that form for
  // continuation bytes only. "Año" is four bytes, 41 C3 B1 6F; B1 is skipped and the result is 3.
  // The cast to unsigned char keeps the mask independent of whether char is signed.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

// Collects the names between "${" and "}" as a set, so order and repeats do not matter: "${num} of
// ${num}, ${playerId}" gives num and playerId. The pattern also matches "${}", which adds an empty
// name and so shows up as an unexpected placeholder.
std::set<std::string> placeholders(const std::string& text) {
  static const std::regex pattern(R"(\$\{([A-Za-z0-9_]*)\})");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

// The text of one locale in a "texts.mobileApp" entry (first match, as the module reads it).
std::optional<std::string> localization(const json& entry, const std::string& locale) {
  // A locale that is not listed gives no value, while a listed one without "localization" gives an
  // empty string. Callers use the difference to report a missing text and an empty text
  // separately.
  for (const auto& text : entry.value("texts", json::array())) {
    if (text.value("locale", std::string()) == locale) {
      return text.value("localization", std::string());
    }
  }
  return std::nullopt;
}

// Linear search that stops at the first entry with the key, so a second entry of the same key is
// invisible here; a separate test refuses such duplicates. The pointer leads into the shared pack
// and stays valid for the whole run.
const json* textEntry(const std::string& key) {
  for (const auto& entry : section("texts.mobileApp")) {
    if (entry.value("id", std::string()) == key) {
      return &entry;
    }
  }
  return nullptr;
}

// A plain relative asset name: no leading slash, no parent steps, no backslashes or spaces.
bool isSafeAssetName(const std::string& name) {
  // Each part between slashes must start with a letter, digit or underscore. That alone refuses a
  // leading or trailing slash, an empty part as in "a//b", and a part that starts with a dot or a
  // hyphen.
  static const std::regex allowed(R"([A-Za-z0-9_][A-Za-z0-9_.\-]*(/[A-Za-z0-9_][A-Za-z0-9_.\-]*)*)");
  if (!std::regex_match(name, allowed)) {
    return false;
  }
  std::istringstream parts(name);
  for (std::string part; std::getline(parts, part, '/');) {
    if (part == "." || part == "..") {
      return false;
    }
  }
  // Two dots inside a part, as in "falcon..v2", satisfy the pattern and are not a part of their
  // own; this last check refuses them.
  return name.find("..") == std::string::npos;
}

// Changes an ASCII lower-case first letter and leaves any other text as it is. The catalog tests
// use it to build ids out of other names, for example "fart" into "launcherFart".
std::string upperFirst(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// An item without customData or without events simply has no event. The event "player_created" is
// the one the tests use to recognise items that belong to a player from the start.
bool hasEvent(const json& item, const std::string& eventId) {
  const json customData = item.value("customData", json::object());
  for (const auto& event : customData.value("events", json::array())) {
    if (event.value("id", std::string()) == eventId) {
      return true;
    }
  }
  return false;
}

// Keeps the order of the document, which matters: the skin tests take the first category as the
// family of the skin.
std::vector<std::string> categoriesOf(const json& item) {
  const json customData = item.value("customData", json::object());
  return customData.value("categories", std::vector<std::string>());
}

// Accepts the category at any position, unlike the tests that read a skin's family from the first
// one.
bool hasCategory(const json& item, const std::string& category) {
  const auto categories = categoriesOf(item);
  return std::find(categories.begin(), categories.end(), category) != categories.end();
}

// Returns pointers into the shared catalog in catalog order. They stay valid because the pack is
// not changed after loading; a loop over a copy of the catalog would leave them dangling.
std::vector<const json*> itemsOfClass(const std::string& itemClass) {
  std::vector<const json*> items;
  for (const auto& item : pack().catalog) {
    if (item.value("class", std::string()) == itemClass) {
      items.push_back(&item);
    }
  }
  return items;
}

// A statistic that the player does not have counts as 0, the same as one recorded with 0. The
// first entry with the name wins.
std::int64_t statistic(const json& state, const std::string& name) {
  for (const auto& stat : state.value("statistics", json::array())) {
    if (stat.value("id", std::string()) == name) {
      // value() returns the type of its default, so the explicit 64-bit zero makes the amount come
      // back as a 64-bit number; a plain 0 would read it as int.
      return stat.value("amount", std::int64_t{0});
    }
  }
  return 0;
}

// Level id of a points total: the last level, in list order, whose minimum the points reach.
std::int64_t levelOf(std::int64_t points) {
  // The loop stops at the first minimum above the points, which is right only while minimums rise
  // in list order; the levels test checks that they do. With minimums 0, 100 and 300, 250 points
  // pass the first two, stop at 300 and give the id of the second level. Points below the first
  // minimum, or an empty list, give 0.
  std::int64_t level = 0;
  for (const auto& entry : section("levels.total_points")) {
    if (entry.value("minAmount", std::int64_t{0}) > points) {
      break;
    }
    level = entry.value("id", std::int64_t{0});
  }
  return level;
}

// Only the first entry of "limits" is used by these tests. Without one, an empty object is
// returned, so callers can go on reading fields with defaults instead of handling a null.
const json& firstLimit() {
  static const json none = json::object();
  const json& limits = section("limits");
  return limits.empty() ? none : limits.at(0);
}

// Perk slots of a level: the last entry, in list order, whose minimum level is reached.
std::int64_t perkLimit(std::int64_t level) {
  // There is no early stop, so the last matching entry in list order decides. With limits 1, 2 and
  // 3 from levels 0, 5 and 10, level 7 matches the first two entries and gets 2. A level below the
  // lowest minimum gets 0 slots.
  std::int64_t limit = 0;
  for (const auto& entry : firstLimit().value("perksPerPlayerLevel", json::array())) {
    if (entry.value("minLevel", std::int64_t{0}) <= level) {
      limit = entry.value("limit", std::int64_t{0});
    }
  }
  return limit;
}

// Returns the player's own entry for an item, or null when the list is missing, is no array or
// lacks the id. The pointer is valid as long as the given state is.
const json* inventoryEntry(const json& state, const std::string& id) {
  // find() is used because it refers to the array inside the state. value() would return a copy,
  // and a pointer to an entry of that copy would dangle after the return.
  const auto items = state.find("inventoryItems");
  if (items == state.end() || !items->is_array()) {
    return nullptr;
  }
  for (const auto& entry : *items) {
    if (entry.value("id", std::string()) == id) {
      return &entry;
    }
  }
  return nullptr;
}

// Whether a player has earned a catalog item: owned by everyone, owned in the inventory,
// or granted by a level the player has reached.
bool isEarnedBy(const json& state, const std::string& id) {
  // An id outside the catalog is not earned, even if a level or an inventory names it. The check
  // also guards the dereference below.
  const json* item = pack().item(id);
  if (item == nullptr) {
    return false;
  }
  if (hasEvent(*item, "player_created") || inventoryEntry(state, id) != nullptr) {
    return true;
  }
  // Level rewards need not be in the inventory: a player holds what the reached levels grant. With
  // level 2 reached, the rewards of levels 0, 1 and 2 count, and the loop stops at level 3. The
  // stop relies on ids rising in list order, which the levels test checks.
  const std::int64_t level = levelOf(statistic(state, "total_points"));
  for (const auto& entry : section("levels.total_points")) {
    if (entry.value("id", std::int64_t{0}) > level) {
      break;
    }
    const auto rewards = entry.value("rewards", std::vector<std::string>());
    if (std::find(rewards.begin(), rewards.end(), id) != rewards.end()) {
      return true;
    }
  }
  return false;
}

// A day without a year, ordered by month and then by day. 12/22 <= 1/5 is false and 1/5 <= 12/22
// is true, so a window over the new year shows up as an end that comes before its start.
struct MonthDay {
  int month;
  int day;
  bool operator<=(const MonthDay& other) const {
    return month < other.month || (month == other.month && day <= other.day);
  }
};

// Reference day of the pack: the active season must be running on it.
constexpr MonthDay DEMO_DAY{12, 22};

// Returns the first date of the given type, "start" or "end". A missing month or day becomes 0,
// which isValidDate() then refuses; a missing type gives no value, so callers must check before
// they dereference.
std::optional<MonthDay> seasonDate(const json& dates, const std::string& type) {
  for (const auto& date : dates) {
    if (date.value("type", std::string()) == type) {
      return MonthDay{date.value("month", 0), date.value("day", 0)};
    }
  }
  return std::nullopt;
}

bool isValidDate(const MonthDay& date) {
  // February has 29 days here because without a year a leap day cannot be ruled out. The month
  // range is tested before the table is read, and the && keeps an invalid month such as 0 or 13
  // from indexing outside it.
  static const int daysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= daysInMonth[date.month - 1];
}

// Season windows have no year; a window whose end is before its start runs over the new year.
bool windowContains(const MonthDay& start, const MonthDay& end, const MonthDay& day) {
  // Both ends belong to the window. For 12/1 to 1/15 the end lies before the start, so a day
  // counts when it is after the start or before the end: 12/22 and 1/10 are inside, 2/1 is not.
  // For 6/1 to 8/31 both conditions must hold, and 12/22 is outside.
  return start <= end ? (start <= day && day <= end) : (start <= day || day <= end);
}

// Codes may be written as text or as an integer and are compared as text. An integer cannot carry
// leading zeros: 7 becomes "7", which does not fill a component two characters wide, so such a
// code must be written as "07". Any other type gives no value.
std::optional<std::string> codeText(const json& id) {
  if (id.is_string()) {
    return id.get<std::string>();
  }
  if (id.is_number_integer()) {
    return std::to_string(id.get<std::int64_t>());
  }
  return std::nullopt;
}

// Finds the first component with the given name, or null. Tests use the null both ways: to demand
// a component for each perk slot and to refuse one beyond the last slot.
const json* component(const std::string& name) {
  for (const auto& entry : section("stringComponents.artifactSettings")) {
    if (entry.value("component", std::string()) == name) {
      return &entry;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Record shapes: every key a record uses is declared, with the declared JSON type.

enum class Kind {
  String,
  Integer,
  Boolean,
  Any,
  // Used for component codes, which codeText() later turns into text whichever way they are
  // written.
  StringOrInteger,
  // Asks only for an object; its members are not looked at.
  EmptyRecord,
  // A name that must be written as text. Enum below also accepts the position number, which would
  // not do for fields that the tests read as strings, since nlohmann throws when a number is read
  // as a string.
  Name,
  Enum,
  Record,
  RecordList,
  StringList,
  EnumList
};

// Declared ahead because the two types refer to each other: a field may point to the shape of a
// nested record, and a record holds a list of fields.
struct Record;
// One declared key of a record. The two pointers do not own anything; they refer to the constant
// shapes and name lists below, which live for the whole run.
struct Field {
  std::string key;
  Kind kind;
  bool required = false;
  // Must be set for Record and RecordList, because checkField() dereferences it without a test.
  // The helper functions below take care of that.
  const Record* record = nullptr;
  // Must be set for Name, Enum and EnumList, which checkField() dereferences in the same way; a
  // field written out by hand has to supply it.
  const std::vector<std::string>* names = nullptr;
};
// The name appears only in error messages. The fields are the full list of permitted keys: a key
// that is not among them is an error, so a new key in the pack has to be added to its shape too.
struct Record {
  std::string name;
  std::vector<Field> fields;
};

// These short builders keep the tables below readable. They leave the pointers null where the kind
// does not use them, and a field is optional unless the call says otherwise.
Field text(std::string key, bool required = false) { return {std::move(key), Kind::String, required}; }
Field integer(std::string key, bool required = false) { return {std::move(key), Kind::Integer, required}; }
Field boolean(std::string key) { return {std::move(key), Kind::Boolean}; }
Field anyValue(std::string key) { return {std::move(key), Kind::Any}; }
Field texts(std::string key, bool required = false) { return {std::move(key), Kind::StringList, required}; }
// Stores the address of the shape, so it must be given a lasting constant; a temporary Record
// would bind to the reference and leave a dangling pointer behind.
Field record(std::string key, const Record& shape, bool required = false) {
  return {std::move(key), Kind::Record, required, &shape};
}
Field records(std::string key, const Record& shape, bool required = false) {
  return {std::move(key), Kind::RecordList, required, &shape};
}
// Keeps a pointer to the name list as well, so the same rule applies: pass one of the constants
// below and not a list built in the call.
Field enumeration(std::string key, const std::vector<std::string>& names, bool required = false) {
  return {std::move(key), Kind::Enum, required, nullptr, &names};
}
// There is no required flag here, so a list of enumeration members may be left out of its record.
Field enumerations(std::string key, const std::vector<std::string>& names) {
  return {std::move(key), Kind::EnumList, false, nullptr, &names};
}

// Enumerations in member order (a number names the member at that position).
const std::vector<std::string> ITEM_CLASSES = {"achievement", "action", "elemental", "launcher", "loot",
                                               "mission",     "perk",   "skin",      "ultimate"};
// isEnumValue() accepts a string from this list or a number from 0 to 8, as there are nine names.
// Changing the length of such a list therefore changes which numbers pass, too.
const std::vector<std::string> CATEGORIES = {"fire",    "force",   "freeze", "inside", "lightning",
                                             "outside", "pinball", "fart",   "general"};
const std::vector<std::string> STATE_TYPES = {"available", "complete", "earned", "locked", "unearned", "unlocked"};
const std::vector<std::string> RARITIES = {"epic", "legendary", "common", "uncommon", "rare"};
const std::vector<std::string> AVATAR_TYPES = {"background", "foreground"};
const std::vector<std::string> DATE_TYPES = {"end", "start"};
const std::vector<std::string> REPEAT_TYPES = {"always", "daily", "never"};
const std::vector<std::string> REQUIRED_TYPES = {"all", "any"};
// The two classes a reward condition may name, a much smaller choice than the nine in
// ITEM_CLASSES.
const std::vector<std::string> CLASS_ITEMS = {"action", "mission"};

// Game configuration records.
const Record LOCALIZED_TEXT{"LocalizedText", {text("locale", true), text("name", true)}};
// Only the JSON types are checked here, so month 13 would pass; the season test checks the ranges
// through isValidDate().
const Record DATE{"Date", {enumeration("type", DATE_TYPES, true), integer("month", true), integer("day", true)}};
const Record WELCOME_MESSAGE{"WelcomeMessage", {text("title"), text("body"), text("signature"), text("image")}};
// The welcome message and its fields are optional as far as the shape goes. The season test is
// stricter and wants a title, a body and a signature for both locales.
const Record ACTIVE_SEASON_TEXT{"ActiveSeasonText",
                                {text("locale", true), text("name", true), record("welcomeMessage", WELCOME_MESSAGE)}};
const Record ACTIVE_SEASON{
    "ActiveSeason", {text("id", true), records("texts", ACTIVE_SEASON_TEXT, true), records("dates", DATE, true)}};
const Record AVATAR{
    "AvatarData",
    {text("id", true), enumeration("type", AVATAR_TYPES, true), text("url", true), records("texts", LOCALIZED_TEXT)}};
const Record NAME_PREFIX{"DefaultPlayerNamePrefix", {text("locale", true), texts("prefixes", true)}};
const Record ITEM_TYPE{"ItemType", {text("type"), texts("classes")}};
const Record LEADERBOARD_TEXTS{
    "LeaderboardTexts", {text("locale"), text("name"), text("aggregationMethod"), text("category"), text("timeRange")}};
const Record LEADERBOARD{"LeaderboardData",
                         {text("id", true), text("category"), boolean("isPrimary"), text("timeRange"),
                          text("aggregationMethod"), records("texts", LEADERBOARD_TEXTS)}};
// Rewards may be left out, as not each level has to grant something. The order of ids and minimums
// is outside the reach of a shape and is checked by the levels test.
const Record LEVEL{
    "Level", {integer("id", true), records("texts", LOCALIZED_TEXT), integer("minAmount", true), texts("rewards")}};
const Record LAND{"LandData", {text("id"), boolean("isDefault"), records("texts", LOCALIZED_TEXT)}};
const Record PERKS_PER_LEVEL{"PerksPerLevel", {integer("limit", true), integer("minLevel", true)}};
const Record LIMIT{"Limit",
                   {integer("playersPerMobileDevice", true), records("perksPerPlayerLevel", PERKS_PER_LEVEL, true),
                    integer("artifactSyncTTL", true)}};
const Record LOCALE{"Locale", {text("locale"), boolean("isDefault")}};
const Record NOMENCLATURE{"Nomenclature",
                          {text("locale"), text("artifact"), text("artifacts"), text("point"), text("points"),
                           text("quest"), text("quests"), text("skill"), text("skills")}};
const Record REPUBLISH{"RepublishStatistic", {text("source"), texts("republish")}};
// The value is text here, while an event's customData update further down declares an integer
// under the same key; the two shapes are not interchangeable.
const Record ITEM_CUSTOM_DATA{"ItemCustomData", {text("key"), text("value"), text("updateType")}};
const Record REPEAT_CRITERIA{"RepeatCriteria", {texts("itemIds")}};
const Record REWARD_STATISTICS{"RewardStatistics",
                               {text("id", true), record("repeatCriteria", REPEAT_CRITERIA), integer("amount"),
                                records("customData", ITEM_CUSTOM_DATA), enumeration("repeat", REPEAT_TYPES)}};
const Record REWARD_DETAIL{"RewardDetail",
                           {records("playerData", ITEM_CUSTOM_DATA), records("items", REWARD_STATISTICS),
                            records("statistics", REWARD_STATISTICS)}};
const Record ITEM_DATE_TIME{"ItemDateTime", {text("key"), text("value"), text("comparisonType")}};
const Record REWARD_ITEM_STATISTIC{"RewardItemStatistic", {text("id", true), integer("minAmount")}};
const Record REQUIRED_CLASS{
    "ItemClass",
    {enumeration("id", CLASS_ITEMS), record("dateTime", ITEM_DATE_TIME), records("customData", ITEM_CUSTOM_DATA)}};
const Record REQUIRED_ITEM{"RequiredItem",
                           {text("id", true), record("customData", ITEM_CUSTOM_DATA), integer("minAmount"),
                            record("dateTime", ITEM_DATE_TIME), text("withinSame")}};
const Record REQUIRED{"Required",
                      {enumeration("type", REQUIRED_TYPES), records("statistics", REWARD_ITEM_STATISTIC),
                       records("itemClasses", REQUIRED_CLASS), texts("seasons"),
                       records("requiredItems", REQUIRED_ITEM), records("playerData", ITEM_DATE_TIME)}};
// Both halves must be present even when one is empty: what the rule grants, and the conditions for
// it. The empty object passes because the fields of both nested shapes are optional.
const Record REWARD{"RewardData",
                    {text("id", true), record("reward", REWARD_DETAIL, true), record("required", REQUIRED, true)}};
const Record SEASON{
    "SeasonData",
    {text("id", true), records("texts", LOCALIZED_TEXT), records("dates", DATE, true), integer("priority")}};
const Record APP_TEXT{"TextsMobileAppText", {text("locale", true), text("localization", true)}};
const Record APP_TEXTS{"TextsMobileApp", {text("id", true), records("texts", APP_TEXT, true)}};
// The id is written out as a braced field since no builder covers the kind that takes text or an
// integer.
const Record COMPONENT_VALUE{"ComponentValue", {{"id", Kind::StringOrInteger, true}, text("value", true)}};
const Record STRING_COMPONENTS{"StringComponents",
                               {text("component", true), integer("startIndex", true), integer("length", true),
                                records("values", COMPONENT_VALUE, true)}};
// Keys such as "levels.total_points" are single keys that contain a dot, not paths into nested
// objects. The fields marked required are the ones whose absence is reported by the shape test; a
// missing optional section is accepted there, though a later test may still ask for its entries.
const Record TITLE_DATA{"TitleData",
                        {record("activeSeason", ACTIVE_SEASON, true),
                         records("images.avatars", AVATAR, true),
                         records("defaultPlayerNamePrefixes", NAME_PREFIX, true),
                         text("gameHostUrl"),
                         text("gameId"),
                         records("itemTypes", ITEM_TYPE),
                         records("leaderboards", LEADERBOARD),
                         records("levels.total_points", LEVEL, true),
                         text("land"),
                         records("lands", LAND),
                         records("limits", LIMIT, true),
                         text("locale"),
                         records("locales", LOCALE),
                         text("park"),
                         records("parks", LAND),
                         text("resort"),
                         records("resorts", LAND),
                         records("nomenclatures", NOMENCLATURE),
                         records("republishStatistics", REPUBLISH),
                         records("rewards.items", REWARD),
                         records("seasons", SEASON, true),
                         records("texts.mobileApp", APP_TEXTS, true),
                         records("texts.playerAssistanceTool", APP_TEXTS),
                         records("stringComponents.artifactSettings", STRING_COMPONENTS, true),
                         text("timeZone")}};

// Catalog records.
const Record AMOUNT_UPDATE{"AmountUpdate", {integer("amount"), text("type")}};
// Here the value must be an integer, in contrast to the text value of ItemCustomData.
const Record CUSTOM_DATA_UPDATE{"CustomDataUpdate", {text("key"), integer("value"), text("type")}};
const Record ITEM_EVENT{
    "ItemEvent",
    {text("id", true), record("amountUpdate", AMOUNT_UPDATE), records("customDataUpdates", CUSTOM_DATA_UPDATE)}};
const Record TEXT_DETAIL{"TextDetail",
                         {text("locale", true), text("name", true), text("summary"), text("detail"), text("rewardInfo"),
                          enumeration("rarity", RARITIES)}};
// The id and the type are separate: tests look for the ids 0, 1 and 2 when they check visible
// items, and for the type "unlocked" when they check level rewards.
const Record STATE{"State",
                   {texts("images"), integer("id", true), enumeration("type", STATE_TYPES, true),
                    records("texts", TEXT_DETAIL, true)}};
const Record MOBILE_APP{"MobileApp", {integer("order", true)}};
const Record CUSTOM_DATA{"CustomData",
                         {enumerations("categories", CATEGORIES), record("mobileApp", MOBILE_APP),
                          records("events", ITEM_EVENT), records("states", STATE)}};
// The class must be a name and not a number because itemsOfClass() and the catalog index read it
// as a string. The three fields of kind EmptyRecord accept an object with whatever content.
const Record CATALOG_ITEM{"CatalogItem",
                          {{"class", Kind::Name, true, nullptr, &ITEM_CLASSES},
                           text("id", true),
                           {"bundle", Kind::EmptyRecord},
                           {"container", Kind::EmptyRecord},
                           {"consumable", Kind::EmptyRecord},
                           text("catalogVersion"),
                           text("displayName", true),
                           text("description"),
                           record("customData", CUSTOM_DATA, true),
                           boolean("canBecomeCharacter"),
                           boolean("isStackable"),
                           boolean("isTradable"),
                           boolean("isLimitedEdition"),
                           integer("initialLimitedEditionCount")}};

// Player records.
const Record STATISTIC{"StatisticKeyValue", {text("id", true), integer("amount", true), integer("version")}};
// The value may have more or less any type because its meaning depends on the key: a selection
// entry holds an array of item ids, and an inventory item's "state" holds an integer. Only null is
// refused.
const Record KEY_VALUE{"KeyValueData",
                       {text("key", true), anyValue("value"), integer("lastUpdated"), integer("version")}};
const Record INVENTORY_ITEM{"InventoryItem",
                            {{"class", Kind::Name, true, nullptr, &ITEM_CLASSES},
                             text("id", true),
                             integer("count"),
                             text("created"),
                             text("instanceId"),
                             text("name"),
                             records("customData", KEY_VALUE)}};
const Record SYNC_CONTROL{"SyncControl", {integer("pulled"), integer("updated"), text("remoteUpdated")}};
const Record METADATA{"PlayerStateMetadata", {text("gameId"), text("publisherId")}};
// playerId is required here as well as in the enclosing player record; the identity test checks
// that both agree.
const Record PLAYER_STATE{"PlayerState",
                          {text("displayName", true), text("avatarURL", true), records("statistics", STATISTIC, true),
                           records("inventoryItems", INVENTORY_ITEM, true), integer("gameProviderObjectVersion"),
                           text("_id"), text("playerId", true), texts("artifactIds", true),
                           record("syncControl", SYNC_CONTROL), records("playerData", KEY_VALUE, true), texts("tags"),
                           records("currencies", STATISTIC), record("metadata", METADATA)}};
const Record PLAYER{"player",
                    {text("playerId", true), text("sessionToken", true), record("state", PLAYER_STATE, true),
                     texts("followees", true)}};

// Guest records.
const Record WEARABLE{"TalerisWearable",
                      {text("wearable_id", true), text("wearable_type", true), {"last_modified", Kind::Integer, true}}};
const Record GUEST{"guest", {text("talerisId", true), records("wearables", WEARABLE, true)}};

// Declared ahead because checkField() and checkRecord() call each other to walk down nested
// records.
void checkRecord(const json& value, const Record& shape, const std::string& path, std::vector<std::string>& errors);

// Accepts a member by its exact name or by its position. With the two names of AVATAR_TYPES,
// "background", 0 and 1 pass, while "Background", 2, -1 and 1.0 do not; the last is a
// floating-point number to the JSON library.
bool isEnumValue(const json& value, const std::vector<std::string>& names) {
  if (value.is_string()) {
    return std::find(names.begin(), names.end(), value.get<std::string>()) != names.end();
  }
  if (value.is_number_integer()) {
    // The size is converted to a signed number for the comparison, so that no negative value is
    // turned into a huge unsigned one.
    const auto number = value.get<std::int64_t>();
    return number >= 0 && number < static_cast<std::int64_t>(names.size());
  }
  return false;
}

// Adds a message for each problem and carries on instead of throwing, so that one run lists
// everything wrong in a file. The path names the spot, for example "$.limits[0].artifactSyncTTL:
// expected an integer".
void checkField(const json& value, const Field& field, const std::string& path, std::vector<std::string>& errors) {
  const auto fail = [&](const std::string& what) { errors.push_back(path + ": " + what); };
  switch (field.kind) {
    case Kind::String:
      if (!value.is_string()) fail("expected a string");
      break;
    case Kind::Integer:
      if (!value.is_number_integer()) fail("expected an integer");
      break;
    case Kind::Boolean:
      if (!value.is_boolean()) fail("expected a boolean");
      break;
    // A value of unknown type still has to be there: null is treated as missing.
    case Kind::Any:
      if (value.is_null()) fail("expected a value, not null");
      break;
    case Kind::StringOrInteger:
      if (!value.is_string() && !value.is_number_integer()) fail("expected a string or an integer");
      break;
    case Kind::EmptyRecord:
      if (!value.is_object()) fail("expected an object");
      break;
    case Kind::Name:
      // The string test comes first, since isEnumValue() alone would let a position number
      // through.
      if (!value.is_string() || !isEnumValue(value, *field.names)) fail("not one of the known names: " + value.dump());
      break;
    case Kind::Enum:
      if (!isEnumValue(value, *field.names)) fail("not an enumeration member: " + value.dump());
      break;
    // The path is passed on unchanged because it already ends in this field's key; checkRecord()
    // adds the next one.
    case Kind::Record: checkRecord(value, *field.record, path, errors); break;
    // The three list kinds share the array check and the numbering of elements. An empty array is
    // valid for each of them, so a test that needs entries has to ask for them itself.
    case Kind::RecordList:
    case Kind::StringList:
    case Kind::EnumList:
      if (!value.is_array()) {
        fail("expected an array");
        break;
      }
      for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string elementPath = path + "[" + std::to_string(i) + "]";
        const json& element = value[i];
        if (field.kind == Kind::RecordList) {
          checkRecord(element, *field.record, elementPath, errors);
        } else if (field.kind == Kind::StringList && !element.is_string()) {
          errors.push_back(elementPath + ": expected a string");
        } else if (field.kind == Kind::EnumList && !isEnumValue(element, *field.names)) {
          errors.push_back(elementPath + ": not an enumeration member: " + element.dump());
        }
      }
      break;
  }
}

// Works in two passes. The first walks the keys in the document and reports undeclared ones and
// wrong types; the second walks the declared fields and reports required ones that are absent. A
// misspelled required key therefore gives two messages, one from each pass.
void checkRecord(const json& value, const Record& shape, const std::string& path, std::vector<std::string>& errors) {
  // Without an object there are no keys to walk, so one message is enough and the function
  // returns.
  if (!value.is_object()) {
    errors.push_back(path + ": expected a " + shape.name + " object");
    return;
  }
  for (const auto& [key, member] : value.items()) {
    // The capture gives the structured binding a name of its own, because C++17 does not allow a
    // lambda to capture a structured binding directly.
    const auto field = std::find_if(shape.fields.begin(), shape.fields.end(),
                                    [&key = key](const Field& f) { return f.key == key; });
    if (field == shape.fields.end()) {
      errors.push_back(path + ": key \"" + key + "\" is not a field of " + shape.name);
    } else {
      checkField(member, *field, path + "." + key, errors);
    }
  }
  for (const auto& field : shape.fields) {
    // Only presence matters here: a required key with the value null is present and has been
    // refused by its type check in the first pass.
    if (field.required && !value.contains(field.key)) {
      errors.push_back(path + ": " + shape.name + " lacks \"" + field.key + "\"");
    }
  }
}

// ---------------------------------------------------------------------------
// Files and record shapes

struct PackFile {
  std::string name;
  // Also decides how the shape is applied: once to the whole document, or to each element of the
  // array.
  bool isArray;
  const Record* element;  // shape of the document (object) or of each element (array)
};

// GoogleTest finds this overload through the argument's namespace and prints the file name for a
// parameter; otherwise it would fall back to a dump of the object's bytes.
void PrintTo(const PackFile& file, std::ostream* out) { *out << file.name; }

class PackFileTest : public ::testing::TestWithParam<PackFile> {};

// Loads the file afresh instead of through pack(), so a broken file is reported under its own name
// and does not depend on the other four.
TEST_P(PackFileTest, ParsesAsTheExpectedDocument) {
  const PackFile& file = GetParam();
  json document;
  // The document is declared before this line because the macro puts the statement in a block of
  // its own. ASSERT stops the test, as the checks below would otherwise look at a null document.
  ASSERT_NO_THROW(document = loadJson(file.name));
  EXPECT_EQ(document.is_array(), file.isArray);
  EXPECT_EQ(document.is_object(), !file.isArray);
  EXPECT_FALSE(document.empty());
}

TEST_P(PackFileTest, RecordsUseOnlyDeclaredKeysWithDeclaredTypes) {
  const PackFile& file = GetParam();
  const json document = loadJson(file.name);
  std::vector<std::string> errors;
  if (file.isArray) {
    // Indexing something that is not an array would throw, so the test stops here with a clear
    // message instead.
    ASSERT_TRUE(document.is_array());
    for (std::size_t i = 0; i < document.size(); ++i) {
      // Paths for array files start with the position, as in "[3].id", while those for a single
      // object start with "$".
      checkRecord(document[i], *file.element, "[" + std::to_string(i) + "]", errors);
    }
  } else {
    checkRecord(document, *file.element, "$", errors);
  }
  EXPECT_TRUE(errors.empty()) << join(errors);
}

INSTANTIATE_TEST_SUITE_P(ContentPack, PackFileTest,
                         ::testing::Values(PackFile{"title-data.json", false, &TITLE_DATA},
                                           PackFile{"catalog.json", true, &CATALOG_ITEM},
                                           PackFile{"players.json", true, &PLAYER},
                                           PackFile{"guests.json", true, &GUEST}),
                         [](const ::testing::TestParamInfo<PackFile>& info) {
                           // GoogleTest permits only letters, digits and underscores in these
                           // names, so the extension and the hyphens go: "title-data.json" becomes
                           // "titledata".
                           std::string name = info.param.name.substr(0, info.param.name.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// Tests the checker itself, since a checker that reports nothing would let the file tests above
// pass whatever the pack holds. Each of the bad documents differs from the good one in one
// respect, and the expected result is simply whether there are errors.
TEST(RecordShapes, CheckerRejectsUndeclaredKeysWrongTypesAndMissingFields) {
  struct Case {
    const char* what;
    const char* document;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"complete wearable", R"({"wearable_id":"w","wearable_type":"card","last_modified":1})", true},
      {"misspelled key", R"({"wearable_id":"w","wearable_type":"card","lastModified":1})", false},
      {"number as text", R"({"wearable_id":"w","wearable_type":"card","last_modified":"1"})", false},
      {"missing id", R"({"wearable_type":"card","last_modified":1})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> errors;
    checkRecord(json::parse(c.document), WEARABLE, "$", errors);
    EXPECT_EQ(errors.empty(), c.valid) << join(errors);
  }
  std::vector<std::string> errors;
  // Locale and name are present and the other text fields are optional, so the unknown rarity is
  // the one thing that can cause an error here.
  checkRecord(json::parse(R"({"locale":"en-US","name":"x","rarity":"mythic"})"), TEXT_DETAIL, "$", errors);
  EXPECT_FALSE(errors.empty()) << "an unknown rarity name must be refused";
}

// ---------------------------------------------------------------------------
// Text keys and localized texts

TEST(TextKeys, ListIsSortedUniqueAndWellFormed) {
  const auto& keys = pack().textKeys;
  ASSERT_FALSE(keys.empty());
  // Demands at least one dot with a non-empty part on both sides: "status.timeout" passes, while
  // "status", "status." and an empty line do not.
  static const std::regex keyPattern(R"([A-Za-z0-9_]+(\.[A-Za-z0-9_]+)+)");
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(std::regex_match(key, keyPattern)) << "not a dotted text key";
    EXPECT_EQ(key.find('{'), std::string::npos) << "families are listed by their concrete keys";
  }
  // The order is plain byte order and not numeric, so "loading.text.10" must stand before
  // "loading.text.2", and upper-case letters before lower-case ones.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Comparing neighbours is enough because equal keys stand side by side in a sorted list.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "duplicate key";
}

TEST(TextKeys, EveryListedKeyHasTextInBothLocales) {
  for (const auto& key : pack().textKeys) {
    SCOPED_TRACE(key);
    const json* entry = textEntry(key);
    // Stops the whole test at the first missing key, because the entry is dereferenced below.
    ASSERT_NE(entry, nullptr) << "key missing from texts.mobileApp";
    for (const auto& locale : LOCALES) {
      const auto value = localization(*entry, locale);
      ASSERT_TRUE(value.has_value()) << "no " << locale << " text";
      EXPECT_FALSE(value->empty()) << locale;
    }
  }
}

// The reverse of the previous test: that one finds listed keys without a text, this one finds
// texts whose key is not listed. Together they make the list and the configuration hold the same
// keys.
TEST(TextKeys, ConfigurationHoldsExactlyTheListedKeysOnce) {
  std::multiset<std::string> configured;
  for (const auto& entry : section("texts.mobileApp")) {
    configured.insert(entry.value("id", std::string()));
  }
  std::vector<std::string> duplicates;
  std::vector<std::string> unlisted;
  const std::set<std::string> listed(pack().textKeys.begin(), pack().textKeys.end());
  // Walks the distinct keys, so one that occurs three times is reported once; the multiset still
  // holds the number of occurrences.
  for (const auto& key : std::set<std::string>(configured.begin(), configured.end())) {
    if (configured.count(key) > 1) duplicates.push_back(key);
    if (listed.count(key) == 0) unlisted.push_back(key);
  }
  EXPECT_TRUE(duplicates.empty()) << "only the first entry of a key is ever read:\n" << join(duplicates);
  EXPECT_TRUE(unlisted.empty()) << "keys no screen reads (misspelt?):\n" << join(unlisted);
}

TEST(TextKeys, KeyFamiliesHaveTheirConcreteEntries) {
  // Adds up to 29 keys: "status.timeout", an "error." and a "status." key for each of seven codes,
  // and 14 loading messages. They are spelled out because a key put together at run time cannot be
  // found by its full name in the list of a family.
  std::vector<std::string> expected = {"status.timeout"};
  for (const char* code : {"0", "400", "401", "403", "404", "500", "503"}) {
    expected.push_back(std::string("error.") + code);
    expected.push_back(std::string("status.") + code);
  }
  for (int n = 1; n <= 14; ++n) {  // the loading screen rotates 14 messages
    expected.push_back("loading.text." + std::to_string(n));
  }
  const std::set<std::string> listed(pack().textKeys.begin(), pack().textKeys.end());
  for (const auto& key : expected) {
    SCOPED_TRACE(key);
    // Checks the list and the configuration separately, so a failure shows which of the two lacks
    // the key.
    EXPECT_EQ(listed.count(key), 1U);
    EXPECT_NE(textEntry(key), nullptr);
  }
}

TEST(Texts, EachEntryHasOneNonEmptyTextPerLocale) {
  for (const char* sectionKey : {"texts.mobileApp", "texts.playerAssistanceTool"}) {
    for (const auto& entry : section(sectionKey)) {
      const std::string key = entry.value("id", std::string());
      SCOPED_TRACE(std::string(sectionKey) + " " + key);
      // A multiset, so that two texts of one locale are noticed; a plain set would hide the
      // second.
      std::multiset<std::string> locales;
      for (const auto& text : entry.value("texts", json::array())) {
        locales.insert(text.value("locale", std::string()));
        const std::string value = text.value("localization", std::string());
        EXPECT_FALSE(value.empty());
        EXPECT_EQ(value.find_first_not_of(" \t\n"), 0U) << "leading blank";
        // A text of nothing but blanks fails both this and the check above, as the search finds no
        // position. For an empty text size() - 1 wraps around to the same value as "not found", so
        // this line passes and the emptiness check is the one that reports it.
        EXPECT_EQ(value.find_last_not_of(" \t\n"), value.size() - 1) << "trailing blank";
      }
      EXPECT_EQ(locales, std::multiset<std::string>(LOCALES.begin(), LOCALES.end()));
    }
  }
}

// Placeholders the screens fill, per key; every other key must hold none.
const std::map<std::string, std::set<std::string>> PLACEHOLDERS = {
    {"all.misc.pop.reward", {"reward"}},
    {"all.switch.header.welcome", {"playerId"}},
    {"blaster.sync.pop.synced", {"playerId"}},
    {"home.level.pop.header", {"playerId"}},
    {"home.main.header.hello", {"playerId"}},
    {"home.notifications.button.achievement", {"achievement"}},
    {"home.notifications.button.launcher", {"standardLauncher"}},
    {"home.notifications.button.loot", {"loot"}},
    {"home.notifications.button.missionComplete", {"mission"}},
    {"home.notifications.button.missionUnlocked", {"mission"}},
    {"home.notifications.button.newAllTimeBest", {"score"}},
    {"home.notifications.button.newScore", {"score"}},
    {"home.notifications.button.perk", {"perk"}},
    {"home.notifications.button.playerLevelUp", {"level"}},
    {"home.notifications.button.ultimate", {"ultimateLauncher"}},
    {"home.score.pop.header", {"playerId"}},
    {"lab.perks.error.deselect", {"num"}},
    {"lab.perks.msg.perkSlotLocked", {"level"}},
    {"loot.all.pop.alreadyFound", {"date"}},
    {"loot.outside.pop.detail", {"loot"}},
    {"missions.all.pop.attempts", {"num"}},
    {"missions.all.pop.completions", {"num"}},
    {"options.followOtherPlayers.txt.following", {"num"}},
    {"rank.main.header.seasonal", {"SEASONAL"}},
    {"rank.main.tab.seasonal", {"SEASONAL"}},
};

TEST(Texts, PlaceholdersAreTheOnesTheScreensFillInBothLocales) {
  for (const auto& entry : section("texts.mobileApp")) {
    const std::string key = entry.value("id", std::string());
    SCOPED_TRACE(key);
    // Keys outside the table get an empty set, so a placeholder in a text that no screen fills
    // fails the test.
    const auto expected = PLACEHOLDERS.count(key) != 0 ? PLACEHOLDERS.at(key) : std::set<std::string>();
    // A missing locale is read as an empty text without placeholders. If the other locale has
    // some, the comparison below reports the difference.
    const auto english = placeholders(localization(entry, ENGLISH).value_or(""));
    const auto spanish = placeholders(localization(entry, SPANISH).value_or(""));
    EXPECT_EQ(english, spanish) << "locales differ in placeholders";
    EXPECT_EQ(english, expected);
  }
  // Walks the table in the other direction, so an entry left behind after its key was renamed or
  // removed is caught too.
  for (const auto& [key, names] : PLACEHOLDERS) {
    EXPECT_NE(textEntry(key), nullptr) << key;
  }
}

// ---------------------------------------------------------------------------
// Game configuration

TEST(TitleData, SectionsSitUnderTheirLiteralDottedKeys) {
  const json& title = pack().titleData;
  for (const char* key : {"images.avatars", "levels.total_points", "texts.mobileApp",
                          "stringComponents.artifactSettings", "rewards.items", "texts.playerAssistanceTool"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(title.contains(key));
    EXPECT_TRUE(title.at(key).is_array());
  }
  // The lookup takes the whole dotted name as one key, so levels stored as {"levels":
  // {"total_points": []}} would not be found. The test refuses such parent objects instead of
  // letting their content go unread.
  for (const char* nested : {"images", "levels", "texts", "stringComponents", "rewards"}) {
    EXPECT_FALSE(title.contains(nested)) << "a nested \"" << nested << "\" object is never read";
  }
  // A missing locale is taken as en-US and passes; a present one must be among the locales that
  // have texts.
  const std::string locale = title.value("locale", ENGLISH);
  EXPECT_NE(std::find(LOCALES.begin(), LOCALES.end(), locale), LOCALES.end()) << "texts exist only for en-US and es-ES";
}

// levelOf() and isEarnedBy() stop at the first level beyond the player's, so they give right
// answers only for the order that is checked here.
TEST(TitleData, LevelsAscendFromZeroAndGrantCatalogItems) {
  const json& levels = section("levels.total_points");
  ASSERT_FALSE(levels.empty());
  std::size_t withRewards = 0;
  // Starts below zero so that the first level may have a minimum of 0. A level without a minimum
  // is read as -1 and fails, since it is not greater than what came before.
  std::int64_t previousMinimum = -1;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const json& level = levels[i];
    SCOPED_TRACE("level at position " + std::to_string(i));
    // Ties the id to the position: the third entry must have id 2. A gap, a repeat or a missing
    // id, read as -1, fails.
    EXPECT_EQ(level.value("id", std::int64_t{-1}), static_cast<std::int64_t>(i)) << "ids count up from 0";
    const auto minimum = level.value("minAmount", std::int64_t{-1});
    EXPECT_GT(minimum, previousMinimum) << "minimums must rise in list order";
    previousMinimum = minimum;
    std::set<std::string> names;
    for (const auto& text : level.value("texts", json::array())) names.insert(text.value("locale", std::string()));
    EXPECT_EQ(names, std::set<std::string>(LOCALES.begin(), LOCALES.end()));
    const auto rewards = level.value("rewards", std::vector<std::string>());
    withRewards += rewards.empty() ? 0 : 1;
    for (const auto& reward : rewards) {
      SCOPED_TRACE(reward);
      // Needed beside the next check, because an id outside the catalog has an empty class and
      // would pass as "not an action".
      EXPECT_NE(pack().item(reward), nullptr) << "reward not in the catalog";
      EXPECT_NE(pack().itemClass(reward), "action") << "hidden items are no level rewards";
    }
  }
  // at(0) cannot be out of range here, as the test has stopped above if the list is empty.
  EXPECT_EQ(levels.at(0).value("minAmount", std::int64_t{-1}), 0) << "every player starts at level 0";
  EXPECT_GE(withRewards, 10U);
}

TEST(TitleData, LimitsFitTheLargestGuestAndThePerkSlots) {
  ASSERT_FALSE(section("limits").empty());
  const json& limit = firstLimit();
  // The largest number of wearables that one guest has; guests with 1, 6 and 3 give 6, and the
  // device limit must then be at least 6.
  std::size_t largestGuest = 0;
  for (const auto& guest : pack().guests) {
    largestGuest = std::max(largestGuest, guest.value("wearables", json::array()).size());
  }
  EXPECT_GE(limit.value("playersPerMobileDevice", std::int64_t{0}), static_cast<std::int64_t>(largestGuest))
      << "every wearable of a guest must fit on one device";
  EXPECT_GT(limit.value("artifactSyncTTL", std::int64_t{0}), 0);

  // value() returns a temporary; binding it to a const reference keeps it alive to the end of the
  // test.
  const json& perSlots = limit.value("perksPerPlayerLevel", json::array());
  ASSERT_FALSE(perSlots.empty());
  std::int64_t previousLevel = -1;
  // Starts at 0, so the first limit must be at least 1. Both columns must rise strictly, which
  // also makes perkLimit() grow with the level.
  std::int64_t previousLimit = 0;
  for (const auto& entry : perSlots) {
    EXPECT_GT(entry.value("minLevel", std::int64_t{-1}), previousLevel);
    EXPECT_GT(entry.value("limit", std::int64_t{0}), previousLimit);
    previousLevel = entry.value("minLevel", std::int64_t{-1});
    previousLimit = entry.value("limit", std::int64_t{0});
  }
  EXPECT_GE(perkLimit(0), 1) << "a new player has a perk slot";
  // After the loop previousLimit holds the last and therefore largest limit. If it is 4, the
  // components perk1 to perk4 must exist, and the check after this loop refuses a perk5, which no
  // level could ever use.
  for (std::int64_t slot = 1; slot <= previousLimit; ++slot) {
    EXPECT_NE(component("perk" + std::to_string(slot)), nullptr) << "perk slot " << slot << " has no code component";
  }
  EXPECT_EQ(component("perk" + std::to_string(previousLimit + 1)), nullptr)
      << "a code component for an unreachable slot";
}

TEST(TitleData, AvatarsAreTwoCharacterIdsWhoseArtIsTheirId) {
  // Ids are kept per type, so a foreground and a background may share an id, but two of the same
  // type may not.
  std::map<std::string, std::set<std::string>> idsByType;
  for (const auto& avatar : section("images.avatars")) {
    const std::string id = avatar.value("id", std::string());
    const std::string type = avatar.value("type", std::string());
    SCOPED_TRACE(type + " " + id);
    // The fixed length is what lets a player's avatar code be cut in two: it is a foreground id
    // followed by a background id, four characters in all.
    EXPECT_EQ(id.size(), 2U);
    EXPECT_TRUE(idsByType[type].insert(id).second) << "duplicate id";
    // Pickers show "Avatars/<kind>/" + url, player and leaderboard rows "Avatars/<kind>/" + id.
    EXPECT_EQ(avatar.value("url", std::string()), id);
  }
  EXPECT_FALSE(idsByType["foreground"].empty());
  EXPECT_FALSE(idsByType["background"].empty());
}

// Counts characters and not bytes, so an accented letter in a Spanish prefix takes one place.
// Eight characters and seven digits come to exactly 15; a prefix of nine would reach 16.
TEST(TitleData, NamePrefixesLeaveRoomForTheGeneratedDigits) {
  std::set<std::string> locales;
  for (const auto& entry : section("defaultPlayerNamePrefixes")) {
    locales.insert(entry.value("locale", std::string()));
    const auto prefixes = entry.value("prefixes", std::vector<std::string>());
    EXPECT_FALSE(prefixes.empty());
    for (const auto& prefix : prefixes) {
      SCOPED_TRACE(prefix);
      EXPECT_GE(utf8Length(prefix), 1U);
      EXPECT_LE(utf8Length(prefix), 8U) << "prefix + 7 digits must fit the 15-character name field";
    }
  }
  EXPECT_EQ(locales, std::set<std::string>(LOCALES.begin(), LOCALES.end()));
}

TEST(TitleData, ActiveSeasonRunsOnTheDemoDayAndAPastSeasonExists) {
  // The key is required by the shape, and at() throws if it is missing, which fails the test at
  // this line.
  const json& active = pack().titleData.at("activeSeason");
  const auto start = seasonDate(active.at("dates"), "start");
  const auto end = seasonDate(active.at("dates"), "end");
  // Both dates are dereferenced below, so a season without a start or an end has to stop the test
  // here.
  ASSERT_TRUE(start && end);
  EXPECT_TRUE(isValidDate(*start) && isValidDate(*end));
  EXPECT_TRUE(windowContains(*start, *end, DEMO_DAY));
  // The first day must not come before the last within the year. That makes windowContains() take
  // its second branch, so the demo season also exercises the case that crosses the new year.
  EXPECT_TRUE(*end <= *start) << "the demo season runs over the new year (2026 into 2027)";
  for (const auto& locale : LOCALES) {
    SCOPED_TRACE(locale);
    // The search covers the texts of the active season itself; the iterator is checked against the
    // end before it is used.
    const auto text = std::find_if(active.at("texts").begin(), active.at("texts").end(),
                                   [&](const json& t) { return t.value("locale", std::string()) == locale; });
    ASSERT_NE(text, active.at("texts").end());
    EXPECT_FALSE(text->value("name", std::string()).empty());
    const json message = text->value("welcomeMessage", json::object());
    for (const char* field : {"title", "body", "signature"}) {
      EXPECT_FALSE(message.value(field, std::string()).empty()) << field;
    }
  }

  // The active season appears twice in the configuration, on its own and in the list of seasons,
  // and the loop makes sure that the two copies agree.
  bool activeListed = false;
  std::size_t pastSeasons = 0;
  std::set<std::string> ids;
  for (const auto& season : section("seasons")) {
    const std::string id = season.value("id", std::string());
    SCOPED_TRACE(id);
    EXPECT_TRUE(ids.insert(id).second) << "duplicate season id";
    const auto from = seasonDate(season.at("dates"), "start");
    const auto to = seasonDate(season.at("dates"), "end");
    ASSERT_TRUE(from && to);
    EXPECT_TRUE(isValidDate(*from) && isValidDate(*to));
    if (id == active.value("id", std::string())) {
      activeListed = true;
      // Compares the dates as JSON arrays, element by element, so start and end must also be
      // listed in the same order in both places.
      EXPECT_EQ(season.at("dates"), active.at("dates"));
    } else {
      // Other seasons must not contain the demo day, or it would be unclear which one is running.
      // Each of them therefore counts as past.
      EXPECT_FALSE(windowContains(*from, *to, DEMO_DAY)) << "two seasons running at once";
      ++pastSeasons;
    }
  }
  EXPECT_TRUE(activeListed);
  EXPECT_GE(pastSeasons, 1U);
}

TEST(TitleData, RewardRulesReferenceKnownItemsStatisticsAndSeasons) {
  // The names a reward condition may refer to. A misspelled one would be read as a statistic the
  // player does not have, with the value 0.
  const std::set<std::string> statistics = {"total_points", "best_points", "last_points", "daily_points",
                                            "seasonal_points"};
  std::set<std::string> seasons;
  for (const auto& season : section("seasons")) seasons.insert(season.value("id", std::string()));
  // Gathers what the rules grant, for the reverse check at the end: a catalog achievement that no
  // rule grants could not be won.
  std::set<std::string> granted;
  for (const auto& rule : section("rewards.items")) {
    SCOPED_TRACE(rule.value("id", std::string()));
    const json reward = rule.value("reward", json::object());
    const json required = rule.value("required", json::object());
    // Each rule is checked for references in both halves: the granted items here, then the
    // required items, statistics and seasons below.
    for (const auto& item : reward.value("items", json::array())) {
      const std::string id = item.value("id", std::string());
      EXPECT_NE(pack().item(id), nullptr) << id;
      granted.insert(id);
    }
    for (const auto& item : required.value("requiredItems", json::array())) {
      EXPECT_NE(pack().item(item.value("id", std::string())), nullptr) << item.dump();
    }
    for (const auto& stat : required.value("statistics", json::array())) {
      EXPECT_EQ(statistics.count(stat.value("id", std::string())), 1U) << stat.dump();
    }
    for (const auto& season : required.value("seasons", std::vector<std::string>())) {
      EXPECT_EQ(seasons.count(season), 1U) << season;
    }
  }
  for (const auto* trophy : itemsOfClass("achievement")) {
    EXPECT_EQ(granted.count(trophy->value("id", std::string())), 1U)
        << trophy->value("id", std::string()) << " has no rule that awards it";
  }
}

// ---------------------------------------------------------------------------
// Catalog

TEST(Catalog, IdsAreUnique) {
  // A duplicate would otherwise go unnoticed, because the id index keeps the first entry and
  // item() would not show the second. An item without an id counts as an empty id, so two of those
  // clash as well.
  std::set<std::string> ids;
  for (const auto& item : pack().catalog) {
    EXPECT_TRUE(ids.insert(item.value("id", std::string())).second) << item.value("id", std::string());
  }
}

// Lower bounds per class, not exact numbers, so items can be added freely. One count is given for
// each of the nine classes; together they ask for at least 47 items.
TEST(Catalog, EveryItemClassMeetsItsMinimumCount) {
  const std::vector<std::pair<std::string, std::size_t>> minimums = {
      {"achievement", 8}, {"action", 1}, {"elemental", 3}, {"launcher", 4}, {"loot", 6},
      {"mission", 5},     {"perk", 8},   {"skin", 9},      {"ultimate", 3}};
  for (const auto& [itemClass, minimum] : minimums) {
    SCOPED_TRACE(itemClass);
    EXPECT_GE(itemsOfClass(itemClass).size(), minimum);
  }
}

TEST(Catalog, NamedDefaultsExistAndBelongToEveryPlayer) {
  const std::vector<std::pair<std::string, std::string>> defaults = {
      {"elementalForce", "elemental"}, {"launcherGeneral", "launcher"}, {"ultimateGeneral", "ultimate"},
      {"skinBananaBomb", "skin"},      {"skinFartCloud", "skin"},       {"skinPinballer", "skin"}};
  // Collects the family of each default skin. The comparison at the end then shows that the three
  // default skins cover three different families.
  std::set<std::string> defaultSkinFamilies;
  for (const auto& [id, itemClass] : defaults) {
    SCOPED_TRACE(id);
    const json* item = pack().item(id);
    // Stops the test if a default is missing, since the item is dereferenced in the lines that
    // follow.
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->value("class", std::string()), itemClass);
    EXPECT_TRUE(hasEvent(*item, "player_created")) << "a default must be usable by a brand-new player";
    if (itemClass == "skin" && !categoriesOf(*item).empty()) defaultSkinFamilies.insert(categoriesOf(*item).front());
  }
  // The extra parentheses keep the preprocessor from reading the commas inside the braces as
  // further macro arguments.
  EXPECT_EQ(defaultSkinFamilies, (std::set<std::string>{"general", "fart", "pinball"}));
}

TEST(Catalog, SkinFamiliesMatchTheirLaunchers) {
  std::map<std::string, std::size_t> skinsPerFamily;
  for (const auto* skin : itemsOfClass("skin")) {
    const auto categories = categoriesOf(*skin);
    // front() on an empty list would be undefined behaviour, so a skin without a category stops
    // the test here.
    ASSERT_FALSE(categories.empty()) << skin->value("id", std::string());
    ++skinsPerFamily[categories.front()];  // the Lab reads a skin's family from its first category
  }
  for (const char* family : {"general", "fart", "pinball"}) {
    SCOPED_TRACE(family);
    // operator[] gives 0 for a family that no skin belongs to, so the comparison fails with a
    // count instead of throwing.
    EXPECT_GE(skinsPerFamily[family], 3U);
    // Builds the id of the launcher from the family, for example "launcherPinball" for pinball.
    // The class is compared, so an item of that name but of another class fails too.
    EXPECT_EQ(pack().itemClass("launcher" + upperFirst(family)), "launcher") << "no launcher wears this family";
  }
  // A launcher's skins are the family named by its id without "launcher", lower-cased.
  std::set<std::string> wornFamilies;
  for (const auto* launcher : itemsOfClass("launcher")) {
    std::string rest = launcher->value("id", std::string());
    // Removes each occurrence of "launcher", which is 8 characters long. "launcherFart" becomes
    // "Fart" here and "fart" after the lower-casing below; "launcherFalcon" would give "falcon",
    // which counts only if some skin has that family.
    for (auto at = rest.find("launcher"); at != std::string::npos; at = rest.find("launcher")) rest.erase(at, 8);
    std::transform(rest.begin(), rest.end(), rest.begin(),
                   [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (skinsPerFamily.count(rest) != 0) wornFamilies.insert(rest);
  }
  // Looks from the side of the skins: a family that matches no launcher would be content that can
  // never be put on.
  for (const auto& [family, count] : skinsPerFamily) {
    EXPECT_EQ(wornFamilies.count(family), 1U) << "skins of family " << family << " fit no launcher";
  }
  // Strictly more launchers than worn families means that at least one launcher has no skins of
  // its own, a case the pack is meant to contain.
  EXPECT_GT(itemsOfClass("launcher").size(), wornFamilies.size()) << "the pack should show a launcher without skins";
}

TEST(Catalog, VisibleItemsHaveTextsAndImagesInEveryState) {
  for (const auto& item : pack().catalog) {
    const std::string itemClass = item.value("class", std::string());
    // Actions are hidden items that mark progress, so they need no texts, images or display order.
    if (itemClass == "action") continue;
    const std::string id = item.value("id", std::string());
    SCOPED_TRACE(id);
    EXPECT_FALSE(item.value("displayName", std::string()).empty());
    const json customData = item.value("customData", json::object());
    EXPECT_TRUE(customData.contains("mobileApp")) << "no display order";
    // Collected while the states are checked, and used twice: to notice a repeated id, and below
    // to make sure the needed ones exist. A state without an id is recorded as -1, which satisfies
    // none of them.
    std::set<std::int64_t> stateIds;
    for (const auto& state : customData.value("states", json::array())) {
      const auto stateId = state.value("id", std::int64_t{-1});
      EXPECT_TRUE(stateIds.insert(stateId).second) << "duplicate state " << stateId;
      EXPECT_FALSE(state.value("images", json::array()).empty()) << "state " << stateId << " has no image";
      // A set is enough here, as the question is whether both locales are present and no other is.
      std::set<std::string> locales;
      for (const auto& text : state.value("texts", json::array())) {
        locales.insert(text.value("locale", std::string()));
        EXPECT_FALSE(text.value("name", std::string()).empty());
        EXPECT_FALSE(text.value("summary", std::string()).empty());
        EXPECT_FALSE(text.value("detail", std::string()).empty());
      }
      EXPECT_EQ(locales, std::set<std::string>(LOCALES.begin(), LOCALES.end())) << "state " << stateId;
    }
    // States the module asks for: 0 before earning, then the default of the class (1 for missions, 2 otherwise).
    const std::set<std::int64_t> needed = itemClass == "mission" ? std::set<std::int64_t>{0, 1, 2}
                                                                 : std::set<std::int64_t>{0, 2};
    // Missions need one more state than the rest: 0, 1 and 2 against 0 and 2. Further states are
    // allowed, as only the needed ones are looked up.
    for (const auto stateId : needed) {
      EXPECT_EQ(stateIds.count(stateId), 1U) << "no state " << stateId;
    }
  }
}

TEST(Catalog, LevelRewardsHaveANamedUnlockedState) {
  for (const auto& level : section("levels.total_points")) {
    for (const auto& reward : level.value("rewards", std::vector<std::string>())) {
      SCOPED_TRACE(reward);
      const json* item = pack().item(reward);
      ASSERT_NE(item, nullptr);
      bool named = false;
      // Only the first state of type "unlocked" counts, so a name in a second one does not help.
      // The loop skips other types and ends after the first match, whether that one has a name or
      // not.
      for (const auto& state : item->at("customData").value("states", json::array())) {
        if (state.value("type", std::string()) != "unlocked") continue;
        for (const auto& text : state.value("texts", json::array())) {
          // Looks for the English name alone; the test of visible items already demands a name in
          // both locales for each state.
          named = named ||
                  (text.value("locale", std::string()) == ENGLISH && !text.value("name", std::string()).empty());
        }
        break;  // the levels pop-up reads the first unlocked state
      }
      EXPECT_TRUE(named) << "the levels pop-up would leave this reward out";
    }
  }
}

TEST(Catalog, ElementalsEachNameADistinctElement) {
  // The four categories that name an element. An elemental may carry others as well, such as
  // "general", and those are passed over.
  const std::set<std::string> elements = {"fire", "force", "freeze", "lightning"};
  std::set<std::string> seen;
  for (const auto* elemental : itemsOfClass("elemental")) {
    SCOPED_TRACE(elemental->value("id", std::string()));
    std::optional<std::string> element;
    // The first element in list order decides, so the order of the categories matters when there
    // is more than one.
    for (const auto& category : categoriesOf(*elemental)) {
      if (elements.count(category) != 0) {
        element = category;
        break;
      }
    }
    ASSERT_TRUE(element.has_value()) << "no element: no sound, no skins of that element";
    // Two elementals with the same element could not be told apart by it.
    EXPECT_TRUE(seen.insert(*element).second) << "two elementals of one element";
  }
}

TEST(Catalog, OutdoorLootPairsWithLocationActions) {
  // Both kinds are counted so that the last lines can demand at least one of each; otherwise a
  // pack without outdoor loot would skip most of the checks.
  std::size_t outside = 0;
  std::size_t inside = 0;
  for (const auto* loot : itemsOfClass("loot")) {
    const std::string id = loot->value("id", std::string());
    SCOPED_TRACE(id);
    const bool external = hasCategory(*loot, "outside");
    // The two answers must differ, so loot with both categories fails just like loot with neither.
    EXPECT_NE(external, hasCategory(*loot, "inside")) << "loot is either outside or inside";
    // rfind with position 0 looks only at the start of the text, so the comparison means "starts
    // with lootTap". It has to agree with the category in both directions.
    EXPECT_EQ(external, id.rfind("lootTap", 0) == 0) << "outdoor loot ids are lootTap<n>";
    if (!external) {
      ++inside;
      continue;
    }
    ++outside;
    // Skips the 7 characters of "lootTap", which leaves "3" for lootTap3.
    const std::string number = id.substr(7);
    // Allows 1 to 99 without a leading zero, since "03" would lead to the same location as "3".
    ASSERT_TRUE(std::regex_match(number, std::regex("[1-9][0-9]?")));
    // The action carries two digits, so a single one is padded: lootTap3 belongs to
    // actionLootLocation03 and lootTap12 to actionLootLocation12.
    const std::string action = "actionLootLocation" + std::string(number.size() == 1 ? "0" : "") + number;
    EXPECT_EQ(pack().itemClass(action), "action") << action;
  }
  // Goes back from the actions to the loot, so a location without loot is found as well as loot
  // without a location.
  for (const auto* action : itemsOfClass("action")) {
    const std::string id = action->value("id", std::string());
    if (id.rfind("actionLootLocation", 0) != 0) continue;
    SCOPED_TRACE(id);
    // Skips the 18 characters of "actionLootLocation".
    const std::string digits = id.substr(18);
    ASSERT_TRUE(std::regex_match(digits, std::regex("[0-9]{2}"))) << "tags carry two digits";
    // stoi drops the leading zero again, so "03" turns into 3 and the id into lootTap3. The
    // pattern above has made sure that there are exactly two digits, so the conversion cannot
    // fail.
    const json* loot = pack().item("lootTap" + std::to_string(std::stoi(digits)));
    ASSERT_NE(loot, nullptr) << "the reward pop-up derives lootTap<n> from the location";
    EXPECT_TRUE(hasCategory(*loot, "outside"));
  }
  EXPECT_GE(outside, 1U);
  EXPECT_GE(inside, 1U);
}

TEST(Catalog, MissionsHaveAttemptCountersAndUnlockItems) {
  for (const auto* mission : itemsOfClass("mission")) {
    const std::string id = mission->value("id", std::string());
    SCOPED_TRACE(id);
    // For a mission with the id "missionFalcon" this looks for "actionMissionFalconAttempt". A
    // missing item has an empty class, so the one comparison covers absence and a wrong class.
    EXPECT_EQ(pack().itemClass("action" + upperFirst(id) + "Attempt"), "action") << "no attempt counter";
    // A mission that each player has from the beginning needs no unlock item; the others need one
    // to be shown as locked until it is there.
    if (!hasEvent(*mission, "player_created")) {
      EXPECT_EQ(pack().itemClass("action" + upperFirst(id) + "Unlock"), "action")
          << "without an unlock item a locked mission shows as available";
    }
  }
}

TEST(AssetNames, CheckerAcceptsOnlyPlainRelativeNames) {
  // The pairs put names that must pass beside close relatives that must not: a leading or trailing
  // slash, parent steps at the start and in the middle, a backslash, a space and the empty name.
  const std::vector<std::pair<std::string, bool>> cases = {{"launcherFalcon", true},       {"launchers/falcon", true},
                                                           {"falcon_thumb.v2", true},      {"", false},
                                                           {"/launchers/falcon", false},   {"../falcon", false},
                                                           {"launchers/../falcon", false}, {"launchers\\falcon", false},
                                                           {"launcher falcon", false},     {"launchers/", false}};
  for (const auto& [name, safe] : cases) {
    EXPECT_EQ(isSafeAssetName(name), safe) << "\"" << name << "\"";
  }
}

TEST(AssetNames, PackUsesOnlySafeImageNames) {
  // Gathers names from three places, the catalog states, the avatars and the welcome messages, and
  // remembers where each came from for the failure message.
  std::vector<std::pair<std::string, std::string>> names;  // (where, name)
  for (const auto& item : pack().catalog) {
    const json customData = item.value("customData", json::object());
    for (const auto& state : customData.value("states", json::array())) {
      for (const auto& image : state.value("images", std::vector<std::string>())) {
        names.emplace_back(item.value("id", std::string()), image);
      }
    }
  }
  for (const auto& avatar : section("images.avatars")) {
    names.emplace_back("avatar " + avatar.value("id", std::string()), avatar.value("url", std::string()));
  }
  for (const auto& text : pack().titleData.at("activeSeason").value("texts", json::array())) {
    const json message = text.value("welcomeMessage", json::object());
    // The image is optional, so it is checked only when it is there; a missing one would otherwise
    // be reported as an unsafe empty name.
    if (message.contains("image")) names.emplace_back("welcome message", message.value("image", std::string()));
  }
  // Guards against a pack without any names, for which the loop below would pass without checking
  // a thing.
  ASSERT_FALSE(names.empty());
  for (const auto& [where, name] : names) {
    EXPECT_TRUE(isSafeAssetName(name)) << where << ": \"" << name << "\"";
  }
}

// ---------------------------------------------------------------------------
// Blaster data string components

const std::vector<std::string> COMPONENT_ORDER = {"system",
                                                  "runDebugMode",
                                                  "playerId",
                                                  "elemental",
                                                  "launcher",
                                                  "launcherGeneralSkin",
                                                  "launcherFartSkin",
                                                  "launcherPinballSkin",
                                                  "ultimate",
                                                  "perk1",
                                                  "perk2",
                                                  "perk3",
                                                  "perk4",
                                                  "mission"};

TEST(BlasterString, ComponentsFollowTheBuildOrderAndTileTheString) {
  const json& components = section("stringComponents.artifactSettings");
  std::vector<std::string> names;
  // The sum of the lengths so far, which is where the next component has to start. Lengths of 1, 1
  // and 5 put the starts at 0, 1 and 2, and the next one at 7. A start that is too small means an
  // overlap, one that is too large a gap.
  std::int64_t position = 0;
  for (const auto& entry : components) {
    names.push_back(entry.value("component", std::string()));
    SCOPED_TRACE(names.back());
    EXPECT_EQ(entry.value("startIndex", std::int64_t{-1}), position) << "components must not overlap or leave gaps";
    // A length of 0 would give two components the same start and leave no room for a code.
    EXPECT_GE(entry.value("length", std::int64_t{0}), 1);
    position += entry.value("length", std::int64_t{0});
  }
  // Compares the whole list, so a missing, extra or misplaced component fails even if the
  // positions add up.
  EXPECT_EQ(names, COMPONENT_ORDER);
}

TEST(BlasterString, CodesFitTheirComponentAndAreUnambiguous) {
  for (const auto& entry : section("stringComponents.artifactSettings")) {
    const std::string name = entry.value("component", std::string());
    SCOPED_TRACE(name);
    const auto length = static_cast<std::size_t>(entry.value("length", std::int64_t{0}));
    // Codes and values are collected per component, so the same code may mean different things in
    // different components. Within one, both must be unique for the code to be translated in
    // either direction.
    std::set<std::string> codes;
    std::set<std::string> values;
    for (const auto& value : entry.value("values", json::array())) {
      // A missing id is read as null, which codeText() turns into no value, so the next line stops
      // the test instead of dereferencing nothing.
      const auto code = codeText(value.value("id", json()));
      ASSERT_TRUE(code.has_value()) << value.dump();
      // Exactly the length, not at most: in a component of two characters "7" fails and "07"
      // passes, since a short code would shift what follows it.
      EXPECT_EQ(code->size(), length) << "code \"" << *code << "\" does not fill the component";
      // The first two components describe the string itself and have no empty slot, so a code made
      // of zeros is allowed there.
      if (name != "system" && name != "runDebugMode") {
        EXPECT_NE(*code, std::string(length, '0')) << "\"0\" stands for an empty slot";
      }
      EXPECT_TRUE(codes.insert(*code).second) << "two values share code " << *code;
      EXPECT_TRUE(values.insert(value.value("value", std::string())).second) << "value listed twice";
    }
  }
  const json* system = component("system");
  const json* mode = component("runDebugMode");
  ASSERT_TRUE(system != nullptr && mode != nullptr);
  // Searches by meaning and leaves the code open, so the codes of these two values may change
  // without touching this test.
  const auto lists = [](const json& c, const std::string& meaning) {
    const json& values = c.at("values");
    return std::any_of(values.begin(), values.end(), [&](const json& v) { return v.value("value", "") == meaning; });
  };
  EXPECT_TRUE(lists(*system, "hexadecimal"));
  EXPECT_TRUE(lists(*mode, "run"));
}

TEST(BlasterString, EverySelectableItemHasACode) {
  struct Slot {
    std::string component;
    std::string itemClass;
    std::string category;  // empty: every item of the class
  };
  // Each line ties a component to the items that can be chosen for it. Skins are split over three
  // components by family, while the other classes go into a component as a whole.
  std::vector<Slot> slots = {{"elemental", "elemental", ""},
                             {"launcher", "launcher", ""},
                             {"launcherGeneralSkin", "skin", "general"},
                             {"launcherFartSkin", "skin", "fart"},
                             {"launcherPinballSkin", "skin", "pinball"},
                             {"ultimate", "ultimate", ""},
                             {"mission", "mission", ""}};
  // Each of the four perk components has to list all perks, since a perk can be put into whichever
  // slot.
  for (int n = 1; n <= 4; ++n) slots.push_back({"perk" + std::to_string(n), "perk", ""});
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.component);
    const json* entry = component(slot.component);
    ASSERT_NE(entry, nullptr);
    std::set<std::string> coded;
    // Collects the ids the component can encode. The comparison at the end works both ways: an
    // item without a code could not be sent, and a code without an item would point to nothing.
    for (const auto& value : entry->at("values")) coded.insert(value.value("value", std::string()));
    std::set<std::string> selectable;
    for (const auto* item : itemsOfClass(slot.itemClass)) {
      if (slot.category.empty() || hasCategory(*item, slot.category))
        selectable.insert(item->value("id", std::string()));
    }
    EXPECT_EQ(coded, selectable);
  }
}

TEST(BlasterString, PlayerIdsFitTheirComponent) {
  const json* entry = component("playerId");
  ASSERT_NE(entry, nullptr);
  const auto length = static_cast<std::size_t>(entry->value("length", std::int64_t{0}));
  // Here shorter is fine, in contrast to the codes above, which must fill their component.
  for (const auto& player : pack().players) {
    EXPECT_LE(player.value("playerId", std::string()).size(), length) << player.value("playerId", std::string());
  }
}

// ---------------------------------------------------------------------------
// Players

TEST(Players, IdentitiesAreUniqueAndConsistent) {
  const json& players = pack().players;
  // The pack is kept to between 8 and 12 players.
  EXPECT_GE(players.size(), 8U);
  EXPECT_LE(players.size(), 12U);
  std::set<std::string> ids;
  std::set<std::string> tokens;
  std::set<std::string> names;
  for (const auto& player : players) {
    const std::string id = player.value("playerId", std::string());
    SCOPED_TRACE(id);
    EXPECT_FALSE(id.empty());
    EXPECT_TRUE(ids.insert(id).second) << "duplicate player id";
    // A missing token is read as an empty one, so two players without a token would be reported as
    // sharing it.
    EXPECT_TRUE(tokens.insert(player.value("sessionToken", std::string())).second) << "shared session token";
    const json& state = player.at("state");
    // The id is stored in the player record and again in its state; the two copies must be equal.
    EXPECT_EQ(state.value("playerId", std::string()), id);
    const std::string name = state.value("displayName", std::string());
    EXPECT_TRUE(names.insert(name).second) << "duplicate display name " << name;
    // Counted in characters, not bytes, so accented letters do not use up the 15 places faster.
    EXPECT_GE(utf8Length(name), 1U);
    EXPECT_LE(utf8Length(name), 15U) << "longer than the name field";
    EXPECT_FALSE(state.value("artifactIds", json::array()).empty()) << "a player needs a current artifact";
  }
}

TEST(Players, ArtifactIdsAreUniqueAcrossPlayers) {
  // Remembers the first owner of each artifact. emplace does not overwrite, so on a repeat the
  // iterator still leads to the earlier owner, which the message names. An artifact listed twice
  // by one player fails as well.
  std::map<std::string, std::string> owner;
  for (const auto& player : pack().players) {
    for (const auto& artifact : player.at("state").value("artifactIds", std::vector<std::string>())) {
      const auto [it, inserted] = owner.emplace(artifact, player.value("playerId", std::string()));
      EXPECT_TRUE(inserted) << artifact << " belongs to " << it->second << " and " << player.value("playerId", "");
    }
  }
}

TEST(Players, AvatarCodesNameConfiguredAvatars) {
  // Sorted by type, because a code's first half must be a foreground and its second half a
  // background; an id of the other type does not count.
  std::map<std::string, std::set<std::string>> ids;
  for (const auto& avatar : section("images.avatars")) {
    ids[avatar.value("type", std::string())].insert(avatar.value("id", std::string()));
  }
  for (const auto& player : pack().players) {
    const std::string code = player.at("state").value("avatarURL", std::string());
    SCOPED_TRACE(player.value("playerId", std::string()) + " " + code);
    // The length is asserted first, so that both substr calls below stay inside the text.
    ASSERT_EQ(code.size(), 4U);
    // Cuts the code in two: "ABCD" stands for the foreground "AB" and the background "CD".
    EXPECT_EQ(ids["foreground"].count(code.substr(0, 2)), 1U);
    EXPECT_EQ(ids["background"].count(code.substr(2, 2)), 1U);
  }
}

TEST(Players, InventoriesHoldCatalogItemsOfTheirClass) {
  for (const auto& player : pack().players) {
    // Starts empty for each player, so an instance id has to be unique within one inventory but
    // may occur in another.
    std::set<std::string> instances;
    for (const auto& entry : player.at("state").value("inventoryItems", json::array())) {
      const std::string id = entry.value("id", std::string());
      SCOPED_TRACE(player.value("playerId", std::string()) + " " + id);
      ASSERT_NE(pack().item(id), nullptr) << "not in the catalog";
      // The class is written in the inventory as well as in the catalog, and the two must agree.
      EXPECT_EQ(entry.value("class", std::string()), pack().itemClass(id));
      EXPECT_GE(entry.value("count", std::int64_t{0}), 1);
      // Thirteen digits cover the times from September 2001 to November 2286 in milliseconds. A
      // time in seconds has ten digits today and is refused.
      EXPECT_TRUE(std::regex_match(entry.value("created", std::string()), std::regex("[0-9]{13}")))
          << "creation time is Unix milliseconds written as text";
      EXPECT_TRUE(instances.insert(entry.value("instanceId", std::string())).second) << "duplicate instance";
      for (const auto& custom : entry.value("customData", json::array())) {
        // Looks only at the entry with the key "state"; the shape accepts other types there
        // because the meaning of a value depends on its key.
        if (custom.value("key", std::string()) == "state") {
          EXPECT_TRUE(custom.at("value").is_number_integer()) << "state ids are numbers";
        }
      }
    }
  }
}

TEST(Players, ActiveSelectionsAreEarnedAndWithinTheLabRules) {
  // Each selection entry may hold items of one class only. The number of keys here is also the
  // number of entries that a player with a selection must have.
  const std::map<std::string, std::string> classOfKey = {
      {"items.active.mission", "mission"},   {"items.active.elemental", "elemental"},
      {"items.active.launcher", "launcher"}, {"items.active.skin", "skin"},
      {"items.active.ultimate", "ultimate"}, {"items.active.perk", "perk"}};
  std::size_t playersWithSelection = 0;
  for (const auto& player : pack().players) {
    const json& state = player.at("state");
    // The level follows from the points and is not stored, so it is worked out here for the limit
    // on perks.
    const std::int64_t level = levelOf(statistic(state, "total_points"));
    std::set<std::string> keys;
    for (const auto& entry : state.value("playerData", json::array())) {
      const std::string key = entry.value("key", std::string());
      // Searches for the text anywhere in the key and not just at the start, so a variant such as
      // "old.items.active.perk" is not skipped but reaches the next check and fails there.
      if (key.find("items.active") == std::string::npos) continue;
      SCOPED_TRACE(player.value("playerId", std::string()) + " " + key);
      ASSERT_EQ(classOfKey.count(key), 1U) << "not one of the six selection entries";
      EXPECT_TRUE(keys.insert(key).second) << "entry listed twice";
      EXPECT_TRUE(entry.contains("lastUpdated")) << "server copies carry their time stamp";
      ASSERT_TRUE(entry.at("value").is_array());
      const auto ids = entry.at("value").get<std::vector<std::string>>();
      // Counts the chosen skins per family. A player may wear one skin for each family, so skins
      // of general and fart pass together, while two of fart fail on the second.
      std::map<std::string, int> perFamily;
      for (const auto& id : ids) {
        EXPECT_EQ(pack().itemClass(id), classOfKey.at(key)) << id;
        EXPECT_TRUE(isEarnedBy(state, id)) << id << " is locked for this player";
        if (classOfKey.at(key) == "skin" && pack().item(id) != nullptr && !categoriesOf(*pack().item(id)).empty()) {
          // The counter is raised before the comparison: the first skin of a family gives 1 and
          // passes, the second gives 2.
          EXPECT_EQ(++perFamily[categoriesOf(*pack().item(id)).front()], 1) << "two skins of one family";
        }
      }
      EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "duplicate id";
      // Three rules apply by key: perks up to the slots of the player's level, skins as limited
      // per family above, and at most one item for the rest. An empty selection passes all three.
      if (key == "items.active.perk") {
        EXPECT_LE(static_cast<std::int64_t>(ids.size()), perkLimit(level))
            << "more perks than slots at level " << level;
      } else if (key != "items.active.skin") {
        EXPECT_LE(ids.size(), 1U);
      }
    }
    // It is all or nothing: a player has either none of the entries or the full six. Since each
    // key is known and unique by now, comparing the counts is enough.
    if (!keys.empty()) {
      ++playersWithSelection;
      EXPECT_EQ(keys.size(), classOfKey.size()) << "the device always uploads all six entries";
    }
  }
  EXPECT_GE(playersWithSelection, 3U);
  // Strictly fewer than the number of players, so at least one has no selection entries. The line
  // above asks for three that do, and both cases stay covered.
  EXPECT_LT(playersWithSelection, pack().players.size()) << "keep a player whose selection is still to be uploaded";
}

TEST(Players, FolloweesAreOtherKnownPlayers) {
  std::set<std::string> ids;
  // The ids are gathered in a pass of their own because a player may follow someone who comes
  // later in the file.
  for (const auto& player : pack().players) ids.insert(player.value("playerId", std::string()));
  std::size_t follows = 0;
  for (const auto& player : pack().players) {
    const std::string self = player.value("playerId", std::string());
    SCOPED_TRACE(self);
    const auto followees = player.value("followees", std::vector<std::string>());
    EXPECT_LE(followees.size(), 99U);
    // A set drops repeats, so a smaller set than list means that someone is followed twice.
    EXPECT_EQ(std::set<std::string>(followees.begin(), followees.end()).size(), followees.size()) << "duplicate";
    for (const auto& followee : followees) {
      EXPECT_EQ(ids.count(followee), 1U) << followee << " is no player";
      EXPECT_NE(followee, self) << "follows itself";
    }
    follows += followees.size();
  }
  EXPECT_GE(follows, 3U);
}

TEST(Players, EveryLeaderboardTimeframeHasARanking) {
  // Filled inside a lambda so that the finished set can be constant.
  const std::set<std::string> declared = [] {
    std::set<std::string> ids;
    for (const auto& board : section("leaderboards")) ids.insert(board.value("id", std::string()));
    return ids;
  }();
  for (const char* stat : {"total_points", "daily_points", "seasonal_points"}) {
    SCOPED_TRACE(stat);
    EXPECT_EQ(declared.count(stat), 1U) << "leaderboard not described in the configuration";
    // Holds amounts and not players: equal amounts count once and zero does not count. Amounts of
    // 50, 50, 20 and 0 leave two values, one short of the three that are asked for.
    std::set<std::int64_t> distinct;
    for (const auto& player : pack().players) {
      const auto amount = statistic(player.at("state"), stat);
      if (amount > 0) distinct.insert(amount);
    }
    EXPECT_GE(distinct.size(), 3U) << "too few players to rank";
  }
  // Counts how many different levels the players have reached; several players on one level count
  // once.
  std::set<std::int64_t> levels;
  for (const auto& player : pack().players) levels.insert(levelOf(statistic(player.at("state"), "total_points")));
  EXPECT_GE(levels.size(), 6U) << "players should spread over the levels";
}

// Checks that the pack does not show a player with a trophy that the rules would not have given.
// It goes from each rule to its trophies and then to the players who hold them.
TEST(Players, HeldTrophiesMeetTheirConditions) {
  for (const auto& rule : section("rewards.items")) {
    const json required = rule.value("required", json::object());
    // Only rules that demand all their conditions can be checked one condition at a time. With
    // "any", a single unmet condition proves nothing, so such rules are passed over; a rule
    // without a type is treated as "all".
    if (required.value("type", std::string("all")) != "all") continue;
    for (const auto& granted : rule.at("reward").value("items", json::array())) {
      const std::string trophy = granted.value("id", std::string());
      if (pack().itemClass(trophy) != "achievement") continue;
      for (const auto& player : pack().players) {
        const json& state = player.at("state");
        // The opposite case, a player who meets the conditions but lacks the trophy, is not
        // examined.
        if (inventoryEntry(state, trophy) == nullptr) continue;
        SCOPED_TRACE(state.value("displayName", std::string()) + " holds " + trophy);
        for (const auto& stat : required.value("statistics", json::array())) {
          EXPECT_GE(statistic(state, stat.value("id", std::string())), stat.value("minAmount", std::int64_t{0}))
              << stat.dump();
        }
        for (const auto& item : required.value("requiredItems", json::array())) {
          const json* owned = inventoryEntry(state, item.value("id", std::string()));
          // An item that the player does not own counts as 0, and a requirement without an amount
          // asks for 1. Merely owning an entry with a count of at least 1 is then enough.
          EXPECT_GE(owned == nullptr ? 0 : owned->value("count", std::int64_t{0}),
                    item.value("minAmount", std::int64_t{1}))
              << item.dump();
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Guests

TEST(Guests, IdsAndWearablesAreUnique) {
  std::set<std::string> guests;
  // Kept across all guests, so one wearable listed under two guests is caught, not just a repeat
  // under the same guest.
  std::set<std::string> wearables;
  for (const auto& guest : pack().guests) {
    const std::string id = guest.value("talerisId", std::string());
    SCOPED_TRACE(id);
    EXPECT_FALSE(id.empty());
    EXPECT_TRUE(guests.insert(id).second) << "duplicate guest";
    for (const auto& wearable : guest.value("wearables", json::array())) {
      const std::string wearableId = wearable.value("wearable_id", std::string());
      EXPECT_FALSE(wearableId.empty());
      EXPECT_TRUE(wearables.insert(wearableId).second) << "wearable " << wearableId << " listed twice";
      // A missing time is read as -1 and fails, while 0 is accepted.
      EXPECT_GE(wearable.value("last_modified", std::int64_t{-1}), 0);
    }
  }
}

TEST(Guests, CoverTheStartUpScenarios) {
  // Counts how many guests have each number of wearables, so sizes 0, 1, 1 and 6 would leave the 3
  // below without a match.
  std::multiset<std::size_t> sizes;
  for (const auto& guest : pack().guests) sizes.insert(guest.value("wearables", json::array()).size());
  // Asks for at least one guest with none, one, three and six wearables; other sizes may occur as
  // well.
  for (const std::size_t size : {0U, 1U, 3U, 6U}) {
    EXPECT_GE(sizes.count(size), 1U) << "no guest with " << size << " wearables";
  }
}

TEST(Guests, ReturningGuestsFindTheirPlayersAndNewWearablesRemain) {
  // The artifact ids of the players and the wearable ids of the guests are the same kind of id, so
  // a wearable found in this set already belongs to a player.
  std::set<std::string> held;
  for (const auto& player : pack().players) {
    for (const auto& artifact : player.at("state").value("artifactIds", std::vector<std::string>()))
      held.insert(artifact);
  }
  std::size_t known = 0;
  std::size_t unknown = 0;
  // Each wearable raises exactly one of the two counters, depending on whether a player holds it.
  for (const auto& guest : pack().guests) {
    for (const auto& wearable : guest.value("wearables", json::array())) {
      (held.count(wearable.value("wearable_id", std::string())) != 0 ? known : unknown) += 1;
    }
  }
  // Both counters must be above zero, so the pack offers a wearable that leads to an existing
  // player as well as one that does not have a player yet.
  EXPECT_GE(known, 1U) << "no returning guest";
  EXPECT_GE(unknown, 1U) << "no wearable that still needs a player";
}

}  // namespace
