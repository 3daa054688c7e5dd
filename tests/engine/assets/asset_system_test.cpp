/*
 * Exercises the asset loader from raw header parsing up to whole label loads. Files are written
 * below a temporary root, a load is started on the shared AssetSystem, and runtime frames are run
 * until its handle reports done; only then are status, result and error compared. Root, manifest
 * and loading priority belong to that one shared instance, so the fixture sets the root before
 * each of its tests and puts root and priority back afterwards.
 */
#include "engine/assets/asset_system.h"

#include <gtest/gtest.h>

#include <variant>

#include "engine/assets/asset_files.h"
#include "engine/assets/media_headers.h"
#include "engine/log.h"
#include "support/runtime_fixture.h"

namespace corvane::engine {
namespace {

using testing::pngBytes;
using testing::wavBytes;
using testing::writeFile;

TEST(MediaHeaders, PngHeaderIsCheckedAndRead) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    uint32_t width, height;
  };
  std::string badSignature = pngBytes(4, 4);
  // Index 1 is the P of the PNG signature.
  badSignature[1] = 'X';
  std::string noIhdr = pngBytes(4, 4);
  // Index 12 follows the 8 signature bytes and the 4 length bytes, so this spoils the first letter
  // of the chunk type and leaves the signature intact.
  noIhdr[12] = 'X';
  // Cutting at 20 bytes keeps the signature, chunk length, chunk type and width (8 + 4 + 4 + 4)
  // but loses the height.
  const Case cases[] = {
      {"valid", pngBytes(64, 32), true, 64, 32},
      {"zero width", pngBytes(0, 32), false, 0, 0},
      {"truncated", pngBytes(4, 4).substr(0, 20), false, 0, 0},
      {"bad signature", badSignature, false, 0, 0},
      {"first chunk is not IHDR", noIhdr, false, 0, 0},
      {"empty", "", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = media::readPng(c.bytes);
    // The reader returns a variant: the header facts on success, otherwise a text saying what was
    // wrong.
    ASSERT_EQ(std::holds_alternative<media::PngInfo>(result), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::get<media::PngInfo>(result).width, c.width);
      EXPECT_EQ(std::get<media::PngInfo>(result).height, c.height);
    } else {
      EXPECT_FALSE(std::get<std::string>(result).empty());
    }
  }
}

TEST(MediaHeaders, WavHeaderIsCheckedAndRead) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    uint64_t frames;
  };
  std::string withExtraChunk = wavBytes(1, 22050, 10);
  // A LIST chunk of odd size (padded) between "fmt " and "data" must be skipped.
  withExtraChunk.insert(36, std::string("LIST\x03\x00\x00\x00"
                                        "abc\x00",
                                        12));
  // A frame holds one sample for each channel, so 100 stereo frames take 400 bytes and still count
  // as 100. The truncated file declares 200 data bytes, but after its 44 header bytes only 16 are
  // left. Cutting at 36 ends the file right after "fmt ".
  const Case cases[] = {
      {"mono", wavBytes(1, 22050, 441), true, 441},
      {"stereo", wavBytes(2, 44100, 100), true, 100},
      {"extra chunk", withExtraChunk, true, 10},
      {"truncated data", wavBytes(1, 22050, 100).substr(0, 60), false, 0},
      {"no channels", wavBytes(0, 22050, 0), false, 0},
      {"not RIFF", "RIFX" + wavBytes(1, 8000, 1).substr(4), false, 0},
      {"no data chunk", wavBytes(1, 8000, 1).substr(0, 36), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = media::readWav(c.bytes);
    ASSERT_EQ(std::holds_alternative<media::WavInfo>(result), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::get<media::WavInfo>(result).frames, c.frames);
    }
  }
}

