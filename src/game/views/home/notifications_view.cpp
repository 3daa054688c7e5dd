/*
 * Shows the player's notifications as a list and turns a press on one into a jump to the matching
 * screen. Filling happens as the pop-up begins to show, and the entries are marked as seen once it
 * is visible. A press closes the pop-up first and leaves a destination behind, which is followed
 * when the pop-up reports that it is hidden. Item screens must be given their item before they
 * open, so a routine looks for them from the start, and a press on an entry whose screen is not
 * there yet places its group first.
 */
#include "game/views/home/notifications_view.h"

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/notification_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/short_date.h"
#include "game/views/framework/views_controller.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

std::string itemName(const CompleteItemPtr& item) {
  return item ? item->getLocalizedName().value_or("") : std::string();
}

// One row says how a notification type looks. A null titleKey makes the item's name the title, and
// a null placeholder means that the localized text has nothing to fill in.
struct CellLook {
  const char* type;
  // An icon address of its own, else the item's icon; none leaves the template's.
  const char* icon;
  bool itemIcon;
  const char* titleKey;
  const char* placeholder;
};

// To support a new type, add a row here for its look and a branch in onNotificationPressed() for
// its destination.
constexpr CellLook LOOKS[] = {
    {"mission_unlocked", "Notifications/NEWMissions_Home_Icon", false, "home.notifications.button.missionUnlocked",
     "mission"},
    {"mission_completed", "Notifications/NEWMissions_Home_Icon", false, "home.notifications.button.missionComplete",
     "mission"},
    {"level_up", "Notifications/Level", false, "home.notifications.button.playerLevelUp", "level"},
    {"new_score", "Notifications/Best Score", false, "home.notifications.button.newScore", "score"},
    {"new_all_best_time", "Notifications/Best Score", false, "home.notifications.button.newAllTimeBest", "score"},
    {"new_perk_slot_available", "Perks/Placeholder", false, "home.notifications.button.perkSlot", nullptr},
    {"loot_collected", nullptr, true, "home.notifications.button.loot", "loot"},
    {"ultimate_unlocked", nullptr, true, "home.notifications.button.ultimate", "ultimateLauncher"},
    {"standard_unlocked", nullptr, true, "home.notifications.button.launcher", "standardLauncher"},
    {"trophy_earned", nullptr, true, "home.notifications.button.achievement", "achievement"},
    {"perk_unlocked", nullptr, true, "home.notifications.button.perk", "perk"},
    {"item_unlocked", nullptr, true, nullptr, nullptr},
};

// The result points into the static table and stays valid. An unknown or empty type gives null.
const CellLook* lookOf(const std::string& type) {
  for (const auto& look : LOOKS) {
    if (type == look.type) return &look;
  }
  return nullptr;
}

// For these two the description is the value to print; for the other placeholders it is the ID of
// an item whose name is printed.
bool usesPlaceholderFromDescription(const char* placeholder) {
  const std::string name = placeholder ? placeholder : "";
  return name == "level" || name == "score";
}

}  // namespace

// ---- Cell -----------------------------------------------------------------------------------

void NotificationCell::init(const NotificationEntry& notification, engine::GameObject* /*scrollRect*/,
                            std::function<void()> onPressed) {
  declareWidget("cellButton", cellButton ? &cellButton->gameObject() : nullptr);
  declareWidget("notificationIcon", notificationIcon ? &notificationIcon->gameObject() : nullptr);
  declareWidget("notificacionTitle", notificacionTitle ? &notificacionTitle->gameObject() : nullptr);
  declareWidget("notificacionTime", notificacionTime ? &notificacionTime->gameObject() : nullptr);
  const std::string description = notification.description.value_or("");
  // Looked up for every type, even where the description is no item ID, so the item may be null
  // from here on.
  CompleteItemPtr item = InventoryItemController::getItemById(description);
  if (cellButton && scrollDetector) scrollDetector->routeTapsFrom(*cellButton, std::move(onPressed));
  if (const CellLook* look = lookOf(notification.type.value_or(""))) {
    if (notificationIcon) {
      std::optional<std::string> icon;
      if (look->icon) icon = look->icon;
      else if (look->itemIcon && item) icon = PVuxCompleteItemExtension::getIcon(*item);
      // With no icon address, because the row has none or the item was not found, the picture of
      // the cell template stays.
      if (icon) AssetAddressHelper::AssignSpriteFromAddressable(*icon, *notificationIcon);
    }
    if (!look->titleKey) {
      setText(notificacionTitle, itemName(item));
    } else if (const TitleData* titleData = MainController::getTitleData()) {
      TextReplacements replacements;
      if (look->placeholder) {
        // A level_up entry with the description "7" fills "level" with "7", while a loot_collected
        // entry fills "loot" with the name of the item that has that ID.
        replacements.emplace_back(look->placeholder,
                                  usesPlaceholderFromDescription(look->placeholder) ? description : itemName(item));
      }
      setText(notificacionTitle, titleData->getAppLocalizedText(look->titleKey, replacements).value_or(""));
    }
  }
  // Outside the table lookup, so an entry of unknown type still shows its date.
  setText(notificacionTime, shortDate(notification.timestamp));
}

