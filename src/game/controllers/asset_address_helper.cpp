/*
 * Puts sprites and sounds on their targets by key, and builds the art keys of catalog items. A
 * sprite request tries the preloaded sprites first and otherwise starts a load whose callback
 * fills the image later. Since images can be reused or destroyed meanwhile, each pending load
 * carries a number and a lifetime token, both checked before the image is touched. Preloads fill
 * the shared sprite map, and the counted ones are also kept in a list that the readiness and
 * failure queries walk. The maps and lists are function-local statics shared by all callers, with
 * no locking here.
 */
#include "game/controllers/asset_address_helper.h"

#include <array>
#include <utility>

#include "engine/log.h"

namespace corvane::game {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 9> ITEM_ART_FOLDERS{{
    {"launcher", "Launchers/"},
    {"skin", "Skins/"},
    {"ultimate", "Ultimates/"},
    {"elemental", "Elementals/"},
    {"perk", "Perks/"},
    {"mission", "Missions/"},
    {"loot", "Loots/"},
    {"achievement", "Trophies/"},
    {"action", "Actions/"},
}};

// "Launchers/launcherGeneral" gives "launcherGeneral", and a key without a slash comes back whole.
// The result is a view into key, so it must not outlive the key's characters.
std::string_view lastSegment(std::string_view key) {
  auto slash = key.rfind('/');
  return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

}  // namespace

std::map<std::string, engine::SpritePtr>& AssetAddressHelper::preloadedSprites() {
  static std::map<std::string, engine::SpritePtr> sprites;
  return sprites;
}

std::vector<engine::SpriteLabelLoad>& AssetAddressHelper::preLoadingTasks() {
  static std::vector<engine::SpriteLabelLoad> tasks;
  return tasks;
}

// Null until AssignPlaceholderSprite is called; a sprite load that fails before then leaves its
// image with a null sprite.
engine::SpritePtr& AssetAddressHelper::PlaceholderSprite() {
  static engine::SpritePtr placeholder;
  return placeholder;
}

int64_t& AssetAddressHelper::PreloadTaskHashCode() {
  static int64_t id = 0;
  return id;
}

std::string AssetAddressHelper::spriteAddress(std::string_view addressableKey) {
  return std::string(SPRITES_PATH) + "/" + std::string(addressableKey) +
         std::string(engine::AssetSystem::SPRITE_EXTENSION);
}

std::string AssetAddressHelper::audioClipAddress(std::string_view addressableKey) {
  return std::string(AUDIO_CLIPS_PATH) + "/" + std::string(addressableKey) +
         std::string(engine::AssetSystem::AUDIO_EXTENSION);
}

namespace {
// The latest assignment per image. An image shows what it was last given: a load that finishes
// after a newer assignment to the same image (a list cell reused for another player) is dropped.
std::map<const engine::Image*, uint64_t>& latestAssignments() {
  static std::map<const engine::Image*, uint64_t> latest;
  return latest;
}

// Numbers start at 1 and are shared by all images, so none is handed out twice. If an image gets
// load 7 and then load 8, the map holds 8: load 7 finds a mismatch when it finishes and is
// dropped, whichever ends first. It also keeps a new image at a destroyed one's address from
// accepting the old image's load.
uint64_t newAssignment(const engine::Image& image) {
  static uint64_t last = 0;
  return latestAssignments()[&image] = ++last;
}

// True when the assignment is still the image's latest; it is then forgotten, being over.
bool takeIfLatest(const engine::Image* image, uint64_t assignment) {
  auto& latest = latestAssignments();
  auto at = latest.find(image);
  if (at == latest.end() || at->second != assignment) return false;
  latest.erase(at);
  return true;
}
}  // namespace

engine::SpriteLoad AssetAddressHelper::AssignSpriteFromAddressable(std::string_view addressableKey,
                                                                   engine::Image& image) {
  auto& cache = preloadedSprites();
  // Preloaded sprites are keyed by sprite name alone, so the folder part of the key plays no role
  // in the match.
  if (auto hit = cache.find(std::string(lastSegment(addressableKey))); hit != cache.end()) {
    // Cancels a load still pending for this image; otherwise it would finish later and replace the
    // sprite set here.
    latestAssignments().erase(&image);
    image.setSprite(hit->second);
    return {};
  }
  auto load = engine::AssetSystem::instance().loadSprite(spriteAddress(addressableKey));
  std::weak_ptr<const void> alive = image.lifetime();
  engine::Image* target = &image;
  // Recorded before then() is called, so the entry exists however soon the callback runs.
  const uint64_t assignment = newAssignment(image);
  load.then([alive, target, assignment](const engine::SpriteLoad& finished) {
    // Checked first: the entry of an image that is gone is dropped as well.
    if (!takeIfLatest(target, assignment) || alive.expired()) return;
    // The placeholder is looked up when the load finishes, so one assigned while it was under way
    // is used.
    target->setSprite(finished.succeeded() ? finished.result() : PlaceholderSprite());
  });
  return load;
}

void AssetAddressHelper::ClearSprite(engine::Image& image) {
  latestAssignments().erase(&image);
  image.sprite.reset();
}

engine::AudioClipLoad AssetAddressHelper::AssignAudioClipFromAddressable(std::string_view addressableKey,
                                                                         engine::AudioSource& audioSource,
                                                                         bool playAfterLoading) {
  auto load = engine::AssetSystem::instance().loadAudioClip(audioClipAddress(addressableKey));
  std::weak_ptr<const void> alive = audioSource.lifetime();
  engine::AudioSource* target = &audioSource;
  load.then([alive, target, playAfterLoading](const engine::AudioClipLoad& finished) {
    // Checked before the lifetime, so a failed load is logged even when its audio source is
    // already gone.
    if (!finished.succeeded()) {
      engine::log::error("Sound not played: " + finished.error());
      return;
    }
    if (alive.expired()) return;
    target->clip = finished.result();
    if (playAfterLoading) target->play();
  });
  return load;
}

namespace {
// Sprites the manifest lists per counted preload (by load id): a finished label load only leaves
// out the ones it could not read.
std::map<int64_t, std::size_t>& listedSprites() {
  static std::map<int64_t, std::size_t> listed;
  return listed;
}
}  // namespace

engine::SpriteLabelLoad AssetAddressHelper::PreloadSpritesWithLabel(std::string assetLabelReference,
                                                                    bool addToPreloadTasks) {
  // Sprites of an earlier preload are dropped at once, not when the new ones arrive. Until then,
  // keys that relied on them are loaded by address.
  preloadedSprites().clear();
  auto& assets = engine::AssetSystem::instance();
  std::size_t listed = 0;
  // Counted before the load starts because the label is moved into that call below. Addresses
  // without the sprite extension are left out, as they would inflate the number of missing
  // sprites.
  for (const auto& address : assets.addressesWithLabel(assetLabelReference)) {
    if (address.ends_with(engine::AssetSystem::SPRITE_EXTENSION)) ++listed;
  }
  auto load = assets.loadSpritesWithLabel(std::move(assetLabelReference), [](const engine::SpritePtr& sprite) {
    // The first sprite of a name wins.
    preloadedSprites().emplace(sprite ? sprite->name : std::string(), sprite);
  });
  if (addToPreloadTasks) {
    preLoadingTasks().push_back(load);
    // Stored under the load's id, which is how FailedPreloads matches a finished task with its
    // expected count.
    listedSprites()[load.id()] = listed;
  }
  PreloadTaskHashCode() = load.id();
  return load;
}

// A failed preload is over too: waiting for it to succeed would wait for good.
bool AssetAddressHelper::ArePreloadedAssetsReady() {
  // With no counted preload the loop has nothing to check and the answer is true.
  for (const auto& task : preLoadingTasks()) {
    if (!task.isDone()) return false;
  }
  return true;
}

std::vector<std::string> AssetAddressHelper::FailedPreloads() {
  std::vector<std::string> failures;
  for (const auto& task : preLoadingTasks()) {
    // Unfinished loads are passed over, so the list is final only once ArePreloadedAssetsReady
    // returns true.
    if (!task.isDone()) continue;
    if (!task.succeeded()) {
      failures.push_back(task.error());
      continue;
    }
    auto listed = listedSprites().find(task.id());
    const std::size_t loaded = task.result().size();
    // A load can succeed and still lack sprites: 12 listed and 10 loaded gives "2 of 12 preloaded
    // sprites could not be read".
    if (listed != listedSprites().end() && loaded < listed->second) {
      failures.push_back(std::to_string(listed->second - loaded) + " of " + std::to_string(listed->second) +
                         " preloaded sprites could not be read");
    }
  }
  return failures;
}

void AssetAddressHelper::AssignPlaceholderSprite(engine::SpritePtr placeholderSprite) {
  PlaceholderSprite() = std::move(placeholderSprite);
}

std::optional<std::string> PVuxCompleteItemExtension::getImageString(std::string_view itemClass,
                                                                     std::string_view image) {
  // A catalog name is one key segment: anything that could climb out of the art folder is no name.
  if (image.empty() || image == "." || image == ".." || image.find_first_of("/\\") != std::string_view::npos) {
    return std::nullopt;
  }
  // Class names must match exactly, including case: "perk" with "shield" gives "Perks/shield",
  // while "Perk" finds no folder.
  for (const auto& [cls, folder] : ITEM_ART_FOLDERS) {
    if (cls == itemClass) return std::string(folder) + std::string(image);
  }
  return std::nullopt;
}

std::optional<std::string> PVuxCompleteItemExtension::getIcon(const CompleteItem& completeItem) {
  if (!completeItem.catalogItem) return std::nullopt;
  auto images = completeItem.getImages();
  if (!images || images->empty() || images->front().empty()) return std::nullopt;
  // An item without a class passes "", which matches no folder and so yields no icon.
  return getImageString(completeItem.catalogItem->itemClass.value_or(""), images->front());
}

std::optional<std::string> PVuxCompleteItemExtension::getSecondaryImage(const CompleteItem& completeItem) {
  if (!completeItem.catalogItem) return std::nullopt;
  auto images = completeItem.getImages();
  if (!images || images->empty()) return std::nullopt;
  // The last image counts as the secondary one, so an item with a single image gets the same key
  // as its icon. An empty name is turned down by getImageString.
  return getImageString(completeItem.catalogItem->itemClass.value_or(""), images->back());
}

std::optional<std::string> PVuxCompleteItemExtension::getThumbnail(const CompleteItem& completeItem) {
  auto icon = getIcon(completeItem);
  if (!icon) return std::nullopt;
  // The suffix goes on the key, before spriteAddress adds the extension: "Skins/red" becomes
  // "Skins/red_thumb". Whether such a sprite exists is not checked here.
  return *icon + std::string(THUMBNAIL_SUFFIX);
}

}  // namespace corvane::game
