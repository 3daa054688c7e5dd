/*
 * Checks how Task coroutines start, wait, finish, fail and are freed. Small coroutines append to a
 * trace as they go, so the order of execution can be compared as a list of strings. A wait on a
 * CompletionSource continues inside setResult, without a turn, while waits on delay, nextFrame,
 * endOfFrame and waitUntil need the frames helper. What a coroutine points to, such as the trace,
 * has to outlive it.
 */
#include "engine/task.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/main_loop.h"
#include "engine/runtime.h"

using namespace corvane::engine;

namespace {

class TaskTest : public ::testing::Test {
 protected:
  ManualClock clock;
  Runtime runtime{PlatformSettings{}, &clock};

  // The clock moves before the turn runs, so a delay that falls due with this step is resumed in
  // the same turn.
  void frames(int n, int64_t msEach = 16) {
    for (int i = 0; i < n; ++i) {
      clock.advance(msEach);
      runtime.runFrame();
    }
  }
};

// The source is a copy, yet the tests answer through their own one: copies share a single outcome.
// Doubling the value shows that both the answer and the coroutine's own result got through, as in
// 21 giving 42.
Task<int> answerAfter(CompletionSource<int> source, std::vector<std::string>* trace, std::string name) {
  trace->push_back(name + ":start");
  int v = co_await source.task();
  trace->push_back(name + ":" + std::to_string(v));
  co_return v * 2;
}

Task<void> recordAt(std::vector<std::string>* trace, std::string name, int64_t ms) {
  trace->push_back(name + ":before");
  co_await delay(ms);
  trace->push_back(name + ":after");
}

// Waiting a turn first lets the caller await or detach the task before it fails.
Task<int> failing(std::string message) {
  co_await nextFrame();
  throw TaskError(message);
}

Task<int> failingNow(std::string message) {
  throw TaskError(message);
  // Never reached, but it makes this function a coroutine. Without it the exception would leave
  // the call itself instead of being kept in the task.
  co_return 0;
}

Task<std::string> catches(Task<int> inner) {
  try {
    co_await inner;
    co_return "no error";
  } catch (const std::exception& e) {
    co_return std::string("caught ") + e.what();
  }
}

TEST_F(TaskTest, StartsEagerlyAndRunsUpToFirstWait) {
  std::vector<std::string> trace;
  CompletionSource<int> source;
  auto task = answerAfter(source, &trace, "a");
  EXPECT_EQ(trace, (std::vector<std::string>{"a:start"}));
  EXPECT_FALSE(task.done());
  source.setResult(21);
  EXPECT_TRUE(task.done());
  EXPECT_EQ(task.result(), 42);
  EXPECT_EQ(trace.back(), "a:21");
}

TEST_F(TaskTest, WaitOnCompletedTaskContinuesAtOnce) {
  std::vector<std::string> trace;
  CompletionSource<int> source;
  source.setResult(5);
  auto task = answerAfter(source, &trace, "x");
  EXPECT_TRUE(task.done());
  EXPECT_EQ(task.result(), 10);
}

TEST_F(TaskTest, TwoRequestsAnsweredInEitherOrderReachTheirOwnCallers) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "second answered first" : "first answered first");
    std::vector<std::string> trace;
    CompletionSource<int> first, second;
    auto a = answerAfter(first, &trace, "a");
    auto b = answerAfter(second, &trace, "b");
    if (reversed) {
      second.setResult(2);
      first.setResult(1);
    } else {
      first.setResult(1);
      second.setResult(2);
    }
    EXPECT_EQ(a.result(), 2);
    EXPECT_EQ(b.result(), 4);
    // Entries 0 and 1 are the two starts, so entry 2 belongs to whichever source was answered
    // first.
    EXPECT_EQ(trace[2], reversed ? "b:2" : "a:1");
  }
}

TEST_F(TaskTest, SeveralWaitersAreResumedInOrder) {
  std::vector<std::string> trace;
  CompletionSource<int> source;
  auto shared = source.task();
  auto w1 = answerAfter(source, &trace, "w1");
  auto w2 = answerAfter(source, &trace, "w2");
  bool thenRan = false;
  shared.then([&](const Task<int>& t) { thenRan = t.result() == 3; });
  source.setResult(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"w1:start", "w2:start", "w1:3", "w2:3"}));
  EXPECT_TRUE(thenRan);
}

TEST_F(TaskTest, DelaysInterleaveByDueTime) {
  std::vector<std::string> trace;
  auto slow = recordAt(&trace, "slow", 100);
  auto fast = recordAt(&trace, "fast", 30);
  EXPECT_EQ(trace.size(), 2u);
  frames(1, 20);
  EXPECT_EQ(trace.size(), 2u);
  frames(1, 20);  // 40 ms
  EXPECT_EQ(trace.back(), "fast:after");
  EXPECT_FALSE(slow.done());
  // The clock lands exactly on 100 ms here: a delay is due when its time is reached, not only once
  // it has passed.
  frames(3, 20);  // 100 ms
  EXPECT_EQ(trace.back(), "slow:after");
  EXPECT_TRUE(slow.done() && fast.done());
}

TEST_F(TaskTest, FailureTravelsToTheWaiter) {
  auto outer = catches(failing("boom"));
  EXPECT_FALSE(outer.done());
  frames(1);
  ASSERT_TRUE(outer.done());
  EXPECT_EQ(outer.result(), "caught boom");
}

