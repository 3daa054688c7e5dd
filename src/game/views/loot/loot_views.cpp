/*
 * Fills the loot screens from the inventory and the localized texts, and runs a collection from
 * the scan to its reward. LootView moves between two pages, and each move makes the page rebuild
 * its rows. A tapped cell fills the shared detail view before navigating to it, and a successful
 * scan does the same with the confirmation view. The showingDetail flag, set by the pages, keeps
 * the loot screen from jumping back to its first page when it is shown again. Callbacks handed to
 * the controllers capture this, so they are wrapped in whileAlive.
 */
#include "game/views/loot/loot_views.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/scroll_snap_manager.h"
#include "game/views/framework/short_date.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// Without an address the image keeps the picture it had.
void showArt(engine::Image* image, const std::optional<std::string>& address) {
  if (image && address) AssetAddressHelper::AssignSpriteFromAddressable(*address, *image);
}

// The moment an inventory item was created: its "created" text holds milliseconds since the epoch,
// possibly with a fraction, which is dropped. A text that is no number has no moment.
std::optional<int64_t> createdMs(const CompleteItem& item) {
  if (!item.inventoryItem || !item.inventoryItem->created) return std::nullopt;
  const std::string& text = *item.inventoryItem->created;
  int64_t ms = 0;
  const char* end = text.data() + text.size();
  // Parsing stops at the first character that is not part of the number: "1771286826835.5" gives
  // 1771286826835 with stop on the dot. Empty text, or a number too large for 64 bits, comes back
  // as an error.
  auto [stop, error] = std::from_chars(text.data(), end, ms);
  if (error != std::errc() || stop == text.data()) return std::nullopt;
  if (stop != end) {
    // Only a fraction may follow: "1771286826835.5".
    if (*stop != '.') return std::nullopt;
    // Checks that only digits follow the dot: "12.5" and "12." pass as 12, while "12.5e3" has no
    // moment.
    for (const char* digit = stop + 1; digit != end; ++digit) {
      if (*digit < '0' || *digit > '9') return std::nullopt;
    }
  }
  return ms;
}

// Missing title data and an unknown key both give an empty string, so callers can show the result
// without a check.
std::string textWith(std::string_view key, const TextReplacements& replacements) {
  const TitleData* titleData = MainController::getTitleData();
  return titleData ? titleData->getAppLocalizedText(key, replacements).value_or("") : std::string();
}

}  // namespace

// ---- Cell -----------------------------------------------------------------------------------

void LootCell::init(const CompleteItemPtr& loot, engine::GameObject* /*scrollRect*/, std::function<void()> onPressed) {
  declareWidget("cellButton", cellButton ? &cellButton->gameObject() : nullptr);
  declareWidget("icon", icon ? &icon->gameObject() : nullptr);
  // onPressed is moved away here and must not be used below. If the button or the detector is
  // missing, the cell does not react to taps.
  if (cellButton && scrollDetector) scrollDetector->routeTapsFrom(*cellButton, std::move(onPressed));
  if (loot) {
    // An earned loot has no lock at all.
    if (loot->isEarned() && lockIcon) {
      engine::Runtime::current().scenes().destroy(*lockIcon);
      // Cleared because the object is gone; the declaration at the end of init reads this pointer.
      lockIcon = nullptr;
    }
    showArt(icon, PVuxCompleteItemExtension::getThumbnail(*loot));
  }
  // Comes after the lock may have been destroyed, so an earned loot declares null here, not a dead
  // object.
  declareWidget("lockIcon", lockIcon);
}

// ---- Pages ----------------------------------------------------------------------------------

CompleteItemList LootWidget1::getLootData() const { return InventoryItemController::getLoots(true); }
// The two pages differ in this flag: LootWidget1, the outside page, asks for true, and
// LootWidget2, the inside page, for false.
CompleteItemList LootWidget2::getLootData() const { return InventoryItemController::getLoots(false); }

void Loot::screenStart() {
  declareWidgets({{"lootTitle", lootTitle}, {"outsideTitle", outsideTitle}, {"insideTitle", insideTitle}});
  declareWidget("gridContainer", gridContainer);
  declareWidget("lootCell", lootCell);
  declareWidget("scrollRect", scrollRect);
  if (lootCell) lootCell->setActive(false);
  clearRows(gridContainer);
  // Covers later language changes; the first texts come from the routine at the end, once the
  // title data is there.
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
  // Visible or not: the page the carousel shows next is already up to date.
  InventoryItemController::subscribeToUpdateCompendiumWatchers(
      whileAlive([this](const std::optional<int64_t>&) { initialLoad(); }));
  startRoutine(afterTitleData([this] { setTexts(); }));
}

