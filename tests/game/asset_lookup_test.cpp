/*
 * Sprites, sounds, item art addresses and screen texts are looked up here in small data sets.
 * AssetLookupTest writes a temporary asset tree with a manifest, points the shared AssetSystem at
 * it and checks how AssetAddressHelper fills its sprite cache, falls back to a placeholder and
 * drops results that come too late. Loads complete over later turns of the runtime, so tests keep
 * the returned handle and run until it is done. ItemArtTest uses the local game data for the
 * address, language and text lookups.
 */
#include <gtest/gtest.h>

#include "engine/assets/asset_files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/localization.h"
#include "game/local_fixture.h"

namespace corvane::game {
namespace {

using engine::AssetSystem;
using testing::pngBytes;
using testing::wavBytes;
using testing::writeFile;

// The asset root, the sprite cache, the preload list and the placeholder are shared by the whole
// process. SetUp resets them and TearDown clears them again, or a test would find the sprites of
// the one before.
class AssetLookupTest : public testing::RuntimeFixture {
 protected:
  std::filesystem::path root = dataDir.path() / "assets";
  // Read while the fixture is constructed, before SetUp sets the new root, so it holds the root to
  // go back to.
  std::filesystem::path previousRoot = AssetSystem::instance().root();
  engine::SpritePtr placeholder = std::make_shared<engine::Sprite>(engine::Sprite{"Placeholder", "placeholder", 1, 1});

  // Image sizes act as labels: two files are both called launcherGeneral, one 64 wide in Launchers
  // and one 8 wide in Other, so the width of a cached sprite tells which file it came from.
  void SetUp() override {
    writeFile(root / "Art/Sprites/Launchers/launcherGeneral.png", pngBytes(64, 64));
    writeFile(root / "Art/Sprites/Launchers/launcherGeneral_thumb.png", pngBytes(32, 32));
    writeFile(root / "Art/Sprites/Skins/skinCoralReef.png", pngBytes(16, 16));
    writeFile(root / "Art/Sprites/Other/launcherGeneral.png", pngBytes(8, 8));
    writeFile(root / "Art/Audio/AudioClips/SFX/Open.wav", wavBytes(1, 22050, 100));
    writeFile(root / "manifest.json", R"({"labels": {
        "Items": ["Art/Sprites/Launchers/launcherGeneral.png", "Art/Sprites/Other/launcherGeneral.png",
                  "Art/Sprites/Launchers/launcherGeneral_thumb.png"],
        "Skins": ["Art/Sprites/Skins/skinCoralReef.png"]}})");
    AssetSystem::instance().setRoot(root);
    AssetAddressHelper::preloadedSprites().clear();
    AssetAddressHelper::preLoadingTasks().clear();
    AssetAddressHelper::PreloadTaskHashCode() = 0;
    AssetAddressHelper::AssignPlaceholderSprite(placeholder);
  }
  void TearDown() override {
    AssetAddressHelper::preloadedSprites().clear();
    AssetAddressHelper::preLoadingTasks().clear();
    AssetAddressHelper::AssignPlaceholderSprite(nullptr);
    AssetSystem::instance().setRoot(previousRoot);
  }
  engine::Image& newImage() { return runtime.scenes().createObject("image").addComponent<engine::Image>(); }
  bool settled(const engine::SpriteLabelLoad& load) {
    return runUntil([&] { return load.isDone(); }, 100);
  }
};

TEST_F(AssetLookupTest, PreloadedSpriteIsShownAtOnceByItsName) {
  auto preload = AssetAddressHelper::PreloadSpritesWithLabel("Items", true);
  EXPECT_EQ(AssetAddressHelper::PreloadTaskHashCode(), preload.id());
  EXPECT_FALSE(AssetAddressHelper::ArePreloadedAssetsReady());
  ASSERT_TRUE(settled(preload));
  EXPECT_TRUE(AssetAddressHelper::ArePreloadedAssetsReady());
  const auto& cache = AssetAddressHelper::preloadedSprites();
  // The label lists three files, but the cache is keyed by the bare name: the two launcherGeneral
  // files share one entry, and launcherGeneral_thumb is the other. The file of width 64 comes
  // first in the manifest.
  ASSERT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.at("launcherGeneral")->width, 64u) << "the first sprite of a name wins";

  auto& image = newImage();
  auto load = AssetAddressHelper::AssignSpriteFromAddressable("Launchers/launcherGeneral", image);
  EXPECT_FALSE(load.valid()) << "no load for a cache hit";
  EXPECT_EQ(image.sprite, cache.at("launcherGeneral"));
  // The key's folder plays no part in the cache lookup: only the name after the last "/".
  auto& other = newImage();
  AssetAddressHelper::AssignSpriteFromAddressable("Trophies/launcherGeneral", other);
  EXPECT_EQ(other.sprite, cache.at("launcherGeneral"));
}

