#pragma once
// The device's cameras as video feeds shown in an image widget.
#include <memory>
#include <vector>

#include "engine/devices/device_services.h"
#include "engine/ui/raw_image.h"

namespace corvane {

enum class CamType { all = 0, front = 1, back = 2 };

class IDeviceCameraEntity {
 public:
  virtual ~IDeviceCameraEntity() = default;
  virtual void switchToNextCamera() = 0;
  virtual void switchToPrevCamera() = 0;
  virtual std::shared_ptr<engine::CameraFeed> getSelectedCamera() const = 0;
  virtual void updateWithFeed() = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
};

class DeviceCameraEntity : public IDeviceCameraEntity {
 public:
  // The widgets may be missing (a screen whose layout has none): the feeds still run.
  DeviceCameraEntity(engine::ui::RawImage* background, engine::ui::AspectRatioFitter* fit, CamType type);

  void switchToNextCamera() override;
  void switchToPrevCamera() override;
  std::shared_ptr<engine::CameraFeed> getSelectedCamera() const override { return selectedCamera; }
  void updateWithFeed() override;
  void play() override;
  void pause() override;
  void stop() override;

  engine::ui::RawImage* background = nullptr;
  engine::ui::AspectRatioFitter* fit = nullptr;
  std::vector<std::shared_ptr<engine::CameraFeed>> availableCameras;
  std::shared_ptr<engine::CameraFeed> selectedCamera;
  int selectedCamIndex = 0;

 private:
  void selectCamera();
};

}  // namespace corvane
