#include "core/devices/device_entities.h"

#include <qrencode.h>

#include <memory>

namespace corvane {

AccelerometerEntity::AccelerometerEntity() = default;
GyroscopeEntity::GyroscopeEntity() = default;

engine::Task<void> GPSEntity::start() {
  enabled = false;
  isInitialized = true;
  status = GPSStatus::notSupported;
  co_return;
}

void GPSEntity::stop() {
  if (status == GPSStatus::running) status = GPSStatus::stopped;
}

QRWriter::Image QRWriter::getQRTexture(const std::string& value, int height, int width) const {
  Image image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, '\xff');
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(value.c_str(), 0, QR_ECLEVEL_L),
                                                       &QRcode_free);
  if (!code) return image;
  // A quiet zone of four modules on every side, which readers need to find the code.
  const int modules = code->width;
  const int span = modules + 8;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int mx = x * span / width - 4;
      int my = y * span / height - 4;
      if (mx < 0 || my < 0 || mx >= modules || my >= modules) continue;
      bool dark = code->data[my * modules + mx] & 1;
      if (dark) {
        auto* px = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        px[0] = px[1] = px[2] = 0;
      }
    }
  }
  return image;
}

}  // namespace corvane
