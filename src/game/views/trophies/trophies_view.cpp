/*
 * Fills the trophies list, the detail and the help with inventory items and localized texts. The
 * list is rebuilt from scratch each time it starts showing, and also after player, inventory or
 * language changes. A tap on a row goes through its scroll detector to loadBadgeDetail, which
 * fills the one shared detail view and then navigates to it. The detail in turn marks an earned,
 * not yet viewed trophy as viewed once it becomes visible.
 */
#include "game/views/trophies/trophies_view.h"

#include <charconv>

#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/short_date.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// A null image or an item without an icon leaves everything as it was.
void showIcon(engine::Image* image, const CompleteItem& item) {
  if (!image) return;
  if (auto icon = PVuxCompleteItemExtension::getIcon(item))
    AssetAddressHelper::AssignSpriteFromAddressable(*icon, *image);
}

// The inventory's "created" text is a count of milliseconds; anything else has no date.
std::optional<int64_t> createdMs(const CompleteItem& item) {
  if (!item.inventoryItem || !item.inventoryItem->created) return std::nullopt;
  const std::string& text = *item.inventoryItem->created;
  int64_t ms = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
  // The whole text must be a number: "1500" gives 1500, while "15x" stops at the x and gives no
  // date. Empty and overflowing texts come back as errors.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return ms;
}

}  // namespace

// ---- Row ------------------------------------------------------------------------------------

void TrophyCell::Init(const CompleteItemPtr& trophy, engine::GameObject* /*scrollRect*/,
                      std::function<void()> onSelected) {
  declareWidget("icon", icon ? &icon->gameObject() : nullptr);
  declareWidget("trophyName", trophyName ? &trophyName->gameObject() : nullptr);
  declareWidget("description", description ? &description->gameObject() : nullptr);
  declareWidget("cellButton", cellButton ? &cellButton->gameObject() : nullptr);
  // The callback is moved into the detector. If the button or the detector is missing, the row
  // shows its trophy but does not react to taps.
  if (cellButton && detector) detector->routeTapsFrom(*cellButton, std::move(onSelected));
  if (trophy) {
    showIcon(icon, *trophy);
    setText(trophyName, trophy->getLocalizedName().value_or(""));
    setText(description, trophy->getLocalizedSummary().value_or(""));
    // An earned trophy has no lock at all: the row's lock objects go.
    if (trophy->isEarned()) {
      auto& scenes = engine::Runtime::current().scenes();
      // The loop goes over the addresses of the fields, so that it can null each one after
      // destroying its object and no dangling pointer is left.
      for (engine::GameObject** lock : {&lockOverlay, &lockIcon}) {
        if (*lock) scenes.destroy(**lock);
        *lock = nullptr;
      }
    }
  }
  // Declared last: a destroyed lock is no field any more.
  declareWidget("lockOverlay", lockOverlay);
  declareWidget("lockIcon", lockIcon);
}

// ---- Detail ---------------------------------------------------------------------------------

void TrophyDetailView::screenStart() {
  declareWidgets({{"trophyName", trophyName},
                  {"trophyIcon", trophyIcon},
                  {"description", description},
                  {"foundDate", foundDate},
                  {"closeText", closeText}});
  localizeWith([this] { setText(closeText, localized("all.misc.button.close")); });
}

