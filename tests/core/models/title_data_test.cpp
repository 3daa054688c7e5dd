/*
 * Checks how a JSON title document becomes a TitleData and what its query methods then answer. The
 * tests build small documents inline, pass them through readTitle, and look at the optional
 * fields, write the object back as JSON or call a query. Two kinds of bad data are kept apart: a
 * wrong structure makes the read throw, while an unusable number or an unknown enumeration value
 * in a list is dropped and the rest kept. Several queries depend on list order, so the order of
 * entries in the sample documents is part of what is tested.
 */
#include "core/models/title_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"

using namespace corvane;

namespace {

// A json::ReadError passes straight through to the caller. The result is returned by value, so
// tests that keep a pointer from a query hold the TitleData in a local first instead of chaining
// on the temporary.
TitleData readTitle(std::string_view text) { return json::read<TitleData>(text); }

TEST(TitleDataJson, DottedAndUpperCaseKeysSurviveARoundTrip) {
  const std::string text = R"({
    "activeSeason": {"id": "s1", "texts": [{"locale": "en-US", "name": "Frost", "welcomeMessage": {"title": "Hi"}}],
                     "dates": [{"type": "start", "month": 12, "day": 1}]},
    "images.avatars": [{"id": "01", "type": "foreground", "url": "fox"}],
    "levels.total_points": [{"id": 1, "minAmount": 100, "rewards": ["a"]}],
    "rewards.items": [{"id": "r", "reward": {"items": [{"id": "x", "repeat": "daily", "amount": 2}]},
                       "required": {"type": "any", "itemClasses": [{"id": "mission"}]}}],
    "texts.mobileApp": [{"id": "k", "texts": [{"locale": "en-US", "localization": "v"}]}],
    "texts.playerAssistanceTool": [{"id": "p", "texts": []}],
    "stringComponents.artifactSettings": [{"component": "system", "startIndex": 0, "length": 1,
                                           "values": [{"id": 7, "value": "x"}, {"id": "A", "value": "y"}]}],
    "leaderboards": [{"id": "lb", "isPrimary": true, "texts": [{"locale": "en-US", "name": "All"}]}],
    "nomenclatures": [{"locale": "en-US", "points": "pts"}],
    "timeZone": "UTC"
  })";
  TitleData title = readTitle(text);
  // These must be assertions that stop the test: the lines below dereference the optionals.
  ASSERT_TRUE(title.avatars && title.levels && title.rewards && title.textsMobileApp && title.stringComponents);
  EXPECT_EQ(title.avatars->at(0).type, AvatarType::foreground);
  EXPECT_EQ(title.rewards->at(0).reward->items->at(0).repeat, RepeatType::daily);
  EXPECT_EQ(title.rewards->at(0).required->itemClasses->at(0).id, ClassItem::mission);

  // The compact text is the reference for the comparisons below. The input itself cannot serve,
  // since it spells enumerations by name and they are written as numbers.
  const std::string compact = json::writeCompact(title);
  for (const char* key :
       {"\"images.avatars\":", "\"levels.total_points\":", "\"rewards.items\":", "\"texts.mobileApp\":",
        "\"texts.playerAssistanceTool\":", "\"stringComponents.artifactSettings\":"}) {
    // The opening quote and the colon in each search string make it match a whole key, so a nested
    // "images" object holding "avatars" would not pass.
    EXPECT_NE(compact.find(key), std::string::npos) << key;
  }
  // Enumerations go out as numbers and come back the same.
  EXPECT_NE(compact.find(R"("type":1,"url":"fox")"), std::string::npos);
  EXPECT_EQ(json::writeCompact(readTitle(compact)), compact);
  // Goes through the indented form as well, which shows that layout changes nothing in what is
  // read back.
  EXPECT_EQ(json::writeCompact(readTitle(json::writeIndented(title))), compact);
  // Component ids keep their JSON kind.
  EXPECT_NE(compact.find(R"({"id":7,"value":"x"},{"id":"A","value":"y"})"), std::string::npos);
}

