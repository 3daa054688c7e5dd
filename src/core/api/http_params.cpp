/*
 * Turns request entries into text for the wire: a JSON object, a form-encoded text or a
 * percent-encoded path segment. For JSON, toJsonObject walks the entries in order and lets each
 * value append itself to the same string, so nested text is not built separately. The two encoders
 * work byte by byte, so a multi-byte UTF-8 character becomes one %XX per byte.
 */
#include "core/api/http_params.h"

#include <stdexcept>

namespace corvane {
namespace {

void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the
    // control-character test below; unsigned, it is copied through unchanged.
    auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out.push_back(HEX[u >> 4]);
          out.push_back(HEX[u & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

// Spelled out because std::isalnum depends on the locale; bytes above 0x7F must count as
// non-letters here.
bool isAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void appendPercent(std::string& out, unsigned char c) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(HEX[c >> 4]);
  out.push_back(HEX[c & 0xF]);
}

}  // namespace

void HttpValue::appendJson(std::string& out) const {
  switch (kind_) {
    case Kind::Null: out += "null"; break;
    case Kind::String: appendJsonString(out, text_); break;
    // These kinds already hold JSON text, so quoting them would turn 5 into "5".
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::Json: out += text_; break;
  }
}

void addEntry(HTTPParams& params, std::string key, HttpValue value) {
  // Checked before inserting, so params is unchanged when this throws.
  if (params.contains(key)) throw std::invalid_argument("duplicate body key \"" + key + "\"");
  params.insert(std::move(key), std::move(value));
}

std::string toJsonObject(const HTTPParams& params) {
  std::string out;
  out.reserve(64);
  out.push_back('{');
  bool first = true;
  for (const auto& [key, value] : params) {
    if (!first) out.push_back(',');
    first = false;
    appendJsonString(out, key);
    out.push_back(':');
    value.appendJson(out);
  }
  out.push_back('}');
  return out;
}

std::string formEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (isAlnum(u) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(c);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      appendPercent(out, u);
    }
  }
  return out;
}

std::string encodePathSegment(std::string_view text) {
  // A segment of only dots would otherwise be read as a step up or a no-op by URL normalisation.
  bool onlyDots = text.find_first_not_of('.') == std::string_view::npos;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    // ".." becomes "%2E%2E" while "v1.2" stays as it is; "/" becomes "%2F", so the text remains
    // one segment.
    if (isAlnum(u) || c == '-' || (c == '.' && !onlyDots) || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      appendPercent(out, u);
    }
  }
  return out;
}

}  // namespace corvane