// Called before the navigation to this screen, so the texts and the listener are in place when it
// becomes visible.
void TrophyDetailView::detailInfo(const CompleteItem& trophy) {
  const bool earned = trophy.isEarned();
  // The detail takes its visibility over: every listener goes, the base screen's (and its page
  // view) included, and only the viewed mark listens.
  if (auto* view = viewComponent()) {
    // This also drops the listener of the trophy shown before, so a later showing cannot mark that
    // one again.
    view->removeVisibilityListeners();
    // The id is copied because the listener runs after this call, when the trophy reference may no
    // longer be valid. It stays empty for locked or already viewed trophies, and then no listener
    // is added.
    const std::string toMarkViewed = earned && !trophy.viewed ? trophy.getId() : std::string();
    if (!toMarkViewed.empty()) {
      // The flag is shared by all copies of the listener, so the item is marked once even if the
      // screen becomes visible several times.
      auto marked = std::make_shared<bool>(false);
      view->addVisibilityListener(whileAlive([toMarkViewed, marked](engine::ui::VisibilityState state) {
        if (state != engine::ui::VisibilityState::Visible || *marked) return;
        *marked = true;
        InventoryItemController::markItemAsViewed(toMarkViewed);
      }));
    }
  }
  setText(trophyName, trophy.getLocalizedName().value_or(""));
  setText(description, trophy.getLocalizedDetail().value_or(""));
  showIcon(trophyIcon, trophy);
  std::string found;
  // Stays empty for a locked trophy or before the title data is there. An earned one with an
  // unreadable creation time gets the sentence with an empty date.
  if (earned) {
    if (const TitleData* titleData = MainController::getTitleData()) {
      auto ms = createdMs(trophy);
      found = titleData->getAppLocalizedText("loot.all.pop.alreadyFound", {{"date", ms ? shortDate(*ms) : ""}})
                  .value_or("");
    }
  }
  setText(foundDate, found);
  startRoutine(ForceUpdateLayouts());
}

// ---- List -----------------------------------------------------------------------------------

void TrophiesView::screenStart() {
  activeTab = TabOption::trophies;
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"title", title},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground}});
  declareWidget("listContainer", listContainer);
  declareWidget("trophyCell", trophyCell);
  declareWidget("scrollRect", scrollRect);
  if (trophyCell) trophyCell->setActive(false);
  // Removes whatever rows the container starts with, which is why the first initialLoad need not
  // clear it.
  clearRows(listContainer);
  refillOnPlayerChanges([this] { initialLoad(); });
  InventoryItemController::subscribeToUpdateCompendiumWatchers(whileAlive([this](const std::optional<int64_t>&) {
    // A hidden list can ignore the update, since onVisibility reloads it the next time it shows.
    if (isVisible()) initialLoad();
  }));
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) {
    setTexts();
    // Names and summaries are localized when a row is made, so existing rows have to be rebuilt.
    // Before the first load there are none.
    if (!isInitialLoad) initialLoad();
  }));
  startRoutine(afterTitleData([this] { setTexts(); }));
}

void TrophiesView::setTexts() {
  setText(header, localized("achievements.main.header.badges"));
  setText(title, localized("achievements.main.header.badges"));
  setText(headerSubtitle, localized("achievements.main.header.description"));
}

void TrophiesView::onVisibility(engine::ui::VisibilityState state) {
  // IsShowing is the one state acted on, so the reload happens once per showing and not again at
  // Visible.
  if (state != engine::ui::VisibilityState::IsShowing) return;
  initialLoad();
  setBottomActiveOption();
}

void TrophiesView::initialLoad() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  trophies = InventoryItemController::getTrophies();
  if (isInitialLoad) {
    isInitialLoad = false;
  } else {
    clearRows(listContainer);
  }
  if (!listContainer || !makeCell) return;
  // Each row's callback holds its own copy of the trophy pointer, so it does not depend on the
  // trophies vector, which the next load replaces.
  for (const auto& trophy : trophies) {
    TrophyCell& cell = makeCell(*listContainer);
    cell.Init(trophy, scrollRect, [this, trophy] { loadBadgeDetail(trophy); });
  }
}

void TrophiesView::loadBadgeDetail(const CompleteItemPtr& trophy) {
  if (!trophy) return;
  // The detail is filled first, because navigating makes it visible and its listener must be there
  // by then.
  if (detailView) detailView->detailInfo(*trophy);
  navigateToView(TrophyDetailView::NODE);
}

// ---- Help -----------------------------------------------------------------------------------

void TrophiesHelpView::screenStart() {
  declareWidgets({{"header", header}, {"icon", icon}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] {
    setText(header, localized("all.misc.header.help"));
    setText(text, localized("achievements.main.msg.help"));
    setText(closeText, localized("all.misc.button.close"));
    // Comes after the texts, since their new lengths can change the layout.
    startRoutine(ForceUpdateLayouts());
  });
}

}  // namespace corvane::game
