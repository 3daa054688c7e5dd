// Our writer must make the very text RapidJSON's Writer and PrettyWriter make for the same values:
// files written before stay byte for byte what a save writes now.
#include <gtest/gtest.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/json.h"

using namespace corvane;
using namespace std::string_literals;

namespace {

// Has just the numbers 0 and 1, which leaves 7, used below, without a name.
enum class Shade { Dark, Light };

}  // namespace

template <>
struct corvane::json::EnumNames<Shade> {
  static constexpr std::array<std::pair<std::string_view, Shade>, 2> names{
      {{"Dark", Shade::Dark}, {"Light", Shade::Light}}};
};

namespace {

struct Item {
  std::optional<std::string> id;
  int64_t when = 0;
  std::optional<json::Raw> extra;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &Item::id), json::field("when", &Item::when),
                           json::field("extra", &Item::extra));
  }
};

// Brings together the kinds of members the writer has to lay out, so that a difference from
// RapidJSON in any of them shows in one comparison.
struct Everything {
  std::optional<std::string> text;
  bool flag = false;
  int32_t small = 0;
  int64_t big = 0;
  uint64_t huge = 0;
  std::optional<double> ratio;
  std::optional<Shade> shade;
  Shade named = Shade::Dark;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::vector<Item>> items;
  std::optional<std::vector<std::vector<int>>> grid;
  std::optional<json::OrderedMap<std::string>> ordered;
  std::optional<std::map<std::string, Item>> sorted;
  std::optional<json::Raw> raw;
  // No test sets it, so each record has at least one member that is null in compact text and
  // missing from indented text.
  std::optional<Item> absent;
  // One key contains quotation marks, because keys have to be escaped just as string values are.
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("text", &Everything::text), json::field("flag", &Everything::flag),
                           json::field("small", &Everything::small), json::field("big", &Everything::big),
                           json::field("huge", &Everything::huge), json::field("ratio", &Everything::ratio),
                           json::field("shade", &Everything::shade),
                           json::field("named", &Everything::named, json::EnumByName),
                           json::field("tags", &Everything::tags), json::field("items", &Everything::items),
                           json::field("grid", &Everything::grid), json::field("ordered", &Everything::ordered),
                           json::field("sorted", &Everything::sorted), json::field("with \"quote\"", &Everything::raw),
                           json::field("absent", &Everything::absent));
  }
};

