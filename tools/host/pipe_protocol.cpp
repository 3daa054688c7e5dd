#include "tools/host/pipe_protocol.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <random>

namespace corvane::host {
namespace {

void complain(uint64_t line, const std::string& what) {
  std::fprintf(stderr, "corvane-host: line %llu: %s\n", static_cast<unsigned long long>(line), what.c_str());
}

std::optional<int64_t> wholeNumber(const rapidjson::Value& v) {
  if (v.IsInt64() && v.GetInt64() >= 0) return v.GetInt64();
  return std::nullopt;
}

}  // namespace

std::string encodeTextLine(std::string_view text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<int64_t> parseWholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string newDeviceId() {
  std::random_device rd;
  std::uniform_int_distribution<int> hex(0, 15);
  std::string id;
  for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[hex(rd)];
  return id;
}

bool PipeReader::readyForLine(int64_t loopMs) const {
  if (framesLeft_ > 0) return false;
  return waitUntilMs_ < 0 || loopMs >= waitUntilMs_;
}

void PipeReader::frameDone() {
  if (framesLeft_ > 0) --framesLeft_;
}

LineAction PipeReader::handleLine(const std::string& line, int64_t loopMs) {
  ++lineNumber_;
  if (waitUntilMs_ >= 0 && loopMs >= waitUntilMs_) waitUntilMs_ = -1;
  LineAction action;
  std::string_view trimmed = line;
  while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.remove_suffix(1);
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
  if (trimmed.empty()) return action;
  rapidjson::Document doc;
  doc.Parse(trimmed.data(), trimmed.size());
  if (doc.HasParseError() || !(doc.IsString() || doc.IsObject())) {
    complain(lineNumber_, "not a JSON string or object");
    return action;
  }
  if (doc.IsString()) {
    action.text = std::string(doc.GetString(), doc.GetStringLength());
    return action;
  }
  auto cmd = doc.FindMember("cmd");
  if (cmd == doc.MemberEnd() || !cmd->value.IsString()) {
    complain(lineNumber_, "command without \"cmd\"");
    return action;
  }
  std::string name(cmd->value.GetString(), cmd->value.GetStringLength());
  if (name == "quit") {
    action.quit = true;
  } else if (name == "wait") {
    auto ms = doc.FindMember("ms");
    std::optional<int64_t> n;
    if (ms != doc.MemberEnd()) n = wholeNumber(ms->value);
    if (!n) {
      complain(lineNumber_, "command \"wait\" needs \"ms\", a whole number >= 0");
    } else {
      waitUntilMs_ = loopMs + *n;
    }
  } else if (name == "frames") {
    auto n = doc.FindMember("n");
    std::optional<int64_t> count;
    if (n != doc.MemberEnd()) count = wholeNumber(n->value);
    if (!count) {
      complain(lineNumber_, "command \"frames\" needs \"n\", a whole number >= 0");
    } else {
      framesLeft_ = *count;
      std::fputs("{\"ok\":true}\n", stdout);
      std::fflush(stdout);
    }
  } else {
    complain(lineNumber_, "unknown command \"" + name + "\"");
  }
  return action;
}

}  // namespace corvane::host
