/*
 * Defines the record tree rooted at TitleData and the tables that bind it to JSON. Enum name
 * tables come first, then the small records, then TitleData, whose methods pass a query down to
 * the Level, Limit, ActiveSeason or text record concerned. Several queries take the first or last
 * match in list order, so reordering a list can change their answers. Results returned by value
 * are copies, while pointer results lead into the configuration's own lists.
 */
#pragma once
// The game configuration: texts, levels, limits, avatars, seasons and the blaster code tables, as the
// player backend serves them. Dotted keys such as "images.avatars" are literal top-level keys.
// Queries never fail on missing data; pointers they return live as long as the configuration.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/models/leaderboard.h"
#include "engine/json/record.h"

namespace corvane {

// The numbers run opposite to the avatar code, where the foreground id comes first; do not use
// them as positions in the code.
enum class AvatarType : int32_t { background = 0, foreground = 1 };
// end is 0 and start is 1, so sorting by this value would put the end first.
enum class DateType : int32_t { end = 0, start = 1 };
enum class RepeatType : int32_t { always = 0, daily = 1, never = 2 };
enum class RequiredType : int32_t { all = 0, any = 1 };
enum class ClassItem : int32_t { action = 0, mission = 1 };

}  // namespace corvane

// An explicit specialisation has to be declared before a use that would instantiate the template,
// so these stand ahead of the records whose jsonFields() refer to the enums.
template <>
struct corvane::json::EnumNames<corvane::AvatarType> {
  // The length is written by hand: a new enumerator needs a new pair and a higher count. A count
  // that is too high leaves an entry with an empty name.
  static constexpr std::array<std::pair<std::string_view, AvatarType>, 2> names{
      {{"background", AvatarType::background}, {"foreground", AvatarType::foreground}}};
};
template <>
struct corvane::json::EnumNames<corvane::DateType> {
  static constexpr std::array<std::pair<std::string_view, DateType>, 2> names{
      {{"end", DateType::end}, {"start", DateType::start}}};
};
template <>
struct corvane::json::EnumNames<corvane::RepeatType> {
  // The names are spelled like the enumerators but are separate literals, so renaming an
  // enumerator leaves the JSON form alone.
  static constexpr std::array<std::pair<std::string_view, RepeatType>, 3> names{
      {{"always", RepeatType::always}, {"daily", RepeatType::daily}, {"never", RepeatType::never}}};
};
template <>
struct corvane::json::EnumNames<corvane::RequiredType> {
  static constexpr std::array<std::pair<std::string_view, RequiredType>, 2> names{
      {{"all", RequiredType::all}, {"any", RequiredType::any}}};
};
template <>
struct corvane::json::EnumNames<corvane::ClassItem> {
  static constexpr std::array<std::pair<std::string_view, ClassItem>, 2> names{
      {{"action", ClassItem::action}, {"mission", ClassItem::mission}}};
};

namespace corvane {

// Used by currentLocale() only when the configuration has no locale; it is not tried when a text
// lacks a translation.
inline constexpr std::string_view DEFAULT_LOCALE = "en-US";

// "${name}" placeholders and their values, replaced by plain substitution.
using TextReplacements = std::vector<std::pair<std::string, std::string>>;
// Replaces in a single pass. Unknown names and an unclosed "${" stay in the text, and for
// duplicate names the first pair counts.
std::string fillPlaceholders(std::string_view text, const TextReplacements& replacements);

// The translation record shared by avatars, levels, seasons and lands. Mobile app texts use
// TextsMobileAppText instead, whose text member is called localization.
struct LocalizedText {
  std::optional<std::string> locale;
  std::optional<std::string> name;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("locale", &LocalizedText::locale), json::field("name", &LocalizedText::name));
  }
};

// A day of the year: seasons have no year.
struct Date {
  // Tells whether the day opens or closes a period, so a period takes two records in a dates list;
  // look at the type, not at the position.
  std::optional<DateType> type;
  // No range is enforced here, so code that does calendar arithmetic with month and day must check
  // them.
  std::optional<int64_t> month;
  std::optional<int64_t> day;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("type", &Date::type),
                           json::field("month", &Date::month, json::Lenient | json::NotOptional),
                           json::field("day", &Date::day, json::Lenient | json::NotOptional));
  }
};

