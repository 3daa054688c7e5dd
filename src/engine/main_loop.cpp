#include "engine/main_loop.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <exception>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane::engine {

void MainLoop::postHostText(std::string text) { inbox_.push_back(std::move(text)); }

void MainLoop::setHostTextHandler(std::function<void(const std::string&)> handler) {
  hostTextHandler_ = std::move(handler);
}

MainLoop::HookId MainLoop::addPoller(std::function<void()> poll) {
  HookId id = ++seq_;
  pollers_.emplace(id, std::move(poll));
  return id;
}
void MainLoop::removePoller(HookId id) { pollers_.erase(id); }

MainLoop::HookId MainLoop::addActivitySource(ActivitySource source) {
  HookId id = ++seq_;
  activitySources_.emplace(id, std::move(source));
  return id;
}
void MainLoop::removeActivitySource(HookId id) { activitySources_.erase(id); }

MainLoop::HookId MainLoop::addUpdate(std::function<void()> update) {
  HookId id = ++seq_;
  updates_.emplace(id, std::move(update));
  return id;
}
void MainLoop::removeUpdate(HookId id) { updates_.erase(id); }

void MainLoop::addEndOfTurn(std::function<void()> action) { endOfTurn_.push_back(std::move(action)); }

void MainLoop::addTurnEndWrite(std::function<void()> write) { turnEndWrites_.push_back(std::move(write)); }

namespace {
// A failed write is the writer's to report; the loop, and the runtime's end, go on.
void runWrites(std::vector<std::function<void()>>& writes) {
  for (auto& write : writes) {
    try {
      write();
    } catch (const std::exception& e) {
      log::error(std::string("a turn-end write failed: ") + e.what());
    }
  }
}
}  // namespace

void MainLoop::addBackgroundWatch(std::function<bool(bool)> watch) { backgroundWatches_.push_back(std::move(watch)); }

namespace {
// Watches added while one runs are checked at the next turn.
void checkWatches(std::vector<std::function<bool(bool)>>& watches, bool finish) {
  auto checked = std::move(watches);
  watches.clear();
  std::vector<std::function<bool(bool)>> left;
  for (auto& watch : checked) {
    bool done = true;
    try {
      done = watch(finish);
    } catch (const std::exception& e) {
      log::error(std::string("a background watch failed: ") + e.what());
    }
    if (!done) left.push_back(std::move(watch));
  }
  left.insert(left.end(), std::make_move_iterator(watches.begin()), std::make_move_iterator(watches.end()));
  watches = std::move(left);
}
}  // namespace

void MainLoop::runTurnEndWrites() {
  // A write that keeps asking for another would never let the runtime end: a few rounds suffice
  // for a write asked for by another one.
  for (int round = 0; round < 4 && !turnEndWrites_.empty(); ++round) {
    auto writes = std::move(turnEndWrites_);
    turnEndWrites_.clear();
    runWrites(writes);
  }
  for (int round = 0; round < 4 && !backgroundWatches_.empty(); ++round) checkWatches(backgroundWatches_, true);
}

void MainLoop::addTimer(int64_t dueMs, Waiter waiter) { timers_.emplace(TimerKey{dueMs, ++seq_}, std::move(waiter)); }
void MainLoop::addNextFrame(Waiter waiter) { nextFrame_.push_back(std::move(waiter)); }
void MainLoop::addEndOfFrame(Waiter waiter) { endOfFrame_.push_back(std::move(waiter)); }

namespace {
// Calls each hook present when the step began; hooks removed meanwhile are skipped.
void runHooks(std::map<MainLoop::HookId, std::function<void()>>& hooks) {
  std::vector<MainLoop::HookId> ids;
  ids.reserve(hooks.size());
  for (auto& [id, fn] : hooks) ids.push_back(id);
  for (auto id : ids) {
    auto it = hooks.find(id);
    if (it == hooks.end()) continue;
    auto fn = it->second;  // the hook may remove itself while running
    fn();
  }
}
}  // namespace

