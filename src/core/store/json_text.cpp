#include "core/store/json_text.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <optional>

namespace corvane::store {
namespace {

// Offset of the first byte that breaks UTF-8 (overlong forms, surrogates and NUL included), if any.
// Files are mostly ASCII, so eight bytes are checked at a time until a non-ASCII byte shows up;
// that is many times faster than the reader's own per-character check.
std::optional<std::size_t> firstInvalidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      // No high bit and no zero byte in the word.
      if ((word & 0x8080808080808080ULL) == 0 && ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = s[i];
    if (c == 0) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    uint32_t point;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      point = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      point = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      point = c & 0x07u;
    } else {
      return i;
    }
    if (i + length > n) return i;
    for (std::size_t k = 1; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
      point = (point << 6) | (s[i + k] & 0x3Fu);
    }
    const bool overlong = (length == 2 && point < 0x80) || (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return i;
    i += length;
  }
  return std::nullopt;
}

// Builds the document from the reader's events and stops the reader at the nesting bound.
class BoundedBuilder {
 public:
  explicit BoundedBuilder(rapidjson::Document& doc) : doc_(doc) {}
  bool tooDeep = false;

  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool Int(int i) { return doc_.Int(i); }
  bool Uint(unsigned u) { return doc_.Uint(u); }
  bool Int64(int64_t i) { return doc_.Int64(i); }
  bool Uint64(uint64_t u) { return doc_.Uint64(u); }
  bool Double(double d) { return doc_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
  bool String(const char* s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
  bool StartObject() { return enter() && doc_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth_;
    return doc_.EndObject(n);
  }
  bool StartArray() { return enter() && doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth_;
    return doc_.EndArray(n);
  }

 private:
  bool enter() {
    if (++depth_ <= kMaxJsonNesting) return true;
    tooDeep = true;
    return false;
  }
  rapidjson::Document& doc_;
  int depth_ = 0;
};

}  // namespace

void parseJsonText(const std::string& text, rapidjson::Document& doc) {
  if (text.empty()) throw json::ReadError("empty JSON text");
  if (auto bad = firstInvalidUtf8(text)) {
    throw json::ReadError("JSON text is not valid UTF-8 at offset " + std::to_string(*bad));
  }
  // Checked above, so the reader may take the faster zero-terminated path without its own check.
  rapidjson::StringStream stream(text.c_str());
  rapidjson::Reader reader;
  BoundedBuilder builder(doc);
  rapidjson::ParseResult result;
  auto generate = [&](rapidjson::Document&) {
    result = reader.Parse<rapidjson::kParseFullPrecisionFlag>(stream, builder);
    return !result.IsError();
  };
  doc.Populate(generate);
  if (builder.tooDeep) {
    throw json::ReadError("JSON text nests deeper than " + std::to_string(kMaxJsonNesting) + " levels at offset " +
                          std::to_string(result.Offset()));
  }
  if (result.IsError()) {
    throw json::ReadError("JSON text is not valid at offset " + std::to_string(result.Offset()) + ": " +
                          rapidjson::GetParseError_En(result.Code()));
  }
}

}  // namespace corvane::store