struct WelcomeMessage {
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> signature;
  std::optional<std::string> image;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("title", &WelcomeMessage::title), json::field("body", &WelcomeMessage::body),
                           json::field("signature", &WelcomeMessage::signature),
                           json::field("image", &WelcomeMessage::image));
  }
};

struct ActiveSeasonText {
  std::optional<std::string> locale;
  std::optional<std::string> name;
  // Belongs to one locale's text, so a season can have a message in one language and none in
  // another.
  std::optional<WelcomeMessage> welcomeMessage;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("locale", &ActiveSeasonText::locale),
                           json::field("name", &ActiveSeasonText::name),
                           json::field("welcomeMessage", &ActiveSeasonText::welcomeMessage));
  }
};

// Held by value in TitleData::activeSeason, apart from the seasons list; changing one does not
// update the other.
struct ActiveSeason {
  std::optional<std::string> id;
  std::optional<std::vector<ActiveSeasonText>> texts;
  // Start and end days told apart by Date::type, with no year, so a period that runs over New Year
  // has an end earlier in the calendar than its start.
  std::optional<std::vector<Date>> dates;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &ActiveSeason::id), json::field("texts", &ActiveSeason::texts),
                           json::field("dates", &ActiveSeason::dates));
  }

  // The first text with exactly this locale: "en" does not match "en-US". Null when there is none.
  const ActiveSeasonText* getActiveSeasonTexts(std::string_view locale) const;
  // Gives nullopt both when the locale is missing and when its text has no name.
  std::optional<std::string> getActiveSeasonLocalizedName(std::string_view locale) const;
};

struct AvatarData {
  // Two characters; a player's avatar code is a foreground id followed by a background id.
  std::optional<std::string> id;
  // Without a type an avatar is left out of both avatar lists, cannot serve as a fallback and has
  // no icon.
  std::optional<AvatarType> type;
  // Only the part after the prefix that getIcon() adds; if it is absent, getIcon() returns the
  // prefix alone.
  std::optional<std::string> url;
  std::optional<std::vector<LocalizedText>> texts;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &AvatarData::id), json::field("type", &AvatarData::type),
                           json::field("url", &AvatarData::url), json::field("texts", &AvatarData::texts));
  }

  // "Avatars/Foreground/" or "Avatars/Background/" followed by "url"; none without a type.
  std::optional<std::string> getIcon() const;
};

struct DefaultPlayerNamePrefix {
  std::optional<std::string> locale;
  // May be present and empty, which getLocalizedPlayerNamePrefixes passes on as a pointer to an
  // empty vector.
  std::optional<std::vector<std::string>> prefixes;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("locale", &DefaultPlayerNamePrefix::locale),
                           json::field("prefixes", &DefaultPlayerNamePrefix::prefixes));
  }
};

// Levels are found by points through minAmount and by number through id, so both should rise
// together along the list.
struct Level {
  // Compared as a number with the player's level, and reported as ProgressView::activePlayerLevel.
  // Id 0 marks the level used when the points are below the first threshold.
  std::optional<int64_t> id;
  std::optional<std::vector<LocalizedText>> texts;
  // Total points needed to reach the level.
  std::optional<int64_t> minAmount;
  // Catalog item ids granted with the level.
  std::optional<std::vector<std::string>> rewards;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &Level::id, json::Lenient | json::NotOptional),
                           json::field("texts", &Level::texts),
                           json::field("minAmount", &Level::minAmount, json::Lenient | json::NotOptional),
                           json::field("rewards", &Level::rewards));
  }

  // Exact match on the item id; false when the level has no rewards list. It looks at this level
  // only, and isRewardedUpToLevel covers the earlier ones.
  bool hasReward(std::string_view itemId) const;
};

// One step of a table: from minLevel upward the limit applies, until a later entry in the list
// also matches. An entry lacking the member a search tests is skipped by that search.
struct PerksPerLevel {
  std::optional<int64_t> limit;
  std::optional<int64_t> minLevel;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("limit", &PerksPerLevel::limit, json::Lenient | json::NotOptional),
                           json::field("minLevel", &PerksPerLevel::minLevel, json::Lenient | json::NotOptional));
  }
};

