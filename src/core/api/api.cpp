/*
 * Builds HTTP requests from parameter sets, sends them through a shared transport with retries,
 * and turns failed outcomes into log lines and error records. sendRequest checks and prepares
 * everything before attempts first uses the transport, so a request refused here comes back as a
 * finished task with rejected set. Every attempt reuses the same unchanging PreparedRequest. The
 * helpers at the end read answer bodies and treat malformed JSON as an empty result instead of
 * throwing.
 */
#include "core/api/api.h"

#include <algorithm>

#include "core/utility.h"
#include "engine/log.h"

namespace corvane {
namespace {

constexpr std::string_view CONTENT_TYPE = "Content-Type";
constexpr std::string_view SESSION_TOKEN = "sessionToken";

// Folds only ASCII letters, independent of the locale: "Content-Type" equals "content-type", while
// other bytes must match exactly.
bool sameHeaderName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool validHeaderName(std::string_view name) {
  if (name.empty()) return false;
  // An HTTP token: letters, digits and !#$%&'*+-.^_`|~
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

bool validHeaderValue(std::string_view value) {
  // The explicit length 3 keeps the NUL in the search set, since a plain literal would end before
  // it. A line break in a value would start another header line.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// A plain function, not a coroutine: url is read before it returns, so the view need not outlive
// the call.
engine::Task<ExchangeOutcome> rejected(HTTPVerb verb, std::string_view url, std::string why) {
  engine::log::warning("Request not sent: " + API::describeRequest(verb, url) + ": " + why);
  ExchangeOutcome outcome;
  outcome.rejected = true;
  outcome.failure = std::move(why);
  return engine::completed(std::move(outcome));
}

// Takes the task by value, so the coroutine frame owns the exchange until it ends. The caller of
// post sees no outcome; a failure shows only in the log.
engine::Task<void> awaitAndDrop(engine::Task<ExchangeOutcome> exchange) { co_await exchange; }

}  // namespace

API::API() : transport_(std::make_shared<HttpTransport>()) {}
API::~API() = default;

const std::optional<HTTPParams>& API::getDefaultHeaders() {
  static const std::optional<HTTPParams> none;
  return none;
}

engine::Task<void> API::post(std::string endpoint, const std::optional<HTTPParams>& bodyParams,
                             const std::optional<HTTPParams>& headers, int32_t timeout, int32_t retries) {
  return awaitAndDrop(sendRequest(HTTPVerb::POST, std::move(endpoint), bodyParams, headers, timeout, retries));
}

engine::Task<ExchangeOutcome> API::sendRequest(HTTPVerb verb, std::string url,
                                               const std::optional<HTTPParams>& bodyParams,
                                               const std::optional<HTTPParams>& headers, int32_t timeout,
                                               int32_t retries) {
  if (url.empty()) return rejected(verb, url, "the request has no URL");

  std::optional<HTTPParams> merged = Utility::getUnionOfDictionaries(getDefaultHeaders(), headers);

  // The content type selects the body format below. A null header value leaves the form default in
  // place, and the first matching name ends the search.
  std::string contentType(URL_ENCODED_CONTENT_TYPE);
  if (merged) {
    for (const auto& [name, value] : *merged) {
      if (!sameHeaderName(name, CONTENT_TYPE)) continue;
      if (!value.isNull()) contentType = value.text();
      break;
    }
  }
  // An exact comparison: a value that differs in letter case or has a charset appended takes the
  // JSON branch.
  const bool isForm = contentType == URL_ENCODED_CONTENT_TYPE;

  auto request = std::make_shared<PreparedRequest>();
  request->verb = verb;
  request->url = std::move(url);
  // Widened before multiplying, as 3,000,000 seconds would give 3,000,000,000 and overflow 32
  // bits. Zero and negative timeouts both become 0.
  request->timeoutMs = timeout > 0 ? int64_t{timeout} * 1000 : 0;
  request->limits = limits_;

  // Header names compare without letter case on the wire: of two spellings the first one stays,
  // so a call's "content-type" cannot slip past the client's "Content-Type" either.
  std::vector<std::pair<std::string, std::string>> sent;
  // The pointer leads into sent and is void once an emplace_back reallocates it, so use it at once
  // and don't keep it.
  auto findSent = [&sent](std::string_view name) -> std::string* {
    for (auto& [n, v] : sent) {
      if (sameHeaderName(n, name)) return &v;
    }
    return nullptr;
  };
  if (merged) {
    sent.reserve(merged->size() + 1);
    for (const auto& [name, value] : *merged) {
      // Content-Type takes the value settled above, so that a null one still names the format the
      // body is written in.
      if (!findSent(name)) sent.emplace_back(name, sameHeaderName(name, CONTENT_TYPE) ? contentType : value.text());
    }
  }
  if (!findSent(CONTENT_TYPE)) sent.emplace_back(std::string(CONTENT_TYPE), contentType);

  if (isForm) {
    // A GET never carries a body; a form POST carries its fields even when there are none.
    if (verb == HTTPVerb::POST) {
      std::string form;
      if (bodyParams) {
        for (const auto& [key, value] : *bodyParams) {
          // Each field adds at least its "=", so form is empty only before the first one, even
          // with an empty key: a=1 and b=2 give "a=1&b=2".
          if (!form.empty()) form.push_back('&');
          form += formEncode(key);
          form.push_back('=');
          form += formEncode(value.text());
        }
      }
      request->body = std::move(form);
    }
  } else if (bodyParams) {
    if (verb == HTTPVerb::POST) request->body = toJsonObject(*bodyParams);
    // Applies to GET as well, where bodyParams supplies only the player and no body is sent. A
    // playerId that is not a text is passed over.
    if (const HttpValue* playerId = bodyParams->find("playerId");
        playerId && playerId->string() && sessionTokenLookup_) {
      // Set on this request only; a player unknown here sends no session header at all.
      std::optional<std::string> token;
      try {
        token = sessionTokenLookup_(*playerId->string());
      } catch (...) {
        // A lookup that throws counts as an unknown player: the request still goes out, and a
        // session header supplied by the caller is left as it was.
        token.reset();
      }
      if (token) {
        // Overwrites a header already present instead of adding a second one with the same name.
        if (std::string* existing = findSent(SESSION_TOKEN)) {
          *existing = std::move(*token);
        } else {
          sent.emplace_back(std::string(SESSION_TOKEN), std::move(*token));
        }
      }
    }
  }

  request->headerLines.reserve(sent.size());
  // Runs after the session token was added, so the token passes the same checks as the caller's
  // headers.
  for (const auto& [name, value] : sent) {
    // Neither name nor value is quoted back: a header value may be a credential.
    if (!validHeaderName(name)) return rejected(verb, request->url, "a request header has an invalid name");
    if (!validHeaderValue(value)) {
      return rejected(verb, request->url, "the request header \"" + name + "\" holds a line break");
    }
    // libcurl sends "Name;" as a header with an empty value; "Name:" would remove it.
    request->headerLines.push_back(value.empty() ? name + ";" : name + ": " + value);
  }

  // Negative retries mean a single attempt. The exchange holds its own share of the transport,
  // which therefore stays alive while attempts are running.
  return attempts(transport_, std::move(request), std::max<int32_t>(retries, 0));
}

// retries counts the attempts after the first: with 2 and a failing answer each time, three are
// made, one straight after the other, and only the last failure is logged and returned.
engine::Task<ExchangeOutcome> API::attempts(std::shared_ptr<HttpTransport> transport,
                                            std::shared_ptr<const PreparedRequest> request, int32_t retries) {
  int32_t made = 0;
  int32_t withoutAnswer = 0;
  for (;;) {
    ExchangeOutcome outcome = co_await transport->start(request);
    ++made;
    if (outcome.succeeded) co_return outcome;
    // An answer too long for the limit would be just as long the next time.
    bool again = retries > 0 && !outcome.rejected && !outcome.tooLarge;
    // A second, tighter budget for attempts that got no answer, counted over the whole call and
    // not reset by an answer in between. With a bound of 1, the first such attempt compares 0 < 1
    // and is repeated, the second compares 1 < 1 and ends the loop.
    if (again && !outcome.responded) again = withoutAnswer++ < MAX_RETRIES_WITHOUT_ANSWER;
    if (!again) {
      logFailure(*request, outcome, made);
      co_return outcome;
    }
    --retries;
  }
}

void API::logFailure(const PreparedRequest& request, const ExchangeOutcome& outcome, int32_t attemptsMade) {
  std::string text = "Request failed: " + describeRequest(request.verb, request.url) + ": ";
  if (outcome.tooLarge) {
    text += outcome.failure;
  } else if (!outcome.responded) {
    text += "no answer: " + outcome.failure;
  } else {
    text += "HTTP " + std::to_string(outcome.httpCode);
    // The server's own words, when its answer is an error record that has some.
    const ErrorResponse error = failureOf(outcome);
    if (error.error && error.error->message && !error.error->message->empty()) text += ": " + *error.error->message;
  }
  if (attemptsMade > 1) text += " (" + std::to_string(attemptsMade) + " attempts)";
  engine::log::warning(text);
}

void API::logUnreadable(std::string_view what, std::string_view why) {
  engine::log::warning("Request failed: " + std::string(what) + ": the answer cannot be read: " + std::string(why));
}

std::string API::describeRequest(HTTPVerb verb, std::string_view url) {
  // Neither user information ("user:password@") nor a query or fragment goes to the log.
  std::string_view shown = url.substr(0, url.find_first_of("?#"));
  std::string out(verb == HTTPVerb::POST ? "POST " : "GET ");
  const auto scheme = shown.find("://");
  const auto hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  // Without a path, find gives npos and min turns it into the end of the text. Looking for "@"
  // only before the first slash leaves one in the path alone, and taking the last one drops a
  // password that itself contains "@". So "u:p@h/a?x=1" is shown as "h/a".
  const auto hostEnd = std::min(shown.find('/', hostStart), shown.size());
  const auto at = shown.substr(0, hostEnd).rfind('@');
  if (at != std::string_view::npos && at >= hostStart) {
    out.append(shown.substr(0, hostStart));
    out.append(shown.substr(at + 1));
  } else {
    out.append(shown);
  }
  return out;
}

// The order of the tests matters: outcomes without a usable body get a local record first, with
// code 0 where no HTTP status exists. Otherwise the body is read as an error record, and a blank
// or unreadable one gives an empty record.
ErrorResponse API::failureOf(const ExchangeOutcome& outcome) {
  if (outcome.rejected) return ErrorResponse::local(0, "InvalidRequest", outcome.failure);
  if (outcome.tooLarge) return ErrorResponse::local(outcome.httpCode, "ResponseTooLarge", outcome.failure);
  if (!outcome.responded) return ErrorResponse::local(0, "ConnectionError", outcome.failure);
  ErrorResponse error;
  if (!isBlankOrNull(outcome.body)) {
    try {
      error = json::read<ErrorResponse>(outcome.body);
    } catch (const std::exception&) {
      error = ErrorResponse{};
    }
  }
  // Set last, so the real HTTP status replaces whatever code the body carried.
  error.httpCode = outcome.httpCode;
  return error;
}

bool API::isBlankOrNull(std::string_view body) {
  auto begin = body.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return true;
  auto end = body.find_last_not_of(" \t\r\n");
  // end is the index of the last character kept, hence the + 1. " null\n" counts as null, the
  // quoted text "null" does not.
  return body.substr(begin, end - begin + 1) == "null";
}

// Blank, null and unreadable bodies all give the same empty Raw, so a caller cannot tell them
// apart.
json::Raw API::untyped(std::string_view body) {
  if (isBlankOrNull(body)) return json::Raw{};
  try {
    return json::read<json::Raw>(body);
  } catch (const std::exception&) {
    return json::Raw{};
  }
}

// Searches the pattern only, never the text already inserted, so a value that contains the
// placeholder is not expanded again. The value goes in as it is, without encoding. The placeholder
// must not be empty, because from would then never advance.
std::string API::substitute(std::string_view pattern, std::string_view placeholder, std::string_view value) {
  std::string out;
  out.reserve(pattern.size() + value.size());
  std::size_t from = 0;
  for (;;) {
    std::size_t at = pattern.find(placeholder, from);
    if (at == std::string_view::npos) break;
    out.append(pattern, from, at - from);
    out.append(value);
    from = at + placeholder.size();
  }
  out.append(pattern, from);
  return out;
}

}  // namespace corvane
