#pragma once
// Minimal PNG and WAV files for asset tests: real headers, content that nobody looks at.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace corvane::testing {

inline void putBigEndian32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
inline void putLittleEndian(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A PNG signature and IHDR chunk for the size, then `padding` bytes of filler.
inline std::string pngBytes(uint32_t width, uint32_t height, std::size_t padding = 16) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  putBigEndian32(out, 13);
  out += "IHDR";
  putBigEndian32(out, width);
  putBigEndian32(out, height);
  out += std::string("\x08\x06\x00\x00\x00", 5);
  putBigEndian32(out, 0);  // the CRC is not checked
  out += std::string(padding, '\0');
  return out;
}

// 16-bit PCM with the given number of frames of silence.
inline std::string wavBytes(uint16_t channels, uint32_t rate, uint32_t frames) {
  const uint32_t blockAlign = channels * 2u;
  const uint32_t dataSize = frames * blockAlign;
  std::string out = "RIFF";
  putLittleEndian(out, 36 + dataSize, 4);
  out += "WAVEfmt ";
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);
  putLittleEndian(out, channels, 2);
  putLittleEndian(out, rate, 4);
  putLittleEndian(out, rate * blockAlign, 4);
  putLittleEndian(out, blockAlign, 2);
  putLittleEndian(out, 16, 2);
  out += "data";
  putLittleEndian(out, dataSize, 4);
  out += std::string(dataSize, '\0');
  return out;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace corvane::testing
