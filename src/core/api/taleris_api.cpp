/*
 * Makes sure of an access token before each guest request, then sends that request with the token
 * in its headers. The public methods are plain functions: they obtain a shared_ptr to the client
 * through withOwner and hand it to a static coroutine, whose frame keeps the client alive while it
 * waits. storeToken alone writes the token, its expiry and its error; isTokenExpired and
 * ensureToken read them on later calls. Headers have to be built after ensureToken has finished,
 * because they copy whatever token is held at that moment.
 */
#include "core/api/taleris_api.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "engine/runtime.h"

namespace corvane {
namespace {

// Serves both to set the expiry and to check it, since a monotonic reading has meaning only
// against readings of the same clock.
int64_t monotonicNowMs() {
  if (engine::Runtime::exists()) return engine::Runtime::current().clock().monotonicMs();
  return engine::SystemClock().monotonicMs();
}

// Gives an error known before any coroutine starts the form of a later one: the caller receives a
// task that already carries it, and nothing is thrown at the call.
template <class T>
engine::Task<T> failedTask(std::exception_ptr error) {
  engine::CompletionSource<T> source;
  auto task = source.task();
  source.setError(std::move(error));
  return task;
}

}  // namespace

// An empty set, because the requests of this client each pass their own headers.
const std::optional<HTTPParams>& TalerisAPI::getDefaultHeaders() {
  if (!defaultHeaders) defaultHeaders = HTTPParams{};
  return defaultHeaders;
}

// Runs make at once, inside this call, so the lambdas passed in may capture the caller's arguments
// by reference. What has to outlive the call must be copied or moved into the coroutine's
// parameters.
template <class T, class Make>
engine::Task<T> TalerisAPI::withOwner(Make make) {
  std::shared_ptr<TalerisAPI> owner;
  try {
    // shared_from_this throws std::bad_weak_ptr when no shared_ptr owns the client, for instance
    // when it lives on the stack.
    owner = std::static_pointer_cast<TalerisAPI>(shared_from_this());
  } catch (const std::bad_weak_ptr&) {
    return failedTask<T>(std::make_exception_ptr(std::logic_error("TalerisAPI must be owned by a std::shared_ptr")));
  }
  return make(std::move(owner));
}

// Fills the path first and then puts it in the base URL. Guest "g1" and game "trail" turn
// GET_PLAYER_IDS into "instances/g1/games/trail/wearables". Both ids are encoded as path segments,
// so a slash in one cannot add a level to the path.
std::string TalerisAPI::serviceUrl(std::string_view pattern, const std::string& talerisGuestId) const {
  std::string path = substitute(pattern, "{0}", encodePathSegment(talerisGuestId));
  path = substitute(path, "{1}", encodePathSegment(config.gameID.value_or("")));
  return substitute(config.baseURL.value_or(""), "{0}", path);
}

HTTPParams TalerisAPI::authorizedHeaders(std::string_view contentType) const {
  HTTPParams headers;
  headers.insert("Content-Type", contentType);
  // The service's own token type wins; "Bearer" covers an answer that left it out or sent it
  // empty.
  std::string scheme = token_ && token_->token_type && !token_->token_type->empty() ? *token_->token_type : "Bearer";
  headers.insert("Authorization", scheme + " " + (token_ ? token_->access_token.value_or("") : std::string()));
  return headers;
}

// Only performs the exchange and leaves the held token as it was; updateTokenFlow is what stores
// the result.
engine::Task<ApiResult<TalerisToken>> TalerisAPI::getToken() {
  HTTPParams form;
  form.insert("grant_type", "client_credentials");
  form.insert("scope", "default");
  HTTPParams headers;
  headers.insert("Content-Type", URL_ENCODED_CONTENT_TYPE);
  // The configured value goes out as it is, so it must already be in the encoded form that Basic
  // authentication expects.
  headers.insert("Authorization", "Basic " + config.authToken.value_or(""));
  return post<TalerisToken>(substitute(config.baseURL.value_or(""), "{0}", TalerisAPIServices::GET_TOKEN), form,
                            headers, 0, 0);
}

// Leaves exactly one of token_ and tokenError_ set. A failed renewal also drops the token held
// before.
void TalerisAPI::storeToken(const ApiResult<TalerisToken>& result) {
  if (result.value && result.value->access_token && !result.value->access_token->empty()) {
    token_ = *result.value;
    // The lifetime counts from now, when the answer is handled. A token too short-lived to give up
    // the whole margin keeps at least the margin's length of its life (all of it when it lives no
    // longer), rather than being fetched again for every call.
    const int64_t lifetimeMs = int64_t{std::max<int32_t>(token_->expires_in.value_or(0), 0)} * 1000;
    // With the 30 s margin, a lifetime of 3600 s gives 3570 s of use, 40 s gives 30 s rather than
    // 10 s, and 10 s gives the full 10 s.
    const int64_t usableMs = std::max(lifetimeMs - TOKEN_RENEWAL_MARGIN_MS,
                                      std::min(lifetimeMs, TOKEN_RENEWAL_MARGIN_MS));
    // A token without a lifetime is used for the call that fetched it only.
    tokenExpiresAtMs_ = usableMs > 0 ? monotonicNowMs() + usableMs : std::numeric_limits<int64_t>::min();
    tokenError_.reset();
    return;
  }
  // Also reached when the exchange succeeded but its access token is missing or empty; there is
  // then no error to copy, so a local one is made.
  token_.reset();
  tokenExpiresAtMs_ = std::numeric_limits<int64_t>::min();
  tokenError_ = result.error
                    ? *result.error
                    : ErrorResponse::local(0, "NoAccessToken", "the identity service answered without a token");
}

// Static with the owner as a parameter: the coroutine frame holds that shared_ptr, whereas a
// member coroutine would keep only a bare this pointer across the wait.
engine::Task<void> TalerisAPI::updateTokenFlow(std::shared_ptr<TalerisAPI> self) {
  ApiResult<TalerisToken> result = co_await self->getToken();
  self->storeToken(result);
}

// Fetches even when the held token is still good.
engine::Task<void> TalerisAPI::updateToken() {
  return withOwner<void>([](std::shared_ptr<TalerisAPI> owner) { return updateTokenFlow(std::move(owner)); });
}

// The expiry instant itself still counts as valid. The lowest int64 value, set for a token without
// a lifetime, makes every later check report it as expired.
bool TalerisAPI::isTokenExpired() const { return !token_ || monotonicNowMs() > tokenExpiresAtMs_; }

engine::Task<void> TalerisAPI::updateTokenIfExpiredFlow(std::shared_ptr<TalerisAPI> self) {
  if (self->isTokenExpired()) co_await updateTokenFlow(self);
}

engine::Task<void> TalerisAPI::updateTokenIfExpired() {
  return withOwner<void>([](std::shared_ptr<TalerisAPI> owner) { return updateTokenIfExpiredFlow(std::move(owner)); });
}

// Looks at whether a token is held and does not check the expiry again: a token without a lifetime
// is already expired here, yet has to serve the call that fetched it.
engine::Task<std::optional<ErrorResponse>> TalerisAPI::ensureToken(std::shared_ptr<TalerisAPI> self) {
  co_await updateTokenIfExpiredFlow(self);
  if (self->token_) co_return std::nullopt;
  co_return self->tokenError_ ? *self->tokenError_
                              : ErrorResponse::local(0, "NoAccessToken", "no token from the identity service");
}

engine::Task<ApiResult<std::vector<TalerisWearablesResponseItem>>> TalerisAPI::getPlayerIdsFlow(
    std::shared_ptr<TalerisAPI> self, std::string talerisGuestId) {
  using Result = ApiResult<std::vector<TalerisWearablesResponseItem>>;
  std::optional<ErrorResponse> missing = co_await ensureToken(self);
  if (missing) co_return Result::failure(std::move(*missing));
  // serviceUrl and authorizedHeaders run after the wait, so they see the token just renewed.
  co_return co_await self->get<std::vector<TalerisWearablesResponseItem>>(
      self->serviceUrl(TalerisAPIServices::GET_PLAYER_IDS, talerisGuestId), std::nullopt,
      self->authorizedHeaders(URL_ENCODED_CONTENT_TYPE), 0, 0);
}

engine::Task<ApiResult<std::vector<TalerisWearablesResponseItem>>> TalerisAPI::getPlayerIds(
    const std::string& talerisGuestId) {
  // The id is captured by reference but copied into the flow's by-value parameter before this call
  // returns, so the caller's string need not outlive it.
  return withOwner<ApiResult<std::vector<TalerisWearablesResponseItem>>>(
      [&talerisGuestId](std::shared_ptr<TalerisAPI> owner) {
        return getPlayerIdsFlow(std::move(owner), talerisGuestId);
      });
}

engine::Task<ApiResult<json::Raw>> TalerisAPI::affectPlayerFlow(std::shared_ptr<TalerisAPI> self, std::string url,
                                                                HTTPParams body) {
  using Result = ApiResult<json::Raw>;
  // Without a token nothing is sent; the caller learns why.
  std::optional<ErrorResponse> missing = co_await ensureToken(self);
  if (missing) co_return Result::failure(std::move(*missing));
  co_return co_await self->post<json::Raw>(url, body, self->authorizedHeaders("application/json"), 0, 0);
}

// Builds the body and URL up front, before any token is requested; only the headers wait for the
// token.
engine::Task<ApiResult<json::Raw>> TalerisAPI::affectPlayer(std::string_view apiServiceString,
                                                            const std::string& talerisGuestId,
                                                            const std::optional<std::string>& artifactId) {
  HTTPParams body;
  body.insert("wearable_type", "phone_device");
  body.insert("wearable_id", artifactId);
  body.insert("travel_party_guest_id", talerisGuestId);
  body.insert("player_id", talerisGuestId);
  std::string url = serviceUrl(apiServiceString, talerisGuestId);
  // Moving out of the captured locals is sound because withOwner calls the lambda at most once.
  return withOwner<ApiResult<json::Raw>>([&url, &body](std::shared_ptr<TalerisAPI> owner) {
    return affectPlayerFlow(std::move(owner), std::move(url), std::move(body));
  });
}

engine::Task<ApiResult<json::Raw>> TalerisAPI::addPlayer(const std::string& talerisGuestId,
                                                         const std::optional<std::string>& artifactId) {
  return affectPlayer(TalerisAPIServices::ADD_PLAYER, talerisGuestId, artifactId);
}

// Sends the same body as addPlayer; only the path tells the service to remove the assignment.
engine::Task<ApiResult<json::Raw>> TalerisAPI::removePlayer(const std::string& talerisGuestId,
                                                            const std::optional<std::string>& artifactId) {
  return affectPlayer(TalerisAPIServices::DELETE_PLAYER, talerisGuestId, artifactId);
}

}  // namespace corvane
