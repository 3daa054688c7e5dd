#pragma once
// The two components that show loaded assets: an image shows a sprite, an audio source holds a
// clip and plays it. A load that finishes after its target is gone must not touch it, so each
// target hands out a lifetime token that expires with the component.
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/assets/asset_types.h"
#include "engine/scene.h"

namespace corvane::engine {

class AssetTarget : public Component {
 public:
  std::weak_ptr<const void> lifetime() const { return life_; }

 private:
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

class Image : public AssetTarget {
 public:
  std::shared_ptr<const Sprite> sprite;
  // Red, green, blue, alpha; opaque white leaves the sprite as drawn.
  uint32_t tint = 0xFFFFFFFFu;
  // How much of a fill image is drawn, 0 to 1 (a progress bar).
  float fillAmount = 1.0f;
  // Drawn whole inside its rectangle (true) or stretched over it.
  bool preserveAspect = true;
  // Without a sprite: fills its rectangle with the tint (a bar) instead of counting as missing.
  bool solidWhenEmpty = false;

  void setSprite(std::shared_ptr<const Sprite> newSprite) { sprite = std::move(newSprite); }
};

class AudioSource : public AssetTarget {
 public:
  std::shared_ptr<const AudioClip> clip;

  void play() {
    if (!clip) return;
    playing_ = true;
    ++timesPlayed_;
  }
  void stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }
  int64_t timesPlayed() const { return timesPlayed_; }

 private:
  bool playing_ = false;
  int64_t timesPlayed_ = 0;
};

}  // namespace corvane::engine
