/*
 * Turns page views and interaction events into compact JSON and hands them to a sender, which
 * passes them to the host or to the console. The trackViewEnter overloads and trackGenericEvent
 * all end in trackEvent, which builds the stamped event and sends it at once. The calls share
 * lastViewEnter, so the order of page views and events decides which referrer an event gets.
 */
#include "core/analytics_tracker.h"

#include <stdexcept>

#include "core/bridge/messages.h"
#include "core/bridge/native_bridge.h"
#include "core/utility.h"
#include "engine/json/json.h"
#include "engine/log.h"

namespace corvane {

AnalyticEvent::AnalyticEvent(std::string eventType, json::Raw eventValue, std::optional<std::string> referrer)
    : eventType(std::move(eventType)),
      eventValue(std::move(eventValue)),
      referrer(std::move(referrer)),
      timestamp(Utility::nowTimestamp()) {}

void AnalyticSender::sendAnalyticEvent(const AnalyticEvent& analyticEvent) {
  NativeBridge::getInstance().sendMessage(
      GameletMessage(GameletMessageType::ANALYTIC_EVENT, json::writeCompact(analyticEvent)));
}

void DebugAnalyticSender::sendAnalyticEvent(const AnalyticEvent& analyticEvent) {
  engine::log::info("sending analytic: " + json::writeCompact(analyticEvent));
}

void AnalyticsTracker::trackEvent(std::string eventType, json::Raw eventValue, std::optional<std::string> referrer) {
  // Only an absent referrer is filled in; an empty text counts as given and stays. Before the
  // first page view lastViewEnter is absent too, and the event goes out without one.
  if (!referrer) referrer = lastViewEnter;
  analyticSender->sendAnalyticEvent(AnalyticEvent(std::move(eventType), std::move(eventValue), std::move(referrer)));
}

void AnalyticsTracker::trackGenericEvent(json::Raw eventValue, std::optional<std::string> referrer) {
  trackEvent(std::string(AnalyticEventType::EVENT), std::move(eventValue), std::move(referrer));
}

void AnalyticsTracker::trackViewEnter(json::Raw eventValue, std::optional<std::string> referrer) {
  rapidjson::Document doc;
  try {
    // Parsing and the type check come before lastViewEnter is touched, so a refused value leaves
    // the earlier referrer in force.
    json::parse(eventValue.text, doc);
  } catch (const json::ReadError&) {
    throw std::invalid_argument("A page view's value must be a text, not " + eventValue.text);
  }
  if (!doc.IsString()) throw std::invalid_argument("A page view's value must be a text, not " + eventValue.text);
  // Keeps the decoded text, without JSON quotes and escapes; passing the length preserves a NUL
  // inside it.
  lastViewEnter = std::string(doc.GetString(), doc.GetStringLength());
  trackEvent(std::string(AnalyticEventType::PAGE_VIEW), std::move(eventValue), std::move(referrer));
}

void AnalyticsTracker::trackViewEnter(std::string_view viewName, std::optional<std::string> referrer) {
  trackViewEnter(jsonText(viewName), std::move(referrer));
}

AnalyticsTracker& getAnalyticsTracker() {
  static AnalyticsTracker tracker(std::make_shared<AnalyticSender>());
  return tracker;
}

json::Raw jsonText(std::string_view text) { return json::Raw{json::writeCompact(std::string(text))}; }

}  // namespace corvane