TEST(TitleDataJson, AvatarsComeOnlyFromTheLiteralDottedKey) {
  // A nested "images" object counts as an unknown key, so the read succeeds and the field simply
  // stays absent.
  EXPECT_FALSE(readTitle(R"({"images": {"avatars": [{"id": "01", "type": 1}]}})").avatars);
  EXPECT_EQ(readTitle(R"({"images.avatars": [{"id": "01", "type": 1}]})").avatars->size(), 1u);
}

TEST(TitleDataJson, EnumerationsReadByNameInAnyCaseOrByNumber) {
  TitleData title = readTitle(R"({"images.avatars": [{"type": "foreground"}, {"type": 1}, {"type": "FOREGROUND"},
                                                     {"type": "background"}, {"type": 0}]})");
  // Counting per type also shows that no spelling was dropped as unknown: "foreground", 1 and
  // "FOREGROUND" make three, "background" and 0 make two.
  EXPECT_EQ(title.getAvatarForegrounds().size(), 3u);
  EXPECT_EQ(title.getAvatarBackgrounds().size(), 2u);
}

// One row of the table below. The name becomes part of the generated test name, so it must be
// unique and made of letters, digits or underscores.
struct BadInput {
  const char* name;
  const char* text;
  const char* errorMentions;  // nullptr: reads without error
};

class TitleDataBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(TitleDataBadInput, FailsAsAWholeOrReadsTheFieldAsAbsent) {
  const BadInput& c = GetParam();
  if (c.errorMentions) {
    // Catches json::ReadError alone, so an exception of another type escapes and fails the test.
    try {
      readTitle(c.text);
      // FAIL records the failure and returns from the test body, so the handler below does not run
      // after it.
      FAIL() << "expected a read error";
    } catch (const json::ReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.errorMentions), std::string::npos) << e.what();
    }
  } else {
    // Shows only that the read does not throw; LenientNumbersBecomeAbsent checks what such number
    // fields hold afterwards.
    EXPECT_NO_THROW(readTitle(c.text));
  }
}

