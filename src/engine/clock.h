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
