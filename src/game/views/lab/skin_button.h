#pragma once
// One page of a launcher's skin carousel: the skin's picture, darkened and locked while it is not
// earned; its name and highlight show only while the page holds the carousel's selection.
#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"

namespace corvane::game {

class SkinButton : public engine::Component, public engine::ui::WidgetFields {
 public:
  engine::Image* skinImage = nullptr;
  engine::ui::Text* skinName = nullptr;
  engine::GameObject* lockIcon = nullptr;
  engine::GameObject* highlightObject = nullptr;
  engine::GameObject* darkOverlayObject = nullptr;
  CompleteItemPtr currentSkin;

  void Init(const CompleteItemPtr& skin);
  void ShowSelectionFeedback();
  void HideSelectionFeedback();
};

}  // namespace corvane::game
