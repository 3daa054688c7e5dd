#pragma once
// Watcher lists: callbacks called in subscription order, each finishing before the next. A watcher's
// error stops the walk and reaches the notifier; changing a list while it is walked is an error at
// the next step, never undefined behaviour.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace corvane {

using Callback = std::function<void()>;

template <class T = void>
struct WatcherCallbackOf {
  using type = std::function<void(const T&)>;
};
template <>
struct WatcherCallbackOf<void> {
  using type = std::function<void()>;
};
template <class T = void>
using WatcherCallback = typename WatcherCallbackOf<T>::type;

class WatcherListChanged : public std::logic_error {
 public:
  WatcherListChanged() : std::logic_error("Collection was modified; enumeration operation may not execute.") {}
};

template <class T = void>
class WatcherList {
 public:
  void add(WatcherCallback<T> watcher) {
    watchers_.push_back(std::move(watcher));
    ++version_;
  }
  void clear() {
    watchers_.clear();
    ++version_;
  }
  std::size_t size() const { return watchers_.size(); }
  bool empty() const { return watchers_.empty(); }

  template <class... Args>
  void call(const Args&... value) const {
    const uint64_t start = version_;
    for (std::size_t i = 0; i < watchers_.size(); ++i) {
      if (version_ != start) throw WatcherListChanged();
      auto watcher = watchers_[i];  // a copy: the list may change under the call
      watcher(value...);
    }
    if (version_ != start) throw WatcherListChanged();
  }

 private:
  std::vector<WatcherCallback<T>> watchers_;
  uint64_t version_ = 0;
};

struct Observer {
  static void callWatchers(const WatcherList<void>& watchers) { watchers.call(); }
  template <class T>
  static void callWatchers(const T& newValue, const WatcherList<T>& watchers) {
    watchers.call(newValue);
  }
};

}  // namespace corvane
