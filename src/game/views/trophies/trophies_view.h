/*
 * Declares the row component and the three views of the trophies screens. Their widget pointers do
 * not own anything: the group's build function sets them, and they are null until then. The list
 * view makes rows through makeCell and passes a tapped trophy to the detail view it points to.
 */
#pragma once
// The trophies tab: every achievement of the catalog for the active player, earned ones plainly
// and the others under a lock; a trophy's detail tells when it was earned.
#include <functional>
#include <vector>

#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/item_detail_screen.h"
#include "game/views/framework/scroll_detector.h"

namespace corvane::game {

// One row of the list. It is filled once by Init, and a reload makes new rows instead of refilling
// old ones.
class TrophyCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  ScrollDetector* detector = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Text* trophyName = nullptr;
  engine::ui::Text* description = nullptr;
  engine::ui::Button* cellButton = nullptr;
  // Both lock objects are destroyed and nulled by Init for an earned trophy.
  engine::GameObject* lockOverlay = nullptr;
  engine::GameObject* lockIcon = nullptr;

  void Init(const CompleteItemPtr& trophy, engine::GameObject* scrollRect, std::function<void()> onSelected);
};

// One instance serves every trophy, so detailInfo has to reset all that the previous trophy left,
// its visibility listener included.
class TrophyDetailView : public GameViewScript, public ItemDetailScreen {
 public:
  static constexpr const char* NODE = "BadgesDetails";

  engine::ui::Text* trophyName = nullptr;
  engine::Image* trophyIcon = nullptr;
  engine::ui::Text* description = nullptr;
  // Empty for a trophy that is not earned.
  engine::ui::Text* foundDate = nullptr;
  engine::ui::Text* closeText = nullptr;

  void detailInfo(const CompleteItem& trophy) override;

 protected:
  void screenStart() override;
};

class TrophiesView : public GameViewScript {
 public:
  static constexpr const char* NODE = "Badges";

  std::vector<CompleteItemPtr> trophies;
  // True until the first initialLoad; after that, each load clears the old rows first and a
  // language change refills the list.
  bool isInitialLoad = true;
  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr, *title = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::GameObject* listContainer = nullptr;
  // The template row, switched off when the screen starts.
  engine::GameObject* trophyCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  // Not owned. If it is null, a tap still navigates but fills nothing.
  TrophyDetailView* detailView = nullptr;
  // Makes one row under a parent as the template is laid out.
  std::function<TrophyCell&(engine::GameObject& parent)> makeCell;

  // Safe to repeat is not implied for row pointers: every call after the first drops the existing
  // rows.
  void initialLoad() override;
  void loadBadgeDetail(const CompleteItemPtr& trophy);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

// Has no NODE constant; the group's source holds the node name.
class TrophiesHelpView : public GameViewScript {
 public:
  engine::ui::Text* header = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Text* text = nullptr;
  engine::ui::Text* closeText = nullptr;

 protected:
  void screenStart() override;
};

}  // namespace corvane::game
