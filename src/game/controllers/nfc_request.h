#pragma once
// What the host's NFC service is asked to do: the text to write (none for a read) and the prompts
// it shows while waiting for a tag and after success. Sent as indented JSON without absent fields.
#include <optional>
#include <string>
#include <tuple>

#include "engine/json/record.h"

namespace corvane::game {

struct NFCRequest {
  std::optional<std::string> tagData;
  std::optional<std::string> alertMessage;
  std::optional<std::string> successMessage;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("tagData", &NFCRequest::tagData),
                           json::field("alertMessage", &NFCRequest::alertMessage),
                           json::field("successMessage", &NFCRequest::successMessage));
  }
};

}  // namespace corvane::game
