#pragma once
// The one outgoing call to the host: a text, one way. On a phone the host app installs it through
// the module's C interface; corvane-host writes each text to its standard output.
#include <functional>
#include <string_view>

namespace corvane {

class HostTransport {
 public:
  using Sink = std::function<void(std::string_view text)>;
  static void setSink(Sink sink);
  static bool connected();
  // Sends the text unchanged; throws when no host is attached, so a request fails instead of
  // waiting for an answer that cannot come.
  static void sendMessage(std::string_view text);
};

// A stateless sender of an already serialized text (the notices use it with the indented form).
struct GameletMessageSender {
  static void sendMessage(std::string_view text) { HostTransport::sendMessage(text); }
};

}  // namespace corvane
