#pragma once
// The module's end of the host channel: tells answers to the module's own requests apart from
// spontaneous host messages, hands host messages to the current facade, and sends the module's
// notices and requests.
#include <map>
#include <memory>
#include <string>

#include "core/bridge/messages.h"
#include "core/corvane_config.h"
#include "engine/scene.h"
#include "engine/task.h"

namespace corvane {

class INativeMessageManager {
 public:
  virtual ~INativeMessageManager() = default;
  virtual engine::Task<void> receiveTalerisId(std::string talerisGuestId) = 0;
  virtual void openScene(const std::string& sceneName) = 0;
  virtual engine::Task<void> initialLoad(InitialLoad initialLoad) = 0;
};

class NativeBridge {
 public:
  static NativeBridge& getInstance();

  void setManager(std::shared_ptr<INativeMessageManager> newManager) { manager = std::move(newManager); }

  // One incoming text: its handling starts now and is not awaited; a failure is logged.
  void processMessageFromNative(const std::string& message);
  engine::Task<void> receiveMessage(std::string message);
  engine::Task<void> receiveMessage(NativeMessage message);
  void receiveResponse(const std::string& message);
  void receiveResponse(const NativeResponse& response);

  void sendMessage(std::string_view message);
  void sendMessage(const GameletMessage& message);
  // Sends a request and completes with the host's answer bearing its correlation id. No time-out.
  engine::Task<NativeResponse> sendMessageAsync(GameletMessage message);

  std::size_t pendingCount() const { return tcsDictionary.size(); }
  // Forgets the manager and every pending request (a runtime restarting in the same process).
  void reset();

  std::shared_ptr<INativeMessageManager> manager;
  std::map<std::string, engine::CompletionSource<NativeResponse>> tcsDictionary;

 private:
  NativeBridge() = default;
};

// The object the host addresses; it survives scene loads.
class NativeListener : public engine::Component {
 public:
  static void processMessageFromNative(const std::string& message);
  static void simulateMessageFromNative(const std::string& message) { processMessageFromNative(message); }
  static NativeListener* instance;

  void start() override;
  void onDestroy() override;
};

}  // namespace corvane
