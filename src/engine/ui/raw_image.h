#pragma once
// Widgets for pictures made at run time rather than loaded as art: a camera's live feed or a
// generated image, and the fitter that keeps such a picture's aspect ratio.
#include <memory>

#include "engine/devices/device_services.h"
#include "engine/scene.h"

namespace corvane::engine::ui {

class RawImage : public Component {
 public:
  // What it shows: a camera feed when one is set, else the texture (nothing when neither is).
  std::shared_ptr<CameraFeed> feed;
  std::shared_ptr<const Texture2D> texture;
  Vector3 scale{1.f, 1.f, 1.f};
  // Euler angles in degrees.
  Vector3 rotation{0.f, 0.f, 0.f};

  std::shared_ptr<const Texture2D> shownFrame() const { return feed ? feed->currentFrame() : texture; }
};

class AspectRatioFitter : public Component {
 public:
  // Width over height.
  float aspectRatio = 1.f;
};

}  // namespace corvane::engine::ui
