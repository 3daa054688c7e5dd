/*
 * Keeps every live Task frame in a circular doubly linked list around a static sentinel, so that
 * shutdown can destroy the frames still suspended, and turns exceptions into text to log failures
 * nobody observed.
 */
#include "engine/task.h"

#include "engine/log.h"

namespace corvane::engine::detail {
namespace {
FrameRegistry::Node& head() {
  static FrameRegistry::Node sentinel{&sentinel, &sentinel, {}};
  return sentinel;
}
std::size_t& liveCount() {
  static std::size_t n = 0;
  return n;
}
bool& destroyingFlag() {
  static bool flag = false;
  return flag;
}
}  // namespace

void FrameRegistry::add(Node* node) {
  Node& h = head();
  node->next = &h;
  node->prev = h.prev;
  h.prev->next = node;
  h.prev = node;
  ++liveCount();
}

void FrameRegistry::remove(Node* node) {
  // A null prev marks a node that is not linked. destroyAll unlinks a node before destroying its
  // frame, and the promise's destructor then calls this a second time.
  if (!node->prev) return;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->prev = node->next = nullptr;
  --liveCount();
}

std::size_t FrameRegistry::destroyAll() {
  std::size_t destroyed = 0;
  Node& h = head();
  // Only the outermost call clears the flag, so a nested call made during a frame's destruction
  // leaves it set.
  const bool outer = !destroyingFlag();
  destroyingFlag() = true;
  // Destroying a frame can destroy others it owns (routines it awaits), so restart from the head.
  while (h.next != &h) {
    auto handle = h.next->handle;
    remove(h.next);
    handle.destroy();
    ++destroyed;
  }
  if (outer) destroyingFlag() = false;
  return destroyed;
}

std::size_t FrameRegistry::count() { return liveCount(); }

bool FrameRegistry::destroying() { return destroyingFlag(); }

std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void reportUnhandled(const std::exception_ptr& error) { log::error("Unhandled error: " + describe(error)); }

}  // namespace corvane::engine::detail
