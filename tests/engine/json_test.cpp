/*
 * Pins down the text that records are written as and the records that text is read into, using
 * small structs whose jsonFields() gives each member its key. Writing tests compare against
 * expected text; reading tests check members, or that a json::ReadError comes and names the right
 * place. Round trips join the two by reading what was written and writing it again. The EnumNames
 * specialisations sit between the structs and the tests because they have to be declared before a
 * read or write first needs them. Tables of cases use SCOPED_TRACE so that a failure tells which
 * row it came from.
 */
#include "engine/json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace corvane;

namespace {

// Has no member called Unknown and starts at zero with Force, so it shows what a tolerant field
// falls back to when there is no such name.
enum class Element { Force, Fire, Freeze };
// The numbers have gaps and Unknown is neither first nor zero. A fallback to Unknown, 5, can thus
// be told from the default Happy, 1, and from a plain zero.
enum class Mood { Happy = 1, Unknown = 5, Sad = 9 };

struct Inner {
  std::optional<std::string> name;
  int count = 0;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("name", &Inner::name), json::field("count", &Inner::count));
  }
  bool operator==(const Inner&) const = default;
};

// Has no operator==, so tests compare whole records by the text they are written as.
struct Sample {
  std::optional<std::string> id;
  std::optional<std::string> klass;
  bool flag = false;
  int64_t stamp = 0;
  std::optional<int32_t> level;
  std::optional<double> ratio;
  std::optional<std::vector<std::string>> tags;
  std::optional<Inner> inner;
  std::optional<std::vector<Inner>> inners;
  std::optional<Element> element;
  std::optional<json::OrderedMap<std::string>> extra;
  std::optional<json::Raw> raw;
  // The order of this list is the order of the keys in the written text. Keys are free of the
  // member names, which is needed for "class", a reserved word in C++.
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("_id", &Sample::id), json::field("class", &Sample::klass),
                           json::field("flag", &Sample::flag), json::field("stamp", &Sample::stamp),
                           json::field("level", &Sample::level), json::field("ratio", &Sample::ratio),
                           json::field("tags", &Sample::tags), json::field("inner", &Sample::inner),
                           json::field("inners", &Sample::inners), json::field("element", &Sample::element),
                           json::field("extra", &Sample::extra), json::field("raw", &Sample::raw));
  }
};

struct Lenient {
  std::optional<int32_t> points;
  std::optional<double> ratio;
  // json::Lenient must stay qualified: the bare name means this struct.
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("points", &Lenient::points, json::Lenient),
                           json::field("ratio", &Lenient::ratio, json::Lenient));
  }
};

// Each field takes the EnumByName option, in three situations: an enumeration without Unknown, the
// same one as optional, and one with Unknown.
struct Converted {
  Element element = Element::Force;
  std::optional<Element> maybe;
  Mood mood = Mood::Happy;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("element", &Converted::element, json::EnumByName),
                           json::field("maybe", &Converted::maybe, json::EnumByName),
                           json::field("mood", &Converted::mood, json::EnumByName));
  }
};

}  // namespace

// The numbers are not positions in this list: Unknown is second here but has the value 5.
template <>
struct corvane::json::EnumNames<Mood> {
  static constexpr std::array<std::pair<std::string_view, Mood>, 3> names{
      {{"Happy", Mood::Happy}, {"Unknown", Mood::Unknown}, {"Sad", Mood::Sad}}};
};

template <>
struct corvane::json::EnumNames<Element> {
  static constexpr std::array<std::pair<std::string_view, Element>, 3> names{
      {{"Force", Element::Force}, {"Fire", Element::Fire}, {"Freeze", Element::Freeze}}};
};