// The expected fragments include the path from the document root, so an error must say where it
// arose: {"activeSeason": {"id": 3}} has to mention $.activeSeason.id. A number where a string
// belongs is an error, as is an object in place of a list, but text where a number belongs is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleDataBadInput,
    testing::Values(BadInput{"NotJson", "{\"locale\": ", "not valid"}, BadInput{"Empty", "", "empty"},
                    BadInput{"TopLevelArray", "[]", "expected an object"},
                    BadInput{"LocaleNumber", R"({"locale": 5})", "$.locale"},
                    BadInput{"TextsAsObject", R"({"texts.mobileApp": {}})", "$.texts.mobileApp"},
                    BadInput{"UnknownEnumNameInAList", R"({"images.avatars": [{"type": "sideways"}]})", nullptr},
                    BadInput{"NestedStringAsNumber", R"({"activeSeason": {"id": 3}})", "$.activeSeason.id"},
                    BadInput{"NumberAsText", R"({"levels.total_points": [{"id": "1", "minAmount": "100"}]})", nullptr},
                    BadInput{"NumberOutOfRange", R"({"limits": [{"playersPerMobileDevice": 1e30}]})", nullptr},
                    BadInput{"NullsAndUnknownKeys",
                             R"({"locale": null, "levels.total_points": null, "extra": {"x": 1}})", nullptr}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

// A value the server has added since this build costs the one list entry that holds it.
TEST(TitleDataJson, AnUnknownEnumerationValueSkipsTheEntryHoldingItWithAWarning) {
  // The avatarType text is pasted into the document as raw JSON, which is why the name carries its
  // own quotes and the number 7 has none.
  struct Case {
    const char* name;
    const char* avatarType;
    const char* warned;
  };
  const Case cases[] = {
      {"a new avatar type", R"("sideways")", R"("sideways")"},
      {"an avatar type number past the last", "7", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Created inside the loop and before the read, so it sees the warnings of this case alone and
    // the count of two below holds for each case.
    engine::LogCapture log;
    const TitleData title = readTitle(std::string(R"({"locale": "en-US", "images.avatars": [
        {"id": "01", "type": "foreground"}, {"id": "02", "type": )") +
                                      c.avatarType + R"(},
        {"id": "03", "type": "background"}],
        "activeSeason": {"id": "s1", "dates": [{"type": "begin", "month": 1}, {"type": "end", "month": 2}]}})");
    EXPECT_EQ(title.locale, "en-US") << "the rest of the configuration is kept";
    ASSERT_TRUE(title.avatars);
    // The bad entry leaves no gap: "03" stands third in the document but is at index 1 after the
    // read.
    ASSERT_EQ(title.avatars->size(), 2u);
    EXPECT_EQ(title.avatars->at(0).id, "01");
    EXPECT_EQ(title.avatars->at(1).id, "03");
    ASSERT_TRUE(title.activeSeason && title.activeSeason->dates);
    ASSERT_EQ(title.activeSeason->dates->size(), 1u) << "\"begin\" is no date type";
    EXPECT_EQ(title.activeSeason->dates->at(0).type, DateType::end);
    // One warning comes from the "begin" date and one from the avatar with id "02".
    const auto warnings = log.texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    // In the order the fields are read: the season comes before the avatars.
    EXPECT_NE(warnings[0].find("$.activeSeason.dates[0]"), std::string::npos) << warnings[0];
    // The index in the warning is the position in the document, not in the shortened list, and the
    // entry's id is added to help find it.
    EXPECT_NE(warnings[1].find(R"($.images.avatars[1] (id "02"))"), std::string::npos) << warnings[1];
    EXPECT_NE(warnings[1].find(c.warned), std::string::npos) << warnings[1];
  }
}

TEST(TitleDataJson, LenientNumbersBecomeAbsent) {
  // 1e30 is beyond the range of a 64-bit integer and "1" and "8" are text, so all three fields end
  // up absent without an error. The -5 is a readable integer and is kept, since the read does not
  // reject negative values. An absent device limit is then reported as 0.
  TitleData title = readTitle(R"({"levels.total_points": [{"id": "1", "minAmount": 1e30}],
                                  "limits": [{"playersPerMobileDevice": "8", "artifactSyncTTL": -5}]})");
  EXPECT_FALSE(title.levels->at(0).id);
  EXPECT_FALSE(title.levels->at(0).minAmount);
  EXPECT_FALSE(title.limits->at(0).playersPerMobileDevice);
  EXPECT_EQ(title.getMaxPlayersPerDevice(), 0);
  EXPECT_EQ(title.getArtifactSyncTTL(), -5);
}

// Supplies one set of texts under a chosen document locale, so that a lookup's result can differ
// by locale alone.
class TextLookup : public testing::Test {
 protected:
  // Has no outer braces, so that withLocale can append a locale before closing the object. The
  // second "greet" entry is there to show that the first one with an id wins.
  static constexpr const char* TEXTS = R"("texts.mobileApp": [
      {"id": "greet", "texts": [{"locale": "en-US", "localization": "Hello ${playerId}, ${playerId}!"},
                                {"locale": "es-ES", "localization": "Hola ${playerId}"}]},
      {"id": "only.english", "texts": [{"locale": "en-US", "localization": "English"}]},
      {"id": "greet", "texts": [{"locale": "en-US", "localization": "second entry"}]},
      {"id": "no.texts"}])";
  // A null locale leaves the key out entirely, which is how the default of en-US gets tested.
  TitleData withLocale(const char* locale) {
    std::string text = std::string("{") + TEXTS;
    if (locale) text += std::string(R"(, "locale": ")") + locale + "\"";
    return readTitle(text + "}");
  }
};