TEST_F(TaskTest, FireAndForgetFailureIsLoggedAsUnhandled) {
  LogCapture log;
  { detach(failing("lost later")); }
  EXPECT_TRUE(log.entries().empty());
  frames(1);
  EXPECT_TRUE(log.contains(LogLevel::Error, "Unhandled error: lost later"));
  { detach(failingNow("lost at once")); }
  // failingNow has already failed when detach receives it, so its error is logged without another
  // turn.
  EXPECT_TRUE(log.contains(LogLevel::Error, "Unhandled error: lost at once"));
}

TEST_F(TaskTest, ObservedFailureIsNotLogged) {
  LogCapture log;
  auto outer = catches(failingNow("seen"));
  EXPECT_EQ(outer.result(), "caught seen");
  EXPECT_TRUE(log.entries().empty());
}

TEST_F(TaskTest, FrameWaitsFollowTheTurnOrder) {
  std::vector<std::string> trace;
  auto nf = [](std::vector<std::string>* t) -> Task<void> {
    co_await nextFrame();
    t->push_back("next");
  }(&trace);
  auto eof = [](std::vector<std::string>* t) -> Task<void> {
    co_await endOfFrame();
    t->push_back("end");
  }(&trace);
  // Registered last but traced in the middle: the order comes from the stages of the turn, not
  // from the order of registration.
  runtime.loop().addUpdate([&] { trace.push_back("update"); });
  frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"next", "update", "end"}));
}

TEST_F(TaskTest, NextFrameRegisteredDuringATurnWaitsForTheFollowingTurn) {
  int count = 0;
  auto loop = [](int* n) -> Task<void> {
    for (int i = 0; i < 3; ++i) {
      // Each pass registers a new wait while a turn is running. If that same turn served it, the
      // count would be 3 after the first frame instead of 1.
      co_await nextFrame();
      ++*n;
    }
  }(&count);
  frames(1);
  EXPECT_EQ(count, 1);
  frames(2);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(loop.done());
}

TEST_F(TaskTest, WaitUntilChecksEveryTurn) {
  bool flag = false;
  auto waiting = waitUntil([&] { return flag; });
  frames(5);
  EXPECT_FALSE(waiting.done());
  flag = true;
  frames(1);
  EXPECT_TRUE(waiting.done());
}

TEST_F(TaskTest, StoppedRoutineIsNeverResumed) {
  std::vector<std::string> trace;
  auto routine = recordAt(&trace, "r", 50);
  EXPECT_TRUE(routine.running());
  routine.stop();
  EXPECT_FALSE(routine.running());
  // Ten turns of 16 ms make 160 ms, well past the 50 ms delay, so only the stop can explain the
  // missing "r:after".
  frames(10);
  EXPECT_EQ(trace, (std::vector<std::string>{"r:before"}));
}

TEST_F(TaskTest, WhenAllRaisesTheFirstFailureAfterAllFinished) {
  std::vector<std::string> trace;
  CompletionSource<int> ok;
  std::vector<Task<int>> tasks{failing("first"), answerAfter(ok, &trace, "ok")};
  // The wrapper turns the wait into a Task<int>, the type that catches takes. After one turn
  // "first" has failed, but the other task is still open, so the error is held back until ok is
  // answered.
  auto all = catches([](std::vector<Task<int>> ts) -> Task<int> {
    co_await whenAll(std::move(ts));
    co_return 0;
  }(tasks));
  frames(1);
  EXPECT_FALSE(all.done());
  ok.setResult(1);
  ASSERT_TRUE(all.done());
  EXPECT_EQ(all.result(), "caught first");
}

TEST_F(TaskTest, CompletionSourceKeepsItsFirstOutcome) {
  CompletionSource<int> source;
  auto task = source.task();
  EXPECT_TRUE(source.setResult(1));
  EXPECT_FALSE(source.setError(TaskError("late")));
  EXPECT_EQ(task.result(), 1);
}

TEST(RuntimeShutdown, FreesFramesThatWouldWaitForever) {
  ManualClock clock;
  // Frames are counted against this starting value, so others already registered do not disturb
  // the check.
  auto before = detail::FrameRegistry::count();
  {
    // Declared first in the block, the runtime is destroyed last, after the task handles. Neither
    // coroutine can finish by itself: one source is never answered and the clock never moves.
    Runtime runtime{PlatformSettings{}, &clock};
    CompletionSource<int> never;
    std::vector<std::string> trace;
    auto pending = answerAfter(never, &trace, "p");
    auto delayed = recordAt(&trace, "d", 1000000);
    EXPECT_EQ(detail::FrameRegistry::count(), before + 2);
  }
  EXPECT_EQ(detail::FrameRegistry::count(), before);
}

}  // namespace

namespace {
using namespace corvane::engine;

Task<void> markWhenNextFrame(bool* flag) {
  co_await nextFrame();
  *flag = true;
}

TEST(MainLoopOrder, NextFrameWaitFromAHostTextResumesOnTheFollowingTurn) {
  ManualClock clock;
  Runtime runtime{PlatformSettings{}, &clock};
  bool resumed = false;
  // The text is handled inside the first runFrame, so the wait begins during that turn and must
  // not be served by it. Nobody awaits the routine, hence the detach.
  runtime.loop().setHostTextHandler([&](const std::string&) { detach(markWhenNextFrame(&resumed)); });
  runtime.loop().postHostText("x");
  runtime.runFrame();
  EXPECT_FALSE(resumed);
  runtime.runFrame();
  EXPECT_TRUE(resumed);
}
}  // namespace