namespace {

TEST(JsonWrite, CompactWritesAbsentAsNullInDeclarationOrder) {
  Sample s;
  s.id = "a1";
  s.flag = false;
  s.stamp = 1700000000123;
  // Members never set appear as null, and flag and stamp, which are not optional, appear with
  // their values.
  EXPECT_EQ(json::writeCompact(s),
            R"({"_id":"a1","class":null,"flag":false,"stamp":1700000000123,"level":null,"ratio":null,)"
            R"("tags":null,"inner":null,"inners":null,"element":null,"extra":null,"raw":null})");
}

TEST(JsonWrite, IndentedOmitsAbsentAndKeepsBooleansAndZeros) {
  Sample s;
  // An empty list is a value and not an absent one, so it must be written as [] while the unset
  // members vanish.
  s.tags = std::vector<std::string>{};
  s.inner = Inner{std::nullopt, 0};
  s.element = Element::Freeze;
  // The inner record loses its absent name but keeps count, since zero is not absence. The element
  // is written as 2, the number of Freeze, because its field lacks json::EnumByName.
  EXPECT_EQ(json::writeIndented(s),
            "{\n  \"flag\": false,\n  \"stamp\": 0,\n  \"tags\": [],\n  \"inner\": {\n    \"count\": 0\n  },\n"
            "  \"element\": 2\n}");
}

TEST(JsonWrite, NestedListsAndMapsKeepOrder) {
  Sample s;
  s.inners = std::vector<Inner>{{"x", 1}, {"y", 2}};
  // Given in the order z, a, so that a writer that sorted the keys would fail.
  s.extra = json::OrderedMap<std::string>{{"z", "1"}, {"a", "2"}};
  // The null inside must survive: a kept value is not stripped as an absent member would be.
  s.raw = json::Raw{R"({"k":[1,2,{"n":null}]})"};
  auto text = json::writeCompact(s);
  EXPECT_NE(text.find(R"("inners":[{"name":"x","count":1},{"name":"y","count":2}])"), std::string::npos);
  EXPECT_NE(text.find(R"("extra":{"z":"1","a":"2"})"), std::string::npos);
  EXPECT_NE(text.find(R"("raw":{"k":[1,2,{"n":null}]})"), std::string::npos);
}

TEST(JsonRead, RoundTripsBothForms) {
  // Sets every member, so no field is left out of the indented form and both forms carry the same
  // content.
  Sample s;
  s.id = "é-ü";
  s.klass = "launcher";
  s.flag = true;
  s.stamp = -5;
  s.level = 7;
  s.ratio = 0.25;
  s.tags = std::vector<std::string>{"a", "b"};
  s.inner = Inner{"n", 3};
  // Empty but present: a reader that took it for absent would make the second writing say null.
  s.inners = std::vector<Inner>{};
  s.element = Element::Fire;
  s.extra = json::OrderedMap<std::string>{{"q", "w"}};
  // Already in compact form, because the text read back from the indented form is expected to be
  // compact again.
  s.raw = json::Raw{R"([1,"two"])"};
  for (const auto& text : {json::writeCompact(s), json::writeIndented(s)}) {
    auto back = json::read<Sample>(text);
    EXPECT_EQ(json::writeCompact(back), json::writeCompact(s)) << text;
  }
}

// Absent is the expected value both for a key that is missing and for one given as null.
struct KeyCase {
  const char* text;
  std::optional<std::string> id;
  std::optional<std::string> klass;
};

TEST(JsonRead, KeysMatchExactlyFirstThenIgnoringCase) {
  // In the third row the inexact "_Id" comes first and the exact "_id" still wins, so the choice
  // does not depend on the order in the text. The fourth row also has an unknown key whose nested
  // value has to be passed over.
  const KeyCase cases[] = {
      {R"({"_id":"exact"})", "exact", std::nullopt},
      {R"({"_ID":"upper"})", "upper", std::nullopt},
      {R"({"_Id":"mixed","_id":"exact"})", "exact", std::nullopt},
      {R"({"CLASS":"c","unknown":{"deep":[1]}})", std::nullopt, "c"},
      {R"({"_id":null,"class":"k"})", std::nullopt, "k"},
      {R"({})", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto s = json::read<Sample>(c.text);
    EXPECT_EQ(s.id, c.id);
    EXPECT_EQ(s.klass, c.klass);
    // None of the rows gives this key, so a value here would mean that some other key was matched
    // to it.
    EXPECT_FALSE(s.tags.has_value());
  }
}

TEST(JsonRead, EnumsByNameOrNumber) {
  struct Case {
    const char* text;
    std::optional<Element> expected;
  };
  // The field has no json::EnumByName, yet both names, in any letter case, and numbers are read;
  // only writing gives the number.
  const Case cases[] = {{R"({"element":"FIRE"})", Element::Fire},
                        {R"({"element":"freeze"})", Element::Freeze},
                        {R"({"element":0})", Element::Force},
                        {R"({"element":2})", Element::Freeze},
                        {R"({"element":null})", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::read<Sample>(c.text).element, c.expected);
  }
}

TEST(JsonRead, WrongKindsAreErrorsNamingThePlace) {
  struct Case {
    const char* text;
    const char* where;
  };
  // Each row pairs a value that does not fit with the path its error must contain, where list
  // positions count from zero. 3000000000 is a whole number but above the int32_t limit of
  // 2147483647, and 3 and -1 lie just outside the numbers 0 to 2 of Element. The last row fails at
  // the root, whose path is the bare $.
  const Case cases[] = {
      {R"({"_id":{"a":1}})", "$._id"},         {R"({"flag":"true"})", "$.flag"},
      {R"({"stamp":"12"})", "$.stamp"},        {R"({"level":1.5})", "$.level"},
      {R"({"level":3000000000})", "$.level"},  {R"({"tags":"a"})", "$.tags"},
      {R"({"tags":["a",1]})", "$.tags[1]"},    {R"({"inners":[{"count":"x"}]})", "$.inners[0].count"},
      {R"({"element":"Water"})", "$.element"}, {R"({"element":3})", "$.element"},
      {R"({"element":-1})", "$.element"},      {R"([1,2])", "$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // EXPECT_THROW would not give access to the message, so the error is caught by hand and a
    // reading that gives none is reported as a failure.
    try {
      json::read<Sample>(c.text);
      ADD_FAILURE() << "no error";
    } catch (const json::ReadError& e) {
      // Looks for the path anywhere in the message, leaving the rest of the wording free.
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
}

TEST(JsonRead, TextThatIsNotJsonIsAnError) {
  // In turn: no text, no JSON, an object left open, a complete object with more behind it, and a
  // byte that never occurs in UTF-8.
  const std::string cases[] = {"", "not json", R"({"_id":"a")", R"({"_id":"a"} trailing)", "{\"_id\":\"\xff\"}"};
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_THROW(json::read<Sample>(text), json::ReadError);
  }
}

// A lone half of a surrogate pair is no character: read as it is, it would give a string that is
// not UTF-8, and whatever was written from the record could not be read again.
TEST(JsonRead, LoneSurrogateEscapesAreErrors) {
  struct Case {
    const char* name;
    std::string text;
  };
  // High halves run from D800 to DBFF and low ones from DC00 to DFFF, and only a high one directly
  // followed by a low one is a character. In the third row D41D lies below both ranges and is a
  // character by itself, which leaves DE80 alone. The rows with a key and a raw value matter
  // because neither ends up in a string member of the record.
  const Case cases[] = {
      {"lone low half", R"({"_id":"a\udc00b"})"},
      {"low before high", R"({"_id":"\ude80\ud83d"})"},
      {"plain then low", R"({"_id":"\ud41d\ude80"})"},
      {"lone high half", R"({"_id":"\ud800"})"},
      {"high then no low", R"({"_id":"\ud800\u0041"})"},
      {"in a key", R"({"\udfff":1})"},
      {"in a raw value", R"({"_id":"a","raw":["\udc01"]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(json::read<Sample>(c.text), json::ReadError);
    // A raw value is kept as text, yet its escapes have to be checked all the same.
    EXPECT_THROW(json::read<json::Raw>(c.text), json::ReadError);
  }
  // A well-formed pair stays a character.
  EXPECT_EQ(json::read<std::string>(R"("\ud83d\ude80")"), "\xF0\x9F\x9A\x80");
}

// Numbers written with many digits: each reads as the double nearest to it (zero below the
// smallest one), in a document and straight into a record alike.
TEST(JsonRead, LongNumbersReadAsTheNearestDouble) {
  struct Case {
    const char* name;
    std::string number;
    double expected;
  };
  const std::string zeros330(330, '0'), zeros700(700, '0'), zeros300(300, '0');
  // With 330 zeros after the point the first digit stands at 10^-331, below the smallest double of
  // about 4.9e-324, so the nearest one is zero. The negative row must keep its sign.
  // 18446744073709551616 is 2^64, one more than a uint64_t holds, and so can only be read as a
  // double.
  const Case cases[] = {
      {"below the smallest double, 330 zeros", "0." + zeros330 + "12297795982439701076", 0.0},
      {"below the smallest double, 700 zeros", "-0." + zeros700 + "12297795982439701076", -0.0},
      {"a subnormal double", "0." + zeros300 + "0000000000000000012345678901234567890", 1.2345678901234567e-318},
      {"small, 300 zeros", "0." + zeros300 + "12345678901234567890", 1.2345678901234568e-301},
      {"an integer past 2^64", "18446744073709551616", 18446744073709551616.0},
      {"many digits", "3.14159265358979323846264338327950288419716939937510", 3.141592653589793},
      {"an exponent far below", "1e-400", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = R"({"_id":"a","ratio":)" + c.number + "}";
    const auto read = json::read<Sample>(text);
    ASSERT_TRUE(read.ratio.has_value());
    EXPECT_EQ(*read.ratio, c.expected);
    // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(*read.ratio), std::signbit(c.expected));
    EXPECT_EQ(json::read<double>(c.number), c.expected);
    // The raw reading does not keep the digits as given: it must hold the same text the writer
    // makes for the expected double. The brackets are there to match the one-element list.
    EXPECT_EQ(json::read<json::Raw>("[" + c.number + "]").text, json::writeCompact(std::vector<double>{c.expected}));
  }
  // Too large is treated unlike too small: 1e400 is beyond the largest double, about 1.8e308, and
  // is refused rather than read as infinity.
  EXPECT_THROW(json::read<Sample>(R"({"_id":"a","ratio":1e400})"), json::ReadError);
  EXPECT_THROW(json::read<double>("-1" + std::string(400, '0')), json::ReadError);
}

TEST(JsonRead, DeepNestingIsRefusedNotAStackOverflow) {
  // Two million open brackets would exhaust the stack of a reader that called itself for each one
  // without a bound.
  const std::string deep(2000000, '[');
  EXPECT_THROW(json::read<Sample>(deep), json::ReadError);
  // Nesting of 200 is within the bound and must still be read.
  std::string ok = std::string(200, '[') + std::string(200, ']');
  EXPECT_NO_THROW(json::read<json::Raw>(ok));
  // The count 12 takes in the eleven characters of the object and the NUL after it. Without a
  // count the string would stop before the NUL and be a good document.
  const std::string withNul("{\"_id\":\"a\"}\0{", 12);
  EXPECT_THROW(json::read<Sample>(withNul), json::ReadError);
}

TEST(JsonRead, LenientNumbersReadAsAbsent) {
  struct Case {
    const char* text;
    std::optional<int32_t> points;
    std::optional<double> ratio;
  };
  // 99999999999 is a number but too large for int32_t, and it reads as absent just as a string or
  // true does. The ratio given as 1 has no fraction and still reads as 1.0.
  const Case cases[] = {{R"({"points":"12","ratio":"x"})", std::nullopt, std::nullopt},
                        {R"({"points":99999999999,"ratio":1})", std::nullopt, 1.0},
                        {R"({"points":12,"ratio":0.5})", 12, 0.5},
                        {R"({"points":true})", std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = json::read<Lenient>(c.text);
    EXPECT_EQ(v.points, c.points);
    EXPECT_EQ(v.ratio, c.ratio);
  }
}

TEST(JsonRead, PlainValuesAndContainers) {
  EXPECT_EQ(json::read<std::string>(R"("hi")"), "hi");
  // The extra parentheses keep the macro from taking the commas in the braces as separators
  // between its arguments.
  EXPECT_EQ(json::read<std::vector<int>>("[1,2,3]"), (std::vector<int>{1, 2, 3}));
  auto m = json::read<std::map<std::string, int>>(R"({"b":2,"a":1})");
  EXPECT_EQ(m.at("a"), 1);
  auto om = json::read<json::OrderedMap<int>>(R"({"b":2,"a":1})");
  // The text has b first; a sorted map would begin with a.
  EXPECT_EQ(om.begin()->first, "b");
}

TEST(JsonEnumConverter, ToleratesUnknownValues) {
  struct Case {
    const char* text;
    Element element;
    std::optional<Element> maybe;
    Mood mood;
  };
  // A value that matches nothing gives Force, the zero member, for a plain enumeration, absent for
  // an optional one, and Unknown where the names include it. Kinds that are neither string nor
  // number are treated the same way. Numbers that do name a member still count: 9 is Sad.
  const Case cases[] = {
      {R"({"element":"FIRE","maybe":"freeze","mood":"sad"})", Element::Fire, Element::Freeze, Mood::Sad},
      {R"({"element":7,"maybe":7,"mood":7})", Element::Force, std::nullopt, Mood::Unknown},
      {R"({"element":"","maybe":null,"mood":""})", Element::Force, std::nullopt, Mood::Unknown},
      {R"({"element":2,"maybe":1,"mood":9})", Element::Freeze, Element::Fire, Mood::Sad},
      {R"({"element":true,"maybe":[1],"mood":{"a":1}})", Element::Force, std::nullopt, Mood::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = json::read<Converted>(c.text);
    EXPECT_EQ(v.element, c.element);
    EXPECT_EQ(v.maybe, c.maybe);
    EXPECT_EQ(v.mood, c.mood);
  }
}

TEST(JsonEnumConverter, WritesNamesAndUnnamedValuesAsNumberText) {
  Converted v;
  v.element = Element::Freeze;
  // Mood has no member numbered 4, so the writer finds no name and must write the number, as a
  // string.
  v.mood = static_cast<Mood>(4);
  EXPECT_EQ(json::writeCompact(v), R"({"element":"Freeze","maybe":null,"mood":"4"})");
}

TEST(JsonTokens, CopyObjectsAndArraysOnly) {
  // The space after the colon is gone from the result, so the token is written anew and not handed
  // back as it was.
  EXPECT_EQ(json::tokenToObject(json::Raw{R"({"a": 1})"}).text, R"({"a":1})");
  EXPECT_EQ(json::tokenToArray(json::Raw{"[1, 2]"}).text, "[1,2]");
  // A well-formed value of the other kind is an error, not an empty result.
  EXPECT_THROW(json::tokenToObject(json::Raw{"[1]"}), json::ReadError);
  EXPECT_THROW(json::tokenToArray(json::Raw{R"({"a":1})"}), json::ReadError);
}

}  // namespace
