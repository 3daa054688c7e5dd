#pragma once
// The JSON record layer over RapidJSON.
//   read<T>(text)          parses and reads a T; throws json::ReadError on text that is not JSON or
//                          whose value kinds do not fit the fields (never a silent zero).
//   writeCompact(value)    no indentation, declaration order, absent values as null.
//   writeIndented(value)   two spaces per level, one member per line, absent values left out.
// Reading matches keys exactly first, then ignoring letter case; keys without a field are ignored;
// a field whose key is missing or null is left absent (empty optional, or its default value).
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/json/ordered_map.h"
#include "engine/json/record.h"

namespace corvane::json {

class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Value = rapidjson::Value;

// Texts nesting deeper than this are refused: every stage below recurses once per level.
inline constexpr int kMaxNesting = 256;

namespace detail {

// Where a value sits in the document, built only when an error is reported.
struct Path {
  const Path* parent;
  std::string_view key;
  long index;
  std::string str() const;
};

[[noreturn]] void fail(const Path& path, std::string_view expected, const Value& got);
std::string_view kindName(const Value& v);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
const Value* findMember(const Value& object, std::string_view key, rapidjson::SizeType& cursor);
std::string rawText(const Value& v);
void parse(std::string_view text, rapidjson::Document& doc);
// The same, parsing in place in a copy: the document's strings point into buffer, which must outlive it.
void parse(std::string_view text, rapidjson::Document& doc, std::string& buffer);

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class V>
struct IsMap<std::map<std::string, V>> : std::true_type {};
template <class V>
struct IsMap<OrderedMap<V>> : std::true_type {};

template <class T>
inline constexpr bool kIsNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

template <class T>
void readValue(const Value& v, T& out, unsigned flags, const Path& path);

// Returns false when the value is unusable and the field is lenient (the caller leaves it absent).
template <class T>
bool readNumber(const Value& v, T& out, unsigned flags, const Path& path) {
  if constexpr (std::is_floating_point_v<T>) {
    if (v.IsNumber()) {
      out = static_cast<T>(v.GetDouble());
      return true;
    }
  } else {
    if (v.IsInt64()) {
      int64_t n = v.GetInt64();
      if constexpr (std::is_signed_v<T>) {
        if (n >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
            n <= static_cast<int64_t>(std::numeric_limits<T>::max())) {
          out = static_cast<T>(n);
          return true;
        }
      } else {
        if (n >= 0 && static_cast<uint64_t>(n) <= std::numeric_limits<T>::max()) {
          out = static_cast<T>(n);
          return true;
        }
      }
    } else if (v.IsUint64()) {
      uint64_t n = v.GetUint64();
      if (n <= static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        out = static_cast<T>(n);
        return true;
      }
    } else if (v.IsDouble()) {
      double d = v.GetDouble();
      if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<T>::min()) &&
          d <= static_cast<double>(std::numeric_limits<T>::max())) {
        out = static_cast<T>(d);
        return true;
      }
    }
  }
  if (flags & kLenient) return false;
  fail(path, std::is_floating_point_v<T> ? "a number" : "an integer in range", v);
}

// CustomEnumConverter's reading; returns false when an optional target should be absent.
template <class E>
bool readEnumTolerant(const Value& v, E& out, bool optionalTarget) {
  static_assert(NamedEnum<E>, "kEnumByName needs json::EnumNames");
  const auto& names = EnumNames<E>::names;
  if (v.IsString() && v.GetStringLength() > 0) {
    std::string_view text(v.GetString(), v.GetStringLength());
    for (const auto& [name, value] : names) {
      if (equalsIgnoreCase(name, text)) {
        out = value;
        return true;
      }
    }
  } else if (v.IsInt64()) {
    for (const auto& [name, value] : names) {
      if (static_cast<int64_t>(value) == v.GetInt64()) {
        out = value;
        return true;
      }
    }
  }
  if (optionalTarget) return false;
  for (const auto& [name, value] : names) {
    if (equalsIgnoreCase(name, "Unknown")) {
      out = value;
      return true;
    }
  }
  out = names.front().second;
  return true;
}

template <class E>
void readEnum(const Value& v, E& out, unsigned flags, const Path& path) {
  using U = std::underlying_type_t<E>;
  if constexpr (NamedEnum<E>) {
    if (flags & kEnumByName) {
      readEnumTolerant(v, out, false);
      return;
    }
  }
  if constexpr (NamedEnum<E>) {
    if (v.IsString()) {
      std::string_view text(v.GetString(), v.GetStringLength());
      for (const auto& [name, value] : EnumNames<E>::names) {
        if (equalsIgnoreCase(name, text)) {
          out = value;
          return;
        }
      }
      fail(path, "a known name", v);
    }
  }
  U n{};
  if (!readNumber(v, n, flags & ~kLenient, path)) fail(path, "an enumeration value", v);
  out = static_cast<E>(n);
}

template <class R>
void readRecord(const Value& v, R& out, const Path& path) {
  if (!v.IsObject()) fail(path, "an object", v);
  rapidjson::SizeType cursor = 0;
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& f) {
              const Value* member = findMember(v, f.key, cursor);
              if (!member) return;
              Path here{&path, f.key, -1};
              auto& target = out.*(f.member);
              using M = std::remove_reference_t<decltype(target)>;
              if (member->IsNull()) {
                target = M{};
                return;
              }
              readValue(*member, target, f.flags, here);
            }(fields),
            ...);
      },
      R::jsonFields());
}

