#include "engine/json/json.h"

#include <rapidjson/error/en.h>

#include <cctype>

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

void parse(std::string_view text, rapidjson::Document& doc) {
  if (text.empty()) throw ReadError("empty JSON text");
  doc.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
  if (doc.HasParseError()) {
    throw ReadError(std::string("JSON text is not valid at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                    rapidjson::GetParseError_En(doc.GetParseError()));
  }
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
