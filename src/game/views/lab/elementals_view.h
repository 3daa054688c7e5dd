#pragma once
// The elemental list ("LabElementalBlasts") and its detail ("LabElementalBlastsDetails"):
// one elemental is chosen at a time; leaving the list, or pausing the app while it shows,
// reconciles the choice with the backend.
#include <functional>
#include <string>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

class BlasterElementCell;
class LabMainView;
class ElementalDetailView;

class ElementalsView : public GameViewScript {
 public:
  static constexpr const char* DETAIL_NODE = "LabElementalBlastsDetails";

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr;
  engine::Image *avatarForeground = nullptr, *avatarBackground = nullptr;
  engine::GameObject* listContainer = nullptr;
  // The template of one cell: an object carrying a BlasterElementCell.
  engine::GameObject* elementalCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  // Makes one cell under a parent as the template is laid out.
  std::function<BlasterElementCell&(engine::GameObject& parent)> makeCell;
  ElementalDetailView* elementalDetailView = nullptr;
  LabMainView* labMainView = nullptr;

  CompleteItemList elementals;
  CompleteItemList selectedElementals;
  bool isInitialLoad = true;
  bool showingDetail = false;

  void initialLoad() override;
  void loadElementalDetail(const CompleteItemPtr& elemental);
  void activateElemental(const CompleteItem& elemental);
  engine::Task<void> quickActivateElemental(CompleteItemPtr elemental);

  void onApplicationPause(bool paused) override;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

// Every elemental can be chosen, earned or not; the detail has no header and no cancel object.
class ElementalDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  engine::ui::Text *elementalName = nullptr, *description = nullptr, *actionText = nullptr, *cancelText = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Button* actionButton = nullptr;
  ElementalsView* elementalsView = nullptr;
  engine::AudioSource* audioSource = nullptr;

  void detailInfo(const CompleteItem& elemental) override;
  void updateElementalStatus(const std::string& elementalId);

 protected:
  void screenStart() override;

 private:
  void setTexts();

  lab::BoundActions actions_;
};

}  // namespace corvane::game
