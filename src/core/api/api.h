#pragma once
// The request layer under both backend clients: one call (verb, URL, body entries, header entries,
// time-out, retries) becomes one HTTP exchange, polled by the main loop, answered with a result
// pair. A failed exchange never raises: its error comes back in the pair.
//
// Clients are owned through std::shared_ptr (create them with std::make_shared): an operation that
// waits on several exchanges keeps its client alive until it completes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/api/error_response.h"
#include "core/api/http_params.h"
#include "core/api/http_transport.h"
#include "engine/json/json.h"
#include "engine/task.h"

namespace corvane {

// The session token of the local player with this backend player id, if there is one.
using SessionTokenLookup = std::function<std::optional<std::string>(const std::string& playerId)>;

class API : public std::enable_shared_from_this<API> {
 public:
  static constexpr std::string_view URL_ENCODED_CONTENT_TYPE = "application/x-www-form-urlencoded";
  // A failure without any HTTP answer (refused, unreachable, timed out, dropped) is tried again at
  // most this often, whatever retries the call allows: a service that is down answers no sooner
  // for being asked a hundred times, and the user waits for every attempt.
  static constexpr int32_t MAX_RETRIES_WITHOUT_ANSWER = 3;

  API();
  virtual ~API();
  API(const API&) = delete;
  API& operator=(const API&) = delete;

  // T is a record, an array of records, or json::Raw for an answer that is not read. A success
  // whose body cannot be read as T (or is empty, where T is not json::Raw) completes with an
  // error carrying the real status code.
  template <class T>
  engine::Task<ApiResult<T>> post(std::string endpoint, const std::optional<HTTPParams>& bodyParams,
                                  const std::optional<HTTPParams>& headers, int32_t timeout, int32_t retries) {
    std::string what = describeRequest(HTTPVerb::POST, endpoint);
    return readResult<T>(sendRequest(HTTPVerb::POST, std::move(endpoint), bodyParams, headers, timeout, retries),
                         std::move(what));
  }
  template <class T>
  engine::Task<ApiResult<T>> get(std::string endpoint, const std::optional<HTTPParams>& bodyParams,
                                 const std::optional<HTTPParams>& headers, int32_t timeout, int32_t retries) {
    std::string what = describeRequest(HTTPVerb::GET, endpoint);
    return readResult<T>(sendRequest(HTTPVerb::GET, std::move(endpoint), bodyParams, headers, timeout, retries),
                         std::move(what));
  }

  // "POST http://host/path" for the log: credentials in the address and its query are left out.
  static std::string describeRequest(HTTPVerb verb, std::string_view url);
  // Completes when the exchange is over; its outcome is not handed back.
  engine::Task<void> post(std::string endpoint, const std::optional<HTTPParams>& bodyParams,
                          const std::optional<HTTPParams>& headers, int32_t timeout, int32_t retries);

  // The entries every request of this client carries; a call's own header of the same name never
  // replaces one of these.
  virtual const std::optional<HTTPParams>& getDefaultHeaders();

  // Set by the facade: where a body's "playerId" finds its "sessionToken" header.
  void setSessionTokenLookup(SessionTokenLookup lookup) { sessionTokenLookup_ = std::move(lookup); }
  void setTransferLimits(TransferLimits limits) { limits_ = limits; }
  const TransferLimits& transferLimits() const { return limits_; }

  // Requests beyond this many to one host wait for a free connection; 0 means no limit.
  void setMaxConnectionsPerHost(long count) { transport_->setMaxConnectionsPerHost(count); }
  std::size_t transfersInFlight() const { return transport_->inFlight(); }
  // Blocks until one of this client's transfers can make progress, or at most the given time.
  void waitForNetwork(std::chrono::milliseconds atMost) { transport_->waitForActivity(atMost); }

 protected:
  // Filled on first use by a client's getDefaultHeaders; kept for the life of the client.
  std::optional<HTTPParams> defaultHeaders;

  // Runs the attempts: the first, then up to `retries` more, at once, while they fail.
  engine::Task<ExchangeOutcome> sendRequest(HTTPVerb verb, std::string url, const std::optional<HTTPParams>& bodyParams,
                                            const std::optional<HTTPParams>& headers, int32_t timeout, int32_t retries);

  // "{0}" in pattern replaced by value, everywhere; a pattern without it is used as it is.
  static std::string substitute(std::string_view pattern, std::string_view placeholder, std::string_view value);

 private:
  template <class T>
  static engine::Task<ApiResult<T>> readResult(engine::Task<ExchangeOutcome> exchange, std::string what) {
    ExchangeOutcome outcome = co_await exchange;
    co_return interpret<T>(outcome, what);
  }

  // A failed exchange was logged by the attempts already; an unreadable answer is logged here.
  template <class T>
  static ApiResult<T> interpret(const ExchangeOutcome& outcome, std::string_view what) {
    if (!outcome.succeeded) return ApiResult<T>::failure(failureOf(outcome));
    if constexpr (std::is_same_v<T, json::Raw>) {
      return ApiResult<T>::success(untyped(outcome.body));
    } else {
      if (isBlankOrNull(outcome.body)) return unreadable<T>(outcome.httpCode, what, "the response body is empty");
      try {
        return ApiResult<T>::success(json::read<T>(outcome.body));
      } catch (const std::exception& e) {
        return unreadable<T>(outcome.httpCode, what, e.what());
      }
    }
  }
  template <class T>
  static ApiResult<T> unreadable(int64_t httpCode, std::string_view what, std::string why) {
    logUnreadable(what, why);
    return ApiResult<T>::failure(ErrorResponse::local(httpCode, "UnreadableResponse", std::move(why)));
  }
  static void logUnreadable(std::string_view what, std::string_view why);

  static ErrorResponse failureOf(const ExchangeOutcome& outcome);
  // Once per exchange, when no attempt is left: what was asked, and why it failed.
  static void logFailure(const PreparedRequest& request, const ExchangeOutcome& outcome, int32_t attemptsMade);
  static bool isBlankOrNull(std::string_view body);
  // Any body is accepted: an unreadable or empty one is kept as JSON null.
  static json::Raw untyped(std::string_view body);
  static engine::Task<ExchangeOutcome> attempts(std::shared_ptr<HttpTransport> transport,
                                                std::shared_ptr<const PreparedRequest> request, int32_t retries);

  std::shared_ptr<HttpTransport> transport_;
  SessionTokenLookup sessionTokenLookup_;
  TransferLimits limits_;
};

}  // namespace corvane
