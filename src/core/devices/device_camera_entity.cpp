/*
 * Builds one feed per device camera that matches the requested facing and keeps one of them
 * selected. Every change of camera goes through selectCamera, which also hands the feed to the
 * image widget. Playback begins with play, and updateWithFeed has to be called again as the
 * picture's size, mirroring or rotation changes.
 */
#include "core/devices/device_camera_entity.h"

#include "engine/runtime.h"

namespace corvane {

DeviceCameraEntity::DeviceCameraEntity(engine::ui::RawImage* background, engine::ui::AspectRatioFitter* fit,
                                       CamType type)
    : background(background), fit(fit) {
  auto& devices = engine::Runtime::current().devices();
  for (const auto& camera : devices.cameras->devices()) {
    if ((type == CamType::front && !camera.isFrontFacing) || (type == CamType::back && camera.isFrontFacing)) continue;
    availableCameras.push_back(
        std::make_shared<engine::CameraFeed>(devices.cameras, camera.name, devices.screenWidth, devices.screenHeight));
  }
  selectCamera();
}

void DeviceCameraEntity::selectCamera() {
  // With no matching camera nothing is selected, so the other methods do nothing.
  if (availableCameras.empty()) return;
  const bool wasPlaying = selectedCamera && selectedCamera->isPlaying();
  // The old feed stops before the new one plays, and a feed that was idle is replaced by an idle
  // one.
  if (wasPlaying) selectedCamera->stop();
  selectedCamera = availableCameras[static_cast<std::size_t>(selectedCamIndex)];
  if (background) background->feed = selectedCamera;
  if (wasPlaying) selectedCamera->play();
}

void DeviceCameraEntity::switchToNextCamera() {
  if (availableCameras.empty()) return;
  selectedCamIndex = (selectedCamIndex + 1) % static_cast<int>(availableCameras.size());
  selectCamera();
}

void DeviceCameraEntity::switchToPrevCamera() {
  if (availableCameras.empty()) return;
  // Stepping back from index 0 of 3 cameras sets 3 here, then 2 below.
  if (selectedCamIndex <= 0) selectedCamIndex = static_cast<int>(availableCameras.size());
  --selectedCamIndex;
  selectCamera();
}

void DeviceCameraEntity::updateWithFeed() {
  if (!selectedCamera) return;
  // The casts keep the fraction: 1280 by 720 gives about 1.78, where integer division would give
  // 1.
  if (fit)
    fit->aspectRatio = static_cast<float>(selectedCamera->width()) / static_cast<float>(selectedCamera->height());
  if (background) {
    background->scale = selectedCamera->videoVerticallyMirrored() ? engine::Vector3{1.f, -1.f, 1.f}
                                                                  : engine::Vector3{1.f, 1.f, 1.f};
    // The negative angle turns the widget against the rotation the feed reports.
    background->rotation = {0.f, 0.f, -selectedCamera->videoRotationAngle()};
  }
}

void DeviceCameraEntity::play() {
  if (selectedCamera) selectedCamera->play();
}
void DeviceCameraEntity::pause() {
  if (selectedCamera) selectedCamera->pause();
}
void DeviceCameraEntity::stop() {
  if (selectedCamera) selectedCamera->stop();
}

}  // namespace corvane