TEST(AssetAddresses, OnlyKeysBelowTheFolderAreAccepted) {
  struct Case {
    const char* address;
    bool safe;
  };
  // Spaces are allowed, while absolute paths, dot segments, empty segments, backslashes, drive
  // letters and control characters are not. "Art/./Sprites/x.png" would stay inside the folder and
  // is refused all the same: an address has to be in plain form already, it is not normalised.
  const Case cases[] = {
      {"Art/Sprites/Launchers/launcherGeneral.png", true},
      {"Art/Sprites/Notifications/Best Score.png", true},
      {"", false},
      {"/etc/passwd", false},
      {"../outside.png", false},
      {"Art/Sprites/Launchers/../../../../x.png", false},
      {"Art/./Sprites/x.png", false},
      {"Art//Sprites/x.png", false},
      {"Art/Sprites/", false},
      {"Art\\Sprites\\x.png", false},
      {"C:/x.png", false},
      {"Art/Sprites/a\nb.png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(AssetSystem::isSafeAddress(c.address), c.safe);
    // resolve must agree with isSafeAddress, so a caller that skips the check still gets no path
    // for a refused address.
    EXPECT_EQ(AssetSystem::instance().resolve(c.address).has_value(), c.safe);
  }
  // The name drops both the folders and the extension.
  EXPECT_EQ(assetNameOf("Art/Sprites/Launchers/launcherGeneral.png"), "launcherGeneral");
  EXPECT_EQ(assetNameOf("noFolder"), "noFolder");
}

class AssetSystemTest : public testing::RuntimeFixture {
 protected:
  std::filesystem::path root = dataDir.path() / "assets";
  // Read while the fixture is being constructed, before SetUp replaces the root; read any later it
  // would hold the temporary folder.
  std::filesystem::path previousRoot = AssetSystem::instance().root();

  void SetUp() override {
    std::filesystem::create_directories(root);
    AssetSystem::instance().setRoot(root);
  }
  void TearDown() override {
    // The instance outlives the test, so a Low priority left behind would slow the loads of later
    // tests.
    AssetSystem::instance().setLoadingPriority(LoadingPriority::Normal);
    AssetSystem::instance().setRoot(previousRoot);
  }
  void put(const std::string& address, const std::string& bytes) { writeFile(root / address, bytes); }
  void manifest(const std::string& json) {
    writeFile(root / "manifest.json", json);
    // The root was set before this file existed, so the manifest has to be read again for its
    // labels to count.
    AssetSystem::instance().reloadManifest();
  }
  template <class T>
  bool finish(const AssetLoad<T>& load) {
    // True means the load ended, not that it succeeded; callers check the status separately.
    return runUntil([&] { return load.isDone(); }, 200);
  }
};

TEST_F(AssetSystemTest, SpriteLoadFinishesInALaterTurnWithTheHeaderFacts) {
  put("Art/Sprites/Launchers/launcherGeneral.png", pngBytes(64, 48));
  auto load = AssetSystem::instance().loadSprite("Art/Sprites/Launchers/launcherGeneral.png");
  EXPECT_FALSE(load.isDone()) << "a load never finishes inside the call that started it";
  // None is the status of a load that is still pending.
  EXPECT_EQ(load.status(), AssetStatus::None);
  ASSERT_TRUE(finish(load));
  ASSERT_EQ(load.status(), AssetStatus::Succeeded) << load.error();
  EXPECT_FLOAT_EQ(load.percentComplete(), 1.0f);
  const auto& sprite = load.result();
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->name, "launcherGeneral");
  EXPECT_EQ(sprite->address, "Art/Sprites/Launchers/launcherGeneral.png");
  EXPECT_EQ(sprite->width, 64u);
  EXPECT_EQ(sprite->height, 48u);
  EXPECT_TRUE(load.completion().done());
}