struct Limit {
  // Read through TitleData::getMaxPlayersPerDevice(), which reports 0 when this is absent.
  std::optional<int64_t> playersPerMobileDevice;
  // Should be listed by rising minLevel and limit: one search keeps the last match, the other the
  // first. With (limit 1, level 1) and (limit 3, level 5), level 6 gives limit 3, and a wanted
  // limit of 2 gives level 5.
  std::optional<std::vector<PerksPerLevel>> perksPerPlayerLevel;
  // Seconds that must pass between two blaster syncs.
  std::optional<int64_t> artifactSyncTTL;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("playersPerMobileDevice", &Limit::playersPerMobileDevice, json::Lenient | json::NotOptional),
        json::field("perksPerPlayerLevel", &Limit::perksPerPlayerLevel),
        json::field("artifactSyncTTL", &Limit::artifactSyncTTL, json::Lenient | json::NotOptional));
  }

  // The last entry, in list order, whose minLevel is at most level.
  const PerksPerLevel* getPerksLimitByLevel(int64_t level) const;
  // The first entry, in list order, whose limit is at least limit.
  const PerksPerLevel* getMinimumLevelForPerkLimit(int64_t limit) const;
};

// Pairs a locale with its text; the text may still hold "${name}" placeholders, which only the
// getAppLocalizedText overload with replacements fills.
struct TextsMobileAppText {
  std::optional<std::string> locale;
  std::optional<std::string> localization;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("locale", &TextsMobileAppText::locale),
                           json::field("localization", &TextsMobileAppText::localization));
  }
};

// One text with its translations, used for both the mobile app list and the player assistance tool
// list. getAppLocalizedText searches the first of these only.
struct TextsMobileApp {
  std::optional<std::string> id;
  std::optional<std::vector<TextsMobileAppText>> texts;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &TextsMobileApp::id), json::field("texts", &TextsMobileApp::texts));
  }

  // Uses the first translation with exactly this locale, and gives nullopt if there is none or it
  // has no localization.
  std::optional<std::string> getLocalizedName(std::string_view locale) const;
};

struct ComponentValue {
  // The code written into the blaster data: a number or a string.
  std::optional<json::Raw> id;
  // The readable name that getIDByValue compares, case included, to find the code in id.
  std::optional<std::string> value;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &ComponentValue::id), json::field("value", &ComponentValue::value));
  }
};

// Translates the readable values of one component into their codes.
// TitleData::getStringByComponent finds the table, then getIDByValue finds the code in it.
struct StringComponents {
  std::optional<std::string> component;
  // startIndex and length are not applied by getIDByValue: it returns the code unpadded and uncut,
  // so a caller that needs a fixed width has to handle that.
  std::optional<int64_t> startIndex;
  std::optional<int64_t> length;
  std::optional<std::vector<ComponentValue>> values;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("component", &StringComponents::component),
                           json::field("startIndex", &StringComponents::startIndex, json::Lenient | json::NotOptional),
                           json::field("length", &StringComponents::length, json::Lenient | json::NotOptional),
                           json::field("values", &StringComponents::values));
  }

  // The first matching value's id as text (a number in decimal, a string as it is); "0" otherwise.
  std::string getIDByValue(std::string_view value) const;
};

// Records below are carried and saved with the configuration but read by nothing.

struct SeasonData {
  std::optional<std::string> id;
  std::optional<std::vector<LocalizedText>> texts;
  std::optional<std::vector<Date>> dates;
  // Its field entry has Lenient without NotOptional, unlike the month and day of a Date.
  std::optional<int64_t> priority;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &SeasonData::id), json::field("texts", &SeasonData::texts),
                           json::field("dates", &SeasonData::dates),
                           json::field("priority", &SeasonData::priority, json::Lenient));
  }
};

// One shape for three lists: TitleData::lands, parks and resorts all use it, so a member added
// here appears in each of them.
struct LandData {
  std::optional<std::string> id;
  // Nothing here enforces a single default in a list, so code that looks for it must allow for
  // none or several.
  std::optional<bool> isDefault;
  std::optional<std::vector<LocalizedText>> texts;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &LandData::id),
                           json::field("isDefault", &LandData::isDefault, json::NotOptional),
                           json::field("texts", &LandData::texts));
  }
};

