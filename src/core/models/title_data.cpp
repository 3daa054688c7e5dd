/*
 * Answers queries on the configuration by scanning its lists in stored order. Lookups by id,
 * locale or name go through findFirst, which yields null for an absent list, and the text and
 * number getters turn that null into nullopt, 0 or the string "0". Text queries on TitleData take
 * their locale from currentLocale(), and limit queries start at getLimit(). The level scans stop
 * early, so they depend on the order of the levels list.
 */
#include "core/models/title_data.h"

#include "core/models/list_search.h"

#include <algorithm>

namespace corvane {
namespace {

// An absent value equals nothing, not even an empty string.
bool equals(const std::optional<std::string>& a, std::string_view b) { return a && *a == b; }

// Returns copies in list order. An avatar without a type compares unequal to both kinds and so
// lands in neither result.
std::vector<AvatarData> avatarsOfType(const std::optional<std::vector<AvatarData>>& avatars, AvatarType type) {
  std::vector<AvatarData> out;
  if (!avatars) return out;
  for (const auto& avatar : *avatars) {
    if (avatar.type == type) out.push_back(avatar);
  }
  return out;
}

}  // namespace

std::string fillPlaceholders(std::string_view text, const TextReplacements& replacements) {
  std::string out;
  out.reserve(text.size());
  // One pass, so a value that itself holds "${...}" is not expanded again.
  std::size_t pos = 0;
  // For "Hi ${n}!" open is 3 and close is 6, so the name is the 1 character at 5, and the scan
  // resumes at 7. With n given as "Bo" the result is "Hi Bo!".
  while (pos < text.size()) {
    std::size_t open = text.find("${", pos);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('}', open + 2);
    // An unclosed "${" ends the loop before anything is appended, so the text from pos onward is
    // copied unchanged below.
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    std::string_view name = text.substr(open + 2, close - open - 2);
    // Names match exactly, and the first pair wins if a name is given twice.
    auto it = std::find_if(replacements.begin(), replacements.end(), [&](const auto& r) { return r.first == name; });
    if (it != replacements.end()) {
      out += it->second;
    } else {
      // An unknown name stays in the text, braces included, which keeps the gap visible.
      out.append(text.substr(open, close - open + 1));
    }
    pos = close + 1;
  }
  // Adds the tail after the last placeholder, or the whole text if there was none; pos may equal
  // the size, which gives an empty piece.
  out.append(text.substr(pos));
  return out;
}

const ActiveSeasonText* ActiveSeason::getActiveSeasonTexts(std::string_view locale) const {
  return findFirst(texts, [&](const ActiveSeasonText& t) { return equals(t.locale, locale); });
}

std::optional<std::string> ActiveSeason::getActiveSeasonLocalizedName(std::string_view locale) const {
  const ActiveSeasonText* text = getActiveSeasonTexts(locale);
  return text ? text->name : std::nullopt;
}

std::optional<std::string> AvatarData::getIcon() const {
  if (!type) return std::nullopt;
  switch (*type) {
    case AvatarType::foreground: return std::string("Avatars/Foreground/") + url.value_or("");
    case AvatarType::background: return std::string("Avatars/Background/") + url.value_or("");
  }
  // Reached only if the stored value is neither enumerator.
  return std::nullopt;
}

bool Level::hasReward(std::string_view itemId) const {
  return rewards && std::find(rewards->begin(), rewards->end(), itemId) != rewards->end();
}

const PerksPerLevel* Limit::getPerksLimitByLevel(int64_t level) const {
  const PerksPerLevel* found = nullptr;
  if (!perksPerPlayerLevel) return found;
  for (const auto& entry : *perksPerPlayerLevel) {
    // No early exit, so a later match replaces an earlier one. With minLevel 1, 5, 10 and level 7
    // the result is the entry for 5; below 1 it is null.
    if (entry.minLevel && *entry.minLevel <= level) found = &entry;
  }
  return found;
}

const PerksPerLevel* Limit::getMinimumLevelForPerkLimit(int64_t limit) const {
  // With limits 1, 2, 4 and a wanted limit of 3 this returns the entry for 4; null when no entry
  // is high enough.
  return findFirst(perksPerPlayerLevel, [&](const PerksPerLevel& e) { return e.limit && *e.limit >= limit; });
}

std::optional<std::string> TextsMobileApp::getLocalizedName(std::string_view locale) const {
  const TextsMobileAppText* text = findFirst(texts,
                                             [&](const TextsMobileAppText& t) { return equals(t.locale, locale); });
  return text ? text->localization : std::nullopt;
}

std::string StringComponents::getIDByValue(std::string_view value) const {
  const ComponentValue* match = findFirst(values, [&](const ComponentValue& v) { return equals(v.value, value); });
  if (!match || !match->id || match->id->text.empty()) return "0";
  const std::string& raw = match->id->text;
  // The id is kept as JSON text: 7 is returned as "7" directly, while a quoted one has to be
  // parsed to drop the quotes and resolve escapes.
  if (raw.front() != '"') return raw;
  rapidjson::Document doc;
  try {
    json::parse(raw, doc);
  } catch (const json::ReadError&) {
    // Text that cannot be parsed is returned as stored, quotes included, so the caller gets no
    // exception from it.
    return raw;
  }
  return doc.IsString() ? std::string(doc.GetString(), doc.GetStringLength()) : raw;
}

std::string TitleData::currentLocale() const { return locale ? *locale : std::string(DEFAULT_LOCALE); }

std::optional<std::string> TitleData::getAppLocalizedText(std::string_view id) const {
  const TextsMobileApp* entry = findFirst(textsMobileApp, [&](const TextsMobileApp& t) { return equals(t.id, id); });
  // Entry and translation must both exist; a text that lacks the current locale gives nullopt, not
  // another language.
  return entry ? entry->getLocalizedName(currentLocale()) : std::nullopt;
}

std::optional<std::string> TitleData::getAppLocalizedText(std::string_view id,
                                                          const TextReplacements& replacements) const {
  auto text = getAppLocalizedText(id);
  if (!text) return text;
  return fillPlaceholders(*text, replacements);
}

std::optional<std::string> TitleData::getActiveSeasonName() const {
  return activeSeason ? activeSeason->getActiveSeasonLocalizedName(currentLocale()) : std::nullopt;
}

const Level* TitleData::getLevelDetail(int64_t id) const {
  // A level without an id does not match 0 here, though isRewardedUpToLevel counts it as 0.
  return findFirst(levels, [&](const Level& l) { return l.id == id; });
}

const Level* TitleData::getLevelForPoints(int64_t points) const {
  // The starting answer for points below the first threshold; it stays null if no level has id 0.
  const Level* reached = getLevelDetail(0);
  if (!levels) return reached;
  for (const auto& level : *levels) {
    // With thresholds 0, 100, 250 and 180 points, the loop passes 0 and 100, stops at 250 and
    // returns the level for 100. A missing minAmount counts as 0. An unsorted list would stop the
    // scan too soon.
    if (level.minAmount.value_or(0) > points) break;
    reached = &level;
  }
  return reached;
}

bool TitleData::isRewardedUpToLevel(std::string_view itemId, int64_t playerLevel) const {
  if (!levels) return false;
  for (const auto& level : *levels) {
    // Stops by id, not by minAmount, so this needs ids to rise along the list as well. The
    // player's own level is included.
    if (level.id.value_or(0) > playerLevel) break;
    if (level.hasReward(itemId)) return true;
  }
  return false;
}

std::vector<AvatarData> TitleData::getAvatarForegrounds() const {
  return avatarsOfType(avatars, AvatarType::foreground);
}
std::vector<AvatarData> TitleData::getAvatarBackgrounds() const {
  return avatarsOfType(avatars, AvatarType::background);
}

const AvatarData* TitleData::getFirstAvatar(AvatarType type) const {
  return findFirst(avatars, [&](const AvatarData& a) { return a.type == type; });
}

const std::vector<std::string>* TitleData::getLocalizedPlayerNamePrefixes(std::string_view wanted) const {
  const DefaultPlayerNamePrefix* entry = findFirst(
      defaultPlayerNamePrefixes, [&](const DefaultPlayerNamePrefix& p) { return equals(p.locale, wanted); });
  // An entry with an empty list gives a pointer to that empty vector, not null, so callers must
  // check both before picking a prefix.
  return entry && entry->prefixes ? &*entry->prefixes : nullptr;
}

// Null for an absent list and for an empty one; the limit getters below rely on this before
// reading the record.
const Limit* TitleData::getLimit() const { return limits && !limits->empty() ? &limits->front() : nullptr; }

int64_t TitleData::getMaxPlayersPerDevice() const {
  const Limit* limit = getLimit();
  return limit ? limit->playersPerMobileDevice.value_or(0) : 0;
}

int64_t TitleData::getMaxAllowedPerksPerLevel(int64_t level) const {
  const Limit* limit = getLimit();
  const PerksPerLevel* entry = limit ? limit->getPerksLimitByLevel(level) : nullptr;
  return entry ? entry->limit.value_or(0) : 0;
}

int64_t TitleData::getMinimumLevelForMaxAllowedPerks(int64_t wanted) const {
  const Limit* limit = getLimit();
  const PerksPerLevel* entry = limit ? limit->getMinimumLevelForPerkLimit(wanted) : nullptr;
  // Also 0 when no entry reaches the wanted limit, so 0 does not prove that the limit is open from
  // the start.
  return entry ? entry->minLevel.value_or(0) : 0;
}

int64_t TitleData::getArtifactSyncTTL() const {
  const Limit* limit = getLimit();
  return limit ? limit->artifactSyncTTL.value_or(0) : 0;
}

const StringComponents* TitleData::getStringByComponent(std::string_view component) const {
  return findFirst(stringComponents, [&](const StringComponents& s) { return equals(s.component, component); });
}

}  // namespace corvane
