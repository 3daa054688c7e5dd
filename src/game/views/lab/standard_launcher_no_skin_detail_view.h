#pragma once
// A launcher without skins ("LabStandardLauncherDetails"): its texts and picture, and an action
// button that makes it the standard launcher while it is earned and not yet chosen.
#include <string>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

class StandardLaunchersView;

class StandardLauncherNoSkinDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  static constexpr const char* SFX_CONFIRMATION = "SFX/Confirmation";

  engine::ui::Text *header = nullptr, *launcherName = nullptr, *description = nullptr, *actionText = nullptr,
                   *cancelText = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Button* actionButton = nullptr;
  engine::GameObject* cancelObject = nullptr;
  StandardLaunchersView* standardLaunchersView = nullptr;
  engine::AudioSource* audioSource = nullptr;

  void detailInfo(const CompleteItem& launcher) override;
  void updateLauncherStatus(const std::string& launcherId);
  // A locked launcher's action button is the way out: the layout closes the detail with it.
  bool actionCloses() const { return launcherLocked_; }

 protected:
  void screenStart() override;

 private:
  void setTexts();

  lab::BoundActions actions_;
  bool launcherLocked_ = false;
};

}  // namespace corvane::game