TEST_F(AssetLookupTest, UncachedSpriteIsLoadedFromTheSpritesFolder) {
  auto& image = newImage();
  auto load = AssetAddressHelper::AssignSpriteFromAddressable("Skins/skinCoralReef", image);
  ASSERT_TRUE(load.valid());
  EXPECT_FALSE(image.sprite);
  ASSERT_TRUE(runUntil([&] { return load.isDone(); }, 100));
  ASSERT_TRUE(image.sprite);
  // The key is placed between the sprites folder and the extension: Skins/skinCoralReef gives
  // Art/Sprites/Skins/skinCoralReef.png.
  EXPECT_EQ(image.sprite->address, "Art/Sprites/Skins/skinCoralReef.png");
}

TEST_F(AssetLookupTest, FailedLoadsShowThePlaceholder) {
  // The last two keys name an existing file except for the leading slash or the backslash, so they
  // fail for their form. A key that climbs out of the folder ends the same way as a missing file:
  // a failed load and the placeholder.
  const char* keys[] = {"Skins/missing", "../../../../etc/hostname", "/Launchers/launcherGeneral",
                        "Launchers\\launcherGeneral"};
  engine::LogCapture quiet;
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    auto& image = newImage();
    auto load = AssetAddressHelper::AssignSpriteFromAddressable(key, image);
    ASSERT_TRUE(runUntil([&] { return load.isDone(); }, 100));
    EXPECT_EQ(load.status(), engine::AssetStatus::Failed);
    EXPECT_EQ(image.sprite, placeholder);
  }
}

TEST_F(AssetLookupTest, ALoadFinishingAfterANewerAssignmentToItsImageIsDropped) {
  // Read over several turns: it finishes after anything small started later.
  writeFile(root / "Art/Sprites/Avatars/slow.png", pngBytes(8, 8, 1024 * 1024));
  auto preload = AssetAddressHelper::PreloadSpritesWithLabel("Items", false);
  ASSERT_TRUE(settled(preload));
  const auto cached = AssetAddressHelper::preloadedSprites().at("launcherGeneral");
  struct Case {
    const char* name;
    const char* newer;
    std::string shown;
  };
  const Case cases[] = {
      {"a newer load that finished first", "Skins/skinCoralReef", "Art/Sprites/Skins/skinCoralReef.png"},
      {"a newer sprite from the preloaded ones", "Launchers/launcherGeneral", cached->address},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& image = newImage();
    auto older = AssetAddressHelper::AssignSpriteFromAddressable("Avatars/slow", image);
    auto newer = AssetAddressHelper::AssignSpriteFromAddressable(c.newer, image);
    // The second case is a cache hit and gives back an invalid handle, so valid() is asked before
    // isDone().
    ASSERT_TRUE(runUntil([&] { return older.isDone() && (!newer.valid() || newer.isDone()); }, 200));
    // The older load has to succeed, or the test would not show that a finished sprite was dropped
    // in favour of the newer one.
    ASSERT_TRUE(older.succeeded());
    ASSERT_TRUE(image.sprite);
    EXPECT_EQ(image.sprite->address, c.shown);
  }
}

TEST_F(AssetLookupTest, ALoadFinishingAfterItsImageIsGoneTouchesNothing) {
  auto& object = runtime.scenes().createObject("short-lived");
  auto& image = object.addComponent<engine::Image>();
  auto load = AssetAddressHelper::AssignSpriteFromAddressable("Skins/skinCoralReef", image);
  // The load is still under way here. `image` refers to a destroyed component from now on and must
  // not be used; the handle stays usable and the load still succeeds.
  runtime.scenes().destroy(object);
  ASSERT_TRUE(runUntil([&] { return load.isDone(); }, 100));
  EXPECT_TRUE(load.succeeded());
}

