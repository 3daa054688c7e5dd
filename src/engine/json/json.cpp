#include "engine/json/json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cctype>
#include <cstring>
#include <optional>

namespace corvane::json {
namespace detail {

std::string Path::str() const {
  std::string out = parent ? parent->str() : std::string("$");
  if (index >= 0) {
    out += '[';
    out += std::to_string(index);
    out += ']';
  } else if (!key.empty() || parent) {
    out += '.';
    out += key;
  }
  return out;
}

std::string_view kindName(const Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return "a boolean";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "a string";
    case rapidjson::kNumberType: return "a number";
  }
  return "a value";
}

void fail(const Path& path, std::string_view expected, const Value& got) {
  std::string message = "JSON value at ";
  message += path.str();
  message += " is ";
  message += kindName(got);
  message += ", expected ";
  message += expected;
  throw ReadError(message);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

const Value* findMember(const Value& object, std::string_view key, rapidjson::SizeType& cursor) {
  const auto count = object.MemberCount();
  auto begin = object.MemberBegin();
  auto matches = [&](rapidjson::SizeType i) {
    const auto& name = begin[i].name;
    return name.GetStringLength() == key.size() && std::char_traits<char>::compare(name.GetString(), key.data(), key.size()) == 0;
  };
  // Files we write list members in field order, so the next member is usually the one wanted.
  if (cursor < count && matches(cursor)) return &begin[cursor++].value;
  for (rapidjson::SizeType i = 0; i < count; ++i) {
    if (matches(i)) {
      cursor = i + 1;
      return &begin[i].value;
    }
  }
  for (rapidjson::SizeType i = 0; i < count; ++i) {
    const auto& name = begin[i].name;
    if (equalsIgnoreCase(std::string_view(name.GetString(), name.GetStringLength()), key)) return &begin[i].value;
  }
  return nullptr;
}

std::string rawText(const Value& v) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  v.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

namespace {

// Offset of the first byte that breaks UTF-8 (overlong forms, surrogates and NUL included), if any.
// Texts are mostly ASCII, so eight bytes are checked at a time until a non-ASCII byte shows up;
// that is many times faster than the reader's own per-character check.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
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

// Builds the document from the reader's events and stops at the nesting bound, because the reader,
// the writer and the record reading all recurse once per level.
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
    if (++depth_ <= kMaxNesting) return true;
    tooDeep = true;
    return false;
  }
  rapidjson::Document& doc_;
  int depth_ = 0;
};

}  // namespace

namespace {

void checkText(std::string_view text) {
  if (text.empty()) throw ReadError("empty JSON text");
  if (auto bad = firstInvalidUtf8(text)) {
    throw ReadError("JSON text is not valid UTF-8 at offset " + std::to_string(*bad));
  }
}

template <unsigned kFlags, class Stream>
void build(Stream& stream, rapidjson::Document& doc) {
  rapidjson::Reader reader;
  BoundedBuilder builder(doc);
  rapidjson::ParseResult result;
  auto generate = [&](rapidjson::Document&) {
    result = reader.Parse<kFlags | rapidjson::kParseFullPrecisionFlag>(stream, builder);
    return !result.IsError();
  };
  doc.Populate(generate);
  if (builder.tooDeep) {
    throw ReadError("JSON text nests deeper than " + std::to_string(kMaxNesting) + " levels at offset " +
                    std::to_string(result.Offset()));
  }
  if (result.IsError()) {
    throw ReadError("JSON text is not valid at offset " + std::to_string(result.Offset()) + ": " +
                    rapidjson::GetParseError_En(result.Code()));
  }
}

}  // namespace

void parse(std::string_view text, rapidjson::Document& doc) {
  checkText(text);
  rapidjson::MemoryStream stream(text.data(), text.size());
  build<rapidjson::kParseDefaultFlags>(stream, doc);
}

void parse(std::string_view text, rapidjson::Document& doc, std::string& buffer) {
  checkText(text);
  // Parsed in place in a padded copy: strings are not copied one by one, and the reader's wide
  // loads may read the padding but never past the buffer. The text holds no NUL (checked above),
  // so the reader sees exactly the text.
  buffer.reserve(text.size() + 32);
  buffer.assign(text.data(), text.size());
  buffer.append(32, '\0');
  rapidjson::InsituStringStream stream(buffer.data());
  build<rapidjson::kParseInsituFlag>(stream, doc);
}

}  // namespace detail

namespace {
Raw copyOf(const Raw& token, rapidjson::Type wanted, const char* what) {
  rapidjson::Document doc;
  detail::parse(token.text, doc);
  if (doc.GetType() != wanted) throw ReadError(std::string("JSON token is not ") + what);
  return Raw{detail::rawText(doc)};
}
}  // namespace

Raw tokenToObject(const Raw& token) { return copyOf(token, rapidjson::kObjectType, "an object"); }
Raw tokenToArray(const Raw& token) { return copyOf(token, rapidjson::kArrayType, "an array"); }

}  // namespace corvane::json
