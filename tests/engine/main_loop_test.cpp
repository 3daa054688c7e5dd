#include "engine/main_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/runtime_fixture.h"

namespace corvane::engine {
namespace {

// An outside event source on a pipe, standing in for a transport: a request is "sent" when the
// loop handles the source, and each byte written to the pipe is the answer to the oldest request
// sent, which the next handling completes.
class PipeSource {
 public:
  explicit PipeSource(MainLoop& loop) : loop_(loop) {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    ActivitySource source;
    source.watch = [this](std::vector<pollfd>& fds) {
      ++watched;
      fds.push_back(pollfd{fds_[0], POLLIN, 0});
      return ownDueMs;
    };
    source.handle = [this] { return handle(); };
    id_ = loop_.addActivitySource(std::move(source));
  }
  ~PipeSource() {
    loop_.removeActivitySource(id_);
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  PipeSource(const PipeSource&) = delete;
  PipeSource& operator=(const PipeSource&) = delete;

  Task<void> request() {
    unsent_.emplace_back();
    return unsent_.back().task();
  }
  void answer() { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }

  int handled = 0;
  int watched = 0;
  // The frame count at which each request was sent.
  std::vector<uint64_t> sentInFrame;
  int64_t ownDueMs = -1;
  // When set, each handling reports one completion whatever happened (a source that never settles).
  bool alwaysBusy = false;

 private:
  std::size_t handle() {
    ++handled;
    while (!unsent_.empty()) {
      sentInFrame.push_back(loop_.frameCount());
      sent_.push_back(std::move(unsent_.front()));
      unsent_.pop_front();
    }
    std::size_t completed = 0;
    char byte;
    while (!sent_.empty() && ::read(fds_[0], &byte, 1) == 1) {
      auto done = std::move(sent_.front());
      sent_.pop_front();
      done.setResult();
      ++completed;
    }
    return alwaysBusy ? 1 : completed;
  }

  MainLoop& loop_;
  int fds_[2] = {-1, -1};
  MainLoop::HookId id_ = 0;
  std::deque<CompletionSource<void>> unsent_;
  std::deque<CompletionSource<void>> sent_;
};

class MainLoopTest : public testing::RuntimeFixture {
 protected:
  MainLoop& loop() { return runtime.loop(); }
  PipeSource source{runtime.loop()};
};

TEST_F(MainLoopTest, RequestMadeDuringTheUpdatesIsSentInTheSameTurn) {
  std::optional<Task<void>> reply;
  auto update = loop().addUpdate([&] {
    if (!reply) reply = source.request();
  });
  frames(1);
  ASSERT_EQ(source.sentInFrame.size(), 1u);
  EXPECT_EQ(source.sentInFrame[0], 1u);
  loop().removeUpdate(update);
}

// An answer that lands while the turn runs resumes its waiter before the turn ends, and so does
// the answer to a request that continuation makes, when it is already there.
TEST_F(MainLoopTest, AnswersArrivingDuringTheTurnResumeBeforeItEnds) {
  std::vector<std::string> events;
  auto chain = [&]() -> Task<void> {
    co_await source.request();
    events.push_back("first answer");
    co_await source.request();
    events.push_back("second answer");
  };
  auto routine = chain();
  frames(1);  // the first request goes out
  ASSERT_TRUE(events.empty());

  auto update = loop().addUpdate([&] {
    source.answer();
    source.answer();
    loop().addEndOfTurn([&] { events.push_back("end of turn"); });
  });
  frames(1);
  loop().removeUpdate(update);
  EXPECT_TRUE(routine.done());
  EXPECT_EQ(events, (std::vector<std::string>{"first answer", "second answer", "end of turn"}));
  EXPECT_EQ(loop().frameCount(), 2u);
}

TEST_F(MainLoopTest, SettlingIsBoundedWhenASourceNeverQuietens) {
  source.alwaysBusy = true;
  frames(1);
  // Once in step 2, then every settle round.
  EXPECT_EQ(source.handled, 1 + MainLoop::MAX_SETTLE_ROUNDS);
}

TEST_F(MainLoopTest, StepsRunInTheirOrder) {
  std::vector<std::string> steps;
  bool seenSource = false;
  ActivitySource recorder;
  recorder.handle = [&]() -> std::size_t {
    steps.push_back(seenSource ? "settle" : "activity source");
    seenSource = true;
    return 0;
  };
  auto recorderId = loop().addActivitySource(std::move(recorder));
  auto pollerId = loop().addPoller([&] { steps.push_back("poller"); });
  loop().setHostTextHandler([&](const std::string& text) { steps.push_back(text); });
  loop().postHostText("host text");
  auto delayed = [&]() -> Task<void> {
    co_await delay(10);
    steps.push_back("delay");
  };
  auto nextFramed = [&]() -> Task<void> {
    co_await nextFrame();
    steps.push_back("next frame");
  };
  auto endFramed = [&]() -> Task<void> {
    co_await endOfFrame();
    steps.push_back("end of frame");
  };
  auto a = delayed();
  auto b = nextFramed();
  auto c = endFramed();
  auto updateId = loop().addUpdate([&] { steps.push_back("update"); });
  loop().addEndOfTurn([&] { steps.push_back("end of turn"); });
  loop().addTurnEndWrite([&] { steps.push_back("write"); });
  frames(1, 20);
  loop().removeUpdate(updateId);
  loop().removePoller(pollerId);
  loop().removeActivitySource(recorderId);
  EXPECT_EQ(steps, (std::vector<std::string>{"host text", "poller", "activity source", "delay", "next frame", "update",
                                             "end of frame", "settle", "end of turn", "write"}));
}

// Between turns: the wait ends on news and handles it (no frame runs), or at its bound.
TEST_F(MainLoopTest, WaitReturnsEarlyOnNewsAndResumesTheWaiter) {
  auto reply = source.request();
  frames(1);
  source.answer();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(loop().waitUntilNextFrame(clock.monotonicMs() + 30000));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15)) << "the wait did not end on news";
  EXPECT_TRUE(reply.done());
  EXPECT_EQ(loop().frameCount(), 1u);
}

TEST_F(MainLoopTest, WaitEndsAtItsBoundWithoutNews) {
  auto reply = source.request();
  frames(1);
  EXPECT_FALSE(loop().waitUntilNextFrame(clock.monotonicMs() + 20));
  EXPECT_FALSE(reply.done());
  // A frame already due: nothing to wait for, but what is there is still handled.
  source.answer();
  clock.advance(5);
  EXPECT_TRUE(loop().waitUntilNextFrame(clock.monotonicMs() - 1));
  EXPECT_TRUE(reply.done());
}

TEST_F(MainLoopTest, WaitIsCutShortWhenASourceNeedsAttentionSooner) {
  source.ownDueMs = 0;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(loop().waitUntilNextFrame(clock.monotonicMs() + 30000));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15))
      << "the source's own due time was ignored";
  EXPECT_EQ(source.watched, 1);
  EXPECT_GE(source.handled, 1);
}

}  // namespace
}  // namespace corvane::engine
