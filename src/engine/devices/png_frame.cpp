/*
 * Reads a whole PNG file into memory and decodes it with libpng's simplified API into a
 * four-byte-per-pixel texture. Failures come back as text that starts with or contains the file
 * name.
 */
#include "engine/devices/png_frame.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace corvane::engine {

std::variant<std::shared_ptr<Texture2D>, std::string> readPngFrame(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot read " + name + ": " + std::strerror(errno);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string why = image.message;
    png_image_free(&image);
    return name + " is not a readable PNG image: " + why;
  }
  // The header alone gives the size, so an oversized picture is refused before memory for its
  // pixels is set aside.
  if (image.width == 0 || image.height == 0 || image.width > MAX_FRAME_SIDE || image.height > MAX_FRAME_SIDE) {
    png_image_free(&image);
    return name + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
           " pixels; a camera frame is 1 to " + std::to_string(MAX_FRAME_SIDE) + " pixels on each side";
  }
  image.format = PNG_FORMAT_RGBA;
  auto frame = std::make_shared<Texture2D>();
  frame->width = static_cast<int>(image.width);
  frame->height = static_cast<int>(image.height);
  // The size follows from the format set above, so that must come first: 640 by 480 in RGBA takes
  // 1228800 bytes. The zero row stride below means tightly packed rows.
  frame->rgba.assign(PNG_IMAGE_SIZE(image), '\0');
  if (!png_image_finish_read(&image, nullptr, frame->rgba.data(), 0, nullptr)) {
    std::string why = image.message;
    png_image_free(&image);
    return name + " is a damaged PNG image: " + why;
  }
  return frame;
}

}  // namespace corvane::engine
