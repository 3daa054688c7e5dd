#pragma once
// Reading QR codes from a camera feed, once or until a time-out.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/device_camera_entity.h"
#include "engine/devices/device_services.h"

namespace zbar {
class ImageScanner;
}

namespace corvane {

class IQRReader {
 public:
  virtual ~IQRReader() = default;
  virtual std::optional<std::string> readQRCode() = 0;
};

class QRReader : public IQRReader {
 public:
  explicit QRReader(std::shared_ptr<engine::CameraFeed> cameraTexture);
  ~QRReader() override;

  // The text of the one code in the feed's current frame. A frame without a code, a damaged code
  // and a frame with codes of different texts (which one was meant cannot be told) give none.
  std::optional<std::string> readQRCode() override;
  // Every code zbar finds in a frame, as the bytes it holds.
  std::vector<std::string> decodeAll(const engine::Texture2D& frame);

  std::shared_ptr<engine::CameraFeed> cameraTexture;
  std::unique_ptr<zbar::ImageScanner> reader;
};

enum class QRTimedReaderStatus { CREATED = 0, SCANNING = 1, TIMEOUT = 2, SUCCESS = 3 };

const char* qrTimedReaderStatusName(QRTimedReaderStatus status);

class IQRTimedReader {
 public:
  virtual ~IQRTimedReader() = default;
  virtual void startScanning(int scanTimeout) = 0;
  virtual void updateWithFeed() = 0;
  virtual QRTimedReaderStatus getStatus() const = 0;
  virtual std::optional<std::string> getReadValue() const = 0;
  virtual void stop() = 0;
};

class QRTimedReader : public IQRTimedReader {
 public:
  explicit QRTimedReader(std::shared_ptr<IDeviceCameraEntity> deviceCamera);

  // scanTimeout in seconds of the engine's monotonic clock; 0 or less times out at the next
  // update. Throws std::logic_error while already scanning.
  void startScanning(int scanTimeout) override;
  // While scanning: the camera display, then the time-out (which ends the scan and stops the
  // camera), then one decode of the current frame.
  void updateWithFeed() override;
  QRTimedReaderStatus getStatus() const override { return status; }
  std::optional<std::string> getReadValue() const override { return readValue; }
  void stop() override;

  QRReader qrReader;
  std::shared_ptr<IDeviceCameraEntity> deviceCamera;
  int scanTimeout = 0;
  QRTimedReaderStatus status = QRTimedReaderStatus::CREATED;
  std::optional<std::string> readValue;
  // Unix milliseconds when the scan started (for display); the time-out runs on startMonotonicMs.
  int64_t startTime = 0;
  int64_t startMonotonicMs = 0;
};

}  // namespace corvane
