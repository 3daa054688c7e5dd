// The demo content pack must read into the records, survive a write and read unchanged, and give
// sensible answers to the queries the screens ask.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/models/catalog.h"

using namespace corvane;

namespace {

// The root comes from a macro that the build must define; without it this test does not compile.
const std::filesystem::path DEMO = std::filesystem::path(CORVANE_SOURCE_DIR) / "content" / "demo";

// Reads in binary mode so that line endings reach the parser as stored. A file that cannot be
// opened gives an empty string and no error, which is why SetUp checks that each one exists before
// it calls this.
std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// players.json lists whole player records; only their states are ours.
struct DemoPlayer {
  // Optional, so a record without a state still reads; a test that looks inside must first know it
  // is there.
  std::optional<PlayerState> state;
  static constexpr auto jsonFields() { return std::make_tuple(json::field("state", &DemoPlayer::state)); }
};

// The three files are parsed anew before each test, so no test can see changes made by another.
class DemoContent : public testing::Test {
 protected:
  void SetUp() override {
    // All three names are checked before anything is parsed. GTEST_SKIP returns from SetUp and
    // keeps the test body from running, so a checkout without the pack reports skipped tests, not
    // failed ones.
    for (const char* name : {"title-data.json", "catalog.json", "players.json"}) {
      if (!std::filesystem::exists(DEMO / name)) GTEST_SKIP() << "no demo content: " << name;
    }
    title = json::read<TitleData>(slurp(DEMO / "title-data.json"));
    catalog = json::read<Catalog>(slurp(DEMO / "catalog.json"));
    players = json::read<std::vector<DemoPlayer>>(slurp(DEMO / "players.json"));
  }

  // Compares written text, so the records need no equality operator. The value goes out and back
  // once through the compact form and once through the indented one, and both must end in the same
  // compact text. The two writers treat absent fields differently, as null or left out, so this
  // also shows that both spellings read alike.
  template <class T>
  static void expectStableRoundTrip(const T& value) {
    const std::string compact = json::writeCompact(value);
    EXPECT_EQ(json::writeCompact(json::read<T>(compact)), compact);
    EXPECT_EQ(json::writeCompact(json::read<T>(json::writeIndented(value))), compact);
  }

