#pragma once
// Where the engine reads time. Delays and expiries use the monotonic reading; stamps use Unix time.
#include <cstdint>

namespace corvane::engine {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t monotonicMs() const = 0;
  virtual int64_t unixMs() const = 0;
  int64_t unixSeconds() const { return unixMs() / 1000; }
};

class SystemClock final : public Clock {
 public:
  int64_t monotonicMs() const override;
  int64_t unixMs() const override;
};

// The system's time plus whatever was skipped: a host that drives the loop can move time on by
// minutes without waiting for them, and both readings move together.
class SkippingClock final : public Clock {
 public:
  int64_t monotonicMs() const override { return system_.monotonicMs() + skippedMs_; }
  int64_t unixMs() const override { return system_.unixMs() + skippedMs_; }
  void skip(int64_t ms) {
    if (ms > 0) skippedMs_ += ms;
  }
  int64_t skippedMs() const { return skippedMs_; }

 private:
  SystemClock system_;
  int64_t skippedMs_ = 0;
};

// A clock that moves only when told to, so tests can run minutes of frames in milliseconds.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t unixMs = 1767225600000 /* 2026-01-01 */) : unixMs_(unixMs) {}
  int64_t monotonicMs() const override { return monotonicMs_; }
  int64_t unixMs() const override { return unixMs_; }
  void advance(int64_t ms) {
    monotonicMs_ += ms;
    unixMs_ += ms;
  }
  void setUnixMs(int64_t ms) { unixMs_ = ms; }

 private:
  int64_t monotonicMs_ = 0;
  int64_t unixMs_;
};

}  // namespace corvane::engine