TEST_F(AssetSystemTest, FailedLoadsReportWhyAndCarryNoAsset) {
  put("Art/Sprites/broken.png", "not a png at all, just text");
  put("Art/Sprites/sound.wav", wavBytes(1, 8000, 8));
  put("outside.png", pngBytes(1, 1));
  struct Case {
    const char* address;
    const char* reason;
  };
  // sound.wav is a well-formed WAV file, so its extension alone makes the sprite load fail. The
  // last two addresses end in .png and report "Refused" instead of "No asset at", which shows that
  // the form of the address is judged before any file is looked for.
  const Case cases[] = {
      {"Art/Sprites/missing.png", "No asset at"},
      {"Art/Sprites/broken.png", "unreadable"},
      {"Art/Sprites/sound.wav", "does not end in .png"},
      {"Art/Sprites/../../assets/outside.png", "Refused"},
      {"/etc/hostname.png", "Refused"},
  };
  LogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto load = AssetSystem::instance().loadSprite(c.address);
    ASSERT_TRUE(finish(load));
    EXPECT_EQ(load.status(), AssetStatus::Failed);
    EXPECT_NE(load.error().find(c.reason), std::string::npos) << load.error();
    EXPECT_FALSE(load.result());
  }
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), std::size(cases));

  // Every screen that shows a missing picture asks for it again: the load fails each time, the
  // warning comes once.
  for (const auto& c : cases) {
    auto again = AssetSystem::instance().loadSprite(c.address);
    ASSERT_TRUE(finish(again));
    EXPECT_EQ(again.status(), AssetStatus::Failed);
  }
  // Still five: the second round added no warning for an address already reported.
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), std::size(cases));
}

TEST_F(AssetSystemTest, AudioClipLoadReadsTheWavHeader) {
  put("Art/Audio/AudioClips/SFX/Open.wav", wavBytes(2, 44100, 4410));
  auto load = AssetSystem::instance().loadAudioClip("Art/Audio/AudioClips/SFX/Open.wav");
  ASSERT_TRUE(finish(load));
  ASSERT_TRUE(load.succeeded()) << load.error();
  EXPECT_EQ(load.result()->name, "Open");
  EXPECT_EQ(load.result()->channels, 2);
  EXPECT_EQ(load.result()->frames, 4410u);
  // 4410 frames at 44100 per second last 0.1 s; counting the samples of both channels would double
  // that.
  EXPECT_DOUBLE_EQ(load.result()->lengthSeconds(), 0.1);
}

TEST_F(AssetSystemTest, LowPriorityReadsALargeFileOverSeveralTurnsWithRisingProgress) {
  // The padding alone fills five turns' allowance and the PNG header comes on top, so the load
  // cannot end in fewer than five turns.
  const std::size_t size = AssetSystem::bytesPerTurn(LoadingPriority::Low) * 5;
  put("Art/Sprites/big.png", pngBytes(8, 8, size));
  AssetSystem::instance().setLoadingPriority(LoadingPriority::Low);
  auto load = AssetSystem::instance().loadSprite("Art/Sprites/big.png");
  std::vector<float> seen;
  // The cap of 50 turns makes a stuck load fail the check below instead of hanging the test.
  while (!load.isDone() && seen.size() < 50) {
    frames(1);
    seen.push_back(load.percentComplete());
  }
  ASSERT_TRUE(load.succeeded()) << load.error();
  EXPECT_GE(seen.size(), 5u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << "turn " << i;
  EXPECT_LT(seen.front(), 0.5f);
}

TEST_F(AssetSystemTest, LabelLoadDeliversEachReadableSpriteInManifestOrder) {
  put("Art/Sprites/Avatars/Foreground/01.png", pngBytes(2, 2));
  put("Art/Sprites/Avatars/Foreground/02.png", pngBytes(3, 3));
  put("Art/Sprites/Avatars/broken.png", "garbage");
  // 02 is listed before 01 so that manifest order differs from name order. Of the six entries two
  // are delivered, three are warned about, and the .wav is passed over without a warning.
  manifest(R"({"labels": {"Avatars": ["Art/Sprites/Avatars/Foreground/02.png",
                                        "Art/Sprites/Avatars/missing.png",
                                        "Art/Sprites/Avatars/broken.png",
                                        "../escape.png",
                                        "Art/Audio/AudioClips/ignored.wav",
                                        "Art/Sprites/Avatars/Foreground/01.png"]}})");
  std::vector<std::string> arrived;
  LogCapture log;
  auto load = AssetSystem::instance().loadSpritesWithLabel("Avatars",
                                                           [&](const SpritePtr& s) { arrived.push_back(s->address); });
  // The callback, like the load itself, does nothing inside the starting call.
  EXPECT_TRUE(arrived.empty());
  ASSERT_TRUE(finish(load));
  ASSERT_TRUE(load.succeeded()) << load.error();
  const std::vector<std::string> expected{"Art/Sprites/Avatars/Foreground/02.png",
                                          "Art/Sprites/Avatars/Foreground/01.png"};
  EXPECT_EQ(arrived, expected);
  ASSERT_EQ(load.result().size(), 2u);
  EXPECT_EQ(load.result()[0]->name, "02");
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 3u) << "missing, unreadable and refused entries are reported";
}

