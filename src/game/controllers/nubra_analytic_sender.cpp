/*
 * Builds analytics events as sets of named values and hands them to the facade without waiting for
 * an answer. The send methods start from baseValues, add what their event needs and end in
 * sendNubraAnalytic, which drops the event when no full facade is there. Two members carry state
 * between calls: a flag that limits the first interaction to one report, and the time of the last
 * hardware sync. Blaster and outdoor loot events set that time, and the next interaction within
 * the limit uses it up.
 */
#include "game/controllers/nubra_analytic_sender.h"

#include <exception>

#include "core/corvane.h"
#include "core/utility.h"
#include "engine/log.h"

namespace corvane::game {

// The lookup is kept, not its result, so each event goes to the facade current at that moment.
// Inside the parentheses the name means the parameter, which hides the member.
NubraAnalyticSender::NubraAnalyticSender(FacadeLookup corvane) : corvane(std::move(corvane)) {}

// Without a lookup or a facade the guest id is still set, as an empty text, so the event keeps the
// same fields.
AnalyticValues NubraAnalyticSender::baseValues(std::string_view analyticType) const {
  auto facade = corvane ? corvane() : nullptr;
  AnalyticValues values;
  values.set(std::string(NubraAnalyticParameter::ANALYTIC_TYPE), std::string(analyticType));
  values.set(std::string(NubraAnalyticParameter::TALERIS_ID), facade ? facade->getTalerisGuestId() : std::string());
  return values;
}

// The values are taken over and moved into the request. An event that arrives without a full
// facade is gone; nothing is queued for later.
void NubraAnalyticSender::sendNubraAnalytic(const std::optional<std::string>& artifactId, AnalyticValues customValues) {
  auto facade = corvane ? corvane() : nullptr;
  if (!facade || !facade->isFull()) return;
  try {
    // Nobody waits for the answer; a failed request is only logged.
    engine::detach(facade->sendNubraAnalytic(artifactId, std::move(customValues)));
  } catch (const std::exception& e) {
    // An exception thrown while starting the request ends here, so analytics cannot interrupt the
    // action being reported.
    engine::log::warning(std::string("An analytics event was not sent: ") + e.what());
  }
}

void NubraAnalyticSender::sendInitialInteractionAnalytic(std::string_view interaction,
                                                         const std::optional<std::string>& artifactId) {
  auto values = baseValues(NubraAnalyticType::INITIAL_INTERACTION);
  values.set(std::string(NubraAnalyticParameter::INTERACTION), std::string(interaction));
  sendNubraAnalytic(artifactId, std::move(values));
}

void NubraAnalyticSender::sendPlayerAddedAnalytic(const std::optional<std::string>& artifactId) {
  sendNubraAnalytic(artifactId, baseValues(NubraAnalyticType::PLAYER_ADDED));
}

void NubraAnalyticSender::sendPlayerDeletedAnalytic(const std::optional<std::string>& artifactId) {
  sendNubraAnalytic(artifactId, baseValues(NubraAnalyticType::PLAYER_DELETED));
}

// The limit travels with the measured time, so the receiver can judge the value without knowing
// this build's constant.
void NubraAnalyticSender::sendAfterSyncInteractionAnalytic(int64_t timeSinceSync,
                                                           const std::optional<std::string>& artifactId,
                                                           std::string_view result) {
  auto values = baseValues(NubraAnalyticType::AFTER_SYNC_INTERACTION);
  values.set(std::string(NubraAnalyticParameter::TIME_SINCE_SYNC_SECONDS), std::to_string(timeSinceSync));
  values.set(std::string(NubraAnalyticParameter::TIME_LIMIT_SECONDS),
             std::to_string(SYNC_INTERACTION_TIME_LIMIT_SECONDS));
  values.set(std::string(NubraAnalyticParameter::SYNC_RESULT), std::string(result));
  sendNubraAnalytic(artifactId, std::move(values));
}

void NubraAnalyticSender::sendBlasterAnalytic(std::string_view tagData, const std::optional<std::string>& artifactId) {
  // Set before sending and whether or not the event goes out, so the interaction window opens even
  // when there is no facade.
  lastHardwareSyncTimestamp = Utility::nowTimestamp();
  auto values = baseValues(NubraAnalyticType::BLASTER_SYNC);
  values.set(std::string(NubraAnalyticParameter::TAG_DATA), std::string(tagData));
  sendNubraAnalytic(artifactId, std::move(values));
}

void NubraAnalyticSender::sendOutdoorLootAnalytic(const std::optional<std::string>& artifactId) {
  // An outdoor loot scan opens the same window as a blaster sync, and restarts one already
  // running.
  lastHardwareSyncTimestamp = Utility::nowTimestamp();
  sendNubraAnalytic(artifactId, baseValues(NubraAnalyticType::OUTDOOR_LOOT_SCAN));
}

// Leaves lastHardwareSyncTimestamp as it is, so this event neither opens nor closes the
// interaction window.
void NubraAnalyticSender::sendOutdoorLootScanAnalytic(std::string_view scannedValue,
                                                      const std::optional<std::string>& artifactId) {
  auto values = baseValues(NubraAnalyticType::AFTER_SYNC_INTERACTION);
  values.set(std::string(NubraAnalyticParameter::SCANNED_VALUE), std::string(scannedValue));
  sendNubraAnalytic(artifactId, std::move(values));
}

void NubraAnalyticSender::sendViewEnterAnalytic(std::string_view view, const std::optional<std::string>& artifactId) {
  auto values = baseValues(NubraAnalyticType::VIEW_ENTER);
  values.set(std::string(NubraAnalyticParameter::VIEW_NAME), std::string(view));
  sendNubraAnalytic(artifactId, std::move(values));
}

void NubraAnalyticSender::sendButtonPressedAnalytic(std::string_view button, std::string_view view,
                                                    const std::optional<std::string>& artifactId) {
  auto values = baseValues(NubraAnalyticType::BUTTON_PRESSED);
  values.set(std::string(NubraAnalyticParameter::BUTTON_NAME), std::string(button));
  values.set(std::string(NubraAnalyticParameter::VIEW_NAME), std::string(view));
  sendNubraAnalytic(artifactId, std::move(values));
}

// Call this for any interaction; the first call that finds the flag set reports and clears it. The
// flag also falls when the event was dropped for want of a facade.
void NubraAnalyticSender::considerSendInitialInteractionAnalytic(std::string_view interaction,
                                                                 const std::optional<std::string>& artifactId) {
  if (!firstInteraction) return;
  sendInitialInteractionAnalytic(interaction, artifactId);
  firstInteraction = false;
}

// Reports at most one interaction per sync. With a sync at 1000, a call at 1000 sends nothing, one
// at 1001 sends an elapsed time of 1, and further calls stay silent until the next sync.
void NubraAnalyticSender::considerSendAfterSyncInteractionAnalytic(const std::optional<std::string>& artifactId,
                                                                   std::string_view result) {
  const int64_t elapsed = Utility::nowTimestamp() - lastHardwareSyncTimestamp;
  // The limit itself still counts. A call in the same second, or after the clock went back, leaves
  // the timestamp alone, so a later interaction can still be reported.
  if (elapsed < 1 || elapsed > SYNC_INTERACTION_TIME_LIMIT_SECONDS) return;
  sendAfterSyncInteractionAnalytic(elapsed, artifactId, result);
  // Zero closes the window: the elapsed time then equals the whole clock value, which lies beyond
  // the limit.
  lastHardwareSyncTimestamp = 0;
}

}  // namespace corvane::game