TEST_F(AssetLookupTest, PreloadReadinessCountsOnlyTheLoadsAddedForStartUp) {
  EXPECT_TRUE(AssetAddressHelper::ArePreloadedAssetsReady()) << "no start-up label: ready";
  auto counted = AssetAddressHelper::PreloadSpritesWithLabel("Skins", true);
  auto background = AssetAddressHelper::PreloadSpritesWithLabel("Items", false);
  EXPECT_EQ(AssetAddressHelper::PreloadTaskHashCode(), background.id());
  EXPECT_NE(counted.id(), background.id());
  ASSERT_TRUE(settled(counted));
  ASSERT_TRUE(settled(background));
  EXPECT_TRUE(AssetAddressHelper::ArePreloadedAssetsReady());
  EXPECT_TRUE(AssetAddressHelper::FailedPreloads().empty());
  // Starting a preload clears the cache, but both starts came before either load ended, so nothing
  // was lost: two names from Items and one from Skins make 3. The NoSuchLabel preload below starts
  // later and does wipe them.
  EXPECT_EQ(AssetAddressHelper::preloadedSprites().size(), 3u) << "loads started together all fill the cache";

  engine::LogCapture quiet;
  auto missing = AssetAddressHelper::PreloadSpritesWithLabel("NoSuchLabel", true);
  EXPECT_FALSE(AssetAddressHelper::ArePreloadedAssetsReady()) << "a counted preload under way";
  ASSERT_TRUE(settled(missing));
  EXPECT_TRUE(AssetAddressHelper::ArePreloadedAssetsReady()) << "a failed start-up preload is over, not waited for";
  const auto failures = AssetAddressHelper::FailedPreloads();
  ASSERT_EQ(failures.size(), 1u) << "and it is reported";
  EXPECT_NE(failures[0].find("NoSuchLabel"), std::string::npos) << failures[0];
  EXPECT_TRUE(AssetAddressHelper::preloadedSprites().empty()) << "each preload empties the cache first";
}

TEST_F(AssetLookupTest, SoundsPlayOnceLoadedAndFailedSoundsAreReported) {
  auto& source = runtime.scenes().createObject("audio").addComponent<engine::AudioSource>();
  auto load = AssetAddressHelper::AssignAudioClipFromAddressable("SFX/Open", source, true);
  ASSERT_TRUE(runUntil([&] { return load.isDone(); }, 100));
  ASSERT_TRUE(source.clip);
  EXPECT_EQ(source.clip->address, "Art/Audio/AudioClips/SFX/Open.wav");
  EXPECT_EQ(source.timesPlayed(), 1);

  auto& quietSource = runtime.scenes().createObject("audio2").addComponent<engine::AudioSource>();
  auto silent = AssetAddressHelper::AssignAudioClipFromAddressable("SFX/Open", quietSource, false);
  engine::LogCapture log;
  // This load fails on the source that also receives the good clip: the clip must stay, nothing
  // may play although playing was asked for, and one error is logged.
  auto failed = AssetAddressHelper::AssignAudioClipFromAddressable("SFX/Missing", quietSource, true);
  ASSERT_TRUE(runUntil([&] { return silent.isDone() && failed.isDone(); }, 100));
  EXPECT_TRUE(quietSource.clip);
  EXPECT_EQ(quietSource.timesPlayed(), 0);
  EXPECT_EQ(log.texts(engine::LogLevel::Error).size(), 1u);
}

class ItemArtTest : public testing::LocalGameTest {};

TEST_F(ItemArtTest, ItemArtAddressesUseTheFolderOfTheClass) {
  struct Case {
    const char* itemClass;
    const char* folder;
  };
  // The folder is not simply the class name with an s: achievement maps to Trophies. The class
  // must match exactly, so "Launcher" with a capital finds nothing.
  const Case cases[] = {{"launcher", "Launchers/"},   {"skin", "Skins/"},           {"ultimate", "Ultimates/"},
                        {"elemental", "Elementals/"}, {"perk", "Perks/"},           {"mission", "Missions/"},
                        {"loot", "Loots/"},           {"achievement", "Trophies/"}, {"action", "Actions/"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.itemClass);
    EXPECT_EQ(PVuxCompleteItemExtension::getImageString(c.itemClass, "pic"), std::string(c.folder) + "pic");
  }
  EXPECT_FALSE(PVuxCompleteItemExtension::getImageString("Launcher", "pic"));
  // An image name must be a plain file name. The empty name, the dot names and those with a slash
  // or backslash give no address, so a picture cannot be taken from outside its class folder.
  for (const char* unsafe : {"", "..", ".", "../../secret", "a/b", "a\\b"}) {
    SCOPED_TRACE(unsafe);
    EXPECT_FALSE(PVuxCompleteItemExtension::getImageString("launcher", unsafe));
  }

  auto launcher = InventoryItemController::getItemById("launcherGeneral");
  ASSERT_TRUE(launcher);
  EXPECT_EQ(PVuxCompleteItemExtension::getIcon(*launcher), "Launchers/launcherGeneral");
  EXPECT_EQ(PVuxCompleteItemExtension::getSecondaryImage(*launcher), "Launchers/launcherGeneral_hero");
  EXPECT_EQ(PVuxCompleteItemExtension::getThumbnail(*launcher), "Launchers/launcherGeneral_thumb");
  auto action = InventoryItemController::getItemById("actionLootLocation01");
  ASSERT_TRUE(action);
  EXPECT_FALSE(PVuxCompleteItemExtension::getIcon(*action)) << "an item without images has no art";
  EXPECT_FALSE(PVuxCompleteItemExtension::getThumbnail(*action));
  EXPECT_FALSE(PVuxCompleteItemExtension::getIcon(CompleteItem{}));
}

