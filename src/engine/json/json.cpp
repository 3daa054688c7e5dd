#include "engine/json/json.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

#include "engine/log.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void failUnknownEnum(const Path& path, const Value& got) {
  std::string message = "JSON value at ";
  message += path.str();
  message += " is ";
  message += got.IsString() ? "\"" + std::string(got.GetString(), got.GetStringLength()) + "\"" : rawText(got);
  message += ", not a known name or number";
  throw UnknownEnumValue(message);
}

void warnSkipped(const Path& entry, const Value& element, const UnknownEnumValue& why) {
  std::string text = "Skipped the entry at " + entry.str();
  if (element.IsObject()) {
    auto id = element.FindMember("id");
    if (id != element.MemberEnd() && (id->value.IsString() || id->value.IsNumber()))
      text += " (id " + rawText(id->value) + ")";
  }
  text += ": ";
  text += why.what();
  engine::log::warning(text);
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
    return name.GetStringLength() == key.size() &&
           std::char_traits<char>::compare(name.GetString(), key.data(), key.size()) == 0;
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
  std::string text;
  TextWriter writer(TextWriter::Form::Compact, text);
  v.Accept(writer);
  writer.finish();
  return text;
}

namespace {

// The length of the well-formed sequence that starts with the non-ASCII byte at s (overlong forms,
// surrogates and points past U+10FFFF are not), or 0. Reads no further than the first byte that
// does not continue it.
std::size_t utf8SequenceLength(const unsigned char* s, std::size_t available) {
  const unsigned char c = s[0];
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
    return 0;
  }
  if (length > available) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    point = (point << 6) | (s[k] & 0x3Fu);
  }
  const bool overlong = (length == 2 && point < 0x80) || (length == 3 && point < 0x800) ||
                        (length == 4 && point < 0x10000);
  if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

// Offset of the first byte that breaks UTF-8 (overlong forms, surrogates and NUL included), if any.
// Texts are mostly ASCII, so whole blocks are checked at once until a non-ASCII byte shows up;
// that is many times faster than the reader's own per-character check.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + 64 <= n) {
      const auto* at = reinterpret_cast<const __m128i*>(s + i);
      const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1), c = _mm_loadu_si128(at + 2),
                    d = _mm_loadu_si128(at + 3);
      const __m128i highBits = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
      const __m128i lowest = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
      if (_mm_movemask_epi8(_mm_or_si128(highBits, _mm_cmpeq_epi8(lowest, zero)))) break;
      i += 64;
    }
    while (i + 16 <= n) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      // A byte with its high bit set, or a zero byte.
      const int odd = _mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, zero)));
      if (odd) {
        i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(odd)));
        break;
      }
      i += 16;
    }
#else
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, s + i, 8);
      // No high bit and no zero byte in the word.
      if ((word & 0x8080808080808080ULL) != 0 || ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0)
        break;
      i += 8;
    }
#endif
    if (i >= n) break;
    const unsigned char c = s[i];
    if (c == 0) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(s + i, n - i);
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

// A number as the reader hands it over (kParseNumbersAsStringsFlag: its text, grammar checked),
// converted here. RapidJSON 1.1's own full-precision conversion reads out of bounds, or comes to
// a wrong value, for a number written with hundreds of zeros after the decimal point.
enum class Converted { Ok, TooBig };

