/*
 * Turns input lines into host texts for the module or into commands, and writes the commands'
 * answers to standard output. A JSON string passes through as a host text; an object is a command,
 * answered at once or left as state: a wait, a frame count, an advance or an until. That state
 * makes readyForLine false until frameDone settles it after later main-loop turns, so the caller
 * asks takeSkipMs before a turn, calls frameDone after it, and feeds a line only when readyForLine
 * allows. Module requests wait in one list that answers, screen states and incoming host texts
 * share.
 */
#include "tools/host/pipe_protocol.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>

#include "engine/json/value_rules.h"

namespace corvane::host {
namespace {

// Goes to standard error, so that standard output carries nothing but answers and a script can
// read it line by line.
void complain(uint64_t line, const std::string& what) {
  std::fprintf(stderr, "corvane-host: line %llu: %s\n", static_cast<unsigned long long>(line), what.c_str());
}

// Takes only numbers written as integers: 5 passes, while 5.0 parses as a double and is refused,
// as are -1 and a text such as "5".
std::optional<int64_t> wholeNumber(const rapidjson::Value& v) {
  if (v.IsInt64() && v.GetInt64() >= 0) return v.GetInt64();
  return std::nullopt;
}

// Flushes after each line, because output to a pipe is held in a block buffer otherwise and a
// script waiting for its answer would hang.
void writeLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Goes through the writer rather than joining strings, since a reason can quote names from the
// input line and their quotes must be escaped.
std::string failureText(const std::string& reason) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("ok"), w.Bool(false);
  w.Key("error"), w.String(reason.data(), static_cast<rapidjson::SizeType>(reason.size()));
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Parses a JSON text the pipe reads itself, refusing one nested deeper than the module reads.
bool parseBounded(rapidjson::Document& doc, std::string_view text) {
  // Must come before the parse: the parser recurses per level, so a deeply nested text could use
  // up the stack before an error is reported.
  if (nestsTooDeep(text)) return false;
  doc.Parse(text.data(), text.size());
  return !doc.HasParseError();
}

// The document must already be known to be an object, as FindMember requires. Passing false for
// nonEmpty also accepts "", which the type command needs to be able to send an empty text.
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
    // Equal flags mean that neither was given properly or that both were, and either case is
    // refused. With "dir":"next" and "page":2 both flags are true, so the command is turned down
    // instead of one silently winning.
    if (!path || dirOk == pageOk) return "needs \"path\" and either \"dir\" (\"next\" or \"prev\") or \"page\"";
  } else if (name == "type") {
    if (!path || !hasString(doc, "text", false)) return "needs \"path\" and \"text\", a text";
  } else if (name == "pause") {
    auto on = doc.FindMember("on");
    if (on == doc.MemberEnd() || !on->value.IsBool()) return "needs \"on\", true or false";
  } else if (name == "screenshot") {
    if (!hasString(doc, "file")) return "needs \"file\", a non-empty text";
    // Each side is optional and checked by itself, so a width without a height is accepted here.
    for (const char* side : {"width", "height"}) {
      auto it = doc.FindMember(side);
      if (it != doc.MemberEnd() && (!it->value.IsInt() || it->value.GetInt() < 1 || it->value.GetInt() > 8192)) {
        return "needs \"width\" and \"height\", when given, to be whole numbers from 1 to 8192";
      }
    }
  } else if (name == "click" || name == "pointer") {
    auto x = doc.FindMember("x"), y = doc.FindMember("y");
    if (x == doc.MemberEnd() || !x->value.IsNumber() || y == doc.MemberEnd() || !y->value.IsNumber())
      return "needs \"x\" and \"y\", numbers";
    if (name == "pointer") {
      auto phase = doc.FindMember("phase");
      const std::string value = phase != doc.MemberEnd() && phase->value.IsString() ? phase->value.GetString() : "";
      if (value != "press" && value != "move" && value != "release")
        return "needs \"phase\": \"press\", \"move\" or \"release\"";
    }
  } else if (name == "until") {
    auto ms = doc.FindMember("ms");
    const bool msOk = ms != doc.MemberEnd() && wholeNumber(ms->value).has_value();
    const bool byNode = hasString(doc, "node");
    const bool byPath = path && doc.HasMember("equals");
    // The same one-or-the-other test as for swipe: a node, or a path together with "equals". The
    // value of "equals" may be of any JSON type, as only its presence is checked.
    if (!msOk || byNode == byPath) return "needs \"ms\" and either \"node\" or \"path\" with \"equals\"";
  } else if (name == "switchPlayer") {
    auto index = doc.FindMember("index");
    const bool byIndex = index != doc.MemberEnd() && wholeNumber(index->value).has_value();
    // Exactly one way of naming the player is accepted. An index of -1 counts as not given, so it
    // can stand beside a valid playerId without a refusal.
    if (byIndex == hasString(doc, "playerId"))
      return "needs either \"index\", a whole number >= 0, or \"playerId\", a text";
  } else if (name == "setLanguage") {
    if (!hasString(doc, "language")) return "needs \"language\", a non-empty text";
  }
  return std::nullopt;
}

