#include "core/bridge/native_bridge.h"

#include "core/bridge/host_transport.h"
#include "core/corvane.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane {
namespace {

bool isNfcAnswer(const std::optional<std::string>& type) {
  return type == NativeMessageType::NFC_WRITE_RESULT || type == NativeMessageType::NFC_READ_RESULT ||
         type == NativeMessageType::NFC_TIMEOUT;
}

engine::Task<void> dispatch(NativeBridge* bridge, std::string message) {
  auto response = json::read<NativeResponse>(message);
  if (response.correlationId && bridge->tcsDictionary.count(*response.correlationId)) {
    bridge->receiveResponse(response);
    co_return;
  }
  co_await bridge->receiveMessage(std::move(message));
}

INativeMessageManager& requireManager(NativeBridge& bridge, const std::string& type) {
  if (!bridge.manager) throw engine::TaskError("No facade to handle " + type + " before INITIAL_LOAD");
  return *bridge.manager;
}

}  // namespace

NativeBridge& NativeBridge::getInstance() {
  static NativeBridge bridge;
  return bridge;
}

void NativeBridge::reset() {
  manager.reset();
  tcsDictionary.clear();
}

void NativeBridge::processMessageFromNative(const std::string& message) { dispatch(this, message); }

engine::Task<void> NativeBridge::receiveMessage(std::string message) {
  co_await receiveMessage(json::read<NativeMessage>(message));
}

engine::Task<void> NativeBridge::receiveMessage(NativeMessage message) {
  const std::string type = message.type.value_or("");
  if (type == NativeMessageType::RECEIVE_TALERIS_ID) {
    auto keep = manager;
    co_await requireManager(*this, type).receiveTalerisId(message.payload.value_or(""));
  } else if (type == NativeMessageType::OPEN_SCENE) {
    requireManager(*this, type).openScene(message.payload.value_or(""));
  } else if (type == NativeMessageType::INITIAL_LOAD) {
    if (!message.payload) throw engine::TaskError("INITIAL_LOAD without a payload");
    auto initialLoad = json::read<InitialLoad>(*message.payload);
    // Refused before anything is built: a bare facade made current here would take the running
    // game's facade, and its saves, away.
    if (!initialLoad.corvaneConfig || !initialLoad.corvaneConfig->vantle) {
      throw engine::TaskError("INITIAL_LOAD refused: its configuration has no player backend section (\"vantle\"); "
                              "the running facade stays in use");
    }
    if (!initialLoad.sceneName) throw engine::TaskError("INITIAL_LOAD refused: it names no scene (\"sceneName\")");
    auto facade = Corvane::initialize(*initialLoad.corvaneConfig);
    std::shared_ptr<INativeMessageManager> current = facade;
    current->openScene(*initialLoad.sceneName);
    co_await current->receiveTalerisId(initialLoad.talerisId.value_or(""));
  }
}

void NativeBridge::receiveResponse(const std::string& message) { receiveResponse(json::read<NativeResponse>(message)); }

void NativeBridge::receiveResponse(const NativeResponse& response) {
  if (!response.correlationId) return;
  auto it = tcsDictionary.find(*response.correlationId);
  if (it == tcsDictionary.end()) return;
  auto completion = it->second;
  tcsDictionary.erase(it);
  if (response.status == NativeResponseStatus::SUCCESS || isNfcAnswer(response.type)) {
    completion.setResult(response);
  } else {
    completion.setError(engine::TaskError(response.payload.value_or("")));
  }
}

void NativeBridge::sendMessage(std::string_view message) { HostTransport::sendMessage(message); }

void NativeBridge::sendMessage(const GameletMessage& message) { HostTransport::sendMessage(json::writeCompact(message)); }

engine::Task<NativeResponse> NativeBridge::sendMessageAsync(GameletMessage message) {
  engine::CompletionSource<NativeResponse> completion;
  const std::string id = message.correlationId.value_or("");
  // Registered before sending, so an answer can never be missed; dropped again if sending fails.
  tcsDictionary[id] = completion;
  try {
    HostTransport::sendMessage(json::writeCompact(message));
  } catch (...) {
    tcsDictionary.erase(id);
    throw;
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
  if (instance == this) instance = nullptr;
}

}  // namespace corvane
