// The direct reading must come to exactly the record, or exactly the error, that the document
// reading comes to, whatever the text.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/json.h"

using namespace corvane;
using namespace std::string_literals;

namespace {

// The order gives Low, High and Unknown the numbers 0, 1 and 2, so a case such as "plainTone":2
// names a member by its number, while 7 and -1 name none.
enum class Tone { Low, High, Unknown };

}  // namespace

// The anonymous namespace is closed around this because a specialisation can only be declared in a
// namespace that encloses the template. It must also come before anything that reads or writes a
// Tone, or the general template would be picked first.
template <>
struct corvane::json::EnumNames<Tone> {
  // The count is written by hand: one larger than the list would still compile and add a pair with
  // an empty name and the value zero, which is Low.
  static constexpr std::array<std::pair<std::string_view, Tone>, 3> names{
      {{"Low", Tone::Low}, {"High", Tone::High}, {"Unknown", Tone::Unknown}}};
};

namespace {

// Nested by itself, in a list and in a map, so the same member rules are tried at each of those
// depths.
struct Leaf {
  std::optional<std::string> name;
  // Not zero by default: a null must still read as zero, as a document reads it.
  int32_t count = 7;
  // Takes a value of any kind and keeps it as JSON text.
  std::optional<json::Raw> raw;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("name", &Leaf::name), json::field("count", &Leaf::count),
                           json::field("raw", &Leaf::raw));
  }
  // Compares every member, so a difference in any one of them shows up as a disagreement between
  // the two readings.
  bool operator==(const Leaf&) const = default;
};

// Two keys that differ only in letter case: a document gives each the other's member when its own is missing.
struct Twins {
  std::optional<std::string> lower;
  std::optional<std::string> upper;
  // The keys are told apart by an exact match alone. The cases give only "id", only "ID", the
  // mixed "iD" that equals neither, and both together.
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &Twins::lower), json::field("ID", &Twins::upper));
  }
  bool operator==(const Twins&) const = default;
};

// Holds one member for each kind of value and each field option the readers treat differently. A
// new kind of member belongs here, in richRecord() and in the case list, or the two readings are
// not compared on it.
struct Rich {
  std::optional<std::string> text;
  bool flag = false;
  // Starts at 3 so that a reading that skips a null and one that writes zero leave different
  // values.
  int32_t small = 3;
  std::optional<int64_t> big;
  std::optional<uint64_t> huge;
  std::optional<double> ratio;
  // With json::Lenient a value that does not fit reads as absent instead of ending the reading
  // with an error.
  std::optional<int32_t> lenient;
  uint8_t byte = 0;
  // Starts at High, number 1, so a value left untouched is not mistaken for the zero member Low.
  Tone tone = Tone::High;
  std::optional<Tone> maybeTone;
  // Has no json::EnumByName, unlike the two above, so a name or number that matches no member is
  // an error here and is tolerated there.
  std::optional<Tone> plainTone;
  std::optional<std::vector<std::string>> tags;
  // The elements are optional themselves, so a null in the list can stay an empty slot rather than
  // become zero.
  std::optional<std::vector<std::optional<int32_t>>> slots;
  std::optional<std::vector<Leaf>> leaves;
  std::optional<Leaf> leaf;
  // Keeps the keys in the order of the text, where the std::map below sorts them.
  std::optional<json::OrderedMap<int32_t>> ordered;
  std::optional<std::map<std::string, Leaf>> sorted;
  std::optional<json::Raw> raw;
  std::vector<json::Raw> raws;
  // std::vector<bool> hands out proxies instead of bool references, so code that fills an element
  // through a reference cannot serve it as it serves the other lists.
  std::optional<std::vector<bool>> bits;
  std::optional<Twins> twins;
  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("text", &Rich::text), json::field("flag", &Rich::flag), json::field("small", &Rich::small),
        json::field("big", &Rich::big), json::field("huge", &Rich::huge), json::field("ratio", &Rich::ratio),
        json::field("lenient", &Rich::lenient, json::Lenient), json::field("byte", &Rich::byte),
        json::field("tone", &Rich::tone, json::EnumByName),
        json::field("maybeTone", &Rich::maybeTone, json::EnumByName), json::field("plainTone", &Rich::plainTone),
        json::field("tags", &Rich::tags), json::field("slots", &Rich::slots), json::field("leaves", &Rich::leaves),
        json::field("leaf", &Rich::leaf), json::field("ordered", &Rich::ordered), json::field("sorted", &Rich::sorted),
        json::field("raw", &Rich::raw), json::field("raws", &Rich::raws), json::field("bits", &Rich::bits),
        json::field("twins", &Rich::twins));
  }
  bool operator==(const Rich&) const = default;
};

