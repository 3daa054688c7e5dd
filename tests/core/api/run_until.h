#pragma once
// Drives the main loop until a task completes, sleeping in the client's network wait between
// turns; gives up after a bound so that a broken exchange fails the test instead of hanging it.
#include <chrono>

#include "core/api/api.h"
#include "engine/runtime.h"
#include "engine/task.h"

namespace corvane::apitest {

template <class T>
bool runUntilDone(engine::Runtime& runtime, const engine::Task<T>& task, API& client,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!task.done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    runtime.runFrame();
    if (!task.done()) client.waitForNetwork(std::chrono::milliseconds(5));
  }
  return true;
}

// Runs frames until the condition holds, within the bound.
template <class Condition>
bool runUntil(engine::Runtime& runtime, Condition condition, API& client,
              std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    runtime.runFrame();
    client.waitForNetwork(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace corvane::apitest
