/*
 * Builds the text that starts the module from a payload a person can write plainly. The steps
 * depend on their order: port marks are filled in while the payload is still plain text, the
 * result must then parse as an object, and the guest is set on the parsed object. Bad input throws
 * at the step that finds it, before a message is built.
 */
#include "tools/host/initial_load.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace corvane::host {
namespace {

constexpr std::string_view PORT_MARK = "@PORT@";

std::string compact(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

std::string initialLoadText(std::string payload, std::optional<int64_t> port, const std::optional<std::string>& guest) {
  const bool marked = payload.find(PORT_MARK) != std::string::npos;
  if (marked && !port)
    throw InitialLoadError("the payload has @PORT@ marks: give the emulator's port with --emulator-port");
  if (port && (*port < 1 || *port > 65535)) throw InitialLoadError("--emulator-port must be a port number, 1 to 65535");
  if (port) {
    const std::string digits = std::to_string(*port);
    // Searching from the start each time still ends, because the digits put in hold no @. With
    // port 8080, {"p":@PORT@} becomes {"p":8080}, which is JSON only after this step.
    for (std::size_t at; (at = payload.find(PORT_MARK)) != std::string::npos;)
      payload.replace(at, PORT_MARK.size(), digits);
  }
  rapidjson::Document doc;
  doc.Parse(payload.data(), payload.size());
  if (doc.HasParseError()) {
    throw InitialLoadError(std::string("the payload is not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
                           " at byte " + std::to_string(doc.GetErrorOffset()));
  }
  if (!doc.IsObject()) throw InitialLoadError("the payload must be a JSON object");
  if (guest) {
    if (guest->empty()) throw InitialLoadError("--guest must not be empty");
    rapidjson::Value id(guest->data(), static_cast<rapidjson::SizeType>(guest->size()), doc.GetAllocator());
    if (auto it = doc.FindMember("talerisId"); it != doc.MemberEnd()) {
      // RapidJSON assignment moves the value, so id is null afterwards and cannot be used again.
      it->value = id;
    } else {
      doc.AddMember("talerisId", id, doc.GetAllocator());
    }
  }
  // The payload travels as a JSON text inside the message, as the phone's host sends it.
  rapidjson::Document message(rapidjson::kObjectType);
  auto& alloc = message.GetAllocator();
  // Written out here and escaped when the message is written, so {"a":1} travels as "{\"a\":1}".
  const std::string inner = compact(doc);
  message.AddMember("type", "INITIAL_LOAD", alloc);
  message.AddMember("payload", rapidjson::Value(inner.data(), static_cast<rapidjson::SizeType>(inner.size()), alloc),
                    alloc);
  return compact(message);
}

}  // namespace corvane::host