// Holds either a value or an error message. Two failures are equal only when their messages are
// the same, so the readings must agree on the wording and place of an error too.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// T is named by the caller and the callable is deduced. Only json::ReadError becomes an outcome:
// another exception type leaves this function and fails the test that called it.
template <class T>
Outcome<T> outcome(auto&& read) {
  try {
    return {read(), {}};
  } catch (const json::ReadError& e) {
    return {std::nullopt, e.what()};
  }
}

template <class T>
std::string describe(const Outcome<T>& o) {
  return o.value ? "read " + json::writeCompact(*o.value) : "error: " + o.error;
}

// Empty when both readings agree, else what each came to.
template <class T>
std::string disagreement(std::string_view text) {
  // The reading under test, which may itself pass a text on to the document reading. Agreement
  // here therefore does not show which path was taken; readsDirectly() answers that.
  const auto direct = outcome<T>([&] { return json::read<T>(text); });
  // The reference: what this gives is by definition right, whether a value or an error.
  const auto throughDocument = outcome<T>([&] { return json::detail::readThroughDocument<T>(text); });
  if (direct == throughDocument) return {};
  return "direct " + describe(direct) + "; document " + describe(throughDocument);
}

// Whether the direct reading took the text on its own, without handing it to the document.
template <class T>
bool readsDirectly(std::string_view text) {
  // Must outlive the readDirect call, which works on a view into it.
  std::string padded;
  json::detail::copyPadded(text, padded);
  T out{};
  // The view covers the first text.size() bytes of the copy, so the padding behind them does not
  // count as text. The record filled in is dropped; only the verdict is returned.
  return json::detail::readDirect(std::string_view(padded.data(), text.size()), out);
}

// Sets every member but bits. That one stays absent, so the compact text carries it as null and
// the indented text leaves it out, and a reader has to cope with both.
Rich richRecord() {
  Rich r;
  r.text = "plain \"quoted\" back\\slash tab\t line\n bell\x07 \xC3\xA9 \xF0\x9F\x9A\x80 slash/";
  r.flag = true;
  r.small = -42;
  // This is -(2^53 + 1), which no double can hold: a reading that went through a double would end
  // in 992 instead of 993.
  r.big = -9007199254740993;
  // The largest uint64_t, 2^64 - 1, which does not fit a signed 64-bit integer.
  r.huge = 18446744073709551615ULL;
  r.ratio = 0.1;
  r.lenient = 12;
  r.byte = 255;
  r.tone = Tone::Low;
  r.maybeTone = Tone::High;
  r.plainTone = Tone::Unknown;
  // The length 10 counts the NUL and the six letters after it; without it the string would end
  // after "nul".
  r.tags = std::vector<std::string>{"", "a", std::string("nul\0inside", 10)};
  r.slots = std::vector<std::optional<int32_t>>{1, std::nullopt, -3};
  r.leaves = std::vector<Leaf>{{"one", 1, json::Raw{R"({"deep":[1,2.5,"x",null,true]})"}},
                               {std::nullopt, 0, std::nullopt}};
  r.leaf = Leaf{"solo", 9, json::Raw{"\"text\""}};
  // "z" stands before "a" so that sorting the keys would be noticed.
  r.ordered = json::OrderedMap<int32_t>{{"z", 1}, {"a", 2}};
  r.sorted = std::map<std::string, Leaf>{{"k", Leaf{"v", 2, json::Raw{"[]"}}}};
  r.raw = json::Raw{R"({"a":{"b":[[],{}]},"c":-0.0,"d":1e+300})"};
  r.raws = {json::Raw{"1"}, json::Raw{"{}"}};
  r.twins = Twins{"lower", "upper"};
  return r;
}

