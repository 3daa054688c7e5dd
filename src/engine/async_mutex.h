#pragma once
// Mutual exclusion between asynchronous operations on the main thread: an operation that holds the
// mutex across its waits keeps every other one that asks for it waiting until it lets go. Nothing
// here blocks the thread; a waiter is a suspended coroutine.
// - Waiters get the mutex in the order they asked for it.
// - Letting go hands the mutex to the next waiter and resumes it at once, inside the release.
// - A waiter whose frame was destroyed meanwhile is skipped.
// - While the runtime frees its frames, releasing resumes nobody.
//
//   auto held = co_await mutex.lock();   // held until `held` is destroyed or released
#include <coroutine>
#include <cstddef>
#include <deque>
#include <memory>

#include "engine/task.h"

namespace corvane::engine {

class AsyncMutex {
  struct State {
    bool locked = false;
    std::deque<Waiter> waiters;
  };

 public:
  // Ownership of the mutex; movable, released on destruction.
  class [[nodiscard]] Lock {
   public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    Lock(Lock&& other) noexcept : state_(std::move(other.state_)) {}
    Lock& operator=(Lock&& other) noexcept {
      if (this != &other) {
        release();
        state_ = std::move(other.state_);
      }
      return *this;
    }
    ~Lock() { release(); }

    bool owns() const { return state_ != nullptr; }
    void release();

   private:
    friend class AsyncMutex;
    explicit Lock(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  class Acquire {
   public:
    bool await_ready() {
      if (state_->locked) return false;
      state_->locked = true;
      return true;
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
      state_->waiters.push_back({h, detail::lifeOf(h)});
    }
    // Reached at once when the mutex was free, or after a release handed it over.
    Lock await_resume() { return Lock(state_); }

   private:
    friend class AsyncMutex;
    explicit Acquire(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  AsyncMutex() : state_(std::make_shared<State>()) {}
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  // To be awaited at once: the mutex is taken when the wait starts, not when this is called.
  [[nodiscard]] Acquire lock() { return Acquire(state_); }
  bool locked() const { return state_->locked; }
  // Operations waiting for the mutex (frames destroyed while waiting may still be counted).
  std::size_t waiting() const { return state_->waiters.size(); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace corvane::engine
