/*
 * Routes each host text either to the request waiting for it or to the current manager. A text is
 * first read as a response: if its correlation id is pending, that request ends with it, otherwise
 * the text is read again as a NativeMessage and handled by its type. A pending request is known by
 * its id in two maps, one holding its completion and one its time-out, and an answer or an expiry
 * clears both entries before the completion is settled.
 */
#include "core/bridge/native_bridge.h"

#include "core/bridge/host_transport.h"
#include "core/corvane.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane {
namespace {

// These types complete their request whatever the status says, so a failed read or an NFC_TIMEOUT
// reaches the caller as a response and not as an exception. An absent type matches none of them.
bool isNfcAnswer(const std::optional<std::string>& type) {
  return type == NativeMessageType::NFC_WRITE_RESULT || type == NativeMessageType::NFC_READ_RESULT ||
         type == NativeMessageType::NFC_TIMEOUT;
}

// Only the id of an answer: enough to end the request waiting for it when the rest of the text
// cannot be read.
struct AnswerId {
  std::optional<std::string> correlationId;
  static constexpr auto jsonFields() { return std::make_tuple(json::field("correlationId", &AnswerId::correlationId)); }
};

// The text as an answer; none when it cannot be read as one but failed the request it answers.
std::optional<NativeResponse> readAnswer(NativeBridge& bridge, const std::string& message) {
  try {
    return json::read<NativeResponse>(message);
  } catch (const json::ReadError& e) {
    // False means that no pending request could be tied to the text, so the read error goes on to
    // the caller.
    if (bridge.failUnreadableAnswer(message, e.what())) return std::nullopt;
    throw;
  }
}

// Takes the text by value: the coroutine may still be suspended in receiveMessage after the
// caller's string is gone.
engine::Task<void> dispatch(NativeBridge* bridge, std::string message) {
  const std::optional<NativeResponse> read = readAnswer(*bridge, message);
  if (!read) co_return;
  const NativeResponse& response = *read;
  // An id nobody waits for, as in an answer that comes after its time-out, falls through to
  // receiveMessage, where a type without a branch does nothing.
  if (response.correlationId && bridge->isPending(*response.correlationId)) {
    bridge->receiveResponse(response);
    co_return;
  }
  co_await bridge->receiveMessage(std::move(message));
}

// Returns a plain reference, so a caller that suspends must hold the manager's shared_ptr itself.
INativeMessageManager& requireManager(NativeBridge& bridge, const std::string& type) {
  if (!bridge.manager()) throw engine::TaskError("No facade to handle " + type + " before INITIAL_LOAD");
  return *bridge.manager();
}

}  // namespace

NativeBridge& NativeBridge::getInstance() {
  static NativeBridge bridge;
  return bridge;
}

void NativeBridge::reset() {
  manager_.reset();
  tcsDictionary_.clear();
  // Moved out first, so expiries_ is already empty while the waits are stopped. nextSerial_ is not
  // reset, which keeps serials from before and after a reset distinct.
  auto expiries = std::move(expiries_);
  expiries_.clear();
  for (auto& [id, expiry] : expiries) expiry.wait.stop();
}

void NativeBridge::processMessageFromNative(const std::string& message) { engine::detach(dispatch(this, message)); }

engine::Task<void> NativeBridge::receiveMessage(std::string message) {
  co_await receiveMessage(json::read<NativeMessage>(message));
}

engine::Task<void> NativeBridge::receiveMessage(NativeMessage message) {
  const std::string type = message.type.value_or("");
  if (type == NativeMessageType::RECEIVE_TALERIS_ID) {
    // Holds the manager across the await: an INITIAL_LOAD handled meanwhile replaces manager_,
    // which could otherwise destroy the object whose coroutine is running.
    auto keep = manager_;
    co_await requireManager(*this, type).receiveTalerisId(message.payload.value_or(""));
  } else if (type == NativeMessageType::OPEN_SCENE) {
    requireManager(*this, type).openScene(message.payload.value_or(""));
  } else if (type == NativeMessageType::INITIAL_LOAD) {
    if (!message.payload) throw engine::TaskError("INITIAL_LOAD without a payload");
    auto initialLoad = json::read<InitialLoad>(*message.payload);
    // Refused before anything is built: a bare facade made current here would take the running
    // game's facade, and its saves, away.
    if (!initialLoad.corvaneConfig || !initialLoad.corvaneConfig->vantle) {
      throw engine::TaskError(
          "INITIAL_LOAD refused: its configuration has no player backend section (\"vantle\"); "
          "the running facade stays in use");
    }
    if (!initialLoad.sceneName) throw engine::TaskError("INITIAL_LOAD refused: it names no scene (\"sceneName\")");
    // Since the configuration has a vantle section, initialize also installs the new facade as
    // this bridge's manager. Every refusal above must therefore come before this call.
    auto facade = Corvane::initialize(*initialLoad.corvaneConfig);
    std::shared_ptr<INativeMessageManager> current = facade;
    // Opened before the id is awaited, so the scene does not wait for receiveTalerisId to finish.
    current->openScene(*initialLoad.sceneName);
    co_await current->receiveTalerisId(initialLoad.talerisId.value_or(""));
  }
}