// ---- Pop-up ---------------------------------------------------------------------------------

void NotificationsView::screenStart() {
  declareWidgets({{"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"header", header},
                  {"noNewNotifications", noNewNotifications}});
  declareWidget("listContainer", listContainer);
  declareWidget("notificationCell", notificationCell);
  declareWidget("scrollRect", scrollRect);
  // The template is switched off so that it does not appear as a row of its own.
  if (notificationCell) notificationCell->setActive(false);
  // Empties the list ahead of the first fill(), which for that reason skips the clearing.
  clearRows(listContainer);
  localizeWith([this] { setTexts(); });
  refillOnPlayerChanges([this] { fill(); });
  startRoutine(findDetailScreens());
}

void NotificationsView::setTexts() {
  setText(header, MainController::getLocalizedText("home.notifications.header.notifications"));
  setText(noNewNotifications, MainController::getLocalizedText("home.notifications.pop.noNew"));
}

// The stored pointer may be used just as long as the screen's lifetime token has not expired, so
// go through this method and not through the array. Null also stands for a screen that is not an
// ItemDetailScreen.
ItemDetailScreen* NotificationsView::detailScreen(std::size_t index) const {
  return details_[index].expired() ? nullptr : detailTargets_[index];
}

engine::Task<void> NotificationsView::findDetailScreens() {
  // The detail screens come with their groups, in any order. Each is looked for until it is
  // found, or for as long as a group that could bring it may still be placed; the scene is
  // searched again only when a group was placed since the last search.
  std::optional<uint64_t> searchedAt;
  while (true) {
    auto* controller = viewsController();
    const uint64_t placed = controller ? controller->placements() : 0;
    // searchedAt starts empty and so differs even from 0, which guarantees one search, also when
    // there is no controller.
    if (searchedAt != placed) {
      searchedAt = placed;
      searchDetailScreens();
    }
    bool awaited = false;
    for (std::size_t i = 0; i < 8; ++i) {
      // A slot is worth waiting for if it is not found and the controller has a screen for its
      // node. Without a controller nothing is awaited, and the routine ends after its first
      // search.
      if (!found_[i] && controller && controller->hasScreenFor(DETAIL_NODES[i])) awaited = true;
    }
    if (!awaited) co_return;
    co_await engine::delay(200);
  }
}

void NotificationsView::searchDetailScreens() {
  auto screens = engine::Runtime::current().scenes().findComponents<GameViewScript>();
  // The index ties together the class names, nodes, tokens and pointers, so these arrays must keep
  // the same order and length.
  for (std::size_t i = 0; i < 8; ++i) {
    if (found_[i]) continue;
    for (auto* screen : screens) {
      if (screen->viewClassName() != DETAIL_SCREENS[i]) continue;
      // The perks screen is a destination, not a detail: found, with nothing to prepare.
      details_[i] = screen->lifetime();
      detailTargets_[i] = dynamic_cast<ItemDetailScreen*>(screen);
      found_[i] = true;
      break;
    }
  }
}

// Takes strings by value, as the coroutine runs on after the press handler has returned. The item
// travels as an ID and is looked up again after the wait.
engine::Task<void> NotificationsView::openAfterPlacing(std::size_t detail, std::string itemId,
                                                       std::string destination) {
  auto* controller = viewsController();
  if (!controller) co_return;
  try {
    co_await controller->placeGroupFor(destination);
  } catch (const engine::TaskError& error) {
    // A failed placement is logged and the press leads nowhere further; the pop-up is closed all
    // the same.
    engine::log::warning("the screen of a notification could not be placed: " + std::string(error.what()));
    co_return;
  }
  // Searches right away, because the routine that polls may not have seen the new group yet or may
  // have ended.
  searchDetailScreens();
  ItemDetailScreen* screen = detailScreen(detail);
  CompleteItemPtr item = InventoryItemController::getItemById(itemId);
  if (!screen || !item) co_return;
  screen->detailInfo(*item);
  // The pop-up may have closed while the group was placed: then nothing else opens the detail.
  auto* view = viewComponent();
  // If the pop-up is already hidden, its Hidden event has passed and the jump has to be made here.
  // Otherwise the destination is stored for onVisibility() to follow.
  if (view && view->state() == engine::ui::VisibilityState::Hidden) navigateToView(destination);
  else navigationDestination = destination;
}

void NotificationsView::onVisibility(engine::ui::VisibilityState state) {
  using engine::ui::VisibilityState;
  if (state == VisibilityState::IsShowing) {
    fill();
  } else if (state == VisibilityState::Visible) {
    // Waits for full visibility, by which time fill() has already read the entries.
    NotificationController::markNotificationsAsSeen();
  } else if (state == VisibilityState::Hidden && !navigationDestination.empty()) {
    navigateToView(navigationDestination);
    // Without this, the next plain close of the pop-up would navigate to the same place again.
    navigationDestination.clear();
  }
}

void NotificationsView::fill() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  notifications = NotificationController::getNotificationEntries();
  // The first fill finds a list already emptied by screenStart(); later ones must clear the old
  // rows or the entries would appear twice.
  if (isInitialLoad) {
    isInitialLoad = false;
  } else {
    clearRows(listContainer);
  }
  if (noNewNotifications) noNewNotifications->gameObject().setActive(notifications.empty());
  // The empty-list message is set before this check, so it is right even when no rows can be made.
  if (!listContainer || !makeCell) return;
  for (const auto& entry : notifications) {
    NotificationCell& cell = makeCell(*listContainer);
    // The entry is copied into the callback, since the vector it comes from is replaced by the
    // next fill().
    cell.init(entry, scrollRect, [this, entry] { onNotificationPressed(entry); });
  }
}

