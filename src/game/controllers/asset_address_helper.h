#pragma once
// Art and sounds by address for the screens. A sprite key ("Launchers/launcherGeneral") is shown
// from the sprites preloaded by label when one has its name, else loaded from
// "Art/Sprites/<key>.png"; a failed load shows the placeholder sprite. Item art keys come from the
// catalog's image names under the folder of the item's class.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/catalog.h"
#include "engine/assets/asset_system.h"
#include "engine/assets/asset_targets.h"

namespace corvane::game {

class AssetAddressHelper {
 public:
  static constexpr std::string_view BASE_ART_PATH = "Art";
  static constexpr std::string_view SPRITES_PATH = "Art/Sprites";
  static constexpr std::string_view AUDIO_CLIPS_PATH = "Art/Audio/AudioClips";

  static std::map<std::string, engine::SpritePtr>& preloadedSprites();
  static std::vector<engine::SpriteLabelLoad>& preLoadingTasks();
  static engine::SpritePtr& PlaceholderSprite();
  // Id of the latest label preload; 0 before the first.
  static int64_t& PreloadTaskHashCode();

  // The load started, or an invalid load when the sprite came from the preloaded ones.
  static engine::SpriteLoad AssignSpriteFromAddressable(std::string_view addressableKey, engine::Image& image);
  // Takes the image's sprite off, and with it any load still on its way to the image.
  static void ClearSprite(engine::Image& image);
  // A failed load is logged as an error and plays nothing.
  static engine::AudioClipLoad AssignAudioClipFromAddressable(std::string_view addressableKey,
                                                              engine::AudioSource& audioSource, bool playAfterLoading);
  static engine::SpriteLabelLoad PreloadSpritesWithLabel(std::string assetLabelReference, bool addToPreloadTasks);
  // True once every counted preload has finished, whether or not it succeeded.
  static bool ArePreloadedAssetsReady();
  // What went wrong in the finished counted preloads: a failed load, or sprites it listed but
  // could not read (each of those shows the placeholder). Empty when all arrived.
  static std::vector<std::string> FailedPreloads();
  static void AssignPlaceholderSprite(engine::SpritePtr placeholderSprite);

  static std::string spriteAddress(std::string_view addressableKey);
  static std::string audioClipAddress(std::string_view addressableKey);
};

struct PVuxCompleteItemExtension {
  static constexpr std::string_view THUMBNAIL_SUFFIX = "_thumb";

  // The folder of the item class followed by the image name; none for another class, and none for
  // a name that is not one plain path segment.
  static std::optional<std::string> getImageString(std::string_view itemClass, std::string_view image);
  static std::optional<std::string> getIcon(const CompleteItem& completeItem);
  static std::optional<std::string> getSecondaryImage(const CompleteItem& completeItem);
  static std::optional<std::string> getThumbnail(const CompleteItem& completeItem);
};

}  // namespace corvane::game