bool isDeviceCommand(const std::string& name) {
  for (const char* known : {"sensor", "location", "camera", "devices", "navigate", "nfc"}) {
    if (name == known) return true;
  }
  return false;
}

// The loop time ms after now; a wait longer than the loop can ever run lasts for good.
int64_t later(int64_t now, int64_t ms) {
  // Compares with the room left instead of adding first, because signed overflow is undefined.
  // With now at 1000, an ms of 500 gives 1500, while the largest int64 gives the largest int64 and
  // so a time that is not reached.
  return ms > std::numeric_limits<int64_t>::max() - now ? std::numeric_limits<int64_t>::max() : now + ms;
}

bool isScreenCommand(const std::string& name) {
  for (const char* known : {"screen", "read", "tap", "drag", "swipe", "type", "back", "pause", "until", "switchPlayer",
                            "setLanguage", "screenshot", "click", "pointer"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

// The writer escapes line breaks inside the text, which is what keeps one text on one output line.
std::string encodeTextLine(std::string_view text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<int64_t> parseWholeNumber(const std::string& text) {
  // Twelve digits at most keep the sum far below the int64 limit, so the loop needs no overflow
  // check. "007" gives 7; an empty text, "+5" and " 5" give nothing.
  if (text.empty() || text.size() > 12) return std::nullopt;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Counts open brackets in one pass without recursion, skipping those inside strings: in ["[[["]
// the depth reaches only 1. It does not check that brackets match, which is left to the parser.
bool nestsTooDeep(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      // The escape covers just the one character after the backslash. In "a\\" the second
      // backslash is the escaped one, so the quote after it does end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if ((c == '[' || c == '{') && ++depth > json::MAX_NESTING) return true;
    else if (c == ']' || c == '}') --depth;
  }
  return false;
}

// Gives 32 lowercase hex digits, each drawn separately, so an id differs from one call to the next
// without any stored state.
std::string newDeviceId() {
  std::random_device rd;
  std::uniform_int_distribution<int> hex(0, 15);
  std::string id;
  for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[hex(rd)];
  return id;
}

// The loop time plays no part: a wait ends in frameDone, which also writes its answer, so the next
// line cannot be taken before the earlier answer is out.
bool PipeReader::readyForLine(int64_t /*loopMs*/) const {
  return framesLeft_ == 0 && !until_ && !advancing() && waitUntilMs_ < 0;
}

// Hands out an advance one frame step at a time, with a shorter last step so the total is exact.
// An advance of 40 with 16 ms frames gives 16, 16 and 8, then 0.
int64_t PipeReader::takeSkipMs() {
  if (advanceLeftMs_ <= 0) return 0;
  const int64_t step = std::min(frameMs_, advanceLeftMs_);
  advanceLeftMs_ -= step;
  return step;
}

void PipeReader::frameDone(int64_t loopMs) {
  if (framesLeft_ > 0) --framesLeft_;
  // A turn reported with the default loopMs of -1 cannot end a wait, since the end time is at
  // least 0 when this is tested.
  if (waitUntilMs_ >= 0 && loopMs >= waitUntilMs_) {
    waitUntilMs_ = -1;
    writeLine("{\"ok\":true}");
  }
  // The last step has been handed out by now and its turn has run, so the answer follows the
  // module's work for the whole advance. Until the reset, advance_ alone keeps advancing() true
  // and further lines back.
  if (advance_ && advanceLeftMs_ <= 0) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("ok"), w.Bool(true);
    // Measured on the loop clock rather than copied from the command, so it shows the time that
    // really passed. A turn without a loop time reports 0.
    w.Key("after_ms"), w.Int64(loopMs >= 0 ? loopMs - advance_->startMs : 0);
    w.EndObject();
    writeLine(buffer.GetString());
    advance_.reset();
  }
  // Checked after the turn so that the condition sees what the turn changed. checkUntil has
  // already written the answer when it returns true, so the reset must follow or a second answer
  // would go out.
  if (until_ && loopMs >= 0 && checkUntil(loopMs)) until_.reset();
}

// Reports the same reason twice on purpose: with the line number for a person on standard error,
// and as a failed answer for the script on standard output.
void PipeReader::refuse(const std::string& what) {
  complain(lineNumber_, what);
  writeLine(failureText(what));
}

std::string PipeReader::screenAnswer(const std::string& command) const {
  if (!screen_) return failureText("no screens in this host");
  return screen_(command);
}

std::string PipeReader::screenStateAnswer(const std::string& command) const {
  const std::string text = screenAnswer(command);
  rapidjson::Document answer;
  // An answer that failed or cannot be read goes back as it came, so the caller sees the original
  // error rather than one with a request list attached.
  if (!parseBounded(answer, text) || !answer.IsObject() || !answer.HasMember("ok") || !answer["ok"].IsBool() ||
      !answer["ok"].GetBool()) {
    return text;
  }
  auto& alloc = answer.GetAllocator();
  rapidjson::Value requests(rapidjson::kArrayType);
  for (const auto& request : pending_) {
    rapidjson::Value entry(rapidjson::kObjectType);
    entry.AddMember("type", rapidjson::Value(request.type.c_str(), alloc), alloc);
    entry.AddMember("correlationId", rapidjson::Value(request.correlationId.c_str(), alloc), alloc);
    requests.PushBack(entry, alloc);
  }
  // AddMember does not look for an existing name, so without this removal an answer that already
  // had "requests" would carry the key twice.
  answer.RemoveMember("requests");
  answer.AddMember("requests", requests, alloc);
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  answer.Accept(w);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Every device command answers; a refused one also says why on standard error.
void PipeReader::deviceCommand(const std::string& name, const std::string& command) {
  const std::string answer = devices_ ? devices_(command) : "{\"ok\":false,\"error\":\"no devices in this host\"}";
  rapidjson::Document doc;
  doc.Parse(answer.data(), answer.size());
  // This reading serves only the complaint on standard error. The answer itself is written below
  // as received, whether it parses or not.
  if (!doc.HasParseError() && doc.IsObject() && doc.HasMember("ok") && doc["ok"].IsBool() && !doc["ok"].GetBool()) {
    const auto error = doc.FindMember("error");
    complain(lineNumber_,
             "command \"" + name +
                 "\": " + (error != doc.MemberEnd() && error->value.IsString() ? error->value.GetString() : "refused"));
  }
  writeLine(answer);
}

// Runs the stored command again on each check and settles in one of three ways: a refusal is
// passed on at once, a met condition answers with the time taken, and the deadline answers with a
// time-out. Otherwise it returns false and writes nothing. An answer that is not a JSON object
// counts as not met yet, so it is tried again until the deadline.
bool PipeReader::checkUntil(int64_t loopMs) {
  rapidjson::Document answer;
  const std::string text = screenAnswer(until_->command);
  const bool valid = parseBounded(answer, text) && answer.IsObject();
  const bool ok = valid && answer.HasMember("ok") && answer["ok"].IsBool() && answer["ok"].GetBool();
  const bool met = ok && answer.HasMember("met") && answer["met"].IsBool() && answer["met"].GetBool();
  // A refused command will not become true by waiting, so its error is given straight away instead
  // of a time-out later.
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
  // Tested after met, so a condition that comes true on the deadline turn still succeeds. With
  // "ms":0 the deadline equals the start, so the first check settles it.
  if (loopMs < until_->deadlineMs) return false;
  w.StartObject();
  w.Key("ok"), w.Bool(false);
  w.Key("error"), w.String("timed out");
  w.Key("last");
  // Carries the value seen by this last check, which lets a script tell a wrong value from none at
  // all; null stands for no value.
  if (valid && answer.HasMember("value")) answer["value"].Accept(w);
  else w.Null();
  w.Key("reason");
  if (valid && answer.HasMember("reason") && answer["reason"].IsString()) answer["reason"].Accept(w);
  else w.String("the module gave no reason");
  w.EndObject();
  writeLine(buffer.GetString());
  return true;
}

void PipeReader::noteOutgoing(std::string_view text) {
  rapidjson::Document doc;
  // Texts that are not JSON objects are passed over silently, because this only watches the
  // traffic and the text itself is handled elsewhere.
  if (!parseBounded(doc, text) || !doc.IsObject()) return;
  auto type = doc.FindMember("type");
  auto id = doc.FindMember("correlationId");
  if (type == doc.MemberEnd() || !type->value.IsString() || id == doc.MemberEnd() || !id->value.IsString()) return;
  const std::string name = type->value.GetString();
  // The module's requests that wait for the host; its notices carry an id too but wait for nothing.
  if (name != "NFC_READ" && name != "NFC_WRITE") return;
  // Added at the end, so the front is the oldest request, the one an answer without a
  // correlationId settles.
  pending_.push_back(Request{name, id->value.GetString()});
}

void PipeReader::noteIncoming(const std::string& text) {
  rapidjson::Document doc;
  if (!parseBounded(doc, text) || !doc.IsObject()) return;
  auto id = doc.FindMember("correlationId");
  if (id == doc.MemberEnd() || !id->value.IsString()) return;
  const std::string answered = id->value.GetString();
  // Removes at most one entry, the oldest with that id, and keeps the order of the rest. An id
  // that matches nothing changes nothing.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->correlationId == answered) {
      pending_.erase(it);
      return;
    }
  }
}

// The command must already be known to be a JSON object, because its members are looked up without
// a check; handleLine has parsed the line by then. On success the return value is the host text
// and reply is the command's full JSON answer. On failure nothing is returned and reply is a bare
// reason, which handleLine wraps with refuse. Only success removes the request, so a refused
// answer can be tried again.
std::optional<std::string> PipeReader::answerRequest(const std::string& command, std::string& reply) {
  rapidjson::Document doc;
  doc.Parse(command.data(), command.size());
  auto status = doc.FindMember("status");
  const std::string statusText = status != doc.MemberEnd() && status->value.IsString() ? status->value.GetString() : "";
  if (statusText != "SUCCESS" && statusText != "ERROR" && statusText != "NFC_TIMEOUT") {
    reply = "command \"answer\" needs \"status\": \"SUCCESS\", \"ERROR\" or \"NFC_TIMEOUT\"";
    return std::nullopt;
  }
  auto id = doc.FindMember("correlationId");
  // A null id is refused too, rather than taken as absent, so a script's mistake does not settle
  // the oldest request instead.
  if (id != doc.MemberEnd() && !id->value.IsString()) {
    reply = "command \"answer\" needs \"correlationId\" to be a text";
    return std::nullopt;
  }
  auto request = pending_.begin();
  if (id != doc.MemberEnd()) {
    const std::string wanted = id->value.GetString();
    while (request != pending_.end() && request->correlationId != wanted) ++request;
    if (request == pending_.end()) {
      reply = "command \"answer\": no pending host request \"" + wanted + "\"";
      return std::nullopt;
    }
  } else if (request == pending_.end()) {
    reply = "command \"answer\": no pending host request";
    return std::nullopt;
  }
  // A read is answered by a read result, a write by a write result; a tag that never came is a
  // time-out whatever was asked.
  std::string type = request->type == "NFC_READ" ? "NFC_READ_RESULT" : "NFC_WRITE_RESULT";
  std::string finalStatus = statusText;
  // The status given in the command becomes the message type, and the message's own status turns
  // into ERROR. For a pending NFC_READ, SUCCESS gives NFC_READ_RESULT with SUCCESS, while
  // NFC_TIMEOUT gives NFC_TIMEOUT with ERROR.
  if (statusText == "NFC_TIMEOUT") {
    type = "NFC_TIMEOUT";
    finalStatus = "ERROR";
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  w.StartObject();
  w.Key("type"), w.String(type.c_str());
  if (auto payload = doc.FindMember("payload"); payload != doc.MemberEnd() && !payload->value.IsNull()) {
    w.Key("payload");
    // The payload leaves as a text in either case. A string is used as it is, since writing it out
    // first would quote it twice; {"id":7} is written to a text and then escaped as "{\"id\":7}".
    // A null payload is left out.
    if (payload->value.IsString()) {
      payload->value.Accept(w);
    } else {
      rapidjson::StringBuffer inner;
      rapidjson::Writer<rapidjson::StringBuffer> iw(inner);
      payload->value.Accept(iw);
      w.String(inner.GetString(), static_cast<rapidjson::SizeType>(inner.GetSize()));
    }
  }
  w.Key("correlationId"), w.String(request->correlationId.c_str());
  w.Key("status"), w.String(finalStatus.c_str());
  w.EndObject();
  rapidjson::StringBuffer answer;
  rapidjson::Writer<rapidjson::StringBuffer> aw(answer);
  aw.StartObject();
  aw.Key("ok"), aw.Bool(true);
  aw.Key("correlationId"), aw.String(request->correlationId.c_str());
  aw.EndObject();
  reply = answer.GetString();
  // Comes last because both texts above read from the request, and erasing makes the iterator
  // invalid.
  pending_.erase(request);
  return std::string(buffer.GetString(), buffer.GetSize());
}

LineAction PipeReader::handleLine(const std::string& line, int64_t loopMs) {
  // Counted before any early return, blank lines included, so the number in a complaint matches
  // the line in the script.
  ++lineNumber_;
  LineAction action;
  std::string_view trimmed = line;
  // The carriage return is dropped as well, so files with Windows line ends work.
  while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ' || trimmed.back() == '\t'))
    trimmed.remove_suffix(1);
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
  if (trimmed.empty()) return action;
  // A line meant as a command gets an answer even when it cannot be read: a script waits for one.
  const bool meantAsCommand = trimmed.front() == '{';
  if (nestsTooDeep(trimmed)) {
    const std::string what = "nested deeper than " + std::to_string(json::MAX_NESTING) + " levels";
    if (meantAsCommand) refuse(what);
    else complain(lineNumber_, what);
    return action;
  }
  rapidjson::Document doc;
  doc.Parse(trimmed.data(), trimmed.size());
  // A valid number or array is refused as well: only a string can be a host text and only an
  // object a command.
  if (doc.HasParseError() || !(doc.IsString() || doc.IsObject())) {
    if (meantAsCommand) refuse("not a JSON string or object");
    else complain(lineNumber_, "not a JSON string or object");
    return action;
  }
  if (doc.IsString()) {
    action.text = std::string(doc.GetString(), doc.GetStringLength());
    // A host text typed by hand can settle a request too; without this the request would stay
    // listed and the next plain "answer" would settle it again.
    noteIncoming(*action.text);
    return action;
  }
  auto cmd = doc.FindMember("cmd");
  if (cmd == doc.MemberEnd() || !cmd->value.IsString()) {
    refuse("command without \"cmd\"");
    return action;
  }
  std::string name(cmd->value.GetString(), cmd->value.GetStringLength());
  auto wholeArg = [&](const char* member) -> std::optional<int64_t> {
    auto it = doc.FindMember(member);
    return it == doc.MemberEnd() ? std::nullopt : wholeNumber(it->value);
  };
  if (name == "quit") {
    writeLine("{\"ok\":true}");
    action.quit = true;
  } else if (name == "wait") {
    auto n = wholeArg("ms");
    if (!n) {
      refuse("command \"wait\" needs \"ms\", a whole number >= 0");
    } else if (*n == 0) {
      writeLine("{\"ok\":true}");
    } else {
      // No answer is written here: frameDone writes it when the time has come. A wait of 0 is
      // answered above, so it costs no turn.
      waitUntilMs_ = later(loopMs, *n);
    }
  } else if (name == "frames") {
    auto count = wholeArg("n");
    if (!count) {
      refuse("command \"frames\" needs \"n\", a whole number >= 0");
    } else {
      // Unlike a wait, the answer goes out at once and only the next line is held back, for n
      // turns. A count of 0 holds nothing.
      framesLeft_ = *count;
      writeLine("{\"ok\":true}");
    }
  } else if (name == "advance") {
    auto ms = wholeArg("ms");
    if (!ms) {
      refuse("command \"advance\" needs \"ms\", a whole number >= 0");
    } else if (*ms == 0) {
      writeLine("{\"ok\":true,\"after_ms\":0}");
    } else {
      // Both are set together: advanceLeftMs_ is what takeSkipMs uses up, and advance_ remembers
      // the start until frameDone has answered.
      advanceLeftMs_ = *ms;
      advance_ = Advance{loopMs};
    }
  } else if (name == "answer") {
    std::string reply;
    if (auto text = answerRequest(std::string(trimmed), reply)) {
      action.text = std::move(text);
      writeLine(reply);
    } else {
      refuse(reply);
    }
  } else if (isDeviceCommand(name)) {
    deviceCommand(name, std::string(trimmed));
  } else if (isScreenCommand(name)) {
    // Checked here so that the screens get only commands whose arguments have the right shape, and
    // so that doc["ms"] below can be read without another test.
    if (auto bad = badScreenArguments(name, doc)) {
      refuse("command \"" + name + "\" " + *bad);
    } else if (name == "until") {
      const int64_t ms = doc["ms"].GetInt64();
      until_ = Until{std::string(trimmed), loopMs, later(loopMs, ms)};
      // Checked at once because the condition may already hold; the answer then says after_ms 0
      // and no turn is spent. If not, until_ stays set and frameDone goes on checking.
      if (checkUntil(loopMs)) until_.reset();
    } else if (name == "screen") {
      writeLine(screenStateAnswer(std::string(trimmed)));
    } else {
      writeLine(screenAnswer(std::string(trimmed)));
    }
  } else {
    refuse("unknown command \"" + name + "\"");
  }
  return action;
}

}  // namespace corvane::host
