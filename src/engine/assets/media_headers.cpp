/*
 * Checks that bytes already in memory start like a PNG or form a WAV, and pulls the picture size
 * or sound facts out of them. Both readers stop at the first failed check and return its reason as
 * text, so a caller gets either the facts or an explanation. PNG stores its integers high byte
 * first and WAV low byte first, so the helpers assemble them byte by byte, whatever the host's
 * order. The helpers check no bounds: each reader must prove the length before calling them.
 */
#include "engine/assets/media_headers.h"

#include <array>

namespace corvane::engine::media {
namespace {

// The step through unsigned char keeps a byte such as 0x89 from being sign-extended where char is
// signed. Bytes 00 00 01 00 give 256.
uint32_t bigEndian32(std::string_view b, std::size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}
uint32_t littleEndian32(std::string_view b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
uint16_t littleEndian16(std::string_view b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

}  // namespace

std::variant<PngInfo, std::string> readPng(std::string_view bytes) {
  static constexpr std::string_view SIGNATURE("\x89PNG\r\n\x1a\n", 8);
  // Signature, then the IHDR chunk: length (13), type, width, height, and five one-byte fields.
  if (bytes.size() < 8 + 8 + 13) return std::string("too short for a PNG file");
  if (bytes.substr(0, 8) != SIGNATURE) return std::string("no PNG signature");
  if (bigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR")
    return std::string("PNG without an IHDR chunk first");
  PngInfo info{bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
  if (info.width == 0 || info.height == 0) return std::string("PNG with a zero width or height");
  return info;
}

std::variant<WavInfo, std::string> readWav(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
    return std::string("no RIFF/WAVE header");
  }
  WavInfo info;
  uint16_t blockAlign = 0;
  bool haveFormat = false;
  std::size_t at = 12;
  // Chunks of other kinds are stepped over by their size. Fewer than eight bytes left cannot hold
  // a chunk header, which ends the search.
  while (at + 8 <= bytes.size()) {
    std::string_view id = bytes.substr(at, 4);
    uint64_t size = littleEndian32(bytes, at + 4);
    std::size_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > bytes.size()) return std::string("WAV format chunk is truncated");
      info.channels = littleEndian16(bytes, body + 2);
      info.sampleRate = littleEndian32(bytes, body + 4);
      blockAlign = littleEndian16(bytes, body + 12);
      info.bitsPerSample = littleEndian16(bytes, body + 14);
      if (info.channels == 0 || info.sampleRate == 0 || blockAlign == 0) {
        return std::string("WAV format with no channels, rate or block size");
      }
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return std::string("WAV data before its format chunk");
      if (body + size > bytes.size()) return std::string("WAV data chunk is truncated");
      // One frame holds a sample for every channel: 176400 bytes in blocks of 4 make 44100 frames,
      // and a partial last block is dropped. The format check above has ruled out a zero divisor.
      info.frames = size / blockAlign;
      return info;
    }
    // Chunks are padded to an even size.
    at = body + size + (size & 1u);
  }
  return std::string(haveFormat ? "WAV without a data chunk" : "WAV without a format chunk");
}

}  // namespace corvane::engine::media