Converted convertNumber(const char* s, std::size_t n, Number& out) {
  const char* const end = s + n;
  const bool minus = n > 0 && s[0] == '-';
  if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
    uint64_t magnitude = 0;
    const auto [at, ec] = std::from_chars(s + (minus ? 1 : 0), end, magnitude);
    if (ec == std::errc() && at == end) {
      if (!minus) {
        out = Number::of(magnitude);
        return Converted::Ok;
      }
      if (magnitude <= uint64_t{1} << 63) {
        out = Number::of(static_cast<int64_t>(0 - magnitude));
        return Converted::Ok;
      }
    }
  }
  double d = 0;
  const auto [at, ec] = std::from_chars(s, end, d);
  if (ec == std::errc::result_out_of_range) {
    // Too small underflows to zero; too large has no double. Which one: the power of ten of the
    // first digit that is not zero.
    const char* e = std::find_if(s, end, [](char c) { return c == 'e' || c == 'E'; });
    const char* point = std::find(s, e, '.');
    const char* digit = std::find_if(s, e, [](char c) { return c >= '1' && c <= '9'; });
    long exponent = 0;
    if (e != end) {
      const char* from = e + 1 + (e + 1 < end && e[1] == '+' ? 1 : 0);
      if (std::from_chars(from, end, exponent).ec != std::errc()) exponent = *from == '-' ? -(1L << 40) : (1L << 40);
    }
    const long power = digit < point ? static_cast<long>(point - digit) - 1 : -static_cast<long>(digit - point);
    if (digit != e && power + exponent > 0) return Converted::TooBig;
    d = minus ? -0.0 : 0.0;
  } else if (ec != std::errc() || at != end) {
    return Converted::TooBig;
  }
  out = Number::of(d);
  return Converted::Ok;
}

// Passes the reader's events on and stops at the nesting bound, because the reader, the writers and
// the record reading all recurse once per level.
template <class Handler>
class Bounded {
 public:
  explicit Bounded(Handler& handler) : handler_(handler) {}
  bool tooDeep = false;
  bool loneSurrogate = false;
  bool numberTooBig = false;

  bool Null() { return handler_.Null(); }
  bool Bool(bool b) { return handler_.Bool(b); }
  bool Int(int i) { return handler_.Int(i); }
  bool Uint(unsigned u) { return handler_.Uint(u); }
  bool Int64(int64_t i) { return handler_.Int64(i); }
  bool Uint64(uint64_t u) { return handler_.Uint64(u); }
  bool Double(double d) { return handler_.Double(d); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    Number number;
    if (convertNumber(s, n, number) != Converted::Ok) {
      numberTooBig = true;
      return false;
    }
    switch (number.kind) {
      case Number::Signed: return handler_.Int64(number.i);
      case Number::Unsigned: return handler_.Uint64(number.u);
      default: return handler_.Double(number.d);
    }
  }
  bool String(const char* s, rapidjson::SizeType n, bool copy) {
    return wellFormed(s, n) && handler_.String(s, n, copy);
  }
  bool Key(const char* s, rapidjson::SizeType n, bool copy) { return wellFormed(s, n) && handler_.Key(s, n, copy); }
  bool StartObject() { return enter() && handler_.StartObject(); }
  bool EndObject(rapidjson::SizeType n) {
    --depth_;
    return handler_.EndObject(n);
  }
  bool StartArray() { return enter() && handler_.StartArray(); }
  bool EndArray(rapidjson::SizeType n) {
    --depth_;
    return handler_.EndArray(n);
  }

 private:
  // The text is checked to be UTF-8 before it is read, so a surrogate in a string can only come
  // from a \u escape of a lone half; RapidJSON decodes a lone low half as it is, into a string that
  // no UTF-8 reader (our own included) takes back.
  bool wellFormed(const char* s, rapidjson::SizeType n) {
    const char* const end = s + n;
    for (const char* p = s; p < end; ++p) {
      p = static_cast<const char*>(std::memchr(p, '\xED', static_cast<std::size_t>(end - p)));
      if (!p) return true;
      if (p + 1 < end && static_cast<unsigned char>(p[1]) >= 0xA0) {
        loneSurrogate = true;
        return false;
      }
    }
    return true;
  }
  bool enter() {
    if (++depth_ <= MAX_NESTING) return true;
    tooDeep = true;
    return false;
  }
  Handler& handler_;
  int depth_ = 0;
};

void checkText(std::string_view text) {
  if (text.empty()) throw ReadError("empty JSON text");
  if (auto bad = firstInvalidUtf8(text)) {
    throw ReadError("JSON text is not valid UTF-8 at offset " + std::to_string(*bad));
  }
}

