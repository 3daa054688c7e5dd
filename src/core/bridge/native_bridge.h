#pragma once
// The module's end of the host channel: tells answers to the module's own requests apart from
// spontaneous host messages, hands host messages to the current facade, and sends the module's
// notices and requests.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// A host request that got no answer in time; the NFC callers report it as the host's own time-out.
class HostRequestTimeout : public engine::TaskError {
 public:
  using engine::TaskError::TaskError;
};

class NativeBridge {
 public:
  // Longer than any NFC session of the host: a request still unanswered then never will be.
  static constexpr int64_t HOST_REQUEST_TIMEOUT_MS = 90'000;

  static NativeBridge& getInstance();

  void setManager(std::shared_ptr<INativeMessageManager> newManager) { manager_ = std::move(newManager); }
  // The facade host messages go to; none before the first full facade.
  const std::shared_ptr<INativeMessageManager>& manager() const { return manager_; }

  // One incoming text: its handling starts now and is not awaited; a failure is logged.
  void processMessageFromNative(const std::string& message);
  engine::Task<void> receiveMessage(std::string message);
  engine::Task<void> receiveMessage(NativeMessage message);
  void receiveResponse(const std::string& message);
  void receiveResponse(const NativeResponse& response);
  // For a text that cannot be read as an answer: when it still carries the id of a pending request,
  // fails that request with the reason and returns true; otherwise false.
  bool failUnreadableAnswer(const std::string& message, const std::string& why);

  void sendMessage(std::string_view message);
  void sendMessage(const GameletMessage& message);
  // Sends a request and completes with the host's answer bearing its correlation id. Without an
  // answer within HOST_REQUEST_TIMEOUT_MS of the engine's clock it fails with HostRequestTimeout,
  // and a later answer is no longer matched to it.
  engine::Task<NativeResponse> sendMessageAsync(GameletMessage message);

  std::size_t pendingCount() const { return tcsDictionary_.size(); }
  // The correlation ids of the pending requests, in ascending order.
  std::vector<std::string> pendingIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, completion] : tcsDictionary_) ids.push_back(id);
    return ids;
  }
  // True while a request with the correlation id waits for its answer.
  bool isPending(const std::string& correlationId) const { return tcsDictionary_.count(correlationId) != 0; }
  // Forgets the manager and every pending request (a runtime restarting in the same process).
  void reset();

 private:
  NativeBridge() = default;
  // Takes the pending request out of the table and stops its time-out.
  std::optional<engine::CompletionSource<NativeResponse>> takePending(const std::string& correlationId);
  struct Expiry {
    // Tells this request's time-out from that of an earlier request that used the same id.
    uint64_t serial = 0;
    engine::Task<void> wait;
  };
  static engine::Task<void> expireLater(NativeBridge* bridge, std::string correlationId, uint64_t serial,
                                        std::string type, engine::CompletionSource<NativeResponse> completion);

  std::shared_ptr<INativeMessageManager> manager_;
  // The pending requests, by correlation id.
  std::map<std::string, engine::CompletionSource<NativeResponse>> tcsDictionary_;
  // The time-out of each pending request, by correlation id.
  std::map<std::string, Expiry> expiries_;
  uint64_t nextSerial_ = 0;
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
