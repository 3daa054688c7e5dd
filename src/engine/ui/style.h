#pragma once
// What a UI object looks like apart from its texts and images: a filled, possibly rounded panel
// (a card, a button's face, a bar) with an optional border.
#include <cstdint>

#include "engine/scene.h"

namespace corvane::engine::ui {

class Panel : public Component {
 public:
  uint32_t color = 0x1F2937FFu;  // red, green, blue, alpha
  float cornerRadius = 0.0f;
  uint32_t borderColor = 0x00000000u;
  float borderWidth = 0.0f;
  // The colour while the object's toggle is on (alpha 0: the same as off).
  uint32_t onColor = 0x00000000u;
};

}  // namespace corvane::engine::ui