// An entry of TitleData::locales. currentLocale() does not look at these or at isDefault; it reads
// the separate TitleData::locale.
struct Locale {
  std::optional<std::string> locale;
  std::optional<bool> isDefault;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("locale", &Locale::locale),
                           json::field("isDefault", &Locale::isDefault, json::NotOptional));
  }
};

// classes are plain strings here, unrelated to the ClassItem enum used by RequiredItemClass.
struct ItemType {
  std::optional<std::string> type;
  std::optional<std::vector<std::string>> classes;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("type", &ItemType::type), json::field("classes", &ItemType::classes));
  }
};

// One source paired with a list of names, so a single record can cover several targets.
struct RepublishStatistic {
  std::optional<std::string> source;
  std::optional<std::vector<std::string>> republish;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("source", &RepublishStatistic::source),
                           json::field("republish", &RepublishStatistic::republish));
  }
};

// One locale's set of words, with singular and plural as separate members, so that no plural has
// to be formed in code.
struct Nomenclature {
  std::optional<std::string> locale;
  std::optional<std::string> artifact;
  std::optional<std::string> artifacts;
  std::optional<std::string> point;
  std::optional<std::string> points;
  std::optional<std::string> quest;
  std::optional<std::string> quests;
  std::optional<std::string> skill;
  std::optional<std::string> skills;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("locale", &Nomenclature::locale),
                           json::field("artifact", &Nomenclature::artifact),
                           json::field("artifacts", &Nomenclature::artifacts),
                           json::field("point", &Nomenclature::point), json::field("points", &Nomenclature::points),
                           json::field("quest", &Nomenclature::quest), json::field("quests", &Nomenclature::quests),
                           json::field("skill", &Nomenclature::skill), json::field("skills", &Nomenclature::skills));
  }
};

// value is text even where it holds a number, and updateType is a free string with no enum or name
// table behind it.
struct ItemCustomData {
  std::optional<std::string> key;
  std::optional<std::string> value;
  std::optional<std::string> updateType;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("key", &ItemCustomData::key), json::field("value", &ItemCustomData::value),
                           json::field("updateType", &ItemCustomData::updateType));
  }
};

// Has the shape of ItemCustomData, but its third member is comparisonType; the types are kept
// apart so a condition cannot be passed where an update is expected.
struct ItemDateTime {
  std::optional<std::string> key;
  std::optional<std::string> value;
  std::optional<std::string> comparisonType;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("key", &ItemDateTime::key), json::field("value", &ItemDateTime::value),
                           json::field("comparisonType", &ItemDateTime::comparisonType));
  }
};

struct RepeatCriteria {
  std::optional<std::vector<std::string>> itemIds;
  static constexpr auto jsonFields() { return std::make_tuple(json::field("itemIds", &RepeatCriteria::itemIds)); }
};

// Used for both the items and the statistics of a RewardDetail, so the id has to be read according
// to the list that holds it.
struct RewardStatistics {
  std::optional<std::string> id;
  std::optional<RepeatCriteria> repeatCriteria;
  // Carries Lenient without NotOptional, unlike StatisticKeyValue::amount.
  std::optional<int64_t> amount;
  std::optional<std::vector<ItemCustomData>> customData;
  // Separate from repeatCriteria: both are optional, so a record can have one, both or neither.
  std::optional<RepeatType> repeat;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("id", &RewardStatistics::id), json::field("repeatCriteria", &RewardStatistics::repeatCriteria),
        json::field("amount", &RewardStatistics::amount, json::Lenient),
        json::field("customData", &RewardStatistics::customData), json::field("repeat", &RewardStatistics::repeat));
  }
};

// The giving side of a RewardData, while Required is the condition side. Both have members called
// playerData and statistics, but with different element types.
struct RewardDetail {
  std::optional<std::vector<ItemCustomData>> playerData;
  std::optional<std::vector<RewardStatistics>> items;
  std::optional<std::vector<RewardStatistics>> statistics;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("playerData", &RewardDetail::playerData),
                           json::field("items", &RewardDetail::items),
                           json::field("statistics", &RewardDetail::statistics));
  }
};

// A statistic and the minimum asked of it; it has no upper bound.
struct RewardItemStatistic {
  std::optional<std::string> id;
  std::optional<int64_t> minAmount;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &RewardItemStatistic::id),
                           json::field("minAmount", &RewardItemStatistic::minAmount, json::Lenient));
  }
};

