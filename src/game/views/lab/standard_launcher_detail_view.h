#pragma once
// A launcher that wears skins ("SkinDetails"): its texts and picture over a carousel of its skins.
// Centring an earned skin selects it at once; the action button makes the launcher the standard
// one, unless the centred skin is still locked.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/lists.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

class ScrollSnapManager;
class SkinButton;
class StandardLaunchersView;

class StandardLauncherDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  static constexpr const char* LOCKED_SKIN_MESSAGE =
      "You have not unlocked this skin yet! Visit Scowlfest again when the month is right.";
  static constexpr const char* SFX_CONFIRMATION = "SFX/Confirmation";

  engine::ui::Text *header = nullptr, *launcherName = nullptr, *description = nullptr, *skinsHeader = nullptr,
                   *actionText = nullptr, *cancelText = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Carousel* skinsScrollBar = nullptr;
  // The template of one panel: an object carrying a SkinButton.
  engine::GameObject* skinsCell = nullptr;
  // Makes one panel under a parent as the template is laid out.
  std::function<SkinButton&(engine::GameObject& parent)> makeSkinPanel;
  engine::ui::Button* actionButton = nullptr;
  StandardLaunchersView* standardLaunchersView = nullptr;

  CompleteItemList skins;
  CompleteItemList selectedSkins;
  std::vector<SkinButton*> skinButtons;
  engine::AudioSource* audioSource = nullptr;

  void detailInfo(const CompleteItem& launcher) override;
  void SelectSkin(std::size_t skinSelected, std::size_t previous);
  void activateSkin(const CompleteItemPtr& skin);
  void updateLauncherStatus(const std::string& launcherId);
  void loadSkins(const CompleteItem& launcher);
  engine::Task<void> selectSkinPanel(std::size_t panelIndex);

 protected:
  void screenStart() override;

 private:
  void setTexts();
  static CompleteItemList selectedSkinsOf(const CompleteItemList& skins);

  ScrollSnapManager* snapManager_ = nullptr;
  lab::BoundActions actions_;
  // The carousel moves while its panels are taken away: those moves are no choice of a skin.
  bool clearingPanels_ = false;
};

}  // namespace corvane::game
