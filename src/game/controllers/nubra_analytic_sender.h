#pragma once
// Player milestones and interactions for the operator's analytics channel. Each event is a flat map
// of texts, "analyticType" and "talerisId" first, sent with one artifact id through the current
// facade. Sending is fire and forget: nothing waits for or looks at the answer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json/ordered_map.h"

namespace corvane {
class Corvane;
}

namespace corvane::game {

namespace NubraAnalyticParameter {
inline constexpr std::string_view ANALYTIC_TYPE = "analyticType";
inline constexpr std::string_view TALERIS_ID = "talerisId";
inline constexpr std::string_view INTERACTION = "interaction";
inline constexpr std::string_view SCANNED_VALUE = "scannedValue";
inline constexpr std::string_view TAG_DATA = "tagData";
inline constexpr std::string_view TIME_LIMIT_SECONDS = "timeLimitSeconds";
inline constexpr std::string_view TIME_SINCE_SYNC_SECONDS = "timeSinceSyncSeconds";
inline constexpr std::string_view SYNC_RESULT = "syncResult";
inline constexpr std::string_view VIEW_NAME = "viewName";
inline constexpr std::string_view BUTTON_NAME = "buttonName";
}  // namespace NubraAnalyticParameter

namespace NubraAnalyticType {
inline constexpr std::string_view INITIAL_INTERACTION = "INITIAL_INTERACTION";
inline constexpr std::string_view PLAYER_ADDED = "PLAYER_ADDED";
inline constexpr std::string_view PLAYER_DELETED = "PLAYER_DELETED";
inline constexpr std::string_view AFTER_SYNC_INTERACTION = "AFTER_SYNC_INTERACTION";
inline constexpr std::string_view BLASTER_SYNC = "BLASTER_SYNC";
inline constexpr std::string_view OUTDOOR_LOOT_SCAN = "OUTDOOR_LOOT_SCAN";
inline constexpr std::string_view VIEW_ENTER = "VIEW_ENTER";
inline constexpr std::string_view BUTTON_PRESSED = "BUTTON_PRESSED";
}  // namespace NubraAnalyticType

namespace NubraInitialInteraction {
inline constexpr std::string_view SYNC = "SYNC";
inline constexpr std::string_view CONFIGURE = "CONFIGURE";
}  // namespace NubraInitialInteraction

using AnalyticValues = json::OrderedMap<std::string>;

class NubraAnalyticSender {
 public:
  static constexpr int64_t SYNC_INTERACTION_TIME_LIMIT_SECONDS = 360;

  // The facade is looked up at each send, so events always go through the facade in force.
  using FacadeLookup = std::function<std::shared_ptr<Corvane>()>;
  explicit NubraAnalyticSender(FacadeLookup corvane);

  void sendInitialInteractionAnalytic(std::string_view interaction, const std::optional<std::string>& artifactId);
  void sendPlayerAddedAnalytic(const std::optional<std::string>& artifactId);
  void sendPlayerDeletedAnalytic(const std::optional<std::string>& artifactId);
  void sendAfterSyncInteractionAnalytic(int64_t timeSinceSync, const std::optional<std::string>& artifactId,
                                        std::string_view result);
  void sendBlasterAnalytic(std::string_view tagData, const std::optional<std::string>& artifactId);
  void sendOutdoorLootAnalytic(const std::optional<std::string>& artifactId);
  void sendOutdoorLootScanAnalytic(std::string_view scannedValue, const std::optional<std::string>& artifactId);
  void sendViewEnterAnalytic(std::string_view view, const std::optional<std::string>& artifactId);
  void sendButtonPressedAnalytic(std::string_view button, std::string_view view,
                                 const std::optional<std::string>& artifactId);
  void sendNubraAnalytic(const std::optional<std::string>& artifactId, AnalyticValues customValues);

  bool isFirstInteraction() const { return firstInteraction; }
  void markInitialInteraction() { firstInteraction = false; }
  // At most one initial interaction per sender, so per process run.
  void considerSendInitialInteractionAnalytic(std::string_view interaction,
                                              const std::optional<std::string>& artifactId);
  // Reports a result 1 to 360 seconds after the last blaster sync or loot scan began, once.
  void considerSendAfterSyncInteractionAnalytic(const std::optional<std::string>& artifactId, std::string_view result);

  // The map of an event: type, guest id, then the event's own keys.
  AnalyticValues baseValues(std::string_view analyticType) const;

  int64_t lastHardwareSyncTimestamp = 0;

 private:
  FacadeLookup corvane;
  bool firstInteraction = true;
};

}  // namespace corvane::game