template <class Handler>
void throwIfFailed(const rapidjson::ParseResult& result, const Bounded<Handler>& bounded) {
  if (bounded.numberTooBig) {
    throw ReadError("JSON text is not valid at offset " + std::to_string(result.Offset()) + ": " +
                    rapidjson::GetParseError_En(rapidjson::kParseErrorNumberTooBig));
  }
  if (bounded.loneSurrogate) {
    throw ReadError("JSON text is not valid at offset " + std::to_string(result.Offset()) + ": " +
                    rapidjson::GetParseError_En(rapidjson::kParseErrorStringUnicodeSurrogateInvalid));
  }
  if (bounded.tooDeep) {
    throw ReadError("JSON text nests deeper than " + std::to_string(MAX_NESTING) + " levels at offset " +
                    std::to_string(result.Offset()));
  }
  if (result.IsError()) {
    throw ReadError("JSON text is not valid at offset " + std::to_string(result.Offset()) + ": " +
                    rapidjson::GetParseError_En(result.Code()));
  }
}

template <unsigned FLAGS, class Stream, class Handler>
void parseInto(rapidjson::Reader& reader, Stream& stream, Handler& handler) {
  Bounded<Handler> bounded(handler);
  const rapidjson::ParseResult result = reader.Parse<FLAGS | rapidjson::kParseNumbersAsStringsFlag>(stream, bounded);
  throwIfFailed(result, bounded);
}

template <unsigned FLAGS, class Stream>
void build(Stream& stream, rapidjson::Document& doc) {
  rapidjson::Reader reader;
  Bounded<rapidjson::Document> bounded(doc);
  rapidjson::ParseResult result;
  auto generate = [&](rapidjson::Document&) {
    result = reader.Parse<FLAGS | rapidjson::kParseNumbersAsStringsFlag>(stream, bounded);
    return !result.IsError();
  };
  doc.Populate(generate);
  throwIfFailed(result, bounded);
}

}  // namespace

void parse(std::string_view text, rapidjson::Document& doc) {
  checkText(text);
  rapidjson::MemoryStream stream(text.data(), text.size());
  build<rapidjson::kParseDefaultFlags>(stream, doc);
}

void copyPadded(std::string_view text, std::string& buffer) {
  buffer.reserve(text.size() + PADDING);
  buffer.assign(text.data(), text.size());
  buffer.append(PADDING, '\0');
}

void parse(std::string_view text, rapidjson::Document& doc, std::string& buffer) {
  checkText(text);
  // Parsed in place in a padded copy: strings are not copied one by one, and the reader's wide
  // loads may read the padding but never past the buffer. The text holds no NUL (checked above),
  // so the reader sees exactly the text.
  copyPadded(text, buffer);
  rapidjson::InsituStringStream stream(buffer.data());
  build<rapidjson::kParseInsituFlag>(stream, doc);
}

namespace {

void writeScalar(TextWriter& writer, const Scalar& v) {
  switch (v.kind) {
    case Scalar::Bool: writer.Bool(v.boolean); break;
    case Scalar::Num:
      if (v.number.kind == Number::Signed) {
        writer.Int64(v.number.i);
      } else if (v.number.kind == Number::Unsigned) {
        writer.Uint64(v.number.u);
      } else {
        writer.Double(v.number.d);
      }
      break;
    case Scalar::Str: writer.String(v.text.data(), static_cast<rapidjson::SizeType>(v.text.size())); break;
    default: writer.Null(); break;
  }
}

// Takes the events of a value that is only checked.
struct Discard {
  bool StartObject() { return true; }
  bool EndObject(rapidjson::SizeType) { return true; }
  bool StartArray() { return true; }
  bool EndArray(rapidjson::SizeType) { return true; }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
};
void writeScalar(Discard&, const Scalar&) {}

template <class Out>
bool replayValue(TextCursor& c, Out& out);

template <class Out>
bool replayRest(TextCursor& c, Out& out, bool isObject) {
  if (isObject) {
    if (!forEachMember(c, [&](std::string_view key) {
          out.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()), false);
          return replayValue(c, out);
        })) {
      return false;
    }
    out.EndObject(0);
  } else {
    if (!forEachElement(c, [&] { return replayValue(c, out); })) return false;
    out.EndArray(0);
  }
  return true;
}