// The same json::writeTo walks the record for either writer, so a difference in the text can only
// come from the writer and not from the order or choice of members. The last argument goes with
// the form: true leaves absent members out.
std::string withRapidJson(const Everything& value, bool indented) {
  rapidjson::StringBuffer buffer;
  if (indented) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    // PrettyWriter would indent by four spaces on its own; our indented form uses two.
    writer.SetIndent(' ', 2);
    json::writeTo(writer, value, true);
  } else {
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    json::writeTo(writer, value, false);
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

Everything everything() {
  Everything e;
  // Below 16 bytes each: RapidJSON's block scan of longer strings misses some control characters.
  e.text = "q\"b\\s/\b\f\n\r\t\x01";
  e.flag = true;
  e.small = std::numeric_limits<int32_t>::min();
  e.big = std::numeric_limits<int64_t>::min();
  e.huge = std::numeric_limits<uint64_t>::max();
  e.ratio = 0.1;
  e.shade = Shade::Light;
  // No member has the number 7, so this takes the path for values without a name.
  e.named = static_cast<Shade>(7);
  e.tags = std::vector<std::string>{"", "\xC3\xA9t\xC3\xA9", std::string("a\0b", 3),
                                    "a long plain string past one block of sixteen"};
  // The first kept value is spaced irregularly and has empty containers, so the writer has to lay
  // it out again in the form being written rather than copy it.
  e.items = std::vector<Item>{{"i1", 1768694407919, json::Raw{" { \"k\" : [ 1 , 2.50 , \"\\u00e9\" , { } , [ ] ] } "}},
                              {std::nullopt, -1, json::Raw{"\"plain\""}},
                              {"i3", 0, std::nullopt}};
  e.grid = std::vector<std::vector<int>>{{}, {1}, {2, 3}};
  e.ordered = json::OrderedMap<std::string>{{"z", "last"}, {"key \"quoted\"", "v"}, {"", "empty key"}};
  // Given as b, then a; std::map hands them over sorted, so a is written first.
  e.sorted = std::map<std::string, Item>{{"b", Item{"x", 2, json::Raw{"null"}}}, {"a", Item{}}};
  e.raw = json::Raw{"[[[{}]],1e300,-0.0,123456789.125,5e-324]"};
  return e;
}

TEST(JsonTextWriter, MakesTheSameTextAsRapidJson) {
  struct Case {
    const char* name;
    Everything value;
  };
  const Case cases[] = {{"every kind", everything()},
                        {"all absent", Everything{}},
                        {"doubles", [] {
                           Everything e;
                           // Equals -1.2345e-7, small enough to try the exponent form.
                           e.ratio = -1234.5e-10;
                           e.raw = json::Raw{"[0.30000000000000004,1.7976931348623157e308,100,1e21,1e-7]"};
                           return e;
                         }()}};
  for (const auto& c : cases) {
    EXPECT_EQ(json::writeCompact(c.value), withRapidJson(c.value, false)) << c.name;
    EXPECT_EQ(json::writeIndented(c.value), withRapidJson(c.value, true)) << c.name;
  }
}

TEST(JsonTextWriter, EscapesEveryControlCharacterWhereverItIs) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Twenty characters put what follows past the first block of sixteen, where a scan by blocks
  // could miss it.
  const std::string block(20, 'a');
  // The pieces are joined with + rather than written as one literal, since a hex escape takes in
  // every hex digit after it and would swallow the letters a of the block.
  const Case cases[] = {
      {"\x1a", R"("\u001A")"},
      {"\x1f", R"("\u001F")"},
      {block + "\x1a" + block, "\"" + block + "\\u001A" + block + "\""},
      {block + "\x1e\x1f" + block, "\"" + block + "\\u001E\\u001F" + block + "\""},
      {block + "\x01\x08\x0c" + block, "\"" + block + "\\u0001\\b\\f" + block + "\""},
      {block + "\"\\" + block, "\"" + block + "\\\"\\\\" + block + "\""},
      {std::string(1, '\0') + block, "\"\\u0000" + block + "\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::writeCompact(c.text), c.written);
    // The way back proves that the escapes stand for the original characters and not just for the
    // expected text.
    EXPECT_EQ(json::read<std::string>(c.written), c.text);
  }
}

class ChunkCollector : public json::TextSink {
 public:
  // Makes a string of its own from each chunk, so the collected text does not depend on the view
  // lasting beyond the call.
  void accept(std::string_view chunk) override { chunks.emplace_back(chunk); }
  std::vector<std::string> chunks;
};

TEST(JsonTextWriter, StreamedChunksMakeTheSameText) {
  Everything e = everything();
  // A compact item takes some 50 bytes, so 500 make about 25,000, or twelve chunks of 2048. That
  // is only a little over the ten asked for below: far fewer items would fail that check.
  for (int i = 0; i < 500; ++i)
    e.items->push_back(Item{"item-" + std::to_string(i), i, json::Raw{"[1, {\"a\": \"b\"}]"}});
  const std::size_t chunkSize = 2048;
  for (auto form : {json::TextWriter::Form::Compact, json::TextWriter::Form::Indented}) {
    ChunkCollector sink;
    std::string buffer;
    json::TextWriter writer(form, buffer, &sink, chunkSize);
    const bool indented = form == json::TextWriter::Form::Indented;
    json::writeTo(writer, e, indented);
    // Has to come before the chunks are joined, so that the end of the text has reached the sink.
    writer.finish();

    std::string whole;
    for (const auto& chunk : sink.chunks) whole += chunk;
    EXPECT_EQ(whole, indented ? json::writeIndented(e) : json::writeCompact(e));
    EXPECT_GT(sink.chunks.size(), 10U);
    // The size is an upper limit: chunks may be smaller, but none may exceed it.
    for (const auto& chunk : sink.chunks) EXPECT_LE(chunk.size(), chunkSize);
  }
}

TEST(JsonTextWriter, KeptValuesThatAreNotJsonAreErrors) {
  // An object left open, a comma with nothing after it, a byte that is not UTF-8, and two values
  // where one is allowed. Such text can be put into a json::Raw without complaint, so the error
  // comes when it is written.
  const char* texts[] = {"{", "[1,]", "\"\xFF\"", "1 2"};
  for (const char* text : texts) {
    Item item;
    item.extra = json::Raw{text};
    EXPECT_THROW(json::writeCompact(item), json::ReadError) << text;
    EXPECT_THROW(json::writeIndented(item), json::ReadError) << text;
  }
}

}  // namespace