TEST_F(TextLookup, UsesTheDocumentLocaleWithoutFallback) {
  TitleData english = withLocale(nullptr);
  EXPECT_EQ(english.currentLocale(), "en-US");
  EXPECT_EQ(english.getAppLocalizedText("only.english"), "English");
  EXPECT_EQ(english.getAppLocalizedText("greet"), "Hello ${playerId}, ${playerId}!");

  TitleData spanish = withLocale("es-ES");
  EXPECT_EQ(spanish.getAppLocalizedText("greet"), "Hola ${playerId}");
  // The entry exists but has no es-ES text. The answer is empty and not the English text, so
  // callers have to handle a missing translation themselves.
  EXPECT_FALSE(spanish.getAppLocalizedText("only.english"));

  // Three different misses give the same empty answer: an entry without a texts list, an id that
  // is not there, and an id that differs only in case.
  EXPECT_FALSE(english.getAppLocalizedText("no.texts"));
  EXPECT_FALSE(english.getAppLocalizedText("missing"));
  EXPECT_FALSE(english.getAppLocalizedText("GREET"));
  EXPECT_FALSE(TitleData{}.getAppLocalizedText("greet"));
}

TEST_F(TextLookup, FillsEveryPlaceholderOnce) {
  TitleData english = withLocale(nullptr);
  // The replacement contains its own placeholder. Inserted text must not be scanned again, because
  // replacing until no placeholder is left would never end here.
  EXPECT_EQ(english.getAppLocalizedText("greet", {{"playerId", "${playerId}7"}}), "Hello ${playerId}7, ${playerId}7!");
  EXPECT_FALSE(english.getAppLocalizedText("missing", {{"playerId", "x"}}));

  struct Case {
    const char* text;
    TextReplacements replacements;
    const char* expected;
  };
  // Only a complete ${name} with a known name is replaced. Unknown names, a missing closing brace,
  // a bare $a, {a} and an empty ${} stay in the text as they are.
  const std::vector<Case> cases{
      {"${SEASONAL} board", {{"SEASONAL", "Frost"}}, "Frost board"},
      {"${a}${b}", {{"a", "1"}, {"b", "2"}}, "12"},
      {"${unknown} stays", {{"a", "1"}}, "${unknown} stays"},
      {"unclosed ${a", {{"a", "1"}}, "unclosed ${a"},
      {"$a {a} ${}", {{"a", "1"}}, "$a {a} ${}"},
      {"", {{"a", "1"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fillPlaceholders(c.text, c.replacements), c.expected) << c.text;
}

TEST(TitleDataQueries, ActiveSeasonAndNamePrefixes) {
  TitleData title = readTitle(R"({"locale": "es-ES",
      "activeSeason": {"texts": [{"locale": "en-US", "name": "Frost"}, {"locale": "es-ES", "name": "Escarcha"},
                                 {"locale": "es-ES", "name": "second"}]},
      "defaultPlayerNamePrefixes": [{"locale": "en-US", "prefixes": ["Blaze", "Nova"]}, {"locale": "es-ES"}]})");
  // Two es-ES entries exist and the first one wins, so "second" is never returned.
  EXPECT_EQ(title.getActiveSeasonName(), "Escarcha");
  EXPECT_EQ(title.activeSeason->getActiveSeasonLocalizedName("en-US"), "Frost");
  EXPECT_FALSE(title.activeSeason->getActiveSeasonTexts("fr-FR"));
  ASSERT_TRUE(title.getLocalizedPlayerNamePrefixes("en-US"));
  EXPECT_EQ(*title.getLocalizedPlayerNamePrefixes("en-US"), (std::vector<std::string>{"Blaze", "Nova"}));
  // There is an es-ES entry, but it has no prefixes list, and that reads as absent too.
  EXPECT_FALSE(title.getLocalizedPlayerNamePrefixes("es-ES"));
  EXPECT_FALSE(TitleData{}.getActiveSeasonName());
}

TEST(TitleDataQueries, Levels) {
  // The ids are out of order and id 1 appears twice on purpose; the expected levels below depend
  // on exactly this order.
  TitleData title = readTitle(R"({"levels.total_points": [
      {"id": 0, "minAmount": 0}, {"id": 1, "minAmount": 100, "rewards": ["a"]}, {"id": 3, "minAmount": 300},
      {"id": 2, "minAmount": 250, "rewards": ["b"]}, {"id": 1, "minAmount": 999}]})");
  struct Case {
    int64_t points;
    int64_t level;
  };
  // The walk stops at the first level out of reach even when a later one is lower.
  for (const Case& c : std::vector<Case>{{-5, 0}, {0, 0}, {99, 0}, {100, 1}, {260, 1}, {299, 1}, {300, 2}, {5000, 1}}) {
    // With 260 points, levels 0 and 1 are in reach and level 3 at 300 ends the walk, so level 2 at
    // 250 is not considered and the answer is 1. With 300 points the walk passes levels 3 and 2
    // and stops at 999, giving 2. With 5000 it reaches the last entry, whose id is 1. At -5
    // nothing is in reach, yet level 0 is returned.
    const Level* level = title.getLevelForPoints(c.points);
    ASSERT_TRUE(level) << c.points;
    EXPECT_EQ(level->id, c.level) << c.points;
  }
  // The first entry with id 1 is found, so the amount is 100 and not the 999 of the later
  // duplicate.
  EXPECT_EQ(title.getLevelDetail(1)->minAmount, 100);
  EXPECT_FALSE(title.getLevelDetail(7));

  // Without a level 0 in the list, points below the first threshold give no level at all.
  TitleData noZero = readTitle(R"({"levels.total_points": [{"id": 1, "minAmount": 100}]})");
  EXPECT_FALSE(noZero.getLevelForPoints(50));
  EXPECT_FALSE(TitleData{}.getLevelForPoints(50));
  EXPECT_FALSE(readTitle(R"({"levels.total_points": []})").getLevelForPoints(50));
}

