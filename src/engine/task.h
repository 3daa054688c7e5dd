#pragma once
// Asynchronous operations as C++20 coroutines with the semantics the module relies on:
// - eager start: calling a Task coroutine runs its body at once, up to its first wait on something
//   not yet complete;
// - a wait on something already complete continues at once, in the same turn;
// - a later completion resumes every waiter, in the order they started waiting, inside the call
//   that completed it (which always runs on the main loop);
// - failures travel to each waiter; a task that nobody awaits ("fire and forget") and that fails is
//   logged at the error level as an unhandled error;
// - a frame that is destroyed while suspended (a routine stopped with its object) is never resumed.
//
// Coroutine lambdas must not capture: pass what the body needs as parameters, which the frame copies.
//
// Task is [[nodiscard]]: a task is awaited, kept, or handed to detach(), the one visible way to
// drop it on purpose.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::engine {

// Shared between a coroutine frame and everything that may resume it; false once the frame is gone.
using LifeToken = std::shared_ptr<bool>;

struct Waiter {
  std::coroutine_handle<> handle;
  LifeToken alive;
  void resume() const {
    if (!alive || *alive) handle.resume();
  }
  bool expired() const { return alive && !*alive; }
};

namespace detail {

// Every live Task frame is listed here so that a runtime shutting down can free the frames that
// still wait on things that will never happen (an unanswered host request, a pending delay).
class FrameRegistry {
 public:
  struct Node {
    Node* prev = nullptr;
    Node* next = nullptr;
    std::coroutine_handle<> handle;
  };
  static void add(Node* node);
  static void remove(Node* node);
  // Destroys every suspended frame; returns how many were destroyed.
  static std::size_t destroyAll();
  static std::size_t count();
  // True while destroyAll runs: code run by a frame's destruction must not resume other frames.
  static bool destroying();
};

struct PromiseBase {
  PromiseBase() : alive(std::make_shared<bool>(true)) {}
  ~PromiseBase() {
    *alive = false;
    FrameRegistry::remove(&node);
  }
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;
  LifeToken life() const { return alive; }

  LifeToken alive;
  FrameRegistry::Node node;
};

template <class P>
LifeToken lifeOf(std::coroutine_handle<P> h) {
  if constexpr (requires { h.promise().life(); }) {
    return h.promise().life();
  } else {
    return nullptr;
  }
}

void reportUnhandled(const std::exception_ptr& error);
std::string describe(const std::exception_ptr& error);

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <class T>
struct TaskState {
  std::optional<Stored<T>> value;
  std::exception_ptr error;
  bool done = false;
  bool observed = false;
  int handles = 0;
  std::vector<Waiter> waiters;
  std::vector<std::function<void()>> continuations;

  void finish() {
    done = true;
    if (error && !observed && handles == 0) {
      observed = true;
      reportUnhandled(error);
    }
    auto toResume = std::move(waiters);
    waiters.clear();
    auto actions = std::move(continuations);
    continuations.clear();
    for (auto& w : toResume) w.resume();
    for (auto& action : actions) action();
  }
};

template <class T>
class TaskPromise;

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using State = detail::TaskState<T>;

  Task() = default;
  explicit Task(std::shared_ptr<State> state, std::coroutine_handle<> handle = {}, LifeToken life = {})
      : state_(std::move(state)), handle_(handle), life_(std::move(life)) {
    if (state_) ++state_->handles;
  }
  Task(const Task& other) : Task(other.state_, other.handle_, other.life_) {}
  Task(Task&& other) noexcept
      : state_(std::move(other.state_)), handle_(other.handle_), life_(std::move(other.life_)) {}
  Task& operator=(Task other) noexcept {
    swap(other);
    return *this;
  }
  ~Task() { release(); }

  void swap(Task& other) noexcept {
    std::swap(state_, other.state_);
    std::swap(handle_, other.handle_);
    std::swap(life_, other.life_);
  }

  bool valid() const { return state_ != nullptr; }
  bool done() const { return state_ && state_->done; }
  bool failed() const { return done() && state_->error != nullptr; }
  std::exception_ptr error() const { return state_ ? state_->error : nullptr; }

  // The value of a completed task; rethrows its failure. Marks the task as observed.
  decltype(auto) result() const {
    if (!done()) throw std::logic_error("task is not complete");
    state_->observed = true;
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return static_cast<const T&>(*state_->value);
  }

