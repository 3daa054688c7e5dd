#pragma once

// What both services share on the wire: the error record, JSON answers and header parsing.

#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace corvane::emulator {

using ordered_json = nlohmann::ordered_json;

// Application error codes carried in the error record's error part; clients map them to texts.
enum class ErrorCode : std::int64_t {
  MalformedBody = 1000,
  InvalidField = 1001,
  Unauthorized = 1100,
  InvalidSession = 1101,
  PlayerNotFound = 1200,
  ItemNotFound = 1201,
  WearableNotFound = 1202,
  NoSuchOperation = 1300,
  Internal = 1500,
};

// Thrown by handlers; becomes an HTTP answer with the error record as its body.
class ApiError : public std::runtime_error {
 public:
  ApiError(int httpStatus, ErrorCode code, std::string name, const std::string& message)
      : std::runtime_error(message), status(httpStatus), code(code), name(std::move(name)) {}

  int status;
  ErrorCode code;
  std::string name;
};

ApiError malformed(const std::string& message);
ApiError invalidField(const std::string& field, const std::string& expected);

const char* reasonPhrase(int httpStatus);

// The error record: {"error": {...}, "status": {...}, "httpCode": N}.
ordered_json errorBody(int httpStatus, ErrorCode code, const std::string& name, const std::string& message,
                       const std::string& component);
// A status-only error record, as a gateway in front of a service answers.
ordered_json statusOnlyErrorBody(int httpStatus, const std::string& name);

// JSON text of an answer. Every string in it is UTF-8 whatever a client sent: a byte that is not
// becomes U+FFFD instead of an exception.
std::string jsonText(const ordered_json& body);

// Deepest nesting of arrays and objects a request body may have; a deeper one is refused, as
// copying or writing such a value recurses once per level.
inline constexpr std::size_t MAX_JSON_DEPTH = 64;

// A request body as JSON: discarded when it is not JSON or is nested deeper than MAX_JSON_DEPTH.
ordered_json parseBody(std::string_view text);
// The same, throwing the MalformedBody refusal that names what is wrong.
ordered_json requireJsonBody(std::string_view text);

void sendJson(httplib::Response& res, int status, const ordered_json& body);
void sendError(httplib::Response& res, const ApiError& error, const std::string& component);

// Answers 200 with what produce() returns; an ApiError becomes its error record, anything else a
// logged 500. `service` names the routes in the log line.
template <class F>
void answerWith(httplib::Response& res, const std::string& component, const char* service, F&& produce) {
  try {
    sendJson(res, 200, produce());
  } catch (const ApiError& error) {
    sendError(res, error, component);
  } catch (const std::exception& error) {
    std::cerr << "corvane-emulator: " << service << " request failed: " << error.what() << std::endl;
    sendError(res, ApiError(500, ErrorCode::Internal, "Internal", "internal error"), component);
  }
}

// The credential after `scheme` and one space in the Authorization header; none when the
// header is missing or uses another scheme (compared case-insensitively, as HTTP does).
std::optional<std::string> authorizationCredential(const httplib::Request& req, std::string_view scheme);

// The whole value of header `name` as received. The library's own lookup stops at a NUL byte,
// which would let "Bearer <token>\0junk" pass for the token.
std::optional<std::string> headerValue(const httplib::Request& req, const std::string& name);

// Headers the client actually sent: the server library adds its own connection details.
bool isTransportPseudoHeader(const std::string& name);

// Fields of an application/x-www-form-urlencoded body, decoded.
std::map<std::string, std::string> parseForm(const std::string& body);

// Field accessors for JSON bodies: each throws ApiError 400 naming the field when it is wrong.
const ordered_json& requireObjectBody(const ordered_json& body);
std::string requireString(const ordered_json& body, const char* key, bool allowEmpty = false);
std::optional<std::string> optionalString(const ordered_json& body, const char* key);
std::optional<std::int64_t> optionalInteger(const ordered_json& body, const char* key);
std::optional<bool> optionalBool(const ordered_json& body, const char* key);
const ordered_json& requireArray(const ordered_json& body, const char* key);

}  // namespace corvane::emulator
