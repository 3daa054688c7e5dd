#include "engine/json/text_writer.h"

#include <rapidjson/internal/dtoa.h>
#include <rapidjson/internal/itoa.h>

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::json {
namespace {

constexpr std::size_t FIRST_ROOM = 1024;

// For each byte, the letter after the backslash that stands for it ('u': four hex digits), or 0.
constexpr std::array<char, 256> ESCAPES = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

// Offset of the first byte of p[0, size) that needs an escape, or size. Reads whole blocks, so up
// to 15 bytes past p + size must be readable.
std::size_t firstToEscape(const char* p, std::size_t size) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  for (std::size_t at = 0; at < size; at += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(s, lastControl), lastControl);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)), control);
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (size - at < 16) mask &= (1u << (size - at)) - 1;
    if (mask) return at + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return size;
#else
  for (std::size_t at = 0; at < size; ++at) {
    if (ESCAPES[static_cast<unsigned char>(p[at])]) return at;
  }
  return size;
#endif
}

}  // namespace

TextWriter::TextWriter(Form form, std::string& buffer, TextSink* sink, std::size_t chunkSize)
    : buffer_(buffer), sink_(sink), chunkSize_(std::max(chunkSize, FIRST_ROOM)), indented_(form == Form::Indented) {
  const std::size_t first = sink_ ? chunkSize_ : FIRST_ROOM;
  if (buffer_.size() < first) buffer_.resize(first);
}

std::string_view TextWriter::finish() {
  if (sink_) {
    if (used_ > 0) sink_->accept(std::string_view(buffer_.data(), used_));
    used_ = 0;
    return {};
  }
  buffer_.resize(used_);
  return buffer_;
}

void TextWriter::makeRoom(std::size_t size) {
  if (sink_ && used_ > 0) {
    sink_->accept(std::string_view(buffer_.data(), used_));
    used_ = 0;
    if (size <= buffer_.size()) return;
  }
  buffer_.resize(std::max(2 * buffer_.size(), used_ + size));
}

bool TextWriter::Key(const char* text, rapidjson::SizeType length, bool) {
  advanceTo(keyStart(0));
  quoted(text, length);
  char* out = room(2);
  *out++ = ':';
  if (indented_) *out++ = ' ';
  advanceTo(out);
  afterKey_ = true;
  return true;
}

bool TextWriter::Int64(int64_t i) {
  beforeValue();
  advanceTo(rapidjson::internal::i64toa(i, room(21)));
  return true;
}

bool TextWriter::Uint64(uint64_t u) {
  beforeValue();
  advanceTo(rapidjson::internal::u64toa(u, room(20)));
  return true;
}

// Infinities and NaN have no JSON form: like RapidJSON's writers, nothing is written for them.
bool TextWriter::Double(double d) {
  beforeValue();
  if (!std::isfinite(d)) return false;
  advanceTo(rapidjson::internal::dtoa(d, room(25)));
  return true;
}

void TextWriter::quoted(const char* text, std::size_t length) {
  static constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
  // Room for the worst case, every byte written as \u00XX.
  char* out = room(2 + 6 * length);
  *out++ = '"';
  // Most strings need no escapes: copied whole, and the copy checked where it lies.
  std::memcpy(out, text, length);
  std::size_t plain = firstToEscape(out, length);
  if (plain == length) {
    out[length] = '"';
    advanceTo(out + length + 1);
    return;
  }
  out += plain;
  const char* at = text + plain;
  const char* const end = text + length;
  for (;;) {
    const auto c = static_cast<unsigned char>(*at++);
    const char escape = ESCAPES[c];
    *out++ = '\\';
    *out++ = escape;
    if (escape == 'u') {
      *out++ = '0';
      *out++ = '0';
      *out++ = HEX_DIGITS[c >> 4];
      *out++ = HEX_DIGITS[c & 0xF];
    }
    // The rest is copied first and checked in place, as above; the room holds it, escapes or not.
    const auto left = static_cast<std::size_t>(end - at);
    std::memcpy(out, at, left);
    plain = firstToEscape(out, left);
    out += plain;
    at += plain;
    if (at == end) break;
  }
  *out++ = '"';
  advanceTo(out);
}

}  // namespace corvane::json
