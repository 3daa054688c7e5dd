#pragma once
// Camera frames from PNG files, for hosts that feed the cameras from pictures.
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "engine/devices/device_services.h"

namespace corvane::engine {

// Larger pictures are refused rather than allocated: no camera delivers more.
constexpr int MAX_FRAME_SIDE = 8192;

// The picture, or why it could not be read (the reason names the file).
std::variant<std::shared_ptr<Texture2D>, std::string> readPngFrame(const std::filesystem::path& file);

}  // namespace corvane::engine
