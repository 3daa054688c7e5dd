#pragma once
// How a record declares its JSON shape, once: a static jsonFields() listing (key, member) pairs in
// declaration order. Reading and both written forms come from that one list.
//
//   struct Point {
//     std::optional<int> x;
//     std::optional<std::string> label;
//     static constexpr auto jsonFields() {
//       return std::make_tuple(json::field("x", &Point::x), json::field("Label", &Point::label));
//     }
//   };
//
// Enumerations are read by name or by number and written as numbers; an enumeration names its
// values by specialising json::EnumNames. Absent values are written as null (compact form) or left
// out (indented form), except in fields marked NotOptional.
#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace corvane::json {

enum FieldFlags : unsigned {
  None = 0,
  // A number that arrives as another kind, or out of range, is read as absent instead of failing.
  Lenient = 1u << 0,
  // An enumeration read and written by name with the tolerant rules of CustomEnumConverter: no
  // match reads as absent (optional fields), else as the value named "Unknown", else the first
  // value; written as its name (a value without a name as its number, in text).
  EnumByName = 1u << 1,
  // A number or boolean that its record does not make optional, held in an optional only so that a
  // missing key stays visible to whoever reads it: when absent it is written as 0 (false), in both
  // written forms, as the saved file must hold every such value.
  NotOptional = 1u << 2,
};

template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  unsigned flags;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member, unsigned flags = None) {
  return {key, member, flags};
}

template <class T>
concept Record = requires {
  T::jsonFields();
};

// Specialise for an enumeration: static constexpr std::array<std::pair<std::string_view, E>, N> names.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::names;
};

// Any JSON value kept as its compact text: carried through unread, written back as it came.
struct Raw {
  std::string text;
  bool operator==(const Raw&) const = default;
};

}  // namespace corvane::json