void Loot::setTexts() {
  setText(lootTitle, localized(getLootTitle()));
  setText(outsideTitle, localized("loot.outside.tab.outside"));
  setText(insideTitle, localized("loot.inside.tab.inside"));
}

// Rebuilds the whole page from the inventory, so it also serves as the refresh after a change.
void Loot::initialLoad() {
  loots = getLootData();
  // The first load skips the clearing, as screenStart empties the grid itself. Later loads must
  // clear, or the rows would be doubled.
  if (isInitialLoad) {
    isInitialLoad = false;
  } else {
    clearRows(gridContainer);
  }
  // The data is fetched before this check, so loots is current even when no rows can be made.
  if (!gridContainer || !makeCell) return;
  for (const auto& loot : loots) {
    LootCell& cell = makeCell(*gridContainer);
    // The tap handler holds its own copy of the loot pointer, so it does not depend on the loots
    // list, which the next load replaces.
    cell.init(loot, scrollRect, [this, loot] { loadLootDetail(loot); });
  }
}

void Loot::loadLootDetail(const CompleteItemPtr& loot) {
  if (!loot) return;
  // Set before navigating, because the loot screen reads it on its next showing event.
  if (mainView) mainView->showingDetail = true;
  // The card is filled before it is shown, which also puts its viewed listener in place before the
  // view becomes visible.
  if (detailView) detailView->detailInfo(*loot);
  navigateToView(LootDetailView::NODE);
}

// ---- Loot screen ----------------------------------------------------------------------------

void LootView::screenStart() {
  activeTab = TabOption::home;
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"scanButtonTitle", scanButtonTitle},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"outsideView", outsideView},
                  {"insideView", insideView},
                  {"scrollRect", scrollRect}});
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
  // The flag is cleared even while the screen is hidden, so the next showing starts afresh for the
  // new player. A visible screen stays on its current page and only reloads it.
  MainController::subscribeToSwitchActivePlayer(whileAlive([this](const std::string&) {
    showingDetail = false;
    if (!isVisible()) return;
    updateAvatar();
    moveToWidget(scrollRect ? scrollRect->page() : 0);
  }));
  MainController::subscribeToPlayerStateSync(whileAlive([this](const std::string&) {
    if (!isVisible()) return;
    updateAvatar();
    moveToWidget(scrollRect ? scrollRect->page() : 0);
  }));
  InventoryItemController::subscribeToUpdateCompendiumWatchers(whileAlive([this](const std::optional<int64_t>&) {
    if (isVisible()) moveToWidget(scrollRect ? scrollRect->page() : 0);
  }));
  startRoutine(afterTitleData([this] { setTexts(); }));
}

void LootView::setTexts() {
  setText(header, localized("loot.all.header.loot"));
  setText(headerSubtitle, localized("loot.all.header.description"));
  setText(scanButtonTitle, localized("loot.outside.button.collect"));
}

// Entering from elsewhere finds the flag false: the avatar is refreshed, page 0 loads and the
// footer option is set. When a loot's detail was opened the flag is true, and a showing event
// leaves the page as the player left it. Hiding clears it for the next entry.
void LootView::onVisibility(engine::ui::VisibilityState state) {
  using engine::ui::VisibilityState;
  if (state == VisibilityState::IsHiding) {
    showingDetail = false;
  } else if (state == VisibilityState::IsShowing && !showingDetail) {
    updateAvatar();
    moveToWidget(0);
    setBottomActiveOption();
  }
}

void LootView::updateAvatar() { showActivePlayerAvatar(avatarForeground, avatarBackground); }

// 0 is the outside page, and any other index counts as the inside one. The page is reloaded even
// if it is already in view, which is why the watchers pass the current page to refresh it.
void LootView::moveToWidget(std::size_t index) {
  if (scrollRect) scrollRect->goTo(index);
  Loot* page = index != 0 ? static_cast<Loot*>(insideView) : static_cast<Loot*>(outsideView);
  if (page) page->initialLoad();
}

