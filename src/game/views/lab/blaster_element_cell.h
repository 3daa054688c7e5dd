#pragma once
// One row of the Lab's item lists (standard launchers, ultimate blasters, elementals): picture,
// name and summary, a mark on the selected ones, a lock on those not earned and a badge on earned
// ones not yet seen. A tap that did not scroll the list plays the cell's sound and opens the item.
#include <functional>
#include <string_view>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/notification_badge.h"
#include "game/views/framework/scroll_detector.h"

namespace corvane::game {

class BlasterElementCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  static constexpr const char* SFX_OPEN = "SFX/Open";

  ScrollDetector* scrollDetector = nullptr;
  engine::AudioSource* audioSource = nullptr;
  engine::ui::Button* cellButton = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Text* title = nullptr;
  engine::ui::Text* description = nullptr;
  engine::ui::Toggle* toggle = nullptr;
  engine::GameObject* lockIcon = nullptr;
  engine::GameObject* lockOverlay = nullptr;
  Notification* notification = nullptr;

  // scrollRect is the list the cell scrolls; a drag reaches it through the cell's detector.
  void Init(const CompleteItem& item, engine::GameObject* scrollRect, std::function<void()> onPressed,
            const CompleteItemList& selectedItems, std::string_view audioFX);

 private:
  void declareFields();
};

}  // namespace corvane::game
