/*
 * Resolves a leaderboard entry's avatar foreground and background addresses from its avatarURL,
 * using either the title data passed in or the one the current model context provides.
 */
#include "core/models/leaderboard.h"

#include "core/models/model_context.h"

namespace corvane {
namespace {
const TitleData* configurationInForce() {
  const auto& provider = ModelContext::current().titleData;
  // Asked anew on each call; without a provider the address functions receive a null title data.
  return provider ? provider() : nullptr;
}
}  // namespace

std::string LeaderboardEntry::getAvatarForeground() const { return getAvatarForeground(configurationInForce()); }
std::string LeaderboardEntry::getAvatarBackground() const { return getAvatarBackground(configurationInForce()); }
std::string LeaderboardEntry::getAvatarForeground(const TitleData* titleData) const {
  return avatar::foregroundAddress(avatarURL, titleData);
}
std::string LeaderboardEntry::getAvatarBackground(const TitleData* titleData) const {
  return avatar::backgroundAddress(avatarURL, titleData);
}

}  // namespace corvane