TEST(JsonDirectRead, TextsWeWriteAreReadWithoutTheDocument) {
  Rich r = richRecord();
  // The two forms differ in spacing and in how absent members appear, so each is tried.
  for (const std::string& text : {json::writeCompact(r), json::writeIndented(r)}) {
    SCOPED_TRACE(text);
    // Needed beside the comparison below, which would also hold if each text were quietly left to
    // the document.
    EXPECT_TRUE(readsDirectly<Rich>(text));
    EXPECT_EQ(json::read<Rich>(text), json::detail::readThroughDocument<Rich>(text));
  }
}

TEST(JsonDirectRead, AgreesWithTheDocumentOnEveryRule) {
  // The elements are std::string, not char pointers, so the case with a NUL inside keeps what
  // follows it. In the nesting cases the object adds one level to the brackets: 255 brackets make
  // 256 levels, 256 make 257. The case with 300 puts them under an unknown key, whose value is
  // skipped rather than stored.
  const std::string cases[] = {
      // Spacing, order, unknown keys of every kind.
      R"(  { "small" : 5 , "text":"t" }  )",
      "\t{\r\n\"flag\":true}\n",
      R"({"tone":"high","small":1})",
      R"({"zzz":{"a":[1,{"b":"\u00e9\"\\"}],"n":-1.5e-3},"yyy":[[],{},"s",true,false,null,0],"small":2})",
      // Keys matched only ignoring case, given twice, or twins.
      R"({"TEXT":"upper"})",
      R"({"text":"a","text":"b"})",
      R"({"Text":"ci","text":"exact"})",
      R"({"twins":{"id":"only lower"}})",
      R"({"twins":{"ID":"only upper"}})",
      R"({"twins":{"iD":"mixed"}})",
      R"({"twins":{"id":"a","ID":"b"}})",
      R"({"ordered":{"k":1,"k":2}})",
      R"({"sorted":{"k":{"count":1},"k":{"count":2}}})",
      // Nulls: absent, zero, or the value's own reading at the root.
      R"({"small":null,"flag":null,"tone":null,"leaf":{"count":null},"slots":[null,1],"tags":[null]})",
      R"({"leaves":[null,{"count":null}],"raws":[null],"sorted":{"k":null}})",
      "null",
      // Numbers.
      R"({"small":-0,"big":-9223372036854775808,"huge":18446744073709551615,"ratio":-0.0})",
      R"({"big":9223372036854775807,"huge":9223372036854775808,"ratio":1e400})",
      R"({"big":123456789012345678,"huge":1234567890123456789,"ratio":123456789012345678901234567890})",
      R"({"ratio":1E+2,"small":1e2,"byte":256})",
      R"({"ratio":5e-324,"lenient":2.5,"byte":-1})",
      R"({"small":01})",
      R"({"small":-})",
      R"({"small":1.})",
      R"({"small":.5})",
      R"({"small":+1})",
      R"({"small":2147483648})",
      R"({"lenient":{"a":1},"small":3})",
      R"({"lenient":[1],"small":3})",
      R"({"lenient":"7"})",
      R"({"small":"7"})",
      R"({"small":[7]})",
      // Enumerations.
      R"({"tone":"LOW","maybeTone":"high","plainTone":"unknown"})",
      R"({"tone":7,"maybeTone":7,"plainTone":2})",
      R"({"tone":"","maybeTone":"","plainTone":""})",
      R"({"tone":{"x":1},"maybeTone":[1],"plainTone":1})",
      R"({"tone":true,"maybeTone":1.0})",
      R"({"plainTone":"nope"})",
      R"({"plainTone":7})",
      R"({"plainTone":-1})",
      R"({"plainTone":7.5})",
      // Strings.
      R"({"text":"\"\\\/\b\f\n\r\t\u0000\u001f\u00e9\u20ac\ud83d\ude80"})",
      R"({"text":"lone high \ud800"})",
      R"({"text":"lone low \udc00"})",
      R"({"text":"high then other \ud800\u0041"})",
      R"({"text":"bad escape \x"})",
      R"({"text":"short hex \u12"})",
      "{\"text\":\"raw control \x01\"}",
      "{\"text\":\"raw control in a long string to be scanned in blocks \x1b and more\"}",
      "{\"text\":\"raw tab\t\"}",
      "{\"text\":\"unterminated",
      R"({"te\u0078t":"escaped key"})",
      // Kinds that do not fit.
      R"({"text":1})",
      R"({"flag":"true"})",
      R"({"tags":"a"})",
      R"({"tags":{"a":1}})",
      R"({"leaf":[1]})",
      R"({"ordered":[1]})",
      R"({"bits":[true,false,null]})",
      R"({"bits":[1]})",
      R"([1,2])",
      R"("text")",
      // Raw values keep any value in compact form.
      R"({"raw": [ 1 , { "a" : "b" } , 1.50 , -0 , 1E2 , "\u00e9" ] })",
      R"({"raw":"\u0041"})",
      R"({"raws":[true,false,null,{"x":[]}]})",
      // Text that is not JSON, or not one value.
      "",
      "   ",
      "{",
      "{}}",
      "{} {}",
      "{},",
      R"({"small":1,})",
      R"({,"small":1})",
      R"({"small" 1})",
      R"({"small":1 "flag":true})",
      R"({'small':1})",
      R"({small:1})",
      "[1,]",
      "[,1]",
      "tru",
      "nul",
      "nulll",
      "{\"text\":\"a\"}\0{}"s,
      "{\"text\":\"\xC3\"}",
      "{\"text\":\"\xC0\xAF\"}",
      "{\"text\":\"\xED\xA0\x80\"}",
      "{\"text\":\"\xF4\x90\x80\x80\"}",
      "{\"text\":\"\xF0\x9F\x9A",
      "{\"te\xFFxt\":1}",
      "{\xC3\xA9:1}",
      "\xEF\xBB\xBF{}",
      "{/*comment*/}",
      "[NaN]",
      "[Infinity]",
      // Nesting at and past the bound.
      R"({"raw":)" + std::string(255, '[') + std::string(255, ']') + "}",
      R"({"raw":)" + std::string(256, '[') + std::string(256, ']') + "}",
      R"({"zzz":)" + std::string(300, '[') + std::string(300, ']') + "}",
  };
  for (const auto& text : cases) {
    // An empty string means agreement, so a failure prints what both readings came to, followed by
    // the text.
    EXPECT_EQ(disagreement<Rich>(text), "") << text;
  }
}

