#pragma once
// The screens over a camera: a live feed, a QR scan with a time-out, adding a player by scanning
// the code another device shows, and showing a player's own code. Concrete screens supply the
// widgets (set in the layout) and the abstract operations.
#include <memory>
#include <optional>
#include <string>

#include "core/devices/device_camera_entity.h"
#include "core/devices/qr_reader.h"
#include "core/store/corvane_data.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"

namespace corvane {
class Corvane;
}

namespace corvane::game {

class DeviceCameraView : public GameViewScript {
 public:
  engine::ui::RawImage* background = nullptr;
  engine::ui::AspectRatioFitter* fit = nullptr;
  std::shared_ptr<DeviceCameraEntity> deviceCameraEntity;

  // A camera entity over every camera, shown in background; played at once with autoplay.
  void start(bool autoplay);
  std::shared_ptr<DeviceCameraEntity> getDeviceCamera() const { return deviceCameraEntity; }
  void update() override;
};

class ScanPlayerQRView : public GameViewScript {
 public:
  engine::ui::RawImage* background = nullptr;
  engine::ui::AspectRatioFitter* fit = nullptr;
  std::shared_ptr<QRTimedReader> qrReader;

  // Scans the cameras for timeout seconds.
  void start(int timeout);
  // Once the scan ends: the camera stops, then onSuccess or onTimeout.
  void update() override;

 protected:
  virtual void onSuccess(const std::string& value) = 0;
  virtual void onTimeout() = 0;
};

class AddPlayerQRScanView : public ScanPlayerQRView {
 protected:
  virtual Corvane& getCorvane() = 0;
  // The scanned text is an artifact id: that player joins the device.
  void onSuccess(const std::string& value) final;
  // How the addition ended: empty on success, else what the player should read.
  virtual void onPlayerAdded(const std::string& /*artifactId*/, const std::string& /*failure*/) {}

 private:
  engine::Task<void> addScannedPlayer(std::string artifactId);
};

class ExposePlayerQRView : public GameViewScript {
 public:
  static constexpr int QR_SIZE = 256;
  engine::ui::RawImage* qrImage = nullptr;

  // Shows the player's current artifact id as a QR image (nothing when it has none).
  void showPlayerQr();

 protected:
  virtual std::optional<PlayerData> getPlayer() = 0;
};

}  // namespace corvane::game
