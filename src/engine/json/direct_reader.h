#pragma once
// Reading a value straight from the text, without building a document first: the reading code
// follows the shape of the records, so it runs as straight-line code per record type. It takes the
// common path only. At a key that matches a field only when ignoring case, a field given twice, a
// value of the wrong kind, or anything it does not take as plain well-formed JSON, it gives up, and
// the caller reads the text again through a RapidJSON document, which applies the remaining rules
// and words the error.
#include <rapidjson/reader.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/json/record.h"
#include "engine/json/text_writer.h"
#include "engine/json/value_rules.h"

namespace corvane::json::detail {

// Walks a text that is followed by a NUL and padding for wide loads. It checks what a document
// needs checked too: UTF-8 inside strings (elsewhere only ASCII is JSON) and NUL (the end must
// come at the end).
class TextCursor {
 public:
  TextCursor(const char* text, std::size_t size) : at_(text), end_(text + size) {}

  char peek() const { return *at_; }
  void advance() { ++at_; }
  bool consume(char c) {
    if (*at_ != c) return false;
    ++at_;
    return true;
  }
  // Indented text has one space after each colon and a line break before each member or element.
  [[gnu::always_inline]] void skipSpace() {
    if (!isSpace(*at_)) return;
    if (*at_ == ' ' && !isSpace(at_[1])) {
      ++at_;
      return;
    }
    skipMoreSpace();
  }
  bool atEnd() const { return at_ == end_; }

  // At a value that is not an object or an array.
  bool scalar(Scalar& out);
  // At the opening quote. A string with escapes is unescaped into room of the cursor's own, which
  // the next string reuses.
  bool string(std::string_view& out);
  bool null() { return word("null", 4); }
  // At the opening quote of a key: takes it when it is exactly `key` with no escapes.
  bool takeKey(std::string_view key) {
    const std::size_t size = key.size();
    if (static_cast<std::size_t>(end_ - at_) < size + 2 || at_[size + 1] != '"' ||
        std::memcmp(at_ + 1, key.data(), size) != 0) {
      return false;
    }
    at_ += size + 2;
    return true;
  }

  // Counts an object or array that opens; false past the nesting bound.
  bool enter() { return ++depth_ <= MAX_NESTING; }
  void leave() { --depth_; }

  // A value checked and dropped; or the rest of an object or array whose bracket was just taken,
  // checked and dropped, or written to keep as compact text.
  bool skipValue();
  bool skipRest(bool isObject);
  bool keepRest(Raw& target, bool isObject);
  void keep(Raw& target, const Scalar& value);

 private:
  static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
  void skipMoreSpace();
  bool word(const char* text, std::size_t size) {
    if (std::memcmp(at_, text, size) != 0) return false;
    at_ += size;
    return true;
  }
  bool plainRun(const char*& p) const;
  bool number(Number& out);
  bool numberByReader(Number& out);

  const char* at_;
  const char* const end_;
  int depth_ = 0;
  std::string scratch_;
  std::string keepBuffer_;
  std::optional<rapidjson::Reader> numberReader_;
};

template <class T>
bool readInto(TextCursor& c, T& out, unsigned flags);

// After '{' (or '['): calls each(key) (each()) with the cursor at every value, then takes the
// closing bracket.
template <class Each>
bool forEachMember(TextCursor& c, Each&& each) {
  return forEachMember(
      c, [](TextCursor&) { return 0; }, each);
}

// The same, trying known(c) at each key first: it takes a key and its value (1, or -1 when that
// failed), or leaves both to each (0).
template <class Known, class Each>
bool forEachMember(TextCursor& c, Known&& known, Each&& each) {
  if (!c.enter()) return false;
  c.skipSpace();
  if (c.consume('}')) {
    c.leave();
    return true;
  }
  for (;;) {
    if (c.peek() != '"') return false;
    if (const int taken = known(c)) {
      if (taken < 0) return false;
    } else {
      std::string_view key;
      if (!c.string(key)) return false;
      c.skipSpace();
      if (!c.consume(':')) return false;
      c.skipSpace();
      if (!each(key)) return false;
    }
    c.skipSpace();
    if (c.consume(',')) {
      c.skipSpace();
    } else if (c.consume('}')) {
      c.leave();
      return true;
    } else {
      return false;
    }
  }
}

template <class Each>
bool forEachElement(TextCursor& c, Each&& each) {
  if (!c.enter()) return false;
  c.skipSpace();
  if (c.consume(']')) {
    c.leave();
    return true;
  }
  for (;;) {
    if (!each()) return false;
    c.skipSpace();
    if (c.consume(',')) {
      c.skipSpace();
    } else if (c.consume(']')) {
      c.leave();
      return true;
    } else {
      return false;
    }
  }
}

template <class R>
struct RecordReading {
  static constexpr auto fields = R::jsonFields();
  static constexpr std::size_t COUNT = std::tuple_size_v<decltype(fields)>;
  static_assert(COUNT <= 64, "a record has at most 64 fields");