TEST(JsonDirectRead, AgreesForPlainValuesAtTheRoot) {
  struct Case {
    std::string text;
    // Points to one instantiation of disagreement, which lets rows of a single table read as
    // different types.
    std::string (*check)(std::string_view);
  };
  // The same text is paired with several types on purpose: null is read as a string, a raw value,
  // a number and an optional enumeration, and one object is read into both kinds of map.
  const Case cases[] = {
      {R"("hi")", disagreement<std::string>},
      {"null", disagreement<std::string>},
      {"null", disagreement<json::Raw>},
      {" [ 1 , 2 ] ", disagreement<json::Raw>},
      {"[1,2,3]", disagreement<std::vector<int>>},
      {"[1,null,3]", disagreement<std::vector<int>>},
      {"[[1],[],null]", disagreement<std::vector<std::vector<int>>>},
      {R"({"b":2,"a":1})", disagreement<std::map<std::string, int>>},
      {R"({"b":2,"a":1})", disagreement<json::OrderedMap<int>>},
      {"5", disagreement<int32_t>},
      {"null", disagreement<int32_t>},
      {"5.5", disagreement<double>},
      {"true", disagreement<bool>},
      {"\"LOW\"", disagreement<Tone>},
      {"null", disagreement<std::optional<Tone>>},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.check(c.text), "") << c.text;
  }
}

