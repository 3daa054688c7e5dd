#pragma once
// What the asset system hands out: sprites (PNG files) and sound clips (WAV files), described by
// the facts read from their headers. Pixels and samples stay on disk: nothing here draws or plays.
#include <cstdint>
#include <string>

namespace corvane::engine {

struct Sprite {
  // The file name without its extension: what label preloads file a sprite under.
  std::string name;
  // The address it was loaded from ("Art/Sprites/Launchers/launcherGeneral.png").
  std::string address;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct AudioClip {
  std::string name;
  std::string address;
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
  uint64_t frames = 0;
  double lengthSeconds() const { return sampleRate ? static_cast<double>(frames) / sampleRate : 0.0; }
};

// As loads report it: still running (None), or finished one way or the other.
enum class AssetStatus { None, Succeeded, Failed };

// How many bytes each running load may read per main-loop turn.
enum class LoadingPriority { Low, Normal, High };

}  // namespace corvane::engine