engine::Task<void> LootView::startNFCScan() {
  // The scan is awaited, so the button can be pressed again meanwhile; the second call ends here.
  // The flag is cleared after success and in the handler below, or no further scan could start.
  if (scanning_) co_return;
  scanning_ = true;
  ResultPair result;
  try {
    result = co_await PlayerController::scanLoot();
  } catch (const std::exception& e) {
    // A local precondition (no player to grant to) ends the collection like a failed read.
    engine::log::warning(std::string("The loot collection failed: ") + e.what());
    scanning_ = false;
    co_return;
  }
  scanning_ = false;
  if (result.success) {
    // A success that names no loot ends quietly, with no pop-up and no analytic.
    if (result.message.empty()) co_return;
    // The pop-up gets its content before it is shown. The message of a successful scan is the list
    // of loot ids.
    if (confirmationView) confirmationView->loadLootReward(result.message);
    MainController::sendOutdoorLootScanAnalytic(result.message);
    navigateToView(LootConfirmationView::NODE);
    co_return;
  }
  // The host gave up waiting for a tag: the player is told so in the configuration's words.
  std::string message = result.message == PlayerController::NFC_TIMEOUT_MESSAGE ? localized("status.timeout")
                                                                                : result.message;
  // Other failure messages appear as they came. An empty one, including a timeout text with no
  // translation, shows nothing.
  if (!message.empty()) showErrorPopup(message);
}

// ---- Detail ---------------------------------------------------------------------------------

void LootDetailView::screenStart() {
  declareWidgets({{"lootName", lootName},
                  {"description", description},
                  {"rewardDescription", rewardDescription},
                  {"foundDate", foundDate},
                  {"closeText", closeText},
                  {"scrollView", scrollView}});
  declareWidget("pageIndicator", pageIndicator);
  declareWidget("lootIcon", lootIcon);
  declareWidget("foundDateObject", foundDateObject);
  declareWidget("divider", divider);
  if (lootIcon) lootIcon->setActive(false);
  if (scrollView) {
    auto& carouselObject = scrollView->gameObject();
    snapManager_ = carouselObject.getComponent<ScrollSnapManager>();
    // buildDetail normally provides the manager; this serves a carousel built without one. A
    // carousel already assigned to it is kept.
    if (!snapManager_) snapManager_ = &carouselObject.addComponent<ScrollSnapManager>();
    if (!snapManager_->carousel) snapManager_->carousel = scrollView;
    engine::GameObject* indicator = pageIndicator;
    snapManager_->onPanelCentered([indicator](std::size_t page, std::size_t previous) {
      if (!indicator) return;
      // Counts only the dots still alive, since a destroyed child can remain in the list. With a
      // destroyed dot followed by A and B, index 1 is B.
      auto mark = [indicator](std::size_t index, bool on) {
        std::size_t i = 0;
        for (auto& child : indicator->children()) {
          if (child->destroyed()) continue;
          if (i++ != index) continue;
          if (auto* selected = child->find("Background/Selected")) selected->setActive(on);
          return;
        }
      };
      mark(page, true);
      mark(previous, false);
    });
  }
  localizeWith([this] { setText(closeText, localized("all.misc.button.close")); });
}

void LootDetailView::detailInfo(const CompleteItem& loot) {
  // Takes out the panels of the loot shown before. One panel is added further down, so the
  // carousel then holds a single page.
  if (snapManager_ && scrollView) {
    while (scrollView->pages() > 0) snapManager_->removeFromBack();
  }
  const bool earned = loot.isEarned();
  // The detail takes its visibility over: every listener goes, the base screen's (and its page
  // view) included, and only the viewed mark listens.
  if (auto* view = viewComponent()) {
    view->removeVisibilityListeners();
    // Only an earned loot not yet viewed has an id here; for the rest it stays empty and no
    // listener is added.
    const std::string toMarkViewed = earned && !loot.viewed ? loot.getId() : std::string();
    if (!toMarkViewed.empty()) {
      // Shared through a pointer so that every copy of the listener sees the same flag. The loot
      // is marked once per call of detailInfo, even if the view becomes visible again.
      auto marked = std::make_shared<bool>(false);
      // Marks on the Visible state and not when the card is filled, so a loot whose detail does
      // not appear stays unviewed.
      view->addVisibilityListener(whileAlive([toMarkViewed, marked](engine::ui::VisibilityState state) {
        if (state != engine::ui::VisibilityState::Visible || *marked) return;
        *marked = true;
        InventoryItemController::markItemAsViewed(toMarkViewed);
      }));
    }
  }
  if (snapManager_ && scrollView && makeIconPanel) {
    // Without a separate content object the panels go straight into the carousel's own object.
    engine::GameObject& content = scrollView->content ? *scrollView->content : scrollView->gameObject();
    engine::Image& panel = makeIconPanel(content);
    snapManager_->addToBack(panel.gameObject());
    showArt(&panel, PVuxCompleteItemExtension::getIcon(loot));
  }
  setText(lootName, loot.getLocalizedName().value_or(""));
  setText(description, loot.getLocalizedDetail().value_or(""));
  setText(rewardDescription, textWith("all.misc.pop.reward", {{"reward", loot.getLocalizedRewardInfo().value_or("")}}));
  if (divider) divider->setActive(earned);
  if (foundDateObject) foundDateObject->setActive(earned);
  std::string found;
  if (earned) {
    // A loot whose inventory entry has no readable time says when it was found without a date
    // rather than naming the first day of 1970.
    const auto ms = createdMs(loot);
    found = textWith("loot.all.pop.alreadyFound", {{"date", ms ? shortDate(*ms) : ""}});
  }
  // Also set for a loot not yet earned: the empty text wipes the date left by the loot shown
  // before.
  setText(foundDate, found);
  startRoutine(ForceUpdateLayouts());
}

