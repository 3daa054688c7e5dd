#pragma once
// The host's start-up text made from a payload file, so a person never has to escape it by hand.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvane::host {

class InitialLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The "INITIAL_LOAD" host text carrying `payload` (the JSON object the host hands over): every
// "@PORT@" becomes `port` and, with `guest`, its "talerisId" becomes that guest. Throws
// InitialLoadError saying what is wrong with the payload.
std::string initialLoadText(std::string payload, std::optional<int64_t> port, const std::optional<std::string>& guest);

}  // namespace corvane::host
