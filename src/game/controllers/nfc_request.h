#pragma once
// What the host's NFC service is asked to do: the text to write (none for a read) and the prompts
// it shows while waiting for a tag and after success. Sent as indented JSON without absent fields.
#include <optional>
#include <string>
#include <tuple>

#include "engine/json/record.h"

namespace corvane::game {

struct NfcRequest {
  std::optional<std::string> tagData;
  std::optional<std::string> alertMessage;
  std::optional<std::string> successMessage;

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("tagData", &NfcRequest::tagData),
                           json::field("alertMessage", &NfcRequest::alertMessage),
                           json::field("successMessage", &NfcRequest::successMessage));
  }
};

}  // namespace corvane::game
