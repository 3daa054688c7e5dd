#pragma once
// The perks ("LabPerks"): a row of slots with the active perks, the free slots and those the
// player's level still locks, over a list of the perks not active. Several perks can be active,
// up to the limit of the player's level; leaving the screen, or pausing the app while it shows,
// reconciles the choice with the backend.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/framework/scroll_detector.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

class BlasterElementCell;
class LabMainView;
class PerkDetailView;

class PerkSlot : public engine::Component, public engine::ui::WidgetFields {
 public:
  static constexpr const char* SFX_OPEN = "SFX/Open";
  static constexpr const char* DEFAULT_ICON = "home/Left - Default@3x 1";

  ScrollDetector* scrollDetector = nullptr;
  engine::AudioSource* audioSource = nullptr;
  engine::ui::Button* uiButton = nullptr;
  engine::ui::Text* title = nullptr;
  engine::Image* icon = nullptr;
  engine::GameObject* lockIcon = nullptr;
  engine::GameObject* checkmarkIcon = nullptr;

  // Without a perk the slot shows the default icon and no name.
  void Init(const CompleteItem* currentPerk, engine::GameObject* scrollRect, std::function<void()> onSelection);
  void SetAsAvailable();
  void SetAsUnavailable(int64_t levelRequired);
  bool hasPressAction() const { return static_cast<bool>(onSelection_); }

 private:
  void setUpOnce();

  std::function<void()> onSelection_;
  bool routed_ = false;
};

class PerksView : public GameViewScript {
 public:
  static constexpr const char* DETAIL_NODE = "LabPerksDetails";
  // The most perks a blaster carries.
  static constexpr std::size_t SLOT_COUNT = 4;

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr, *activePerksHeader = nullptr;
  engine::Image *avatarForeground = nullptr, *avatarBackground = nullptr;
  std::array<PerkSlot*, SLOT_COUNT> perkSlots{};
  engine::GameObject* perksListContainer = nullptr;
  // The template of one cell: an object carrying a BlasterElementCell.
  engine::GameObject* perksCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  // Makes one cell under a parent as the template is laid out.
  std::function<BlasterElementCell&(engine::GameObject& parent)> makeCell;
  PerkDetailView* perkDetailView = nullptr;
  LabMainView* labMainView = nullptr;

  CompleteItemList activePerks;
  CompleteItemList perks;
  bool isInitialLoad = true;
  int64_t maxAvailablePerks = 0;
  bool showError = false;
  bool showingDetail = false;

  void initialLoad() override;
  void updatePerksList();
  void updateActivePerksList();
  void loadPerkDetail(const CompleteItemPtr& perk);
  void activatePerk(const CompleteItem& perk);
  void deactivatePerk(const CompleteItem& perk);
  engine::Task<void> quickActivatePerk(CompleteItemPtr perk);
  engine::Task<void> quickDeactivatePerk(CompleteItemPtr perk);

  void onApplicationPause(bool paused) override;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  std::string refusal() const;
  engine::Task<void> slotsAfterDelay();
};

class PerkDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  static constexpr const char* SFX_CONFIRMATION = "SFX/Confirmation";

  engine::ui::Text *perkName = nullptr, *description = nullptr, *actionText = nullptr, *cancelText = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Button* actionButton = nullptr;
  engine::GameObject* cancelButtonObject = nullptr;
  PerksView* perksView = nullptr;
  engine::AudioSource* audioSource = nullptr;

  void detailInfo(const CompleteItem& perk) override;
  void activatePerk(const std::string& perkId);
  void deactivatePerk(const std::string& perkId);

 protected:
  void screenStart() override;

 private:
  void setTexts();

  lab::BoundActions actions_;
  bool locked_ = false;
};

}  // namespace corvane::game
