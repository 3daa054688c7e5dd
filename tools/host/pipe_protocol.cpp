#include "tools/host/pipe_protocol.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <limits>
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

void writeLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool hasString(const rapidjson::Document& doc, const char* name, bool nonEmpty = true) {
  auto it = doc.FindMember(name);
  return it != doc.MemberEnd() && it->value.IsString() && (!nonEmpty || it->value.GetStringLength() > 0);
}

// What is wrong with a screen command's arguments, if anything.
std::optional<std::string> badScreenArguments(const std::string& name, const rapidjson::Document& doc) {
  const bool path = hasString(doc, "path");
  if (name == "screen" || name == "back") return std::nullopt;
  if (name == "read" || name == "tap") {
    if (!path) return "needs \"path\", a non-empty text";
  } else if (name == "drag") {
    auto dy = doc.FindMember("dy");
    if (!path || dy == doc.MemberEnd() || !dy->value.IsNumber()) return "needs \"path\" and \"dy\", a number";
  } else if (name == "swipe") {
    auto dir = doc.FindMember("dir");
    auto page = doc.FindMember("page");
    const bool dirOk = dir != doc.MemberEnd() && dir->value.IsString() &&
                       (std::string(dir->value.GetString()) == "next" || std::string(dir->value.GetString()) == "prev");
    const bool pageOk = page != doc.MemberEnd() && wholeNumber(page->value).has_value();
    if (!path || dirOk == pageOk) return "needs \"path\" and either \"dir\" (\"next\" or \"prev\") or \"page\"";
  } else if (name == "type") {
    if (!path || !hasString(doc, "text", false)) return "needs \"path\" and \"text\", a text";
  } else if (name == "pause") {
    auto on = doc.FindMember("on");
    if (on == doc.MemberEnd() || !on->value.IsBool()) return "needs \"on\", true or false";
  } else if (name == "until") {
    auto ms = doc.FindMember("ms");
    const bool msOk = ms != doc.MemberEnd() && wholeNumber(ms->value).has_value();
    const bool byNode = hasString(doc, "node");
    const bool byPath = path && doc.HasMember("equals");
    if (!msOk || byNode == byPath) return "needs \"ms\" and either \"node\" or \"path\" with \"equals\"";
  }
  return std::nullopt;
}

// The loop time ms after now; a wait longer than the loop can ever run lasts for good.
int64_t later(int64_t now, int64_t ms) {
  return ms > std::numeric_limits<int64_t>::max() - now ? std::numeric_limits<int64_t>::max() : now + ms;
}

bool isScreenCommand(const std::string& name) {
  for (const char* known : {"screen", "read", "tap", "drag", "swipe", "type", "back", "pause", "until"}) {
    if (name == known) return true;
  }
  return false;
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
  if (framesLeft_ > 0 || until_) return false;
  return waitUntilMs_ < 0 || loopMs >= waitUntilMs_;
}

void PipeReader::frameDone(int64_t loopMs) {
  if (framesLeft_ > 0) --framesLeft_;
  if (until_ && loopMs >= 0 && checkUntil(loopMs)) until_.reset();
}

std::string PipeReader::screenAnswer(const std::string& command) const {
  if (!screen_) return "{\"ok\":false,\"error\":\"no screens in this host\"}";
  return screen_(command);
}

bool PipeReader::checkUntil(int64_t loopMs) {
  rapidjson::Document answer;
  const std::string text = screenAnswer(until_->command);
  answer.Parse(text.data(), text.size());
  const bool valid = !answer.HasParseError() && answer.IsObject();
  const bool ok = valid && answer.HasMember("ok") && answer["ok"].IsBool() && answer["ok"].GetBool();
  const bool met = ok && answer.HasMember("met") && answer["met"].IsBool() && answer["met"].GetBool();
  if (valid && !ok) {
    writeLine(text);
    return true;
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  if (met) {
    w.StartObject();
    w.Key("ok"), w.Bool(true);
    w.Key("after_ms"), w.Int64(loopMs - until_->startMs);
    w.EndObject();
    writeLine(buffer.GetString());
    return true;
  }
  if (loopMs < until_->deadlineMs) return false;
  w.StartObject();
  w.Key("ok"), w.Bool(false);
  w.Key("error"), w.String("timed out");
  w.Key("last");
  if (valid && answer.HasMember("value")) answer["value"].Accept(w);
  else w.Null();
  w.EndObject();
  writeLine(buffer.GetString());
  return true;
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
      waitUntilMs_ = later(loopMs, *n);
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
  } else if (isScreenCommand(name)) {
    if (auto bad = badScreenArguments(name, doc)) {
      complain(lineNumber_, "command \"" + name + "\" " + *bad);
    } else if (name == "until") {
      const int64_t ms = doc["ms"].GetInt64();
      until_ = Until{std::string(trimmed), loopMs, later(loopMs, ms)};
      if (checkUntil(loopMs)) until_.reset();
    } else {
      writeLine(screenAnswer(std::string(trimmed)));
    }
  } else {
    complain(lineNumber_, "unknown command \"" + name + "\"");
  }
  return action;
}

}  // namespace corvane::host