// A reward requirement on an item class ("itemClasses" entries); not the item class names.
struct RequiredItemClass {
  // An enum, not free text: only "action" and "mission" have names in the table above.
  // RequiredItem::id, by contrast, is a string.
  std::optional<ClassItem> id;
  std::optional<ItemDateTime> dateTime;
  std::optional<std::vector<ItemCustomData>> customData;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &RequiredItemClass::id),
                           json::field("dateTime", &RequiredItemClass::dateTime),
                           json::field("customData", &RequiredItemClass::customData));
  }
};

// Here customData is a single record, whereas RequiredItemClass holds a list of them.
struct RequiredItem {
  std::optional<std::string> id;
  std::optional<ItemCustomData> customData;
  std::optional<int64_t> minAmount;
  std::optional<ItemDateTime> dateTime;
  std::optional<std::string> withinSame;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &RequiredItem::id), json::field("customData", &RequiredItem::customData),
                           json::field("minAmount", &RequiredItem::minAmount, json::Lenient),
                           json::field("dateTime", &RequiredItem::dateTime),
                           json::field("withinSame", &RequiredItem::withinSame));
  }
};

struct Required {
  // Distinguishes all from any; being optional, it also has an absent state that is neither of the
  // two.
  std::optional<RequiredType> type;
  std::optional<std::vector<RewardItemStatistic>> statistics;
  std::optional<std::vector<RequiredItemClass>> itemClasses;
  // Plain strings, not SeasonData records.
  std::optional<std::vector<std::string>> seasons;
  std::optional<std::vector<RequiredItem>> requiredItems;
  std::optional<std::vector<ItemDateTime>> playerData;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("type", &Required::type), json::field("statistics", &Required::statistics),
        json::field("itemClasses", &Required::itemClasses), json::field("seasons", &Required::seasons),
        json::field("requiredItems", &Required::requiredItems), json::field("playerData", &Required::playerData));
  }
};

// Joins what is given with what is required. Level::rewards is a separate list of item ids and
// does not refer to this type.
struct RewardData {
  std::optional<std::string> id;
  std::optional<RewardDetail> reward;
  std::optional<Required> required;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &RewardData::id), json::field("reward", &RewardData::reward),
                           json::field("required", &RewardData::required));
  }
};

// Root of the configuration. Treat a loaded one as read-only while pointers from its queries are
// in use, since changing a list can leave them dangling.
struct TitleData {
  std::optional<ActiveSeason> activeSeason;
  // Order matters: the first avatar of each kind is the fallback for players whose code does not
  // have four characters.
  std::optional<std::vector<AvatarData>> avatars;
  std::optional<std::vector<DefaultPlayerNamePrefix>> defaultPlayerNamePrefixes;
  std::optional<std::string> gameHostUrl;
  std::optional<std::string> gameId;
  std::optional<std::vector<ItemType>> itemTypes;
  // Descriptions of leaderboards, not their rows; rows are LeaderboardEntry objects held in other
  // records.
  std::optional<std::vector<LeaderboardData>> leaderboards;
  // Ascending by minAmount.
  std::optional<std::vector<Level>> levels;
  // A single string, next to the lands list of full records; park and resort are paired with parks
  // and resorts in the same way.
  std::optional<std::string> land;
  std::optional<std::vector<LandData>> lands;
  // Only the first record is used.
  std::optional<std::vector<Limit>> limits;
  // Sets the language for the app texts and the season name. Name prefixes do not follow it, since
  // their locale is passed in by the caller.
  std::optional<std::string> locale;
  std::optional<std::vector<Locale>> locales;
  std::optional<std::string> park;
  std::optional<std::vector<LandData>> parks;
  std::optional<std::string> resort;
  std::optional<std::vector<LandData>> resorts;
  std::optional<std::vector<Nomenclature>> nomenclatures;
  std::optional<std::vector<RepublishStatistic>> republishStatistics;
  std::optional<std::vector<RewardData>> rewards;
  std::optional<std::vector<SeasonData>> seasons;
  // Searched from the front by id, so with duplicate ids only the first entry is consulted, even
  // if a later one has the wanted translation.
  std::optional<std::vector<TextsMobileApp>> textsMobileApp;
  std::optional<std::vector<TextsMobileApp>> textsPlayerAssistanceTool;
  std::optional<std::vector<StringComponents>> stringComponents;
  std::optional<std::string> timeZone;

