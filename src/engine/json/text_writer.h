#pragma once
// The writer behind writeCompact and writeIndented. It makes the same text as RapidJSON's Writer
// and PrettyWriter with a two-space indent, with the same handler calls, but straight into one
// buffer: indentation and strings without escapes are block copies.
#include <rapidjson/rapidjson.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane::json {

struct Raw;

// Takes the text of a streaming TextWriter chunk by chunk.
class TextSink {
 public:
  virtual void accept(std::string_view chunk) = 0;

 protected:
  ~TextSink() = default;
};

class TextWriter {
 public:
  enum class Form { Compact, Indented };

  // Writes into buffer, whose whole size serves as room (it grows when that is not enough). With a
  // sink, every time about chunkSize bytes have piled up they go to the sink and the room is reused.
  TextWriter(Form form, std::string& buffer, TextSink* sink = nullptr, std::size_t chunkSize = 0);

  // Without a sink: cuts the buffer to the text and returns it. With one: hands over what is left.
  std::string_view finish();
  // Without a sink: the text so far, leaving the buffer's room as it is for the next writer.
  std::string_view text() const { return std::string_view(buffer_.data(), used_); }

  bool StartObject() { return open('{'); }
  bool EndObject(rapidjson::SizeType = 0) { return close('}'); }
  bool StartArray() { return open('['); }
  bool EndArray(rapidjson::SizeType = 0) { return close(']'); }
  bool Key(const char* text, rapidjson::SizeType length, bool = false);
  bool String(const char* text, rapidjson::SizeType length, bool = false) {
    beforeValue();
    quoted(text, length);
    return true;
  }
  bool Null() { return literal("null", 4); }
  bool Bool(bool b) { return b ? literal("true", 4) : literal("false", 5); }
  bool Int(int i) { return Int64(i); }
  bool Uint(unsigned u) { return Uint64(u); }
  bool Int64(int64_t i);
  bool Uint64(uint64_t u);
  bool Double(double d);

  // A key that needs no escapes (a field's own key, checked when compiled).
  void plainKey(std::string_view key) {
    char* out = keyStart(key.size() + 4);
    *out++ = '"';
    std::memcpy(out, key.data(), key.size());
    out += key.size();
    *out++ = '"';
    *out++ = ':';
    if (indented_) *out++ = ' ';
    advanceTo(out);
    afterKey_ = true;
  }
  static constexpr bool needsNoEscapes(std::string_view text) {
    for (char c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
    }
    return true;
  }

  // A kept value, parsed again so that its spacing follows this writer's form.
  void raw(const Raw& value);

 private:
  // Every room handed out is followed by this much more, so block copies may run past what they mean.
  static constexpr std::size_t SLACK = 64;

  char* room(std::size_t size) {
    if (size + SLACK > buffer_.size() - used_) makeRoom(size + SLACK);
    return buffer_.data() + used_;
  }
  void advanceTo(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }
  void makeRoom(std::size_t size);

  std::size_t indentSize() const { return 2 * static_cast<std::size_t>(depth_); }
  char* newLine(char* out) const {
    static constexpr char SPACES[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    *out++ = '\n';
    const std::size_t size = indentSize();
    std::memcpy(out, SPACES, 16);
    for (std::size_t i = 16; i < size; i += 16) std::memcpy(out + i, SPACES, 16);
    return out + size;
  }

  // Separator and line break before a key; room for `more` bytes after them.
  char* keyStart(std::size_t more) {
    char* out = room(2 + indentSize() + more);
    if (!first_) *out++ = ',';
    first_ = false;
    if (indented_) out = newLine(out);
    return out;
  }
  // Separator and, when indented, line break before a value that does not follow its key.
  void beforeValue() {
    if (afterKey_) {
      afterKey_ = false;
      return;
    }
    if (depth_ == 0) return;
    char* out = room(2 + indentSize());
    if (!first_) *out++ = ',';
    first_ = false;
    if (indented_) out = newLine(out);
    advanceTo(out);
  }
  bool literal(const char* text, std::size_t size) {
    beforeValue();
    std::memcpy(room(size), text, size);
    used_ += size;
    return true;
  }
  bool open(char bracket) {
    beforeValue();
    *room(1) = bracket;
    ++used_;
    ++depth_;
    first_ = true;
    return true;
  }
  bool close(char bracket) {
    --depth_;
    char* out = room(2 + indentSize());
    if (!first_ && indented_) out = newLine(out);
    *out++ = bracket;
    advanceTo(out);
    first_ = false;
    return true;
  }
  void quoted(const char* text, std::size_t length);

  std::string& buffer_;
  TextSink* sink_;
  std::size_t chunkSize_;
  std::size_t used_ = 0;
  int depth_ = 0;
  bool indented_;
  // The innermost open object or array has nothing in it yet.
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace corvane::json
