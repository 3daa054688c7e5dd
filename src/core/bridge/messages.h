#pragma once
// The texts exchanged with the host app, and their type constants.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/json/record.h"

namespace corvane {

namespace GameletMessageType {
inline constexpr const char* NFC_READ = "NFC_READ";
inline constexpr const char* NFC_WRITE = "NFC_WRITE";
inline constexpr const char* ANALYTIC_EVENT = "ANALYTIC_EVENT";
inline constexpr const char* OPEN_SETTINGS = "OPEN_SETTINGS";
inline constexpr const char* QUIT_GAMELET = "QUIT_GAMELET";
inline constexpr const char* ADD_PLAYER = "ADD_PLAYER";
inline constexpr const char* REMOVE_PLAYER = "REMOVE_PLAYER";
inline constexpr const char* ON_GAME_LOADED = "ON_GAME_LOADED";
}  // namespace GameletMessageType

namespace NativeMessageType {
inline constexpr const char* INITIAL_LOAD = "INITIAL_LOAD";
inline constexpr const char* OPEN_SCENE = "OPEN_SCENE";
inline constexpr const char* RECEIVE_TALERIS_ID = "RECEIVE_TALERIS_ID";
inline constexpr const char* NFC_READ_RESULT = "NFC_READ_RESULT";
inline constexpr const char* NFC_WRITE_RESULT = "NFC_WRITE_RESULT";
inline constexpr const char* NFC_TIMEOUT = "NFC_TIMEOUT";
inline constexpr const char* SYNC_WITH_HOST = "SYNC_WITH_HOST";
}  // namespace NativeMessageType

namespace NativeResponseStatus {
inline constexpr const char* SUCCESS = "SUCCESS";
inline constexpr const char* ERROR = "ERROR";
}  // namespace NativeResponseStatus

// Module to host. Built from a type and a payload it carries a fresh correlation id; the notices
// are built empty and filled field by field, so they carry none.
struct GameletMessage {
  std::optional<std::string> type;
  std::optional<std::string> payload;
  std::optional<std::string> correlationId;

  GameletMessage() = default;
  GameletMessage(std::string type, std::optional<std::string> payload);

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("type", &GameletMessage::type), json::field("payload", &GameletMessage::payload),
                           json::field("correlationId", &GameletMessage::correlationId));
  }
};

// Host to module.
struct NativeMessage {
  std::optional<std::string> type;
  std::optional<std::string> payload;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("type", &NativeMessage::type), json::field("payload", &NativeMessage::payload));
  }
};

// The host's answer to one request, matched by correlation id.
struct NativeResponse {
  std::optional<std::string> type;
  std::optional<std::string> payload;
  std::optional<std::string> correlationId;
  std::optional<std::string> status;

  NativeResponse() = default;
  explicit NativeResponse(const GameletMessage& request) : type(request.type), correlationId(request.correlationId) {}
  explicit NativeResponse(std::string correlationId) : correlationId(std::move(correlationId)) {}

  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("type", &NativeResponse::type), json::field("payload", &NativeResponse::payload),
                           json::field("correlationId", &NativeResponse::correlationId),
                           json::field("status", &NativeResponse::status));
  }
};

// The payload of a successful NFC read: the values read from the tag.
struct PayloadData {
  std::optional<std::vector<std::string>> payloads;
  static constexpr auto jsonFields() { return std::make_tuple(json::field("payloads", &PayloadData::payloads)); }
};

}  // namespace corvane
