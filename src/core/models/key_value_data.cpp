/*
 * Reads a raw JSON value as text or as a 64-bit integer, and writes text and integers back as raw
 * JSON. Both readers try a cheap path on the raw text first and build a JSON document only when
 * that is not enough. Parse errors are caught here: the text reader then falls back to the raw
 * text, the integer reader to none.
 */
#include "core/models/key_value_data.h"

#include <charconv>
#include <cmath>

namespace corvane {
namespace {

std::string_view trimmed(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<int64_t> parseDecimal(std::string_view text) {
  text = trimmed(text);
  // from_chars accepts a leading minus but no plus, so the plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // Requires the whole text to be consumed: "12a" stops at the "a" and gives none, as does a
  // number outside int64_t.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> KeyValueData::getValueAsString() const {
  if (!value || value->text.empty()) return std::nullopt;
  const std::string& text = value->text;
  if (text.front() != '"') return text;
  // Raw values we read are compact JSON; a string without escapes is its own text between quotes.
  if (text.size() >= 2 && text.back() == '"' && text.find('\\') == std::string::npos)
    return text.substr(1, text.size() - 2);
  try {
    rapidjson::Document doc;
    json::parse(text, doc);
    if (doc.IsString()) return std::string(doc.GetString(), doc.GetStringLength());
  } catch (const json::ReadError&) {
  }
  return text;
}

std::optional<int64_t> KeyValueData::getValueAsLong() const {
  if (!value || value->text.empty()) return std::nullopt;
  const std::string& text = value->text;
  // Plain integers end here, which keeps them exact; a double would round large ones beyond 2^53.
  if (auto n = parseDecimal(text)) return n;
  if (text.front() == '"') {
    auto s = getValueAsString();
    return s ? parseDecimal(*s) : std::nullopt;
  }
  try {
    rapidjson::Document doc;
    json::parse(text, doc);
    // An unsigned integer that gets this far was already too large for parseDecimal.
    if (doc.IsNumber() && !doc.IsUint64()) {
      double d = doc.GetDouble();
      // Whole numbers written with an exponent or a point ("2.0", "1e3") still count.
      if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18) {
        // The bounds checked above make this cast defined; 2^63 itself is excluded because it does
        // not fit. "1e3" gives 1000, "2.5" gives none.
        return static_cast<int64_t>(d);
      }
    }
  } catch (const json::ReadError&) {
  }
  return std::nullopt;
}

json::Raw KeyValueData::stringValue(std::string_view text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // The writer adds the quotes and escapes; passing the length keeps embedded null characters.
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return json::Raw{std::string(buffer.GetString(), buffer.GetSize())};
}

json::Raw KeyValueData::numberValue(int64_t number) { return json::Raw{std::to_string(number)}; }

}  // namespace corvane
