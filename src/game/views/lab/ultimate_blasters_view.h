#pragma once
// The ultimate blaster list ("LabUltimateBlasts") and its detail ("LabUltimateBlastsDetails"):
// one ultimate is chosen at a time; leaving the list, or pausing the app while it shows,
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
class UltimateBlasterDetailView;

class UltimateBlastersView : public GameViewScript {
 public:
  static constexpr const char* DETAIL_NODE = "LabUltimateBlastsDetails";

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr;
  engine::Image *avatarForeground = nullptr, *avatarBackground = nullptr;
  engine::GameObject* listContainer = nullptr;
  // The template of one cell: an object carrying a BlasterElementCell.
  engine::GameObject* launcherCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  // Makes one cell under a parent as the template is laid out.
  std::function<BlasterElementCell&(engine::GameObject& parent)> makeCell;
  UltimateBlasterDetailView* ultimateBlasterDetailView = nullptr;
  LabMainView* labMainView = nullptr;

  CompleteItemList blasters;
  CompleteItemList selectedBlasters;
  bool isInitialLoad = true;
  bool showingDetail = false;

  void initialLoad() override;
  void loadBlasterDetail(const CompleteItemPtr& blaster);
  void activateBlaster(const CompleteItem& blaster);
  engine::Task<void> quickActivateBlaster(CompleteItemPtr blaster);

  void onApplicationPause(bool paused) override;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

class UltimateBlasterDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  static constexpr const char* SFX_CONFIRMATION = "SFX/Confirmation";

  engine::ui::Text *header = nullptr, *launcherName = nullptr, *description = nullptr, *actionText = nullptr,
                   *cancelText = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Button* actionButton = nullptr;
  engine::GameObject* cancelObject = nullptr;
  UltimateBlastersView* ultimateBlastersView = nullptr;
  engine::AudioSource* audioSource = nullptr;

  void detailInfo(const CompleteItem& blaster) override;
  void updateBlasterStatus(const std::string& blasterId);
  // A locked ultimate's action button is the way out: the layout closes the detail with it.
  bool actionCloses() const { return locked_; }

 protected:
  void screenStart() override;

 private:
  void setTexts();

  lab::BoundActions actions_;
  bool locked_ = false;
};

}  // namespace corvane::game