TEST_F(AssetSystemTest, UnknownLabelOrUnreadableManifestFailsTheLabelLoad) {
  manifest(R"({"labels": {"Avatars": []}})");
  auto empty = AssetSystem::instance().loadSpritesWithLabel("Avatars");
  auto unknown = AssetSystem::instance().loadSpritesWithLabel("Nope");
  ASSERT_TRUE(finish(empty));
  ASSERT_TRUE(finish(unknown));
  // A label that is listed with no entries succeeds with an empty result; a label that is not
  // listed fails.
  EXPECT_TRUE(empty.succeeded());
  EXPECT_TRUE(empty.result().empty());
  EXPECT_EQ(unknown.status(), AssetStatus::Failed);

  LogCapture log;
  manifest("{ not json");
  // A manifest that cannot be parsed also discards the labels of the one read before it.
  EXPECT_FALSE(AssetSystem::instance().hasLabel("Avatars"));
  EXPECT_TRUE(log.containsSubstring("asset manifest"));
  auto afterBadManifest = AssetSystem::instance().loadSpritesWithLabel("Avatars");
  ASSERT_TRUE(finish(afterBadManifest));
  EXPECT_EQ(afterBadManifest.status(), AssetStatus::Failed);
}

TEST_F(AssetSystemTest, ShippedArtLoadsUnderEveryLabel) {
  // No reloadManifest call follows, so setRoot itself must pick up the manifest of the new root.
  AssetSystem::instance().setRoot(std::filesystem::path(CORVANE_SOURCE_DIR) / "assets");
  auto& system = AssetSystem::instance();
  for (const std::string label : {"Avatars", "Placeholders", "Launchers"}) {
    SCOPED_TRACE(label);
    auto addresses = system.addressesWithLabel(label);
    ASSERT_FALSE(addresses.empty());
    LogCapture log;
    auto load = system.loadSpritesWithLabel(label);
    ASSERT_TRUE(finish(load));
    EXPECT_TRUE(load.succeeded());
    // Success alone would prove little, since a label load skips bad entries and still succeeds;
    // the count shows that none was skipped.
    EXPECT_EQ(load.result().size(), addresses.size()) << "every listed file is a readable PNG";
    EXPECT_TRUE(log.entries().empty());
  }
  auto placeholder = system.placeholderAddress();
  ASSERT_TRUE(placeholder);
  auto load = system.loadSprite(*placeholder);
  ASSERT_TRUE(finish(load));
  EXPECT_TRUE(load.succeeded());
  for (const char* clip : {"Art/Audio/AudioClips/SFX/Open.wav", "Art/Audio/AudioClips/SFX/Confirmation.wav"}) {
    auto sound = system.loadAudioClip(clip);
    ASSERT_TRUE(finish(sound));
    EXPECT_TRUE(sound.succeeded()) << sound.error();
  }
}

TEST_F(AssetSystemTest, LoadsStillRunningWhenTheRuntimeEndsAreDropped) {
  // Four turns' worth of data at Low priority, so the single frame run below cannot finish the
  // load.
  put("Art/Sprites/big.png", pngBytes(8, 8, AssetSystem::bytesPerTurn(LoadingPriority::Low) * 4));
  AssetSystem::instance().setLoadingPriority(LoadingPriority::Low);
  SpriteLoad load;
  {
    // Declared before the runtime that points to it, so the clock is destroyed after it.
    ManualClock otherClock;
    Runtime other(PlatformSettings{}, &otherClock);
    load = AssetSystem::instance().loadSprite("Art/Sprites/big.png");
    other.runFrame();
  }
  // The handle outlives its runtime and stays pending: a dropped load ends neither as succeeded
  // nor as failed.
  EXPECT_FALSE(load.isDone());
  // The fixture's runtime never polls the other runtime's load.
  frames(10);
  EXPECT_FALSE(load.isDone());
}

}  // namespace
}  // namespace corvane::engine