  static constexpr bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }
  // For each field, the other fields whose keys differ from its key only in letter case: a document
  // gives such a field the member of its twin when its own key is missing.
  static constexpr std::array<uint64_t, COUNT> twins = []<std::size_t... I>(std::index_sequence<I...>) {
    std::array<std::string_view, COUNT> keys{std::get<I>(fields).key...};
    std::array<uint64_t, COUNT> out{};
    for (std::size_t i = 0; i < COUNT; ++i) {
      for (std::size_t j = 0; j < COUNT; ++j) {
        if (i != j && sameIgnoringCase(keys[i], keys[j])) out[i] |= uint64_t{1} << j;
      }
    }
    return out;
  }
  (std::make_index_sequence<COUNT>{});

  template <std::size_t I>
  static bool readField(TextCursor& c, R& record) {
    constexpr auto field = std::get<I>(fields);
    auto& target = record.*(field.member);
    using M = std::remove_reference_t<decltype(target)>;
    if (c.peek() == 'n') {
      target = M{};
      return c.null();
    }
    return readInto(c, target, field.flags);
  }

  template <std::size_t I>
  static bool keyIs(std::string_view key) {
    constexpr std::string_view wanted = std::get<I>(fields).key;
    return key.size() == wanted.size() && std::memcmp(key.data(), wanted.data(), wanted.size()) == 0;
  }

  // Reads the member into its field; 0 when no field has the key, -1 when reading gave up.
  template <std::size_t... I>
  static int member(TextCursor& c, R& record, std::string_view key, uint64_t& seen, std::index_sequence<I...>) {
    int result = 0;
    const bool known = (false || ... || (keyIs<I>(key) && (result = take<I>(c, record, seen), true)));
    static_cast<void>(known);
    static_cast<void>(key);
    return result;
  }
  template <std::size_t I>
  static int take(TextCursor& c, R& record, uint64_t& seen) {
    constexpr uint64_t bit = uint64_t{1} << I;
    if (seen & bit) return -1;
    seen |= bit;
    return readField<I>(c, record) ? 1 : -1;
  }

  // A key taken as it lies in the text, for fields whose keys are plain ASCII.
  template <std::size_t I>
  static int takeKnown(TextCursor& c, R& record, uint64_t& seen) {
    constexpr std::string_view key = std::get<I>(fields).key;
    if constexpr (!TextWriter::needsNoEscapes(key) || !isAscii(key)) {
      return 0;
    } else {
      if (!c.takeKey(key)) return 0;
      c.skipSpace();
      if (!c.consume(':')) return -1;
      c.skipSpace();
      return take<I>(c, record, seen);
    }
  }
  template <std::size_t... I>
  static int known(TextCursor& c, R& record, uint64_t& seen, std::index_sequence<I...>) {
    int result = 0;
    const bool taken = (false || ... || ((result = takeKnown<I>(c, record, seen)) != 0));
    static_cast<void>(taken);
    return result;
  }
  static constexpr bool isAscii(std::string_view text) {
    for (char ch : text) {
      if (static_cast<unsigned char>(ch) >= 0x80) return false;
    }
    return true;
  }

  static bool read(TextCursor& c, R& record) {
    uint64_t seen = 0;
    auto knownKey = [&](TextCursor& cursor) { return known(cursor, record, seen, std::make_index_sequence<COUNT>{}); };
    const bool complete = forEachMember(c, knownKey, [&](std::string_view key) {
      const int taken = member(c, record, key, seen, std::make_index_sequence<COUNT>{});
      if (taken != 0) return taken > 0;
      for (std::size_t i = 0; i < COUNT; ++i) {
        if (equalsIgnoreCase(keyAt(i), key)) return false;
      }
      return c.skipValue();
    });
    if (!complete) return false;
    for (std::size_t i = 0; i < COUNT; ++i) {
      if (!(seen & (uint64_t{1} << i)) && (twins[i] & seen)) return false;
    }
    return true;
  }

  static std::string_view keyAt(std::size_t i) {
    static constexpr auto keys = []<std::size_t... I>(std::index_sequence<I...>) {
      return std::array<std::string_view, COUNT>{std::get<I>(fields).key...};
    }
    (std::make_index_sequence<COUNT>{});
    return keys[i];
  }
};

