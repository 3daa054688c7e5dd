/*
 * Resolves avatar codes to ids and art addresses, and searches player lists that may be absent.
 * The avatar calls of PlayerState and FolloweeData end in one helper, avatarId, which tries the
 * code first and the configuration second. Overloads without a configuration argument ask
 * ModelContext at call time, so its provider must be installed before they can find a fallback.
 * The numeric statistic getters build on getStatistic and turn its null result into 0.
 */
#include "core/models/player_state.h"

#include "core/models/model_context.h"
#include "core/models/title_data.h"

namespace corvane {
namespace {

const TitleData* configurationInForce() {
  // Bound by reference to avoid copying the std::function on each lookup.
  const auto& provider = ModelContext::current().titleData;
  return provider ? provider() : nullptr;
}

// With code "0307" the foreground is characters 0-1, "03", and the background characters 2-3,
// "07". A code of another length, such as "030", is ignored as a whole and the first avatar of the
// kind is used.
std::optional<std::string> avatarId(const std::optional<std::string>& code, const TitleData* titleData,
                                    bool foreground) {
  // Only the length is checked; the two ids are not looked up in the configuration, so an unknown
  // id is returned as it stands.
  if (code && code->size() == avatar::EXPECTED_LENGTH) return code->substr(foreground ? 0 : 2, 2);
  if (!titleData) return std::nullopt;
  const AvatarData* first = titleData->getFirstAvatar(foreground ? AvatarType::foreground : AvatarType::background);
  return first ? first->id : std::nullopt;
}

}  // namespace

namespace avatar {
std::optional<std::string> foregroundId(const std::optional<std::string>& code, const TitleData* titleData) {
  return avatarId(code, titleData, true);
}
std::optional<std::string> backgroundId(const std::optional<std::string>& code, const TitleData* titleData) {
  return avatarId(code, titleData, false);
}
std::string foregroundAddress(const std::optional<std::string>& code, const TitleData* titleData) {
  return std::string(FOREGROUND_PREFIX) + foregroundId(code, titleData).value_or("");
}
std::string backgroundAddress(const std::optional<std::string>& code, const TitleData* titleData) {
  return std::string(BACKGROUND_PREFIX) + backgroundId(code, titleData).value_or("");
}
}  // namespace avatar

// The inventory starts present but empty, while artifactIds stays absent unless an id is given, so
// the list is never created empty here.
PlayerState::PlayerState(std::string playerId, std::optional<std::string> artifactID)
    : inventoryItems(std::vector<InventoryItem>{}), playerId(std::move(playerId)) {
  if (artifactID) artifactIds = std::vector<std::string>{std::move(*artifactID)};
}

PlayerState::PlayerState(std::string playerId, std::optional<std::string> displayName,
                         std::optional<std::string> avatarURL, std::optional<std::string> artifactID)
    : PlayerState(std::move(playerId), std::move(artifactID)) {
  // The parameters hide the members of the same names; without this-> the assignment would target
  // the parameter.
  this->displayName = std::move(displayName);
  this->avatarURL = std::move(avatarURL);
}

const StatisticKeyValue* PlayerState::getStatistic(std::string_view statisticName) const {
  if (!statistics) return nullptr;
  for (const auto& statistic : *statistics) {
    // Entries without an id are skipped, and with duplicate ids the first one wins.
    if (statistic.id && *statistic.id == statisticName) return &statistic;
  }
  return nullptr;
}

int64_t PlayerState::getStatisticValue(std::string_view statisticName) const {
  const StatisticKeyValue* statistic = getStatistic(statisticName);
  // A result of 0 can mean no statistic, no amount or a real zero; call getStatistic to tell them
  // apart.
  return statistic ? statistic->amount.value_or(0) : 0;
}

int32_t PlayerState::getStatisticVersion(std::string_view statisticName) const {
  const StatisticKeyValue* statistic = getStatistic(statisticName);
  if (!statistic) return 0;
  if (!statistic->version) return -1;
  // Keeps the low 32 bits by way of unsigned types: 4294967301 (2^32 + 5) gives 5.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*statistic->version) & 0xffffffffu));
}

std::optional<std::string> PlayerState::getLastArtifactId() const {
  // The empty test must come before back(), which is undefined on an empty vector.
  if (!artifactIds || artifactIds->empty()) return std::nullopt;
  return artifactIds->back();
}

const KeyValueData* PlayerState::getPlayerDataByKey(std::string_view key) const {
  if (!playerData) return nullptr;
  for (const auto& entry : *playerData) {
    if (entry.key && *entry.key == key) return &entry;
  }
  return nullptr;
}

std::optional<std::string> PlayerState::getAvatarForegroundID() const {
  // The configuration is fetched anew on each call; to read both halves against the same one, pass
  // it to the other overload.
  return getAvatarForegroundID(configurationInForce());
}
std::optional<std::string> PlayerState::getAvatarBackgroundID() const {
  return getAvatarBackgroundID(configurationInForce());
}
std::optional<std::string> PlayerState::getAvatarForegroundID(const TitleData* titleData) const {
  return avatar::foregroundId(avatarURL, titleData);
}
std::optional<std::string> PlayerState::getAvatarBackgroundID(const TitleData* titleData) const {
  return avatar::backgroundId(avatarURL, titleData);
}

std::string FolloweeData::getAvatarForeground() const { return getAvatarForeground(configurationInForce()); }
std::string FolloweeData::getAvatarBackground() const { return getAvatarBackground(configurationInForce()); }
std::string FolloweeData::getAvatarForeground(const TitleData* titleData) const {
  // A followee without a profile is treated like one without a code and gets the fallback avatar.
  return avatar::foregroundAddress(profile ? profile->avatarUrl : std::nullopt, titleData);
}
std::string FolloweeData::getAvatarBackground(const TitleData* titleData) const {
  return avatar::backgroundAddress(profile ? profile->avatarUrl : std::nullopt, titleData);
}

}  // namespace corvane