  TitleData title;
  Catalog catalog;
  std::vector<DemoPlayer> players;
};

TEST_F(DemoContent, RoundTripsUnchanged) {
  expectStableRoundTrip(title);
  expectStableRoundTrip(catalog);
  expectStableRoundTrip(players);
}

TEST_F(DemoContent, ConfigurationAnswers) {
  EXPECT_FALSE(title.currentLocale().empty());
  EXPECT_GT(title.getMaxPlayersPerDevice(), 0);
  EXPECT_GT(title.getArtifactSyncTTL(), 0);
  EXPECT_GT(title.getMaxAllowedPerksPerLevel(1000), 0);
  EXPECT_FALSE(title.getAvatarForegrounds().empty());
  EXPECT_FALSE(title.getAvatarBackgrounds().empty());
  EXPECT_TRUE(title.getActiveSeasonName());
  ASSERT_TRUE(title.levels && !title.levels->empty());
  // Starting from the smallest value lets the first level have any threshold. Equal neighbours
  // pass: 0, 100, 100 is accepted, while 0, 100, 50 fails at the third level.
  int64_t previous = INT64_MIN;
  for (const Level& level : *title.levels) {
    ASSERT_TRUE(level.minAmount);
    EXPECT_GE(*level.minAmount, previous) << "levels must ascend by minAmount";
    previous = *level.minAmount;
  }
  ASSERT_TRUE(title.textsMobileApp && !title.textsMobileApp->empty());
  for (const auto& entry : *title.textsMobileApp) {
    // Stops the test on a missing id, because the next line dereferences it.
    ASSERT_TRUE(entry.id);
    EXPECT_TRUE(title.getAppLocalizedText(*entry.id)) << *entry.id << " has no text in " << title.currentLocale();
  }
  for (const char* component : {"system", "playerId", "launcher", "mission"}) {
    EXPECT_TRUE(title.getStringByComponent(component)) << component;
  }
}

TEST_F(DemoContent, LevelRewardsAndComponentsNameCatalogItems) {
  // A null player is enough here, since only the catalog is searched.
  InventoryItemCompendium compendium(&catalog, nullptr);
  // An absent list is replaced by an empty one, so a level without rewards passes with nothing to
  // check.
  for (const Level& level : title.levels.value_or(std::vector<Level>{})) {
    for (const auto& reward : level.rewards.value_or(std::vector<std::string>{})) {
      EXPECT_TRUE(compendium.getItemById(reward)) << "level " << level.id.value_or(-1) << " rewards unknown " << reward;
    }
  }
  // The blaster code tables of item components look up catalog ids.
  for (const auto& component : title.stringComponents.value_or(std::vector<StringComponents>{})) {
    const std::string name = component.component.value_or("");
    // Chooses the components whose values are catalog ids. A name such as "perk01" matches by its
    // prefix and "launcherSkin" by its suffix, while "system" or "playerId" is skipped.
    const bool namesItems = name == "launcher" || name == "ultimate" || name == "elemental" || name == "mission" ||
                            name.starts_with("perk") || name.ends_with("Skin");
    if (!namesItems) continue;
    for (const auto& value : component.values.value_or(std::vector<ComponentValue>{})) {
      EXPECT_TRUE(value.value && compendium.getItemById(*value.value)) << name << " " << value.value.value_or("?");
      // The reverse lookup must give something other than "0". A missing value is looked up as
      // empty text, so this line can still run after the check above has failed.
      EXPECT_NE(component.getIDByValue(value.value.value_or("")), "0") << name;
    }
  }
}

TEST_F(DemoContent, PlayerAvatarsNameConfiguredAvatars) {
  // Testing id first matters: two absent optionals compare equal, so an avatar without an id would
  // otherwise match a player without one.
  auto has = [](const std::vector<AvatarData>& avatars, const std::optional<std::string>& id) {
    for (const auto& a : avatars) {
      if (id && a.id == id) return true;
    }
    return false;
  };
  for (const auto& player : players) {
    EXPECT_TRUE(has(title.getAvatarForegrounds(), player.state->getAvatarForegroundID(&title)))
        << player.state->playerId.value_or("?");
    EXPECT_TRUE(has(title.getAvatarBackgrounds(), player.state->getAvatarBackgroundID(&title)))
        << player.state->playerId.value_or("?");
  }
}

TEST_F(DemoContent, EveryPlayersCompendiumAnswers) {
  ASSERT_FALSE(players.empty());
  for (const auto& player : players) {
    ASSERT_TRUE(player.state);
    const PlayerState& state = *player.state;
    EXPECT_TRUE(state.getLastArtifactId()) << state.playerId.value_or("?");
    // No level may match the points; the view then uses level 0.
    const Level* level = title.getLevelForPoints(state.getTotalPoints());
    ProgressView view{level ? level->id.value_or(0) : 0, &title, std::nullopt};

    // The compendium is given this object's address, so it is declared first and thereby destroyed
    // last.
    CompendiumPlayer compendiumPlayer{&state, nullptr, nullptr};
    InventoryItemCompendium compendium(&catalog, &compendiumPlayer);
    // The list has one entry for each catalog item, owned or not.
    ASSERT_EQ(compendium.list.size(), catalog.size());
    for (const auto& item : compendium.list) {
      EXPECT_TRUE(item->getLocalizedName(view)) << item->getId();
      if (item->hasClass(ItemClass::MISSION)) {
        EXPECT_FALSE(MissionStatus::getMissionStatus(*item, view).empty());
      }
    }
    // Every non-hidden item the player owns shows art in its current state.
    for (const auto& item : compendium.list) {
      if (item->inventoryItem && !item->hasClass(ItemClass::ACTION)) {
        auto images = item->getImages(view);
        EXPECT_TRUE(images && !images->empty())
            << state.playerId.value_or("?") << " " << item->getId() << " state " << item->getCurrentStateId(view);
      }
    }
    for (auto cls : {PVuxCatalogItemClass::launcher, PVuxCatalogItemClass::perk, PVuxCatalogItemClass::mission}) {
      auto sorted = compendium.getListFilteredByClass(cls, true);
      // Starting at 1 compares each item with the one before it, so empty and single-item lists
      // pass. Equal orders are allowed, as in 1, 2, 2.
      for (std::size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_LE(sorted[i - 1]->catalogItem->getOrder(), sorted[i]->catalogItem->getOrder());
      }
    }
  }
}

}  // namespace