// The same decisions as readValue, for a value that is not an object or an array.
template <class T>
bool readScalar(TextCursor& c, T& out, unsigned flags, const Scalar& v) {
  if constexpr (IsOptional<T>::value) {
    using Inner = typename T::value_type;
    if (v.kind == Scalar::Null) {
      out.reset();
      return true;
    }
    if constexpr (NamedEnum<Inner>) {
      if (flags & EnumByName) {
        Inner e{};
        if (enumTolerant(v, e, true)) {
          out = e;
        } else {
          out.reset();
        }
        return true;
      }
    }
    if constexpr (IS_NUMBER<Inner>) {
      Inner n{};
      if (v.kind == Scalar::Num && numberFits(v.number, n)) {
        out = n;
        return true;
      }
      out.reset();
      return (flags & Lenient) != 0;
    } else {
      return readScalar(c, out.emplace(), flags, v);
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.kind != Scalar::Bool) return false;
    out = v.boolean;
    return true;
  } else if constexpr (IS_NUMBER<T>) {
    T n{};
    if (v.kind == Scalar::Num && numberFits(v.number, n)) {
      out = n;
      return true;
    }
    return (flags & Lenient) != 0;
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (flags & EnumByName) return enumTolerant(v, out, false);
      if (v.kind == Scalar::Str) return enumNamed(v.text, out);
    }
    // An unknown value is left to the document reading, which skips the list entry holding it.
    return v.kind == Scalar::Num && enumNumbered(v.number, out);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.kind != Scalar::Str) return false;
    out.assign(v.text.data(), v.text.size());
    return true;
  } else if constexpr (std::is_same_v<T, Raw>) {
    c.keep(out, v);
    return true;
  } else if constexpr (IsVector<T>::value || IsMap<T>::value || Record<T>) {
    return false;
  } else {
    static_assert(sizeof(T) == 0, "type has no JSON reading");
  }
}

// The same for an object or an array whose bracket was just taken.
template <class T>
bool readOpened(TextCursor& c, T& out, unsigned flags, bool isObject) {
  if constexpr (IsOptional<T>::value) {
    using Inner = typename T::value_type;
    if constexpr (NamedEnum<Inner>) {
      if (flags & EnumByName) {
        out.reset();
        return c.skipRest(isObject);
      }
    }
    if constexpr (IS_NUMBER<Inner>) {
      out.reset();
      return (flags & Lenient) != 0 && c.skipRest(isObject);
    } else {
      return readOpened(c, out.emplace(), flags, isObject);
    }
  } else if constexpr (IS_NUMBER<T>) {
    return (flags & Lenient) != 0 && c.skipRest(isObject);
  } else if constexpr (std::is_enum_v<T>) {
    if constexpr (NamedEnum<T>) {
      if (flags & EnumByName) return enumTolerant(Scalar{Scalar::Other}, out, false) && c.skipRest(isObject);
    }
    return false;
  } else if constexpr (std::is_same_v<T, Raw>) {
    return c.keepRest(out, isObject);
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    if constexpr (std::is_same_v<E, bool>) {
      // Its elements are not addressable; the document reading serves it.
      return false;
    } else {
      if (isObject) return false;
      out.clear();
      return forEachElement(c, [&] {
        E& element = out.emplace_back();
        if (c.peek() == 'n') return c.null();
        return readInto(c, element, flags);
      });
    }
  } else if constexpr (IsMap<T>::value) {
    using E = typename T::mapped_type;
    if (!isObject) return false;
    out.clear();
    return forEachMember(c, [&](std::string_view key) {
      E* element;
      if constexpr (std::is_same_v<T, OrderedMap<E>>) {
        if (!out.insert(std::string(key), E{})) return false;
        element = &std::prev(out.end())->second;
      } else {
        auto [at, inserted] = out.try_emplace(std::string(key));
        if (!inserted) return false;
        element = &at->second;
      }
      if (c.peek() == 'n') return c.null();
      return readInto(c, *element, flags);
    });
  } else if constexpr (Record<T>) {
    return isObject && RecordReading<T>::read(c, out);
  } else {
    return false;
  }
}

template <class T>
bool readInto(TextCursor& c, T& out, unsigned flags) {
  const char first = c.peek();
  if (first == '{' || first == '[') {
    c.advance();
    return readOpened(c, out, flags, first == '{');
  }
  Scalar value;
  return c.scalar(value) && readScalar(c, out, flags, value);
}

// Reads text (followed by NUL and padding) into out; false when reading gave up and out is to be
// thrown away.
template <class T>
bool readDirect(std::string_view text, T& out) {
  TextCursor c(text.data(), text.size());
  c.skipSpace();
  if (!readInto(c, out, None)) return false;
  c.skipSpace();
  return c.atEnd();
}

}  // namespace corvane::json::detail
