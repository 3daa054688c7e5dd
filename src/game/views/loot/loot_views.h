#pragma once
// The loot family: the loot screen with its two pages (outside loot, collected by reading the tags
// hidden around the park, and inside loot, won on the ride), a loot's detail, the reward pop-up
// after a collection, and the help.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/task.h"
#include "engine/ui/lists.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/framework/scroll_detector.h"

namespace corvane::game {

class LootView;
class LootDetailView;
class ScrollSnapManager;

class LootCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  ScrollDetector* scrollDetector = nullptr;
  engine::ui::Button* cellButton = nullptr;
  engine::Image* icon = nullptr;
  engine::GameObject* lockIcon = nullptr;

  void init(const CompleteItemPtr& loot, engine::GameObject* scrollRect, std::function<void()> onPressed);
};

// One page of the loot screen's carousel: a grid of the loot the page lists, earned or locked.
class Loot : public GameViewScript {
 public:
  engine::ui::Text* lootTitle = nullptr;
  engine::ui::Text* outsideTitle = nullptr;
  engine::ui::Text* insideTitle = nullptr;
  engine::GameObject* gridContainer = nullptr;
  // The template of one cell: an object carrying a LootCell.
  engine::GameObject* lootCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  LootView* mainView = nullptr;
  LootDetailView* detailView = nullptr;
  // Makes one cell under a parent as the template is laid out.
  std::function<LootCell&(engine::GameObject& parent)> makeCell;
  CompleteItemList loots;
  bool isInitialLoad = true;

  // The text key of the page's title, and the loot it lists.
  virtual std::string_view getLootTitle() const = 0;
  virtual CompleteItemList getLootData() const = 0;

  void initialLoad() override;
  void loadLootDetail(const CompleteItemPtr& loot);

 protected:
  void screenStart() override;

 private:
  void setTexts();
};

// The outside page: loot whose catalog entry is external, collected from tags.
class LootWidget1 : public Loot {
 public:
  std::string_view getLootTitle() const override { return "loot.outside.header.outside"; }
  CompleteItemList getLootData() const override;
};

// The inside page: every other loot item.
class LootWidget2 : public Loot {
 public:
  std::string_view getLootTitle() const override { return "loot.inside.header.inside"; }
  CompleteItemList getLootData() const override;
};

class LootDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  static constexpr const char* NODE = "LootDetails";

  engine::ui::Text* lootName = nullptr;
  engine::ui::Text* description = nullptr;
  engine::ui::Text* rewardDescription = nullptr;
  engine::ui::Text* foundDate = nullptr;
  engine::ui::Text* closeText = nullptr;
  engine::ui::Carousel* scrollView = nullptr;
  engine::GameObject* pageIndicator = nullptr;
  // The template of one carousel panel: an object holding the loot's image.
  engine::GameObject* lootIcon = nullptr;
  // Makes one panel under the carousel's content as the template is laid out.
  std::function<engine::Image&(engine::GameObject& parent)> makeIconPanel;
  engine::GameObject* foundDateObject = nullptr;
  engine::GameObject* divider = nullptr;

  void detailInfo(const CompleteItem& loot) override;

 protected:
  void screenStart() override;

 private:
  ScrollSnapManager* snapManager_ = nullptr;
};

class LootConfirmationView : public GameViewScript {
 public:
  static constexpr const char* NODE = "LootConfirmation";
  static constexpr std::string_view LOOT_TAP_PREFIX = "lootTap";

  engine::ui::Text* lootTitle = nullptr;
  engine::ui::Text* lootDetail = nullptr;
  engine::ui::Text* closeText = nullptr;
  engine::Image* lootIcon = nullptr;

  // The loot item a grant's comma-separated ids show: the first loot id among them when it is a
  // known item, else the loot item of the first location id (its number without leading zeros).
  static std::optional<std::string> rewardLootId(std::string_view lootIDs,
                                                 const std::function<bool(const std::string&)>& isKnown);
  void loadLootReward(std::string_view lootIDs);

 protected:
  void screenStart() override;
};

class LootHelpView : public GameViewScript {
 public:
  static constexpr const char* NODE = "LootHelp";

  engine::ui::Text* header = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Text* text = nullptr;
  engine::ui::Text* closeText = nullptr;

 protected:
  void screenStart() override;
};

class LootView : public GameViewScript {
 public:
  static constexpr const char* NODE = "Loot";

  engine::ui::Text* header = nullptr;
  engine::ui::Text* headerSubtitle = nullptr;
  engine::ui::Text* scanButtonTitle = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  LootWidget1* outsideView = nullptr;
  LootWidget2* insideView = nullptr;
  LootConfirmationView* confirmationView = nullptr;
  engine::ui::Carousel* scrollRect = nullptr;
  // Set while a detail opened from a page is expected to come back to the page it left.
  bool showingDetail = false;

  // One outdoor collection: reads a tag through the host, grants its loot, shows the reward. A
  // press while one is under way starts no second read.
  engine::Task<void> startNFCScan();
  void moveToWidget(std::size_t index);
  void updateAvatar();
  bool isScanning() const { return scanning_; }

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  bool scanning_ = false;
};

}  // namespace corvane::game