void NativeBridge::receiveResponse(const std::string& message) {
  if (auto response = readAnswer(*this, message)) receiveResponse(*response);
}

void NativeBridge::receiveResponse(const NativeResponse& response) {
  if (!response.correlationId) return;
  auto completion = takePending(*response.correlationId);
  if (!completion) return;
  // Other answers need the status SUCCESS; a missing status counts as a failure, and the payload,
  // or an empty text, becomes the error's message.
  if (response.status == NativeResponseStatus::SUCCESS || isNfcAnswer(response.type)) {
    completion->setResult(response);
  } else {
    completion->setError(engine::TaskError(response.payload.value_or("")));
  }
}

// Reads the text a second time for its id alone. The result is false when even that fails, when
// there is no id, or when no request is pending under it.
bool NativeBridge::failUnreadableAnswer(const std::string& message, const std::string& why) {
  AnswerId answer;
  try {
    answer = json::read<AnswerId>(message);
  } catch (const json::ReadError&) {
    return false;
  }
  if (!answer.correlationId) return false;
  auto completion = takePending(*answer.correlationId);
  if (!completion) return false;
  completion->setError(engine::TaskError("The host's answer could not be read: " + why));
  return true;
}

std::optional<engine::CompletionSource<NativeResponse>> NativeBridge::takePending(const std::string& correlationId) {
  auto it = tcsDictionary_.find(correlationId);
  if (it == tcsDictionary_.end()) return std::nullopt;
  // Copied before the erase, which destroys the map's own element.
  auto completion = it->second;
  tcsDictionary_.erase(it);
  // A request sent while no runtime existed has no entry here.
  if (auto e = expiries_.find(correlationId); e != expiries_.end()) {
    auto wait = std::move(e->second.wait);
    expiries_.erase(e);
    wait.stop();
  }
  return completion;
}

engine::Task<void> NativeBridge::expireLater(NativeBridge* bridge, std::string correlationId, uint64_t serial,
                                             std::string type, engine::CompletionSource<NativeResponse> completion) {
  co_await engine::delay(HOST_REQUEST_TIMEOUT_MS);
  auto e = bridge->expiries_.find(correlationId);
  // The serial guards against a reused id: if a request with serial 1 is gone and the same id now
  // belongs to serial 2, the wait of serial 1 ends here and leaves the newer request alone.
  if (e == bridge->expiries_.end() || e->second.serial != serial) co_return;
  // This very frame is the one waiting: its task is dropped, not stopped.
  bridge->expiries_.erase(e);
  bridge->tcsDictionary_.erase(correlationId);
  completion.setError(HostRequestTimeout("The host did not answer " + type + " within " +
                                         std::to_string(HOST_REQUEST_TIMEOUT_MS / 1000) + " seconds"));
}

void NativeBridge::sendMessage(std::string_view message) { HostTransport::sendMessage(message); }

void NativeBridge::sendMessage(const GameletMessage& message) {
  HostTransport::sendMessage(json::writeCompact(message));
}

// Ids must differ among pending requests, because registering under an id already in the table
// replaces the completion waiting there.
engine::Task<NativeResponse> NativeBridge::sendMessageAsync(GameletMessage message) {
  engine::CompletionSource<NativeResponse> completion;
  const std::string id = message.correlationId.value_or("");
  // Registered before sending, so an answer can never be missed; dropped again if sending fails.
  tcsDictionary_[id] = completion;
  try {
    HostTransport::sendMessage(json::writeCompact(message));
  } catch (...) {
    tcsDictionary_.erase(id);
    throw;
  }
  // The time-out needs the engine's clock; without a runtime the request waits for its answer with
  // no limit.
  if (engine::Runtime::exists()) {
    const uint64_t serial = ++nextSerial_;
    auto& expiry = expiries_[id];
    expiry.serial = serial;
    expiry.wait = expireLater(this, id, serial, message.type.value_or("the request"), completion);
  }
  co_return co_await completion.task();
}

NativeListener* NativeListener::instance = nullptr;

void NativeListener::processMessageFromNative(const std::string& message) {
  NativeBridge::getInstance().processMessageFromNative(message);
}

void NativeListener::start() {
  instance = this;
  engine::Runtime::current().scenes().dontDestroyOnLoad(gameObject());
}

void NativeListener::onDestroy() {
  // A listener that started later has already taken over the pointer, and destroying the older one
  // must not clear it.
  if (instance == this) instance = nullptr;
}

}  // namespace corvane