template <class T>
void readValue(const Value& v, T& out, unsigned flags, const Path& path) {
  if constexpr (IsOptional<T>::value) {
    if (v.IsNull()) {
      out.reset();
      return;
    }
    using Inner = typename T::value_type;
    if constexpr (NamedEnum<Inner>) {
      if (flags & kEnumByName) {
        Inner e{};
        if (readEnumTolerant(v, e, true)) {
          out = e;
        } else {
          out.reset();
        }
        return;
      }
    }
    if constexpr (kIsNumber<Inner>) {
      Inner n{};
      if (readNumber(v, n, flags, path)) {
        out = n;
      } else {
        out.reset();
      }
    } else {
      Inner inner{};
      readValue(v, inner, flags, path);
      out = std::move(inner);
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!v.IsBool()) fail(path, "a boolean", v);
    out = v.GetBool();
  } else if constexpr (kIsNumber<T>) {
    T n{};
    if (readNumber(v, n, flags, path)) out = n;
  } else if constexpr (std::is_enum_v<T>) {
    readEnum(v, out, flags, path);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!v.IsString()) fail(path, "a string", v);
    out.assign(v.GetString(), v.GetStringLength());
  } else if constexpr (std::is_same_v<T, Raw>) {
    out.text = rawText(v);
  } else if constexpr (IsVector<T>::value) {
    if (!v.IsArray()) fail(path, "an array", v);
    out.clear();
    out.reserve(v.Size());
    long i = 0;
    for (const auto& item : v.GetArray()) {
      Path here{&path, {}, i++};
      typename T::value_type element{};
      if (!item.IsNull() || IsOptional<typename T::value_type>::value) readValue(item, element, flags, here);
      out.push_back(std::move(element));
    }
  } else if constexpr (IsMap<T>::value) {
    if (!v.IsObject()) fail(path, "an object", v);
    out.clear();
    for (const auto& m : v.GetObject()) {
      std::string_view key(m.name.GetString(), m.name.GetStringLength());
      Path here{&path, key, -1};
      typename T::mapped_type element{};
      if (!m.value.IsNull()) readValue(m.value, element, flags, here);
      if constexpr (std::is_same_v<T, OrderedMap<typename T::mapped_type>>) {
        out.insert(std::string(key), std::move(element));
      } else {
        out.emplace(std::string(key), std::move(element));
      }
    }
  } else if constexpr (Record<T>) {
    readRecord(v, out, path);
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON reading");
  }
}

template <class W, class T>
void writeValue(W& w, const T& value, bool omitAbsent, unsigned flags = kNone);

template <class W, class R>
void writeRecord(W& w, const R& record, bool omitAbsent) {
  w.StartObject();
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& f) {
              const auto& member = record.*(f.member);
              using M = std::remove_cvref_t<decltype(member)>;
              if constexpr (IsOptional<M>::value) {
                if (!member && omitAbsent) return;
              }
              w.Key(f.key.data(), static_cast<rapidjson::SizeType>(f.key.size()));
              writeValue(w, member, omitAbsent, f.flags);
            }(fields),
            ...);
      },
      R::jsonFields());
  w.EndObject();
}

template <class W, class T>
void writeValue(W& w, const T& value, bool omitAbsent, unsigned flags) {
  if constexpr (IsOptional<T>::value) {
    if (value) {
      writeValue(w, *value, omitAbsent, flags);
    } else {
      w.Null();
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.Double(static_cast<double>(value));
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>) {
      w.Int64(static_cast<int64_t>(value));
    } else {
      w.Uint64(static_cast<uint64_t>(value));
    }
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (flags & kEnumByName) {
        for (const auto& [name, v] : EnumNames<T>::names) {
          if (v == value) {
            w.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
            return;
          }
        }
        const std::string number = std::to_string(static_cast<int64_t>(value));
        w.String(number.data(), static_cast<rapidjson::SizeType>(number.size()));
        return;
      }
    }
    w.Int64(static_cast<int64_t>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  } else if constexpr (std::is_same_v<T, Raw>) {
    if (value.text.empty()) {
      w.Null();
    } else {
      rapidjson::Document doc;
      parse(value.text, doc);
      doc.Accept(w);
    }
  } else if constexpr (IsVector<T>::value) {
    w.StartArray();
    for (const auto& item : value) writeValue(w, item, omitAbsent, flags);
    w.EndArray();
  } else if constexpr (IsMap<T>::value) {
    w.StartObject();
    for (const auto& [k, v] : value) {
      w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
      writeValue(w, v, omitAbsent, flags);
    }
    w.EndObject();
  } else if constexpr (Record<T>) {
    writeRecord(w, value, omitAbsent);
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON writing");
  }
}

}  // namespace detail

// Reads a T from an already parsed value.
template <class T>
T fromValue(const Value& v) {
  T out{};
  detail::Path root{nullptr, {}, -1};
  detail::readValue(v, out, kNone, root);
  return out;
}

template <class T>
T read(std::string_view text) {
  rapidjson::Document doc;
  std::string buffer;
  detail::parse(text, doc, buffer);
  return fromValue<T>(doc);
}

template <class T>
std::string writeCompact(const T& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  detail::writeValue(writer, value, false);
  return std::string(buffer.GetString(), buffer.GetSize());
}

template <class T>
std::string writeIndented(const T& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  detail::writeValue(writer, value, true);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Writes a value into any RapidJSON writer, for callers that shape the surrounding output.
template <class W, class T>
void writeTo(W& writer, const T& value, bool omitAbsent) {
  detail::writeValue(writer, value, omitAbsent);
}

// Parses text into a document; throws ReadError when it is not one well-formed UTF-8 JSON value.
inline void parse(std::string_view text, rapidjson::Document& doc) { detail::parse(text, doc); }

// Checks that a raw value holds an object (or an array) and returns a deep copy of it.
Raw tokenToObject(const Raw& token);
Raw tokenToArray(const Raw& token);

}  // namespace corvane::json
