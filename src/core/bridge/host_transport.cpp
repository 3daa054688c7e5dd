/*
 * Keeps the installed sink in a function-local static, built on first use; installing an empty
 * function detaches the host, and sending then throws.
 */
#include "core/bridge/host_transport.h"

#include <stdexcept>

namespace corvane {
namespace {
HostTransport::Sink& sink() {
  static HostTransport::Sink s;
  return s;
}
}  // namespace

void HostTransport::setSink(Sink s) { sink() = std::move(s); }
bool HostTransport::connected() { return static_cast<bool>(sink()); }

void HostTransport::sendMessage(std::string_view text) {
  auto& s = sink();
  if (!s) throw std::runtime_error("no host is attached to receive the message");
  s(text);
}

}  // namespace corvane