// Each source present when the round began, once; a source removed meanwhile is skipped, and one
// added meanwhile waits for the next round.
std::size_t MainLoop::handleActivity() {
  std::vector<HookId> ids;
  ids.reserve(activitySources_.size());
  for (auto& [id, source] : activitySources_) ids.push_back(id);
  std::size_t completed = 0;
  for (auto id : ids) {
    auto it = activitySources_.find(id);
    if (it == activitySources_.end() || !it->second.handle) continue;
    auto handle = it->second.handle;  // the source may remove itself while it runs
    completed += handle();
  }
  return completed;
}

std::size_t MainLoop::settle() {
  std::size_t completed = 0;
  for (int round = 0; round < MAX_SETTLE_ROUNDS && !activitySources_.empty(); ++round) {
    std::size_t now = handleActivity();
    completed += now;
    if (now == 0) break;
  }
  return completed;
}

bool MainLoop::waitForActivity(int64_t atMostMs) {
  int64_t timeoutMs = std::max<int64_t>(atMostMs, 0);
  std::vector<pollfd> fds;
  for (auto& [id, source] : activitySources_) {
    if (!source.watch) continue;
    int64_t own = source.watch(fds);
    if (own >= 0 && own < timeoutMs) timeoutMs = own;
  }
  int ready = 0;
  if (timeoutMs > 0 || !fds.empty()) {
    ready = ::poll(fds.data(), static_cast<nfds_t>(fds.size()),
                   static_cast<int>(std::min<int64_t>(timeoutMs, INT_MAX)));
    // A signal only ends the wait early; the sources are handled all the same.
    if (ready < 0 && errno == EINTR) ready = 0;
  }
  std::size_t completed = settle();
  return ready > 0 || completed > 0;
}

bool MainLoop::waitUntilNextFrame(int64_t deadlineMs) { return waitForActivity(deadlineMs - clock_.monotonicMs()); }

void MainLoop::runFrame() {
  int64_t now = clock_.monotonicMs();
  deltaMs_ = started_ ? now - frameStartMs_ : 0;
  frameStartMs_ = now;
  started_ = true;
  ++frameCount_;
  // Next-frame waits made from here on belong to the following turn.
  auto frameWaiters = std::move(nextFrame_);
  nextFrame_.clear();

  // 1. host texts
  auto texts = std::move(inbox_);
  inbox_.clear();
  for (auto& text : texts) {
    if (hostTextHandler_) hostTextHandler_(text);
  }

  // 2. web requests
  runHooks(pollers_);
  handleActivity();

  // 3. due delays, then next-frame waits registered before this turn
  now = clock_.monotonicMs();
  while (!timers_.empty() && timers_.begin()->first.due <= now) {
    Waiter w = timers_.begin()->second;
    timers_.erase(timers_.begin());
    w.resume();
  }
  for (auto& w : frameWaiters) w.resume();

  // 4. per-frame updates
  runHooks(updates_);

  // 5. end-of-frame waits
  auto endWaiters = std::move(endOfFrame_);
  endOfFrame_.clear();
  for (auto& w : endWaiters) w.resume();

  // 5b. what the turn put on the network, and what came back meanwhile
  settle();

  // 6. deferred work (object destruction)
  auto actions = std::move(endOfTurn_);
  endOfTurn_.clear();
  for (auto& action : actions) action();

  // 7. writes asked for during the turn
  auto writes = std::move(turnEndWrites_);
  turnEndWrites_.clear();
  runWrites(writes);

  // 8. work handed off the main thread
  if (!backgroundWatches_.empty()) checkWatches(backgroundWatches_, false);
}

void DelayAwaiter::schedule(Waiter waiter) const {
  auto& loop = Runtime::current().loop();
  loop.addTimer(loop.clock().monotonicMs() + ms, std::move(waiter));
}

void NextFrameAwaiter::schedule(Waiter waiter) const { Runtime::current().loop().addNextFrame(std::move(waiter)); }

void EndOfFrameAwaiter::schedule(Waiter waiter) const { Runtime::current().loop().addEndOfFrame(std::move(waiter)); }

Task<void> waitUntil(std::function<bool()> condition) {
  while (!condition()) co_await nextFrame();
}

}  // namespace corvane::engine
