#pragma once
// Page views and interaction events for the host app: each becomes one "ANALYTIC_EVENT" text whose
// payload is the compact JSON of an AnalyticEvent. One tracker per process; it remembers the last
// page view, which is the referrer of events that name none.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/json/record.h"

namespace corvane {

namespace AnalyticEventType {
inline constexpr std::string_view EVENT = "event";
inline constexpr std::string_view PAGE_VIEW = "page_view";
}  // namespace AnalyticEventType

struct AnalyticEvent {
  std::optional<std::string> eventType;
  // Any JSON value; for page views the screen object's name.
  json::Raw eventValue;
  std::optional<std::string> referrer;
  // Unix seconds at creation.
  int64_t timestamp = 0;

  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("eventType", &AnalyticEvent::eventType), json::field("eventValue", &AnalyticEvent::eventValue),
        json::field("referrer", &AnalyticEvent::referrer), json::field("timestamp", &AnalyticEvent::timestamp));
  }

  // Stamped with the current time.
  AnalyticEvent(std::string eventType, json::Raw eventValue, std::optional<std::string> referrer);
  AnalyticEvent() = default;
};

class IAnalyticSender {
 public:
  virtual ~IAnalyticSender() = default;
  virtual void sendAnalyticEvent(const AnalyticEvent& analyticEvent) = 0;
};

// To the host, through the bridge; no answer is awaited.
class AnalyticSender final : public IAnalyticSender {
 public:
  void sendAnalyticEvent(const AnalyticEvent& analyticEvent) override;
};

// Only to the console, for builds without a host.
class DebugAnalyticSender final : public IAnalyticSender {
 public:
  void sendAnalyticEvent(const AnalyticEvent& analyticEvent) override;
};

class IAnalyticsTracker {
 public:
  virtual ~IAnalyticsTracker() = default;
  virtual void trackEvent(std::string eventType, json::Raw eventValue, std::optional<std::string> referrer) = 0;
  virtual void trackGenericEvent(json::Raw eventValue, std::optional<std::string> referrer) = 0;
  // eventValue must be a JSON string: std::invalid_argument otherwise, before anything is sent.
  virtual void trackViewEnter(json::Raw eventValue, std::optional<std::string> referrer) = 0;
};

class AnalyticsTracker final : public IAnalyticsTracker {
 public:
  explicit AnalyticsTracker(std::shared_ptr<IAnalyticSender> analyticSender)
      : analyticSender(std::move(analyticSender)) {}

  void trackEvent(std::string eventType, json::Raw eventValue, std::optional<std::string> referrer) override;
  void trackGenericEvent(json::Raw eventValue, std::optional<std::string> referrer) override;
  void trackViewEnter(json::Raw eventValue, std::optional<std::string> referrer) override;
  void trackViewEnter(std::string_view viewName, std::optional<std::string> referrer);

  std::shared_ptr<IAnalyticSender> analyticSender;
  std::optional<std::string> lastViewEnter;
};

// The process's tracker, made on first use with an AnalyticSender; it outlives every facade.
AnalyticsTracker& getAnalyticsTracker();

// A JSON string value holding the text.
json::Raw jsonText(std::string_view text);

}  // namespace corvane