  // Six keys are dotted and differ from their member names, for example "levels.total_points" for
  // levels and "images.avatars" for avatars. Search by key, not by member name, when tracing a
  // value back to the served data.
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("activeSeason", &TitleData::activeSeason), json::field("images.avatars", &TitleData::avatars),
        json::field("defaultPlayerNamePrefixes", &TitleData::defaultPlayerNamePrefixes),
        json::field("gameHostUrl", &TitleData::gameHostUrl), json::field("gameId", &TitleData::gameId),
        json::field("itemTypes", &TitleData::itemTypes), json::field("leaderboards", &TitleData::leaderboards),
        json::field("levels.total_points", &TitleData::levels), json::field("land", &TitleData::land),
        json::field("lands", &TitleData::lands), json::field("limits", &TitleData::limits),
        json::field("locale", &TitleData::locale), json::field("locales", &TitleData::locales),
        json::field("park", &TitleData::park), json::field("parks", &TitleData::parks),
        json::field("resort", &TitleData::resort), json::field("resorts", &TitleData::resorts),
        json::field("nomenclatures", &TitleData::nomenclatures),
        json::field("republishStatistics", &TitleData::republishStatistics),
        json::field("rewards.items", &TitleData::rewards), json::field("seasons", &TitleData::seasons),
        json::field("texts.mobileApp", &TitleData::textsMobileApp),
        json::field("texts.playerAssistanceTool", &TitleData::textsPlayerAssistanceTool),
        json::field("stringComponents.artifactSettings", &TitleData::stringComponents),
        json::field("timeZone", &TitleData::timeZone));
  }

  // The language of every text lookup: "locale", or "en-US" when absent. No fallback language.
  std::string currentLocale() const;
  // Returns the text with its placeholders unfilled.
  std::optional<std::string> getAppLocalizedText(std::string_view id) const;
  // Finds the text as above and then fills it; a missing text stays nullopt instead of becoming an
  // empty string.
  std::optional<std::string> getAppLocalizedText(std::string_view id, const TextReplacements& replacements) const;
  // The active season's name in the current language.
  std::optional<std::string> getActiveSeasonName() const;

  // Matches the id member, not the position in the list; null when no level has it.
  const Level* getLevelDetail(int64_t id) const;
  // The level reached with these total points: the last level, in list order, before the first one
  // whose minAmount is above them; the level with id 0 (or none) when even the first is above.
  const Level* getLevelForPoints(int64_t points) const;
  // Whether a level listed up to playerLevel (stopping at the first level with a higher id) rewards
  // the item.
  bool isRewardedUpToLevel(std::string_view itemId, int64_t playerLevel) const;

  // A new vector of copies, in list order, empty when there are no avatars. Changing it does not
  // touch the configuration.
  std::vector<AvatarData> getAvatarForegrounds() const;
  std::vector<AvatarData> getAvatarBackgrounds() const;
  // Null when the list is absent or has no avatar of this kind; the avatar helpers then go on
  // without a fallback id.
  const AvatarData* getFirstAvatar(AvatarType type) const;
  // Needs an exact locale and does not fall back to currentLocale(). Null if the locale or its
  // list is missing.
  const std::vector<std::string>* getLocalizedPlayerNamePrefixes(std::string_view locale) const;

  // Null without a limit record, so test the result; the number getters below do this and return
  // 0.
  const Limit* getLimit() const;
  int64_t getMaxPlayersPerDevice() const;
  // Combines the first limit record with the step its table gives for the level; 0 if the record,
  // a matching step or its limit is missing.
  int64_t getMaxAllowedPerksPerLevel(int64_t level) const;
  // The reverse of the lookup above: the minLevel of the first step whose limit is at least the
  // one asked for, or 0 when no step reaches it.
  int64_t getMinimumLevelForMaxAllowedPerks(int64_t limit) const;
  // "artifactSyncTTL" of the first limit record; 0 without one.
  int64_t getArtifactSyncTTL() const;

  // Exact, case-sensitive component name.
  const StringComponents* getStringByComponent(std::string_view component) const;
};

}  // namespace corvane