template <class Out>
bool replayValue(TextCursor& c, Out& out) {
  const char first = c.peek();
  if (first == '{' || first == '[') {
    c.advance();
    if (first == '{') {
      out.StartObject();
    } else {
      out.StartArray();
    }
    return replayRest(c, out, first == '{');
  }
  Scalar value;
  if (!c.scalar(value)) return false;
  writeScalar(out, value);
  return true;
}

// The first byte at or after p that is a quote, a backslash, below 0x20 (the final NUL included) or
// not ASCII.
#if defined(__SSE2__)
const char* plainRunEnd(const char* p) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  for (;; p += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(s, lastControl), lastControl);
    const __m128i quoteOrBackslash = _mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash));
    // Bytes from 0x80 have their high bit set, which movemask takes as it is.
    const __m128i hit = _mm_or_si128(_mm_or_si128(quoteOrBackslash, control), s);
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
}
#else
const char* plainRunEnd(const char* p) {
  for (;; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return p;
  }
}
#endif

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p, or -1; stops at the first byte that is not one, so never reads past the NUL.
long hex4(const char* p) {
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

char* putUtf8(char* out, unsigned long point) {
  if (point < 0x80) {
    *out++ = static_cast<char>(point);
  } else if (point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (point >> 6));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (point >> 12));
    *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (point >> 18));
    *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
  }
  return out;
}

// Takes the one number event of a text that is a single number.
struct NumberCatcher : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NumberCatcher> {
  Number number;
  bool caught = false;
  bool set(Number n) {
    number = n;
    caught = true;
    return true;
  }
  bool Int(int i) { return set(Number::of(static_cast<int64_t>(i))); }
  bool Uint(unsigned u) { return set(Number::of(static_cast<int64_t>(u))); }
  bool Int64(int64_t i) { return set(Number::of(i)); }
  bool Uint64(uint64_t u) { return set(Number::of(u)); }
  bool Double(double d) { return set(Number::of(d)); }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    Number number;
    return convertNumber(s, n, number) == Converted::Ok && set(number);
  }
  bool Default() { return false; }
};

}  // namespace

void TextCursor::skipMoreSpace() {
#if defined(__SSE2__)
  for (;; at_ += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at_));
    const __m128i space = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(s, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(s, _mm_set1_epi8('\n'))),
        _mm_or_si128(_mm_cmpeq_epi8(s, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(s, _mm_set1_epi8('\t'))));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(space)) & 0xFFFFu;
    if (other) {
      at_ += __builtin_ctz(other);
      return;
    }
  }
#else
  while (isSpace(*at_)) ++at_;
#endif
}

bool TextCursor::scalar(Scalar& out) {
  switch (*at_) {
    case '"': out.kind = Scalar::Str; return string(out.text);
    case 't':
      out.kind = Scalar::Bool;
      out.boolean = true;
      return word("true", 4);
    case 'f':
      out.kind = Scalar::Bool;
      out.boolean = false;
      return word("false", 5);
    case 'n': out.kind = Scalar::Null; return null();
    default: out.kind = Scalar::Num; return number(out.number);
  }
}

// Takes ASCII and well-formed UTF-8 up to the next quote, backslash or control character.
bool TextCursor::plainRun(const char*& p) const {
  p = plainRunEnd(p);
  while (static_cast<unsigned char>(*p) >= 0x80) {
    const std::size_t length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                  static_cast<std::size_t>(end_ - p));
    if (length == 0) return false;
    p = plainRunEnd(p + length);
  }
  return true;
}

