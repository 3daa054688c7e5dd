/*
 * Plain records that tie leaderboard JSON to C++ members through static jsonFields() tables.
 * LeaderboardEntry is the shared element: both list sets hold vectors of it, one split by whose
 * rows they are, the other by period. LeaderboardData and its texts stand apart from the rows and
 * hang off TitleData::leaderboards. Every data member is optional, so a reader has to test it or
 * supply a default first.
 */
#pragma once
// Leaderboard rows, the cached lists per timeframe, and the descriptions the configuration carries.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/models/player_state.h"
#include "engine/json/record.h"

namespace corvane {

// Only pointers to it are used here, so a declaration is enough; title_data.h includes this
// header, and including it back would form a cycle.
struct TitleData;

// A member added here needs its own entry in jsonFields(), the only link in this header between a
// JSON key and a member.
struct LeaderboardEntry {
  // Four-character avatar code: foreground id, then background id.
  std::optional<std::string> avatarURL;
  std::optional<std::string> displayName;
  std::optional<std::string> playerId;
  std::optional<int32_t> position;
  std::optional<std::vector<std::string>> statistics;
  // 32 bits wide, while StatisticKeyValue::amount has 64: an amount above 2147483647 does not fit
  // here.
  std::optional<int32_t> value;

  // Taken from the avatar namespace so that a row's code and a player's code keep one length.
  static constexpr std::size_t EXPECTED_AVATAR_LENGHT = avatar::EXPECTED_LENGTH;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("avatarURL", &LeaderboardEntry::avatarURL),
                           json::field("displayName", &LeaderboardEntry::displayName),
                           json::field("playerId", &LeaderboardEntry::playerId),
                           json::field("position", &LeaderboardEntry::position, json::Lenient | json::NotOptional),
                           json::field("statistics", &LeaderboardEntry::statistics),
                           json::field("value", &LeaderboardEntry::value, json::Lenient | json::NotOptional));
  }

  std::string getAvatarForeground() const;
  std::string getAvatarBackground() const;
  std::string getAvatarForeground(const TitleData* titleData) const;
  std::string getAvatarBackground(const TitleData* titleData) const;
};

// What "getAllLeaderboards" answers: the three lists of one timeframe.
struct LeaderboardTimeframeSet {
  // An absent list and a present but empty one are different states; test the optional before
  // asking for its size.
  std::optional<std::vector<LeaderboardEntry>> general;
  std::optional<std::vector<LeaderboardEntry>> generalAroundPlayer;
  std::optional<std::vector<LeaderboardEntry>> followees;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("general", &LeaderboardTimeframeSet::general),
                           json::field("generalAroundPlayer", &LeaderboardTimeframeSet::generalAroundPlayer),
                           json::field("followees", &LeaderboardTimeframeSet::followees));
  }
};

// One cached list per timeframe.
struct LeaderboardTypeSet {
  // The split is the other way round from LeaderboardTimeframeSet: one kind of list over three
  // periods, so the two sets are not interchangeable although their rows have the same type.
  std::optional<std::vector<LeaderboardEntry>> allTime;
  std::optional<std::vector<LeaderboardEntry>> daily;
  std::optional<std::vector<LeaderboardEntry>> seasonal;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("allTime", &LeaderboardTypeSet::allTime),
                           json::field("daily", &LeaderboardTypeSet::daily),
                           json::field("seasonal", &LeaderboardTypeSet::seasonal));
  }
};

// Carries category, timeRange and aggregationMethod beside a locale. LeaderboardData has separate
// members of the same names, so changing one side leaves the other as it was.
struct LeaderboardTexts {
  std::optional<std::string> locale;
  std::optional<std::string> name;
  std::optional<std::string> aggregationMethod;
  std::optional<std::string> category;
  std::optional<std::string> timeRange;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("locale", &LeaderboardTexts::locale), json::field("name", &LeaderboardTexts::name),
        json::field("aggregationMethod", &LeaderboardTexts::aggregationMethod),
        json::field("category", &LeaderboardTexts::category), json::field("timeRange", &LeaderboardTexts::timeRange));
  }
};

struct LeaderboardData {
  std::optional<std::string> id;
  std::optional<std::string> category;
  // Has three states. Testing the optional itself only tells that a value is present, even when
  // that value is false.
  std::optional<bool> isPrimary;
  std::optional<std::string> timeRange;
  std::optional<std::string> aggregationMethod;
  std::optional<std::vector<LeaderboardTexts>> texts;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &LeaderboardData::id), json::field("category", &LeaderboardData::category),
                           json::field("isPrimary", &LeaderboardData::isPrimary, json::NotOptional),
                           json::field("timeRange", &LeaderboardData::timeRange),
                           json::field("aggregationMethod", &LeaderboardData::aggregationMethod),
                           json::field("texts", &LeaderboardData::texts));
  }
};

}  // namespace corvane
