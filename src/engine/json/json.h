#pragma once
// The JSON record layer over RapidJSON.
//   read<T>(text)          parses and reads a T; throws json::ReadError on text that is not JSON or
//                          whose value kinds do not fit the fields (never a silent zero).
//   readInPlace<T>(text)   the same without copying the text first, for large texts.
//   writeCompact(value)    no indentation, declaration order, absent values as null.
//   writeIndented(value)   two spaces per level, one member per line, absent values left out.
// Reading matches keys exactly first, then ignoring letter case; keys without a field are ignored;
// a field whose key is missing or null is left absent (empty optional, or its default value).
// Texts are read straight into the records where that is plain (direct_reader.h), else through a
// RapidJSON document, which also words every error.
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
#include <utility>
#include <vector>

#include "engine/json/direct_reader.h"
#include "engine/json/ordered_map.h"
#include "engine/json/record.h"
#include "engine/json/text_writer.h"
#include "engine/json/value_rules.h"

namespace corvane::json {

class ReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A name or number that the enumeration does not list (a value added on the server after this
// build). Inside a list of records it costs only the entry that holds it: that entry is skipped
// with a warning and the rest of the list is kept. Elsewhere it fails the reading.
class UnknownEnumValue : public ReadError {
 public:
  using ReadError::ReadError;
};

using Value = rapidjson::Value;

// Writing leaves no field out unless told: a filter's constexpr leavesOut(&Record::member) says
// which to drop.
struct AllFields {
  template <class R, class M>
  static constexpr bool leavesOut(M R::*) {
    return false;
  }
};

namespace detail {

// Where a value sits in the document, built only when an error is reported.
struct Path {
  const Path* parent;
  std::string_view key;
  long index;
  std::string str() const;
};

[[noreturn]] void fail(const Path& path, std::string_view expected, const Value& got);
[[noreturn]] void failUnknownEnum(const Path& path, const Value& got);
// Logs the skipping of a list entry that holds an unknown enumeration value.
void warnSkipped(const Path& entry, const Value& element, const UnknownEnumValue& why);

template <class T>
struct IsRecordEntry : std::bool_constant<Record<T>> {};
template <class T>
struct IsRecordEntry<std::optional<T>> : std::bool_constant<Record<T>> {};
std::string_view kindName(const Value& v);
const Value* findMember(const Value& object, std::string_view key, rapidjson::SizeType& cursor);
std::string rawText(const Value& v);
void parse(std::string_view text, rapidjson::Document& doc);
// The same, parsing in place in a copy: the document's strings point into buffer, which must outlive it.
void parse(std::string_view text, rapidjson::Document& doc, std::string& buffer);
// Room past the end of a text for the readers' wide loads, starting with the NUL that ends it.
inline constexpr std::size_t PADDING = 32;
// Copies text into buffer, followed by PADDING NULs.
void copyPadded(std::string_view text, std::string& buffer);

// Gives a string PADDING NULs past its end for as long as it lives.
class PaddedWhileReading {
 public:
  explicit PaddedWhileReading(std::string& text) : text_(text), size_(text.size()) { text_.resize(size_ + PADDING); }
  ~PaddedWhileReading() { text_.resize(size_); }
  PaddedWhileReading(const PaddedWhileReading&) = delete;
  PaddedWhileReading& operator=(const PaddedWhileReading&) = delete;

 private:
  std::string& text_;
  std::size_t size_;
};

inline Scalar scalarOf(const Value& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType: return Scalar{Scalar::Null};
    case rapidjson::kFalseType:
    case rapidjson::kTrueType: return Scalar{Scalar::Bool, v.GetBool()};
    case rapidjson::kNumberType:
      return Scalar{Scalar::Num, false,
                    v.IsDouble()  ? Number::of(v.GetDouble())
                    : v.IsInt64() ? Number::of(v.GetInt64())
                                  : Number::of(v.GetUint64())};
    case rapidjson::kStringType:
      return Scalar{Scalar::Str, false, {}, std::string_view(v.GetString(), v.GetStringLength())};
    default: return Scalar{Scalar::Other};
  }
}

template <class T>
void readValue(const Value& v, T& out, unsigned flags, const Path& path);

// Returns false when the value is unusable and the field is lenient (the caller leaves it absent).
template <class T>
bool readNumber(const Value& v, T& out, unsigned flags, const Path& path) {
  if (v.IsNumber() && numberFits(scalarOf(v).number, out)) return true;
  if (flags & Lenient) return false;
  fail(path, std::is_floating_point_v<T> ? "a number" : "an integer in range", v);
}

template <class E>
void readEnum(const Value& v, E& out, unsigned flags, const Path& path) {
  using U = std::underlying_type_t<E>;
  if constexpr (NamedEnum<E>) {
    if (flags & EnumByName) {
      enumTolerant(scalarOf(v), out, false);
      return;
    }
    if (v.IsString()) {
      if (!enumNamed(std::string_view(v.GetString(), v.GetStringLength()), out)) failUnknownEnum(path, v);
      return;
    }
  }
  U n{};
  if (!readNumber(v, n, flags & ~Lenient, path)) fail(path, "an enumeration value", v);
  if (!enumNumbered(scalarOf(v).number, out)) failUnknownEnum(path, v);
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
      if (flags & EnumByName) {
        Inner e{};
        if (enumTolerant(scalarOf(v), e, true)) {
          out = e;
        } else {
          out.reset();
        }
        return;
      }
    }
    if constexpr (IS_NUMBER<Inner>) {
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
  } else if constexpr (IS_NUMBER<T>) {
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
      if constexpr (IsRecordEntry<typename T::value_type>::value) {
        try {
          if (!item.IsNull() || IsOptional<typename T::value_type>::value) readValue(item, element, flags, here);
        } catch (const UnknownEnumValue& unknown) {
          warnSkipped(here, item, unknown);
          continue;
        }
      } else {
        if (!item.IsNull() || IsOptional<typename T::value_type>::value) readValue(item, element, flags, here);
      }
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

template <class Omit, class W, class T>
void writeValue(W& w, const T& value, bool omitAbsent, unsigned flags = None);

template <class Omit, std::size_t I, class W, class R>
void writeField(W& w, const R& record, bool omitAbsent) {
  constexpr auto f = std::get<I>(R::jsonFields());
  if constexpr (!Omit::leavesOut(f.member)) {
    const auto& member = record.*(f.member);
    using M = std::remove_cvref_t<decltype(member)>;
    constexpr bool notOptional = (f.flags & NotOptional) != 0;
    if constexpr (IsOptional<M>::value) {
      static_assert(!notOptional || IS_NUMBER<typename M::value_type> || std::is_same_v<typename M::value_type, bool>,
                    "NotOptional is for numbers and booleans");
      if (!member && omitAbsent && !notOptional) return;
    }
    if constexpr (std::is_same_v<W, TextWriter> && TextWriter::needsNoEscapes(f.key)) {
      w.plainKey(f.key);
    } else {
      w.Key(f.key.data(), static_cast<rapidjson::SizeType>(f.key.size()));
    }
    if constexpr (IsOptional<M>::value && notOptional) {
      writeValue<Omit>(w, member.value_or(typename M::value_type{}), omitAbsent, f.flags);
    } else {
      writeValue<Omit>(w, member, omitAbsent, f.flags);
    }
  }
}

template <class Omit, class W, class R, std::size_t... I>
void writeFields(W& w, const R& record, [[maybe_unused]] bool omitAbsent, std::index_sequence<I...>) {
  (writeField<Omit, I>(w, record, omitAbsent), ...);
}

template <class Omit, class W, class R>
void writeRecord(W& w, const R& record, bool omitAbsent) {
  w.StartObject();
  writeFields<Omit>(w, record, omitAbsent, std::make_index_sequence<std::tuple_size_v<decltype(R::jsonFields())>>{});
  w.EndObject();
}

template <class Omit, class W, class T>
void writeValue(W& w, const T& value, bool omitAbsent, unsigned flags) {
  if constexpr (IsOptional<T>::value) {
    if (value) {
      writeValue<Omit>(w, *value, omitAbsent, flags);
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
      if (flags & EnumByName) {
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
    if constexpr (std::is_same_v<W, TextWriter>) {
      w.raw(value);
    } else if (value.text.empty()) {
      w.Null();
    } else {
      rapidjson::Document doc;
      parse(value.text, doc);
      doc.Accept(w);
    }
  } else if constexpr (IsVector<T>::value) {
    w.StartArray();
    for (const auto& item : value) writeValue<Omit>(w, item, omitAbsent, flags);
    w.EndArray();
  } else if constexpr (IsMap<T>::value) {
    w.StartObject();
    for (const auto& [k, v] : value) {
      w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
      writeValue<Omit>(w, v, omitAbsent, flags);
    }
    w.EndObject();
  } else if constexpr (Record<T>) {
    writeRecord<Omit>(w, value, omitAbsent);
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
  detail::readValue(v, out, None, root);
  return out;
}

namespace detail {
// The reading that applies every rule, also those the direct reading leaves to it, and words the errors.
template <class T>
T readThroughDocument(std::string_view text) {
  rapidjson::Document doc;
  std::string buffer;
  parse(text, doc, buffer);
  return fromValue<T>(doc);
}
}  // namespace detail

template <class T>
T read(std::string_view text) {
  {
    std::string padded;
    detail::copyPadded(text, padded);
    T out{};
    if (detail::readDirect(std::string_view(padded.data(), text.size()), out)) return out;
  }
  return detail::readThroughDocument<T>(text);
}

// The same for the text from `from` on, read where it lies: spares copying a large text.
// The string gets padding while it is read and is given back as it was.
template <class T>
T readInPlace(std::string& text, std::size_t from = 0) {
  const std::size_t size = text.size();
  {
    detail::PaddedWhileReading padding(text);
    T out{};
    if (detail::readDirect(std::string_view(text.data() + from, size - from), out)) return out;
  }
  return detail::readThroughDocument<T>(std::string_view(text).substr(from));
}

template <class T>
std::string writeCompact(const T& value) {
  std::string text;
  TextWriter writer(TextWriter::Form::Compact, text);
  detail::writeValue<AllFields>(writer, value, false);
  writer.finish();
  return text;
}

template <class T>
std::string writeIndented(const T& value) {
  std::string text;
  TextWriter writer(TextWriter::Form::Indented, text);
  detail::writeValue<AllFields>(writer, value, true);
  writer.finish();
  return text;
}

// Writes a value into a TextWriter or any RapidJSON writer, for callers that shape the output
// themselves or stream it.
template <class Omit = AllFields, class W, class T>
void writeTo(W& writer, const T& value, bool omitAbsent) {
  detail::writeValue<Omit>(writer, value, omitAbsent);
}

// Parses text into a document; throws ReadError when it is not one well-formed UTF-8 JSON value.
inline void parse(std::string_view text, rapidjson::Document& doc) { detail::parse(text, doc); }

// Checks that a raw value holds an object (or an array) and returns a deep copy of it.
Raw tokenToObject(const Raw& token);
Raw tokenToArray(const Raw& token);

}  // namespace corvane::json
