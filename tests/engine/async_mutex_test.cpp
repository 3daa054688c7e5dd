/*
 * Checks that the coroutine mutex hands itself on in order, whether a holder finishes, fails or is
 * destroyed. Coroutines take the mutex and then wait on a gate the test completes by hand, so each
 * step happens inside a setResult call without running frames. The shared trace records the order
 * in which they ask, hold and finish.
 */
#include "engine/async_mutex.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/main_loop.h"
#include "engine/runtime.h"

using namespace corvane::engine;

namespace {

class AsyncMutexTest : public ::testing::Test {
 protected:
  ManualClock clock;
  // Optional so that a test can end the runtime early while the mutex and trace still exist.
  std::optional<Runtime> runtime{std::in_place, PlatformSettings{}, &clock};
  AsyncMutex mutex;
  std::vector<std::string> trace;
};

// Holds the mutex across a wait on `gate`, noting when it starts, gets the mutex and lets go.
Task<void> holder(AsyncMutex* mutex, CompletionSource<void> gate, std::vector<std::string>* trace, std::string name) {
  trace->push_back(name + ":asks");
  // The guard lives until the coroutine's frame ends, so the mutex is released after ":done" is
  // noted.
  auto held = co_await mutex->lock();
  trace->push_back(name + ":holds");
  co_await gate.task();
  trace->push_back(name + ":done");
}

Task<void> failingHolder(AsyncMutex* mutex, CompletionSource<void> gate) {
  auto held = co_await mutex->lock();
  co_await gate.task();
  // Unwinding destroys the guard, which is what frees the mutex on this path.
  throw TaskError("failed while holding");
}

TEST_F(AsyncMutexTest, WaitersRunOneAtATimeInTheOrderTheyAsked) {
  CompletionSource<void> a, b, c;
  auto first = holder(&mutex, a, &trace, "a");
  auto second = holder(&mutex, b, &trace, "b");
  auto third = holder(&mutex, c, &trace, "c");
  EXPECT_EQ(trace, (std::vector<std::string>{"a:asks", "a:holds", "b:asks", "c:asks"}));
  EXPECT_EQ(mutex.waiting(), 2u);

  // The third one's cause completes first: it still waits for its turn.
  c.setResult();
  // Finishing a releases the mutex and resumes b before setResult returns.
  a.setResult();
  EXPECT_EQ(trace, (std::vector<std::string>{"a:asks", "a:holds", "b:asks", "c:asks", "a:done", "b:holds"}));
  b.setResult();
  // c's gate was completed earlier, so c takes the mutex and runs to its end without another wait.
  EXPECT_EQ(trace.back(), "c:done");
  EXPECT_TRUE(first.done() && second.done() && third.done());
  EXPECT_FALSE(mutex.locked());
  EXPECT_EQ(mutex.waiting(), 0u);
}

TEST_F(AsyncMutexTest, AFreeMutexIsTakenWithoutWaiting) {
  CompletionSource<void> gate;
  auto task = holder(&mutex, gate, &trace, "a");
  EXPECT_EQ(trace, (std::vector<std::string>{"a:asks", "a:holds"}));
  EXPECT_TRUE(mutex.locked());
  gate.setResult();
  EXPECT_TRUE(task.done());
  EXPECT_FALSE(mutex.locked());
}

TEST_F(AsyncMutexTest, AFailureLetsGoOfTheMutex) {
  CompletionSource<void> a, b;
  auto failing = failingHolder(&mutex, a);
  auto next = holder(&mutex, b, &trace, "b");
  a.setResult();
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(trace.back(), "b:holds");
  b.setResult();
  EXPECT_FALSE(mutex.locked());
  // The failure is kept in the task and thrown again when its result is asked for.
  EXPECT_THROW(failing.result(), TaskError);
}

TEST_F(AsyncMutexTest, AWaiterWhoseFrameIsGoneIsSkipped) {
  CompletionSource<void> a, b, c;
  auto first = holder(&mutex, a, &trace, "a");
  auto gone = holder(&mutex, b, &trace, "b");
  auto third = holder(&mutex, c, &trace, "c");
  // b is still queued here; releasing a must pass over it and resume c.
  gone.stop();
  a.setResult();
  EXPECT_EQ(trace.back(), "c:holds");
  c.setResult();
  EXPECT_FALSE(mutex.locked());
}

TEST_F(AsyncMutexTest, ReleasingWhileTheRuntimeFreesItsFramesResumesNobody) {
  CompletionSource<void> a, b;
  detach(holder(&mutex, a, &trace, "a"));
  detach(holder(&mutex, b, &trace, "b"));
  // Freeing a's frame destroys its guard and so unlocks the mutex, but b must not be resumed while
  // frames are being torn down.
  runtime.reset();
  EXPECT_EQ(trace, (std::vector<std::string>{"a:asks", "a:holds", "b:asks"}));
  EXPECT_FALSE(mutex.locked());
}

}  // namespace