TEST(TitleDataQueries, LevelRewardsUpToTheLevel) {
  // The walk ends at the first level above the one asked for. For level 2 it passes level 1 and
  // stops at level 3, so "b" is not found although its own level is 2; for level 3 nothing stops
  // it and "b" counts.
  TitleData title = readTitle(R"({"levels.total_points": [
      {"id": 1, "rewards": ["a"]}, {"id": 3, "rewards": ["c"]}, {"id": 2, "rewards": ["b"]}]})");
  struct Case {
    const char* item;
    int64_t level;
    bool rewarded;
  };
  for (const Case& c : std::vector<Case>{{"a", 0, false},
                                         {"a", 1, true},
                                         {"c", 2, false},
                                         {"c", 3, true},
                                         {"b", 2, false},  // behind level 3 in the list
                                         {"b", 3, true},
                                         {"z", 9, false}}) {
    EXPECT_EQ(title.isRewardedUpToLevel(c.item, c.level), c.rewarded) << c.item << "@" << c.level;
  }
  EXPECT_FALSE(TitleData{}.isRewardedUpToLevel("a", 5));
}

TEST(TitleDataQueries, PerksPerLevelAndLimits) {
  TitleData title = readTitle(R"({"limits": [
      {"playersPerMobileDevice": 8, "artifactSyncTTL": 300,
       "perksPerPlayerLevel": [{"minLevel": 1, "limit": 1}, {"minLevel": 5, "limit": 2}, {"minLevel": 10, "limit": 3}]},
      {"playersPerMobileDevice": 2}]})");
  // Only the first limits entry is used, so the 2 in the second entry has no effect.
  EXPECT_EQ(title.getMaxPlayersPerDevice(), 8);
  EXPECT_EQ(title.getArtifactSyncTTL(), 300);
  struct Case {
    int64_t in;
    int64_t perks;
    int64_t minLevel;
  };
  // The same input serves as a player level and as a number of perks. For 2, a level 2 player may
  // have 1 perk, while having 2 perks takes level 5. For 4, the level still allows 1 perk, but no
  // entry grants 4, so the minimum level is 0.
  for (const Case& c :
       std::vector<Case>{{0, 0, 1}, {1, 1, 1}, {2, 1, 5}, {4, 1, 0}, {5, 2, 0}, {7, 2, 0}, {10, 3, 0}, {99, 3, 0}}) {
    EXPECT_EQ(title.getMaxAllowedPerksPerLevel(c.in), c.perks) << "level " << c.in;
    EXPECT_EQ(title.getMinimumLevelForMaxAllowedPerks(c.in), c.minLevel) << "limit " << c.in;
  }
  // Three ways for the limits to be missing: no key, an empty list, and an entry without fields.
  // All of them give 0.
  for (const char* text : {"{}", R"({"limits": []})", R"({"limits": [{}]})"}) {
    TitleData empty = readTitle(text);
    EXPECT_EQ(empty.getMaxPlayersPerDevice(), 0) << text;
    EXPECT_EQ(empty.getMaxAllowedPerksPerLevel(5), 0) << text;
    EXPECT_EQ(empty.getMinimumLevelForMaxAllowedPerks(1), 0) << text;
    EXPECT_EQ(empty.getArtifactSyncTTL(), 0) << text;
  }
}