void NotificationsView::onNotificationPressed(const NotificationEntry& entry) {
  backNavigation();
  const std::string type = entry.type.value_or("");
  CompleteItemPtr item = InventoryItemController::getItemById(entry.description.value_or(""));
  // Has three outcomes. A screen that is there gets its item and the destination is stored; one
  // that is absent but can be placed is handed to openAfterPlacing(); with no item, or no way to
  // place the screen, the pop-up simply closes.
  auto prepare = [&](std::size_t detail, const char* destination) {
    ItemDetailScreen* screen = detailScreen(detail);
    auto* controller = viewsController();
    if (!screen && item && controller && controller->hasScreenFor(destination)) {
      startRoutine(openAfterPlacing(detail, item->getId(), destination));
      return;
    }
    if (!screen || !item) return;
    // The item is handed over before the destination is set, so the screen already holds it when
    // navigation reaches it.
    screen->detailInfo(*item);
    navigationDestination = destination;
  };
  // The number is the screen's slot in the detail arrays and has to match the destination beside
  // it. A type with no branch here, such as item_unlocked, just closes the pop-up.
  if (type == "mission_unlocked" || type == "mission_completed") prepare(7, NAVIGATION_MISSION_DETAIL);
  else if (type == "trophy_earned") prepare(1, NAVIGATION_TROPHY_DETAIL);
  else if (type == "perk_unlocked") prepare(5, NAVIGATION_PERK_DETAIL);
  else if (type == "ultimate_unlocked") prepare(4, NAVIGATION_ULTIMATE_DETAIL);
  else if (type == "standard_unlocked") {
    // A launcher that has skins opens the skin detail instead of the launcher detail; a missing
    // item counts as having none.
    const bool hasSkins = item && !InventoryItemController::getSkinsForLauncher(*item).empty();
    if (hasSkins) prepare(2, NAVIGATION_SKIN_DETAIL);
    else prepare(3, NAVIGATION_LAUNCHER_DETAIL);
  } else if (type == "loot_collected") prepare(0, NAVIGATION_LOOT_DETAIL);
  else if (type == "new_score" || type == "new_all_best_time") navigationDestination = NAVIGATION_POINTS;
  else if (type == "level_up") navigationDestination = NAVIGATION_LEVELS;
  else if (type == "new_perk_slot_available") navigationDestination = NAVIGATION_PERKS;
}

}  // namespace corvane::game