// ---- Reward pop-up --------------------------------------------------------------------------

void LootConfirmationView::screenStart() {
  declareWidgets(
      {{"lootTitle", lootTitle}, {"lootDetail", lootDetail}, {"closeText", closeText}, {"lootIcon", lootIcon}});
  localizeWith([this] { setText(closeText, localized("all.misc.button.close")); });
}

// Picks the reward to show from a comma-separated list. The first id containing the tap prefix
// wins if it is known; otherwise the number of the first location id is turned into a tap id. With
// T as the tap prefix and L as the location prefix, "L007" gives 7 and then "T7". The result is
// empty if that one is unknown too.
std::optional<std::string> LootConfirmationView::rewardLootId(std::string_view lootIDs,
                                                              const std::function<bool(const std::string&)>& isKnown) {
  constexpr std::string_view LOCATION_PREFIX = PlayerController::LOOT_LOCATION_PREFIX;
  std::optional<std::string> loot, location;
  // The last piece has no comma, so its end is the length of the text, and from then passes it and
  // ends the loop. For "A,BC" from takes the values 0, 2 and 5. Empty input makes one pass with an
  // empty id.
  for (std::size_t from = 0; from <= lootIDs.size();) {
    std::size_t comma = lootIDs.find(',', from);
    if (comma == std::string_view::npos) comma = lootIDs.size();
    const std::string_view id = lootIDs.substr(from, comma - from);
    if (!loot && id.find(LOOT_TAP_PREFIX) != std::string_view::npos) loot = std::string(id);
    if (!location && id.find(LOCATION_PREFIX) != std::string_view::npos) location = std::string(id);
    from = comma + 1;
  }
  // An unknown tap id does not end the search; the location id still gets its chance.
  if (loot && isKnown(*loot)) return loot;
  if (!location) return std::nullopt;
  std::string number = *location;
  // The prefix is cut out wherever it stands in the id. What remains must be a number from end to
  // end, so "L12b" gives no reward.
  number.erase(number.find(LOCATION_PREFIX), LOCATION_PREFIX.size());
  int64_t n = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), n);
  if (error != std::errc() || end != number.data() + number.size() || number.empty()) return std::nullopt;
  // Going through an integer drops leading zeros, so the derived id carries the plain number.
  std::string derived = std::string(LOOT_TAP_PREFIX) + std::to_string(n);
  if (!isKnown(derived)) return std::nullopt;
  return derived;
}

void LootConfirmationView::loadLootReward(std::string_view lootIDs) {
  const auto id = rewardLootId(
      lootIDs, [](const std::string& candidate) { return InventoryItemController::getItemById(candidate) != nullptr; });
  // An unknown reward still fills the pop-up: the title is built with an empty name and the detail
  // is emptied.
  CompleteItemPtr item = id ? InventoryItemController::getItemById(*id) : nullptr;
  setText(lootTitle,
          textWith("loot.outside.pop.detail", {{"loot", item ? item->getLocalizedName().value_or("") : ""}}));
  setText(lootDetail, item ? item->getLocalizedDetail().value_or("") : std::string());
  // With no item the sprite is cleared, otherwise the picture of the previous reward would stay
  // beside the new text.
  if (lootIcon) {
    if (item) showArt(lootIcon, PVuxCompleteItemExtension::getIcon(*item));
    else lootIcon->sprite = nullptr;
  }
}

// ---- Help -----------------------------------------------------------------------------------

void LootHelpView::screenStart() {
  declareWidgets({{"header", header}, {"icon", icon}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] {
    setText(header, localized("all.misc.header.help"));
    setText(text, localized("loot.all.msg.help"));
    setText(closeText, localized("all.misc.button.close"));
    // Inside the callback because new texts can change in length, so the layout is refreshed each
    // time they are set.
    startRoutine(ForceUpdateLayouts());
  });
}

}  // namespace corvane::game