TEST(TitleDataQueries, StringComponents) {
  TitleData title = readTitle(R"({"stringComponents.artifactSettings": [
      {"component": "launcher", "values": [{"id": 3, "value": "launcherGeneral"}, {"id": 4, "value": "launcherGeneral"},
                                           {"id": "F", "value": "fart"}, {"value": "noId"}, {"id": null, "value": "nullId"}]},
      {"component": "playerId", "values": [{"id": "hex", "value": "hexadecimal"}]}]})");
  const StringComponents* launcher = title.getStringByComponent("launcher");
  ASSERT_TRUE(launcher);
  // Two values match and the first id is returned. Ids come back as text even when the JSON holds
  // a number, so 3 becomes "3".
  EXPECT_EQ(launcher->getIDByValue("launcherGeneral"), "3");
  EXPECT_EQ(launcher->getIDByValue("fart"), "F");
  // "0" is the answer for an entry without an id, for a null id and for a value that is not
  // listed, so the result does not tell these apart.
  EXPECT_EQ(launcher->getIDByValue("noId"), "0");
  EXPECT_EQ(launcher->getIDByValue("nullId"), "0");
  EXPECT_EQ(launcher->getIDByValue("unknown"), "0");
  EXPECT_EQ(StringComponents{}.getIDByValue("x"), "0");
  EXPECT_FALSE(title.getStringByComponent("Launcher"));
  EXPECT_FALSE(TitleData{}.getStringByComponent("launcher"));
}

TEST(TitleDataQueries, Avatars) {
  TitleData title = readTitle(R"({"images.avatars": [
      {"id": "10", "type": "background", "url": "sky"}, {"id": "01", "type": "foreground", "url": "fox"},
      {"id": "02", "type": 1, "url": "owl"}, {"id": "99", "url": "typeless"}]})");
  auto foregrounds = title.getAvatarForegrounds();
  ASSERT_EQ(foregrounds.size(), 2u);
  // The result keeps document order, and the entry that gives its type as the number 1 counts as a
  // foreground like the named one.
  EXPECT_EQ(foregrounds[0].id, "01");
  EXPECT_EQ(foregrounds[1].id, "02");
  EXPECT_EQ(foregrounds[0].getIcon(), "Avatars/Foreground/fox");
  EXPECT_EQ(title.getAvatarBackgrounds().at(0).getIcon(), "Avatars/Background/sky");
  // The folder in the icon path comes from the type, so an avatar without one has no icon even
  // though it has a url.
  EXPECT_FALSE(title.avatars->at(3).getIcon());
  EXPECT_TRUE(readTitle(R"({"images.avatars": [{"type": 0}]})").getAvatarForegrounds().empty());
  EXPECT_TRUE(TitleData{}.getAvatarBackgrounds().empty());
  EXPECT_FALSE(TitleData{}.getFirstAvatar(AvatarType::foreground));
}

}  // namespace