  // Runs action once the task is complete (at once when it already is). The action sees the task.
  void then(std::function<void(const Task&)> action) const {
    if (!state_) return;
    state_->observed = true;
    if (state_->done) {
      action(*this);
      return;
    }
    // The state keeps the action; the action must not keep the state, or a task that never
    // completes would keep both for good. Completing runs the action from the live state.
    std::weak_ptr<State> weak = state_;
    state_->continuations.push_back([weak, handle = handle_, life = life_, action = std::move(action)]() {
      if (auto state = weak.lock()) action(Task(std::move(state), handle, life));
    });
  }

  // Destroys the coroutine frame if it is still suspended: it will never resume. For routines.
  void stop() {
    if (handle_ && life_ && *life_) {
      auto h = handle_;
      handle_ = {};
      h.destroy();
    }
  }
  bool running() const { return handle_ && life_ && *life_; }

  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept {
      state->observed = true;
      return state->done;
    }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
      state->waiters.push_back({h, detail::lifeOf(h)});
    }
    T await_resume() const {
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<T>) return *state->value;
    }
  };
  Awaiter operator co_await() const {
    if (!state_) throw std::logic_error("awaiting an empty task");
    return Awaiter{state_};
  }

 private:
  void release() {
    if (!state_) return;
    if (--state_->handles == 0 && state_->done && state_->error && !state_->observed) {
      state_->observed = true;
      detail::reportUnhandled(state_->error);
    }
    state_.reset();
  }

  std::shared_ptr<State> state_;
  std::coroutine_handle<> handle_;
  LifeToken life_;
};

namespace detail {

template <class T>
class TaskPromiseBase : public PromiseBase {
 public:
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

  Task<T> get_return_object() {
    auto h = std::coroutine_handle<TaskPromise<T>>::from_promise(static_cast<TaskPromise<T>&>(*this));
    node.handle = h;
    FrameRegistry::add(&node);
    return Task<T>(state, h, alive);
  }
  std::suspend_never initial_suspend() noexcept { return {}; }
  auto final_suspend() noexcept {
    struct Final {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<TaskPromise<T>> h) noexcept {
        auto st = h.promise().state;
        h.destroy();
        st->finish();
      }
      void await_resume() noexcept {}
    };
    return Final{};
  }
  void unhandled_exception() noexcept { state->error = std::current_exception(); }
};

template <class T>
class TaskPromise : public TaskPromiseBase<T> {
 public:
  template <class U>
  void return_value(U&& v) {
    this->state->value.emplace(std::forward<U>(v));
  }
};

template <>
class TaskPromise<void> : public TaskPromiseBase<void> {
 public:
  void return_void() { this->state->value.emplace(); }
};

}  // namespace detail

// An operation completed from outside: the bridge completing a pending host request, the web layer
// completing a transfer. Completing twice is ignored (the first outcome stands).
template <class T = void>
class CompletionSource {
 public:
  CompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

  Task<T> task() const { return Task<T>(state_); }
  bool done() const { return state_->done; }

  template <class U = T>
  requires(!std::is_void_v<U>) bool setResult(U value) {
    if (state_->done) return false;
    state_->value.emplace(std::move(value));
    state_->finish();
    return true;
  }
  bool setResult() requires std::is_void_v<T> {
    if (state_->done) return false;
    state_->value.emplace();
    state_->finish();
    return true;
  }
  bool setError(std::exception_ptr error) {
    if (state_->done) return false;
    state_->error = std::move(error);
    state_->finish();
    return true;
  }
  template <class E>
  bool setError(E error) {
    return setError(std::make_exception_ptr(std::move(error)));
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// A task that is already complete with a value.
template <class T>
Task<T> completed(T value) {
  CompletionSource<T> source;
  source.setResult(std::move(value));
  return source.task();
}
inline Task<void> completed() {
  CompletionSource<void> source;
  source.setResult();
  return source.task();
}

// Waits for every task, in order; the first failure (in list order) is raised after all finished.
template <class T>
Task<void> whenAll(std::vector<Task<T>> tasks) {
  std::exception_ptr first;
  for (auto& t : tasks) {
    try {
      co_await t;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// Fire and forget, on purpose: the task runs on its own and a failure is logged by the engine as
// unhandled. The one way to drop a task.
template <class T>
void detach(Task<T> task) {
  (void)task;
}

// A failure with a plain message, for errors whose text matters to callers.
class TaskError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace corvane::engine
