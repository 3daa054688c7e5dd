#pragma once
// The standard launcher list ("LabStandardLauncher"): every launcher in the controller's order,
// the selected one marked. A launcher opens its detail over the list; leaving the list, or
// pausing the app while it shows, reconciles the selection with the backend.
#include <functional>
#include <string>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"

namespace corvane::game {

class BlasterElementCell;
class LabMainView;
class StandardLauncherDetailView;
class StandardLauncherNoSkinDetailView;

class StandardLaunchersView : public GameViewScript {
 public:
  static constexpr const char* SKIN_DETAIL_NODE = "SkinDetails";
  static constexpr const char* NO_SKIN_DETAIL_NODE = "LabStandardLauncherDetails";

  engine::ui::Text* header = nullptr;
  engine::ui::Text* headerSubtitle = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::GameObject* listContainer = nullptr;
  // The template of one cell: an object carrying a BlasterElementCell.
  engine::GameObject* launcherCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  // Makes one cell under a parent as the template is laid out.
  std::function<BlasterElementCell&(engine::GameObject& parent)> makeCell;
  StandardLauncherNoSkinDetailView* standardLauncherNoSkinDetailView = nullptr;
  StandardLauncherDetailView* standardLauncherDetailView = nullptr;
  LabMainView* labMainView = nullptr;

  CompleteItemList launchers;
  CompleteItemList selectedLaunchers;
  bool isInitialLoad = true;
  bool showingDetail = false;

  void initialLoad() override;
  void loadLauncherDetail(const CompleteItemPtr& launcher);
  void activateLauncher(const CompleteItem& launcher);
  engine::Task<void> quickActivateLauncher(CompleteItemPtr launcher);

  void onApplicationPause(bool paused) override;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

}  // namespace corvane::game
