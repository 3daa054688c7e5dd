#pragma once
// How one JSON number, string or literal fills a field, in one place for both ways of reading
// (from a parsed document and straight from the parser's events).
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/json/ordered_map.h"
#include "engine/json/record.h"

namespace corvane::json {

// Texts nesting deeper than this are refused: every stage recurses once per level.
inline constexpr int MAX_NESTING = 256;

}  // namespace corvane::json

namespace corvane::json::detail {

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
inline constexpr bool IS_NUMBER = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// A number as the parser gives it: integers that fit int64 are Signed, larger ones Unsigned.
struct Number {
  enum Kind : uint8_t { Signed, Unsigned, Floating };
  Kind kind = Signed;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;

  static Number of(int64_t value) { return {Signed, value, 0, 0}; }
  static Number of(uint64_t value) {
    if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return of(static_cast<int64_t>(value));
    return {Unsigned, 0, value, 0};
  }
  static Number of(double value) { return {Floating, 0, 0, value}; }
  double asDouble() const {
    if (kind == Signed) return static_cast<double>(i);
    if (kind == Unsigned) return static_cast<double>(u);
    return d;
  }
};

// A value that is not an object or an array; Other stands for those two where a rule needs a kind.
struct Scalar {
  enum Kind : uint8_t { Null, Bool, Num, Str, Other };
  Kind kind = Null;
  bool boolean = false;
  Number number;
  std::string_view text;
};

// Whether the number fits T: a whole number in range for integers, any number for floating point.
template <class T>
bool numberFits(const Number& n, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    out = static_cast<T>(n.asDouble());
    return true;
  } else if (n.kind == Number::Signed) {
    if constexpr (std::is_signed_v<T>) {
      if (n.i >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
          n.i <= static_cast<int64_t>(std::numeric_limits<T>::max())) {
        out = static_cast<T>(n.i);
        return true;
      }
    } else if (n.i >= 0 && static_cast<uint64_t>(n.i) <= std::numeric_limits<T>::max()) {
      out = static_cast<T>(n.i);
      return true;
    }
  } else if (n.kind == Number::Unsigned) {
    if (n.u <= static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(n.u);
      return true;
    }
  } else {
    const double d = n.d;
    if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<T>::min()) &&
        d <= static_cast<double>(std::numeric_limits<T>::max())) {
      out = static_cast<T>(d);
      return true;
    }
  }
  return false;
}

template <class E>
bool enumNamed(std::string_view text, E& out) {
  for (const auto& [name, value] : EnumNames<E>::names) {
    if (equalsIgnoreCase(name, text)) {
      out = value;
      return true;
    }
  }
  return false;
}

// A number names a value only when the enumeration lists it; a cast would make up a value.
template <class E>
bool enumNumbered(const Number& n, E& out) {
  std::underlying_type_t<E> raw{};
  if (!numberFits(n, raw)) return false;
  if constexpr (NamedEnum<E>) {
    for (const auto& [name, value] : EnumNames<E>::names) {
      if (static_cast<std::underlying_type_t<E>>(value) == raw) {
        out = value;
        return true;
      }
    }
    return false;
  } else {
    out = static_cast<E>(raw);
    return true;
  }
}

// CustomEnumConverter's reading; returns false when an optional target should be absent.
template <class E>
bool enumTolerant(const Scalar& v, E& out, bool optionalTarget) {
  static_assert(NamedEnum<E>, "EnumByName needs json::EnumNames");
  const auto& names = EnumNames<E>::names;
  if (v.kind == Scalar::Str && !v.text.empty()) {
    if (enumNamed(v.text, out)) return true;
  } else if (v.kind == Scalar::Num && v.number.kind == Number::Signed) {
    for (const auto& [name, value] : names) {
      if (static_cast<int64_t>(value) == v.number.i) {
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

}  // namespace corvane::json::detail