bool TextCursor::string(std::string_view& out) {
  const char* const start = ++at_;
  const char* read = start;
  if (!plainRun(read)) return false;
  if (*read == '"') {
    out = std::string_view(start, static_cast<std::size_t>(read - start));
    at_ = read + 1;
    return true;
  }
  scratch_.assign(start, read);
  for (;;) {
    // A raw control character, or the end of the text: not a string a document takes as it is.
    if (*read != '\\') return false;
    const char e = read[1];
    char plain = 0;
    switch (e) {
      case '"': plain = '"'; break;
      case '\\': plain = '\\'; break;
      case '/': plain = '/'; break;
      case 'b': plain = '\b'; break;
      case 'f': plain = '\f'; break;
      case 'n': plain = '\n'; break;
      case 'r': plain = '\r'; break;
      case 't': plain = '\t'; break;
      case 'u': break;
      default: return false;
    }
    if (e != 'u') {
      scratch_.push_back(plain);
      read += 2;
    } else {
      long point = hex4(read + 2);
      if (point < 0) return false;
      read += 6;
      if (point >= 0xD800 && point <= 0xDFFF) {
        // Only a well-formed pair; a lone half is left to the document.
        if (point > 0xDBFF || read[0] != '\\' || read[1] != 'u') return false;
        const long low = hex4(read + 2);
        if (low < 0xDC00 || low > 0xDFFF) return false;
        point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        read += 6;
      }
      char utf8[4];
      scratch_.append(utf8, putUtf8(utf8, static_cast<unsigned long>(point)));
    }
    const char* const run = read;
    if (!plainRun(read)) return false;
    scratch_.append(run, read);
    if (*read == '"') {
      out = scratch_;
      at_ = read + 1;
      return true;
    }
  }
}

bool TextCursor::number(Number& out) {
  const char* p = at_;
  const bool minus = *p == '-';
  if (minus) ++p;
  const char* const digits = p;
  uint64_t value = 0;
  while (*p >= '0' && *p <= '9' && p - digits < 19) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    ++p;
  }
  const auto count = p - digits;
  if (count == 0) return false;
  // Up to 18 digits fit int64 exactly; fractions, exponents and longer numbers are converted by
  // the reader itself, so they come out exactly as a document would hold them.
  if (count > 18 || *p == '.' || *p == 'e' || *p == 'E' || (*p >= '0' && *p <= '9')) return numberByReader(out);
  if (digits[0] == '0' && count > 1) return false;
  const auto magnitude = static_cast<int64_t>(value);
  out = Number::of(minus ? -magnitude : magnitude);
  at_ = p;
  return true;
}

bool TextCursor::numberByReader(Number& out) {
  if (!numberReader_) numberReader_.emplace();
  rapidjson::StringStream stream(at_);
  NumberCatcher catcher;
  const auto result = numberReader_->Parse<rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseStopWhenDoneFlag>(
      stream, catcher);
  if (result.IsError() || !catcher.caught) return false;
  out = catcher.number;
  at_ += stream.Tell();
  return true;
}

bool TextCursor::skipValue() {
  Discard discard;
  return replayValue(*this, discard);
}

bool TextCursor::skipRest(bool isObject) {
  Discard discard;
  return replayRest(*this, discard, isObject);
}

bool TextCursor::keepRest(Raw& target, bool isObject) {
  TextWriter writer(TextWriter::Form::Compact, keepBuffer_);
  if (isObject) {
    writer.StartObject();
  } else {
    writer.StartArray();
  }
  if (!replayRest(*this, writer, isObject)) return false;
  target.text.assign(writer.text());
  return true;
}

void TextCursor::keep(Raw& target, const Scalar& value) {
  TextWriter writer(TextWriter::Form::Compact, keepBuffer_);
  writeScalar(writer, value);
  target.text.assign(writer.text());
}

}  // namespace detail

void TextWriter::raw(const Raw& value) {
  if (value.text.empty()) {
    Null();
    return;
  }
  detail::checkText(value.text);
  // One reader for every kept value, so that its string stack is not allocated each time.
  thread_local rapidjson::Reader reader;
  rapidjson::MemoryStream stream(value.text.data(), value.text.size());
  detail::parseInto<rapidjson::kParseDefaultFlags>(reader, stream, *this);
}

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
