#pragma once
// The main loop. One turn (one frame) does, in this order:
//   1. deliver the host texts that arrived since the last turn, oldest first;
//   2. poll the web requests (each registered poller once) and complete the finished ones;
//   3. resume the waits that are over: delays whose due time has come (earliest first, then in
//      the order they were made), then the next-frame waits made before this turn began;
//   4. run the per-frame updates (scene objects, in creation order);
//   5. resume the end-of-frame waits made before this step began;
//   5b. settle the network: each activity source handles what it has (the transfers asked for
//      during the turn go on the wire; those finished meanwhile resume their waiters), again and
//      again while a round completes something, at most MAX_SETTLE_ROUNDS rounds, so a request
//      made in this turn is sent in it and a chain of quick answers does not wait a frame per link;
//   6. destroy the objects marked for destruction during the turn;
//   7. run the writes asked for since this step last ran (each once, in the order asked), so that
//      what one turn changes reaches the disk once; a write asked for while this step runs is run
//      at the end of the next turn. Writes still asked for when the runtime ends are run then.
//   8. check the work handed off the main thread (the store's writer thread): each background
//      watch once, in the order added; one with nothing left of its work is dropped. When the
//      runtime ends, after its last writes, each is called to wait for its work and report it.
// Between turns the host's frame driver calls waitForActivity() (or waitUntilNextFrame()) instead
// of sleeping: it waits on the activity sources' descriptors until the next frame is due, and
// handles what arrives at once, as in step 5b, so an answer resumes its task when it lands, not
// at the next frame. Step 2 also handles each activity source once, after the pollers.
// Everything runs on the thread that calls runFrame(); nothing here takes a lock.
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/task.h"

namespace corvane::engine {

// Something outside the loop that the loop can wait for between turns, such as a transport's
// connections. The engine knows nothing of what is behind it.
struct ActivitySource {
  // Adds the descriptors whose readiness is news for this source, and returns the longest the
  // source may be left alone, in milliseconds (-1: no limit of its own).
  std::function<int64_t(std::vector<pollfd>&)> watch;
  // Handles what arrived (moves the transfers on, completes those that ended, which resumes their
  // waiters); returns how many waits it completed.
  std::function<std::size_t()> handle;
};

class MainLoop {
 public:
  // A chain of answers that keep arriving at once must not hold the frame for ever.
  static constexpr int MAX_SETTLE_ROUNDS = 16;

  explicit MainLoop(Clock& clock) : clock_(clock) {}
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  void runFrame();

  Clock& clock() const { return clock_; }
  uint64_t frameCount() const { return frameCount_; }
  // Monotonic time at the start of the current turn, and the time since the previous turn.
  int64_t frameStartMs() const { return frameStartMs_; }
  int64_t deltaMs() const { return deltaMs_; }

  // Host texts are queued and handed to the handler at the start of the next turn, never inside
  // the call that queued them.
  void postHostText(std::string text);
  void setHostTextHandler(std::function<void(const std::string&)> handler);

  using HookId = uint64_t;
  HookId addPoller(std::function<void()> poll);
  void removePoller(HookId id);
  HookId addActivitySource(ActivitySource source);
  void removeActivitySource(HookId id);
  std::size_t activitySources() const { return activitySources_.size(); }

  // Between turns: waits at most atMostMs (real time) for news from an activity source, a shorter
  // time when a source needs attention sooner, then handles what arrived as step 5b does. Returns
  // true when a descriptor had news or a wait was completed. With no source it just sleeps; with
  // atMostMs 0 it only handles what is already there.
  bool waitForActivity(int64_t atMostMs);
  // The same, until the loop clock reaches deadlineMs (the time the next frame is due).
  bool waitUntilNextFrame(int64_t deadlineMs);
  HookId addUpdate(std::function<void()> update);
  void removeUpdate(HookId id);
  void addEndOfTurn(std::function<void()> action);
  // Step 7: `write` runs once at the end of this turn (of the next one when asked between turns).
  void addTurnEndWrite(std::function<void()> write);
  // Runs the writes asked for so far, and those they ask for in turn, then waits for the background
  // watches to finish; for the runtime's end.
  void runTurnEndWrites();
  // Step 8: `watch` runs once per turn with `finish` false and answers whether its work is done
  // (then it is dropped). At the runtime's end it is called with `finish` true and must wait for its
  // work, with a bound of its own, and report it there.
  void addBackgroundWatch(std::function<bool(bool finish)> watch);

  // Registrations used by the awaitables below.
  void addTimer(int64_t dueMs, Waiter waiter);
  void addNextFrame(Waiter waiter);
  void addEndOfFrame(Waiter waiter);

  std::size_t pendingTimers() const { return timers_.size(); }

 private:
  struct TimerKey {
    int64_t due;
    uint64_t seq;
    bool operator<(const TimerKey& o) const { return due != o.due ? due < o.due : seq < o.seq; }
  };

  std::size_t handleActivity();
  std::size_t settle();

  Clock& clock_;
  uint64_t frameCount_ = 0;
  int64_t frameStartMs_ = 0;
  int64_t deltaMs_ = 0;
  bool started_ = false;
  uint64_t seq_ = 0;
  std::vector<std::string> inbox_;
  std::function<void(const std::string&)> hostTextHandler_;
  std::map<HookId, std::function<void()>> pollers_;
  std::map<HookId, ActivitySource> activitySources_;
  std::map<HookId, std::function<void()>> updates_;
  std::vector<std::function<void()>> endOfTurn_;
  std::vector<std::function<void()>> turnEndWrites_;
  std::vector<std::function<bool(bool)>> backgroundWatches_;
  std::map<TimerKey, Waiter> timers_;
  std::vector<Waiter> nextFrame_;
  std::vector<Waiter> endOfFrame_;
};

// Awaitables; each needs a current Runtime (engine/runtime.h). A wait registers its waiter with
// the loop and is resumed there, unless its frame has been destroyed meanwhile.
template <class Self>
struct LoopWait {
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    static_cast<const Self*>(this)->schedule(Waiter{h, detail::lifeOf(h)});
  }
  void await_resume() const noexcept {}
};

struct DelayAwaiter : LoopWait<DelayAwaiter> {
  int64_t ms = 0;
  explicit DelayAwaiter(int64_t delayMs) : ms(delayMs) {}
  bool await_ready() const noexcept { return ms <= 0; }
  void schedule(Waiter waiter) const;
};

struct NextFrameAwaiter : LoopWait<NextFrameAwaiter> {
  bool await_ready() const noexcept { return false; }
  void schedule(Waiter waiter) const;
};

struct EndOfFrameAwaiter : LoopWait<EndOfFrameAwaiter> {
  bool await_ready() const noexcept { return false; }
  void schedule(Waiter waiter) const;
};

// Waits for ms milliseconds of loop time (0 or less: continues at once).
inline DelayAwaiter delay(int64_t ms) { return DelayAwaiter(ms); }
inline DelayAwaiter waitSeconds(double seconds) { return DelayAwaiter(static_cast<int64_t>(seconds * 1000.0)); }
inline NextFrameAwaiter nextFrame() { return {}; }
inline EndOfFrameAwaiter endOfFrame() { return {}; }
// Checks the condition once per turn (at once first) until it holds.
Task<void> waitUntil(std::function<bool()> condition);

}  // namespace corvane::engine
