#pragma once
// Header checks for the two file kinds the asset system serves. A file counts as loaded when its
// header is well formed; the error text says what is wrong otherwise.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace corvane::engine::media {

struct PngInfo {
  uint32_t width = 0;
  uint32_t height = 0;
};

struct WavInfo {
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint16_t bitsPerSample = 0;
  uint64_t frames = 0;
};

// Either the header facts or the reason the bytes are not such a file.
std::variant<PngInfo, std::string> readPng(std::string_view bytes);
std::variant<WavInfo, std::string> readWav(std::string_view bytes);

}  // namespace corvane::engine::media
