/*
 * Turns the differences between two player states, or two seasons, into entries of one static
 * list, and stores a player's entries through MainController. A detection on a player state first
 * makes the list hold that player's entries, compares level, points, mission and inventory, then
 * sorts, trims and stores the result. The mission check runs before the inventory comparison,
 * because a mission just completed is left out of the new items. List, owner and news flag are
 * shared by all calls, so these have to come from one thread at a time.
 */
#include "game/controllers/notification_controller.h"

#include <algorithm>
#include <set>

#include "core/corvane.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"

namespace corvane::game {
namespace {

struct State {
  // Absent means nobody has asked for the list yet; present but empty means it is in use without
  // entries. reloadIfInUse depends on that difference.
  std::optional<std::vector<NotificationEntry>> instance;
  // Whose entries the list holds: a list of another player, or of a replaced facade, is never
  // stored over a player's entries.
  std::optional<std::string> ownerId;
  // Weak, so that the list does not keep a replaced facade alive. Once that facade is gone, lock()
  // gives null and cannot match a new one that happens to get the same address.
  std::weak_ptr<Corvane> ownerFacade;
  // Holds for one detection on a player state: loaded from the player's stored flag, raised by
  // append, stored, then cleared.
  bool newNotifications = false;
};

State& state() {
  static State s;
  return s;
}

// The flag rises even when there is no list to take the entry.
void append(std::string_view type, std::string description) {
  auto& s = state();
  if (s.instance) s.instance->emplace_back(std::string(type), std::move(description));
  s.newNotifications = true;
}

// An item without an id counts as "", so the result is empty exactly when the inventory is absent
// or has no items.
std::vector<std::string> idsOf(const std::optional<PlayerState>& state) {
  std::vector<std::string> ids;
  if (state && state->inventoryItems) {
    for (const auto& item : *state->inventoryItems) ids.push_back(item.id.value_or(""));
  }
  return ids;
}

// The pointer leads into the given state and lasts no longer than its inventory. Items without an
// id never match, not even a search for "".
const InventoryItem* findItem(const PlayerState& state, std::string_view id) {
  if (!state.inventoryItems) return nullptr;
  for (const auto& item : *state.inventoryItems) {
    if (item.id && *item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace

// Each call reloads the list from the active player. The reference stays on the same vector, but a
// later reload or detection replaces its contents, so iterators into it must not be kept.
std::vector<NotificationEntry>& NotificationController::getNotificationEntries() {
  auto& s = state();
  if (!s.instance) s.instance.emplace();
  getActivePlayerNotifications();
  return *s.instance;
}

// List and both owner fields change together; detectNotificationsOnPlayerState trusts them to
// decide whose entries it may store.
void NotificationController::getActivePlayerNotifications() {
  auto& s = state();
  s.instance = MainController::getPlayerNotifications().value_or(std::vector<NotificationEntry>{});
  s.ownerId = MainController::getActivePlayerId();
  s.ownerFacade = Corvane::getInstance();
}

// New ids take precedence over moved counts. From {A:1} to {A:2, B:1} the result is B alone; from
// {A:1} to {A:2} it is A.
std::vector<InventoryItem> NotificationController::getNewInventoryItems(const std::optional<PlayerState>& oldState,
                                                                        const PlayerState& newState,
                                                                        bool firstInventoryIsNews) {
  const auto oldIds = idsOf(oldState);
  const std::set<std::string> known(oldIds.begin(), oldIds.end());
  std::set<std::string> added;
  if (newState.inventoryItems) {
    for (const auto& item : *newState.inventoryItems) {
      if (!known.count(item.id.value_or(""))) added.insert(item.id.value_or(""));
    }
  }
  std::vector<InventoryItem> result;
  if (!newState.inventoryItems) return result;
  if (!added.empty()) {
    // With no items before, everything would be new, so the caller decides whether that is news.
    if (oldIds.empty() && !firstInventoryIsNews) return result;
    for (const auto& item : *newState.inventoryItems) {
      if (added.count(item.id.value_or(""))) result.push_back(item);
    }
    return result;
  }
  // No new id: a count that moved is the news (a loot collected again).
  for (const auto& item : *newState.inventoryItems) {
    const InventoryItem* before = oldState ? findItem(*oldState, item.id.value_or("")) : nullptr;
    // Any difference counts, a fall as well as a rise.
    if (before && before->count != item.count) result.push_back(item);
  }
  return result;
}

std::optional<std::string> NotificationController::getEntryType(PVuxCatalogItemClass itemClass,
                                                                std::string_view itemId) {
  switch (itemClass) {
    case PVuxCatalogItemClass::achievement: return std::string(NotificationEntryType::TROPHY_EARNED);
    case PVuxCatalogItemClass::launcher: return std::string(NotificationEntryType::STANDARD_EARNED);
    case PVuxCatalogItemClass::ultimate: return std::string(NotificationEntryType::ULTIMATE_EARNED);
    case PVuxCatalogItemClass::perk: return std::string(NotificationEntryType::PERK_EARNED);
    case PVuxCatalogItemClass::mission: return std::string(NotificationEntryType::MISSION_UNLOCKED);
    case PVuxCatalogItemClass::loot: return std::string(NotificationEntryType::LOOT_COLLECTED);
    case PVuxCatalogItemClass::action:
      if (itemId.ends_with(Item::ITEM_UNLOCK_SUFFIX)) return std::string(NotificationEntryType::ITEM_UNLOCKED);
      return std::nullopt;
    case PVuxCatalogItemClass::elemental:
    case PVuxCatalogItemClass::skin: return std::nullopt;
  }
  return std::nullopt;
}

// Does nothing for a state without a player id or for a player not held locally. Otherwise the
// list is lent to that player if necessary, and given back at the end.
void NotificationController::detectNotificationsOnPlayerState(const PlayerState& playerState,
                                                              const std::optional<PlayerState>& oldState) {
  if (!playerState.playerId) return;
  PlayerData* player = MainController::getPlayerById(*playerState.playerId);
  if (!player) return;
  auto& s = state();
  // Starting from the stored flag keeps earlier unseen news marked when this comparison finds
  // none.
  s.newNotifications = player->notificationsData && player->notificationsData->hasNewNotifications;
  // Without a list of this player (before any screen asked for one, or for another player) the
  // detection adds to what the player has stored.
  const bool ownList = s.instance && s.ownerId == playerState.playerId &&
                       s.ownerFacade.lock() == Corvane::getInstance();
  std::optional<std::vector<NotificationEntry>> kept;
  if (!ownList) {
    // Set aside, not dropped: the owner fields still describe this list, and it returns unchanged
    // after the player's entries are stored.
    kept = std::move(s.instance);
    s.instance = player->notificationsData
                     ? player->notificationsData->notifications.value_or(std::vector<NotificationEntry>{})
                     : std::vector<NotificationEntry>{};
  }

  // Only the level check falls back on the locally held state; the later checks use oldState
  // itself. With neither, the old level is 0.
  const PlayerState* before = oldState ? &*oldState : (player->state ? &*player->state : nullptr);
  const int64_t oldLevel = before ? PlayerController::getPlayerLevel(before) : 0;
  const int64_t newLevel = PlayerController::getPlayerLevel(&playerState);
  if (oldLevel < newLevel) {
    // A jump over several levels makes one entry: from 3 to 5 it reads "5". The perk limit is
    // likewise compared between the two end levels.
    append(NotificationEntryType::LEVEL_UP, std::to_string(newLevel));
    if (const TitleData* titleData = MainController::getTitleData()) {
      const int64_t oldLimit = titleData->getMaxAllowedPerksPerLevel(oldLevel);
      const int64_t newLimit = titleData->getMaxAllowedPerksPerLevel(newLevel);
      if (oldLimit != newLimit) append(NotificationEntryType::NEW_PERK_SLOT_AVAILABLE, std::to_string(newLimit));
    }
  }
  if (oldState && oldState->getBestPoints() < playerState.getBestPoints()) {
    append(NotificationEntryType::NEW_ALL_BEST_TIME, std::to_string(playerState.getBestPoints()));
  }
  // The version decides, not the points, so a second game with the same score is still reported.
  // Without an old state the score counts as new.
  if (!oldState || oldState->getLastPointsVersion() != playerState.getLastPointsVersion()) {
    append(NotificationEntryType::NEW_SCORE, std::to_string(playerState.getLastPoints()));
  }
  // A mission completed here reports its completion only, even when it is new in the inventory.
  std::optional<std::string> completedMission;
  // detectMissionCompletion works on the active player's mission, so another player's states must
  // not reach it.
  if (oldState && MainController::getActivePlayerId() == playerState.playerId) {
    const auto missionBefore = MainController::getActivePlayerActiveMissionId();
    detectMissionCompletion(*oldState, playerState);
    // A completed mission shows by having been cleared: there was an active one before the call
    // and there is none after it.
    if (missionBefore && !MainController::getActivePlayerActiveMissionId()) completedMission = missionBefore;
  }
  for (const auto& item : getNewInventoryItems(oldState, playerState)) {
    if (completedMission && item.id == completedMission) continue;
    const std::string cls = item.itemClass.value_or("");
    auto parsed = itemClassFromString(cls);
    // Classes that cannot be parsed and items of class action make no entry here, whatever
    // getEntryType would return for the latter.
    if (!parsed || *parsed == PVuxCatalogItemClass::action) continue;
    if (auto type = getEntryType(*parsed, item.id.value_or(""))) append(*type, item.id.value_or(""));
  }

  // The mission check may have saved and told watchers: look the player up again.
  player = MainController::getPlayerById(*playerState.playerId);
  if (player) {
    std::vector<NotificationEntry> entries = s.instance.value_or(std::vector<NotificationEntry>{});
    // Newest first, so that the cut below drops the oldest. Entries with equal timestamps keep
    // their order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const NotificationEntry& a, const NotificationEntry& b) { return a.timestamp > b.timestamp; });
    if (s.instance) *s.instance = entries;
    // The cut applies to the stored copy alone: 8 entries plus 4 new ones leave 12 in the list and
    // 10 with the player.
    if (entries.size() > STORED_ENTRIES) entries.resize(STORED_ENTRIES);
    MainController::setPlayerNotifications(*player, std::move(entries), s.newNotifications);
  }
  if (!ownList) s.instance = std::move(kept);
  s.newNotifications = false;
}

// Clears the active mission and appends to whichever list is current, so the caller has to put the
// right player's list in place first.
void NotificationController::detectMissionCompletion(const PlayerState& oldState, const PlayerState& newState) {
  auto missionId = MainController::getActivePlayerActiveMissionId();
  if (!missionId) return;
  const InventoryItem* before = findItem(oldState, *missionId);
  const InventoryItem* after = findItem(newState, *missionId);
  // A mission that vanished was not played; one that first appears in the inventory after it was
  // chosen has been played for the first time (the backend records a mission once it is played).
  if (!after) return;
  // A change in either value is enough: successes going from 2 to 3 complete the mission even if
  // its state id stays the same.
  if (before && before->getTimesSucceeded() == after->getTimesSucceeded() &&
      before->getCurrentStateId() == after->getCurrentStateId()) {
    return;
  }
  const std::string completed = *missionId;
  // The caller recognises the completion by this cleared id.
  MainController::setActivePlayerActiveMissionId(std::nullopt);
  append(NotificationEntryType::MISSION_COMPLETED, completed);
}

// A season is news when its id differs from the previous one, or when there was no previous
// season.
void NotificationController::detectNotificationsOnTitleData(const std::optional<TitleData>& newTitleData,
                                                            const std::optional<ActiveSeason>& previousSeason) {
  if (!newTitleData || !newTitleData->activeSeason) return;
  const ActiveSeason& season = *newTitleData->activeSeason;
  if (previousSeason && previousSeason->id == season.id) return;
  auto& s = state();
  // Entries of earlier seasons go first, so the list announces one season at a time.
  if (s.instance) {
    std::erase_if(*s.instance, [](const NotificationEntry& entry) {
      return entry.type && *entry.type == NotificationEntryType::NEW_SPECIAL_EVENT;
    });
  }
  append(NotificationEntryType::NEW_SPECIAL_EVENT, season.getActiveSeasonLocalizedName(DEFAULT_LOCALE).value_or(""));
}

void NotificationController::markNotificationsAsSeen() { MainController::setNotificationsAsSeen(); }

// Does not create a list, so a player switch loads nothing before the list has been asked for.
void NotificationController::reloadIfInUse() {
  if (state().instance) getActivePlayerNotifications();
}

}  // namespace corvane::game
