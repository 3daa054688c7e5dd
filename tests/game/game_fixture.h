#pragma once
// A real emulator process on 127.0.0.1, a full facade configured for it, and the main loop driven
// until tasks and conditions complete (with a real-time bound). Static controller state outlives a
// test, so each test starts by emptying the controller watcher lists.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/corvane.h"
#include "core/store/corvane_data.h"
#include "engine/task.h"
#include "support/emulator.h"
#include "support/runtime_fixture.h"

namespace corvane::testing {

inline constexpr const char* MAYA_GUEST = "72930be2-a0d0-47ca-a67d-884adb843fe9";
inline constexpr const char* MAYA_WRISTBAND = "RB-7B748BC1";
inline constexpr const char* FAMILY_GUEST = "390ebc86-2d55-4100-a272-4184ec1b47ce";

using HttpReply = EmulatorProcess::Reply;

class EmulatorGameTest : public RuntimeFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  CorvaneConfig config() const;
  // A new full facade (made current) whose roster is the guest's.
  std::shared_ptr<Corvane> startFacade(const std::string& guestId);

  // Runs frames until the condition holds; false when the bound passes first.
  bool settle(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(15));
  template <class T>
  T await(const engine::Task<T>& task) {
    EXPECT_TRUE(settle([&] { return task.done(); })) << "the operation did not complete";
    return task.result();
  }
  void await(const engine::Task<void>& task) {
    EXPECT_TRUE(settle([&] { return task.done(); })) << "the operation did not complete";
    task.result();
  }
  // Runs frames until no backend request of the current facade is in flight any more.
  void drain();

  // The emulator's own controls.
  HttpReply http(const std::string& method, const std::string& path, const std::string& body = {}) const;
  // Makes the next `count` calls of a backend operation fail with the status and body.
  void failNext(const std::string& operation, int count, int status, const std::string& body = {}) const;
  // The bodies of the analytics events the backend received, oldest first, as JSON texts.
  std::vector<std::string> analyticsBodies() const;
  // The bodies of the requests made to a backend operation so far, oldest first.
  std::vector<std::string> requestsTo(const std::string& operation) const;

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  std::unique_ptr<EmulatorProcess> emulator;
  int port = 0;
  std::vector<std::string> hostTexts;
  std::shared_ptr<Corvane> facade;
};

}  // namespace corvane::testing