// One of two shapes the language lookup accepts: a plain member `locale`, which may be empty.
// LanguageObject is the other, with the locale behind getLocale().
struct LocaleRecord {
  std::optional<std::string> locale;
};
class LanguageObject : public ILanguageObject {
 public:
  explicit LanguageObject(std::string locale) : locale_(std::move(locale)) {}
  std::optional<std::string> getLocale() const override { return locale_; }

 private:
  std::string locale_;
};

TEST_F(ItemArtTest, LocaleItemsAreChosenByTheDeviceLanguageWithEnglishAsFallback) {
  const std::vector<LocaleRecord> records{{"es-ES"}, {"en-US"}, {std::nullopt}};
  struct Case {
    const char* systemLanguage;
    const char* code;
    std::optional<std::string> chosen;
  };
  // The code is the part before "-" or "_" in lower case, and "en" for an empty setting:
  // es_ES.UTF-8 gives es, EN-gb gives en. Records are matched by that code, so es-MX takes es-ES;
  // fr and de have no record and fall back to en-US.
  const Case cases[] = {
      {"fr-FR", "fr", "en-US"}, {"es-MX", "es", "es-ES"}, {"es_ES.UTF-8", "es", "es-ES"},
      {"EN-gb", "en", "en-US"}, {"", "en", "en-US"},      {"de", "de", "en-US"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.systemLanguage);
    runtime.platform().systemLanguage = c.systemLanguage;
    EXPECT_EQ(Language::getApplicationLanguageCode(), c.code);
    const LocaleRecord* chosen = Language::getLocaleItemFromList(records);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->locale, c.chosen);
  }
  runtime.platform().systemLanguage = "de-DE";
  // With neither German nor English in the list there is nothing to fall back to and the result is
  // null, so callers have to check it.
  const std::vector<LocaleRecord> noEnglish{{"es-ES"}, {"fr-FR"}};
  EXPECT_EQ(Language::getLocaleItemFromList(noEnglish), nullptr);
  EXPECT_EQ(Localization::getTextByLanguageCode(noEnglish, "fr")->locale, "fr-FR");
  EXPECT_EQ(Localization::getTextByLanguageCode(noEnglish, "it"), nullptr);

  std::vector<LanguageObject> objects{LanguageObject("es-ES"), LanguageObject("en-US")};
  runtime.platform().systemLanguage = "es-AR";
  EXPECT_EQ(Localization::getTextByLanguageCode(objects)->getLocale(), "es-ES");
}

TEST_F(ItemArtTest, ScreenTextsComeFromTheConfigurationLocale) {
  EXPECT_EQ(Localization::currentLocale(), "en-US");
  EXPECT_EQ(Localization::getText("status.timeout"), "The connection timed out. Please try again.");
  // The locale is read from the title data when it is asked for, so a change takes effect at once,
  // and without title data en-US is used. An unknown key gives an empty text and not the key.
  data().titleData->locale = "es-ES";
  EXPECT_EQ(Localization::currentLocale(), "es-ES");
  EXPECT_NE(Localization::getText("status.timeout"), "The connection timed out. Please try again.");
  EXPECT_EQ(Localization::getText("no.such.key"), "");
  data().titleData.reset();
  EXPECT_EQ(Localization::currentLocale(), "en-US");
}

}  // namespace
}  // namespace corvane::game
