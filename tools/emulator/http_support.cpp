/*
 * Turns request text into checked values and results or errors into JSON answers. Bodies are
 * measured for nesting before they are parsed, and the field accessors then read single keys,
 * throwing an ApiError with status 400 when a value has the wrong shape. sendError() converts such
 * an error into the full error record, and sendJson() writes every answer built here. The
 * functions keep no state between calls.
 */
#include "tools/emulator/http_support.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "tools/emulator/util.h"

namespace corvane::emulator {

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: break;
  }
  // Codes without their own phrase fall back to their class, highest first: 418 gives "Client
  // Error" and 599 gives "Server Error".
  if (status >= 500) return "Server Error";
  if (status >= 400) return "Client Error";
  if (status >= 300) return "Redirection";
  if (status >= 200) return "Success";
  return "Informational";
}

namespace {

// Derives the name from the phrase, so the two cannot drift apart: 404 becomes "Not Found" and
// then "NOT_FOUND".
std::string statusName(int status) {
  std::string name;
  for (const char* c = reasonPhrase(status); *c; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? static_cast<char>(std::toupper(*c)) : '_';
  return name;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Returns -1 for anything but a hex digit, which formDecode() uses to recognise a broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one key or value: "a%2Bb+c" becomes "a+b c". A broken or cut-off escape such as "%zz" or
// a final "%4" is kept as it stands.
std::string formDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      // For "%2B" this is 2 * 16 + 11 = 43, the code of "+".
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      // Steps over the two digits; the loop's own increment steps past the percent sign.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

ApiError malformed(const std::string& message) {
  return ApiError(400, ErrorCode::MalformedBody, "MalformedBody", message);
}

ApiError invalidField(const std::string& field, const std::string& expected) {
  return ApiError(400, ErrorCode::InvalidField, "InvalidField", "\"" + field + "\" must be " + expected);
}

// Phrase and status name both follow from httpStatus, while code and name describe the application
// error. The id is drawn afresh on each call, so two records for the same error differ.
ordered_json errorBody(int httpStatus, ErrorCode code, const std::string& name, const std::string& message,
                       const std::string& component) {
  ordered_json body;
  body["error"] = {{"message", message},
                   {"cause", {{"component", component}}},
                   {"code", static_cast<std::int64_t>(code)},
                   {"id", randomHex(16)},
                   {"name", name}};
  body["status"] = {{"code", httpStatus}, {"message", reasonPhrase(httpStatus)}, {"name", statusName(httpStatus)}};
  body["httpCode"] = httpStatus;
  return body;
}

// Unlike in errorBody(), the status name is the caller's and is not derived from the code.
ordered_json statusOnlyErrorBody(int httpStatus, const std::string& name) {
  ordered_json body;
  body["status"] = {{"code", httpStatus}, {"message", reasonPhrase(httpStatus)}, {"name", name}};
  body["httpCode"] = httpStatus;
  return body;
}

std::string jsonText(const ordered_json& body) {
  return body.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

namespace {

// Deepest nesting of arrays and objects in `text`, counted without building anything, so that a
// hostile body is measured before the parser descends into it.
std::size_t jsonDepth(std::string_view text) {
  std::size_t depth = 0, deepest = 0;
  // Brackets inside strings do not nest: {"a": "[["} has depth 1.
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

ordered_json parseBody(std::string_view text) {
  if (jsonDepth(text) > MAX_JSON_DEPTH) return ordered_json(ordered_json::value_t::discarded);
  // With exceptions turned off, a syntax error also yields a discarded value, so callers test
  // is_discarded() for both refusals.
  return ordered_json::parse(text, nullptr, false);
}

ordered_json requireJsonBody(std::string_view text) {
  if (text.empty()) throw malformed("a JSON body is required");
  // The depth is checked here rather than through parseBody(), whose discarded result could not
  // tell deep nesting from bad syntax.
  if (jsonDepth(text) > MAX_JSON_DEPTH)
    throw malformed("the body is nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels");
  auto body = ordered_json::parse(text, nullptr, false);
  if (body.is_discarded()) throw malformed("the body is not valid JSON");
  return body;
}

void sendJson(httplib::Response& res, int status, const ordered_json& body) {
  res.status = status;
  res.set_content(jsonText(body), "application/json");
}

void sendError(httplib::Response& res, const ApiError& error, const std::string& component) {
  sendJson(res, error.status, errorBody(error.status, error.code, error.name, error.what(), component));
}

std::optional<std::string> headerValue(const httplib::Request& req, const std::string& name) {
  auto it = req.headers.find(name);
  if (it == req.headers.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> authorizationCredential(const httplib::Request& req, std::string_view scheme) {
  const auto header = headerValue(req, "Authorization");
  if (!header) return std::nullopt;
  const std::string& value = *header;
  // The length test must come first, as it keeps the index of the space within the value. "Basic
  // abc" with scheme "Basic" gives "abc", and "Basic " gives an empty credential rather than none.
  if (value.size() <= scheme.size() || value[scheme.size()] != ' ' ||
      !equalsIgnoreCase(std::string_view(value).substr(0, scheme.size()), scheme))
    return std::nullopt;
  return value.substr(scheme.size() + 1);
}

bool isTransportPseudoHeader(const std::string& name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Splits on "&" and "=" before decoding, so an encoded "%26" stays part of its value. For
// "a=1&a=2&b" the result is a = "1" and b = "": emplace() keeps the first of repeated keys.
std::map<std::string, std::string> parseForm(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::string_view rest(body);
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    // Without a further "&", amp is npos and substr() takes all that is left.
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    if (pair.empty()) continue;
    std::size_t eq = pair.find('=');
    std::string key = formDecode(pair.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
    fields.emplace(std::move(key), std::move(value));
  }
  return fields;
}

// Returns the argument itself, so the result is valid only as long as the caller's body.
const ordered_json& requireObjectBody(const ordered_json& body) {
  if (!body.is_object()) throw malformed("the body must be one JSON object");
  return body;
}

// find() on a JSON value that is not an object yields end(), so such a body is reported as a
// missing field. Null is refused as well, unlike in the optional accessors.
std::string requireString(const ordered_json& body, const char* key, bool allowEmpty) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string() || (!allowEmpty && it->get_ref<const std::string&>().empty()))
    throw invalidField(key, allowEmpty ? "a string" : "a non-empty string");
  return it->get<std::string>();
}

std::optional<std::string> optionalString(const ordered_json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw invalidField(key, "a string");
  return it->get<std::string>();
}

// Null counts as absent. A number written as 1.0 is a float and is refused, and so is
// 9223372036854775808, one past the signed maximum.
std::optional<std::int64_t> optionalInteger(const ordered_json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  // An unsigned number past the signed range would wrap around to a negative one.
  if (!it->is_number_integer() ||
      (it->is_number_unsigned() &&
       it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
    throw invalidField(key, "an integer");
  return it->get<std::int64_t>();
}

std::optional<bool> optionalBool(const ordered_json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw invalidField(key, "a boolean");
  return it->get<bool>();
}

// The reference points into body, which must outlive it. An empty array is accepted.
const ordered_json& requireArray(const ordered_json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_array()) throw invalidField(key, "an array");
  return *it;
}

}  // namespace corvane::emulator
