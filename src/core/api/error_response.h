#pragma once
// What a failed backend exchange hands back, and the (value, error) pair every backend operation
// completes with.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "engine/json/record.h"

namespace corvane {

struct ErrorCause {
  std::optional<std::string> component;
  static constexpr auto jsonFields() { return std::make_tuple(json::field("component", &ErrorCause::component)); }
};

struct ErrorData {
  std::optional<std::string> message;
  std::optional<ErrorCause> cause;
  std::optional<int64_t> code;
  std::optional<std::string> id;
  std::optional<std::string> name;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("message", &ErrorData::message), json::field("cause", &ErrorData::cause),
                           json::field("code", &ErrorData::code, json::Lenient), json::field("id", &ErrorData::id),
                           json::field("name", &ErrorData::name));
  }
};

struct ErrorStatus {
  std::optional<int64_t> code;
  std::optional<std::string> message;
  std::optional<std::string> name;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("code", &ErrorStatus::code, json::Lenient),
                           json::field("message", &ErrorStatus::message), json::field("name", &ErrorStatus::name));
  }
};

struct ErrorResponse {
  std::optional<ErrorData> error;
  std::optional<ErrorStatus> status;
  // The exchange's real HTTP status; 0 when no response arrived.
  int64_t httpCode = 0;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("error", &ErrorResponse::error), json::field("status", &ErrorResponse::status),
                           json::field("httpCode", &ErrorResponse::httpCode, json::Lenient));
  }

  // Only httpCode set: what a failure without a readable error record gives.
  static ErrorResponse withCode(int64_t httpCode) {
    ErrorResponse e;
    e.httpCode = httpCode;
    return e;
  }
  // An error made on this side (no response, unreadable answer, missing credentials): a name and a
  // message for the developer, and no codes, so it shows as the generic failure text.
  static ErrorResponse local(int64_t httpCode, std::string name, std::string message) {
    ErrorResponse e = withCode(httpCode);
    e.error = ErrorData{std::move(message), std::nullopt, std::nullopt, std::nullopt, std::move(name)};
    return e;
  }
};

// The outcome of a backend operation: `error` is set exactly when `value` is absent.
// Use as `auto [value, error] = co_await client.getPlayerState(id);`.
template <class T>
struct ApiResult {
  std::optional<T> value;
  std::optional<ErrorResponse> error;

  static ApiResult success(T v) { return ApiResult{std::move(v), std::nullopt}; }
  static ApiResult failure(ErrorResponse e) { return ApiResult{std::nullopt, std::move(e)}; }
  bool succeeded() const { return !error.has_value(); }
};

}  // namespace corvane