// Every small damage to a text we write: cut short, a byte replaced, dropped or doubled.
TEST(JsonDirectRead, AgreesWithTheDocumentOnDamagedTexts) {
  Rich r = richRecord();
  // A shorter record keeps the work down, since each byte of the text gives 24 damaged texts and
  // each of those is read both ways.
  r.leaves->resize(1);
  r.sorted.reset();
  // RapidJSON's own conversion misbehaves (undefined behaviour) on integers past 2^64 and on a zero
  // with a large exponent, which a damaged 18446744073709551615 or 1e+300 would give.
  r.huge = 4000000000;
  r.raw = json::Raw{R"({"a":{"b":[[],{}]},"c":-0.0,"d":2.5})"};
  // The space at the end lets damage fall behind the closing brace as well, such as a second brace
  // there, and the last cut leaves exactly the whole record.
  const std::string base = json::writeCompact(r) + " ";
  // Twenty characters and a NUL: JSON punctuation, parts of numbers, white space, control
  // characters, and bytes that break UTF-8.
  const std::string replacements = "x\"\\,:{}[]0-.eE \t\x01\x1f\xC3\xFF"s + '\0';
  std::vector<std::string> failures;
  // Every text is compared, but only the first five failures are kept, so one broken rule does not
  // flood the output.
  auto check = [&](const std::string& text) {
    std::string why = disagreement<Rich>(text);
    if (!why.empty() && failures.size() < 5) failures.push_back(text + "\n  " + why);
  };
  for (std::size_t i = 0; i < base.size(); ++i) {
    check(base.substr(0, i));
    // At the last byte the second substr starts at size(), which is allowed and gives an empty
    // string.
    check(base.substr(0, i) + base.substr(i + 1));
    // The two parts overlap at i: for "abc" and i = 1 they are "ab" and "bc", giving "abbc".
    check(base.substr(0, i + 1) + base.substr(i));
    for (char c : replacements) {
      std::string text = base;
      text[i] = c;
      check(text);
    }
  }
  for (const auto& f : failures) ADD_FAILURE() << f;
}

TEST(JsonDirectRead, ReadInPlaceGivesTheTextBackUnchanged) {
  // The byte order mark takes three bytes, which is why the readings below start at offset 3.
  const std::string plain = "\xEF\xBB\xBF" + json::writeIndented(richRecord());
  // Its key matches a member only when case is ignored, and its value holds an escape.
  const std::string leftToDocument = "\xEF\xBB\xBF{\"TEXT\":\"x\\u00e9\"}";
  const std::string damaged = "\xEF\xBB\xBF{\"text\":";
  for (const std::string& original : {plain, leftToDocument, damaged}) {
    std::string text = original;
    // Receives the string itself and not a view, so the reading may work inside it; the next check
    // asks that every byte is back afterwards, even when the reading ended in an error.
    const auto read = outcome<Rich>([&] { return json::readInPlace<Rich>(text, 3); });
    EXPECT_EQ(text, original);
    EXPECT_EQ(read, outcome<Rich>([&] { return json::read<Rich>(std::string_view(original).substr(3)); })) << original;
  }
}

}  // namespace
