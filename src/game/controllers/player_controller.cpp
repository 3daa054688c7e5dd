/*
 * Works out level, progress and reward names from a player's total points and the title data,
 * composes avatar addresses, and runs grants behind the loading screen. The level figures share
 * getPlayerLevelData for the level reached and look for the next one by its id plus one. Player,
 * title data and catalog are fetched from MainController on demand, so nothing is cached here. The
 * last part turns a selection into server entries and decides whether the device or the server
 * copy prevails; an upload goes through selectedItemsEntries, and an adoption is handed to
 * MainController.
 */
#include "game/controllers/player_controller.h"

#include <algorithm>
#include <exception>

#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"

namespace corvane::game {
namespace {

// The next level is found by id, not by position in the list. No current level, or one without an
// id, counts as 0, so the lookup is for 1; a current id of 3 looks up 4. Callers take null to mean
// there is nothing left to reach.
const Level* nextLevelAfter(const TitleData& titleData, const std::optional<Level>& current) {
  return titleData.getLevelDetail((current ? current->id.value_or(0) : 0) + 1);
}

// Without a state, or without an avatar id in it, the result is the bare prefix, such as
// "Avatars/Foreground/".
std::string avatarIcon(std::string_view prefix, const PlayerState* state, bool foreground) {
  std::string address(prefix);
  if (!state) return address;
  const TitleData* titleData = MainController::getTitleData();
  auto id = foreground ? state->getAvatarForegroundID(titleData) : state->getAvatarBackgroundID(titleData);
  return address + id.value_or("");
}

// Writes the ids as one compact JSON array, so that an empty list becomes "[]" and still makes a
// value to store.
json::Raw idList(const std::vector<std::string>& ids) { return json::Raw{json::writeCompact(ids)}; }

KeyValueData activeEntry(std::string_view key, const std::vector<std::string>& ids) {
  KeyValueData entry(std::string(key), idList(ids));
  entry.version = 0;
  return entry;
}

}  // namespace

const PlayerState* PlayerController::getActivePlayerState() { return MainController::getActivePlayerState(); }

const TitleData* PlayerController::getTitleData() { return MainController::getTitleData(); }

// ---- Levels and points --------------------------------------------------------------------

std::optional<Level> PlayerController::getPlayerLevelData(const PlayerState* state) {
  // The level with detail 0 is the fallback when no listed level is within reach or the list is
  // absent.
  const TitleData* titleData = getTitleData();
  if (!state || !titleData) return std::nullopt;
  const Level* start = titleData->getLevelDetail(0);
  std::optional<Level> reached = start ? std::optional<Level>(*start) : std::nullopt;
  if (!titleData->levels) return reached;
  const int64_t points = state->getTotalPoints();
  // The scan stops at the first minimum above the points, so it relies on the levels being in
  // ascending order. With minimums 0, 100 and 250, 180 points passes the first two, stops at 250
  // and keeps the level of 100. A missing minimum counts as 0.
  for (const auto& level : *titleData->levels) {
    if (level.minAmount.value_or(0) > points) break;
    reached = level;
  }
  return reached;
}

// 0 stands both for no level at all and for a level without an id.
int64_t PlayerController::getPlayerLevel(const PlayerState* state) {
  auto level = getPlayerLevelData(state);
  return level ? level->id.value_or(0) : 0;
}

std::optional<Level> PlayerController::getActivePlayerLevelData() { return getPlayerLevelData(getActivePlayerState()); }

int64_t PlayerController::getActivePlayerLevelID() {
  auto level = getActivePlayerLevelData();
  return level ? level->id.value_or(0) : 0;
}

float PlayerController::getPlayerLevelProgress(const PlayerState* state) {
  const TitleData* titleData = getTitleData();
  // This test comes before the one for a missing next level, which answers with a full bar; an
  // absent or empty level list has to leave here with 0.
  if (!state || !titleData || !titleData->levels || titleData->levels->empty()) return 0.0f;
  const auto current = getPlayerLevelData(state);
  const Level* next = nextLevelAfter(*titleData, current);
  // Nothing left to reach: the bar is full.
  if (!next) return 1.0f;
  const int64_t currentMinimum = current ? current->minAmount.value_or(0) : 0;
  const int64_t span = next->minAmount.value_or(0) - currentMinimum;
  // Two levels with the same or descending minimums would give a zero or negative divisor, so they
  // read as full.
  if (span <= 0) return 1.0f;
  // Progress counts from the current level's minimum, not from zero: with minimums 100 and 250,
  // 180 points gives 80 / 150, about 0.53.
  const float progress = static_cast<float>(state->getTotalPoints() - currentMinimum) / static_cast<float>(span);
  // The next level is picked by id and the current one by points, so the ratio can leave the range
  // when the two orders differ.
  return std::clamp(progress, 0.0f, 1.0f);
}

float PlayerController::getActivePlayerLevelProgress() {
  const PlayerState* state = getActivePlayerState();
  return state ? getPlayerLevelProgress(state) : 0.0f;
}

// Without an active player the points are 0 and the level id is 0, so the threshold comes from
// level 1 if title data has it.
std::pair<int64_t, int64_t> PlayerController::getPointsCounter() {
  const PlayerState* state = getActivePlayerState();
  const int64_t points = state ? state->getTotalPoints() : 0;
  const TitleData* titleData = getTitleData();
  const Level* next = titleData ? titleData->getLevelDetail(getActivePlayerLevelID() + 1) : nullptr;
  return {points, next ? next->minAmount.value_or(0) : 0};
}

int64_t PlayerController::getPointsToNextLevel() {
  auto [points, threshold] = getPointsCounter();
  // At the top level the threshold is 0, so 500 points would give -500 without the lower bound.
  return std::max<int64_t>(0, threshold - points);
}

// Gives text such as "180 / 250"; with no next level the second number is 0, as in "500 / 0".
std::string PlayerController::getCurrentPointsProgress() {
  auto [points, threshold] = getPointsCounter();
  return std::to_string(points) + " / " + std::to_string(threshold);
}

std::vector<std::string> PlayerController::getNextLevelRewards() {
  const int64_t current = getPlayerLevel(getActivePlayerState());
  const TitleData* titleData = getTitleData();
  if (!titleData || !titleData->levels) return {};
  const Level* next = nullptr;
  for (const auto& level : *titleData->levels) {
    // A level without an id can't match, even when the current level is 0.
    if (level.id && *level.id == current + 1) {
      next = &level;
      break;
    }
  }
  if (!next || !next->rewards) return {};
  std::vector<std::string> names;
  const auto& catalog = MainController::getCatalog();
  for (const auto& rewardId : *next->rewards) {
    auto item = std::find_if(catalog.begin(), catalog.end(), [&](const CatalogItem& c) { return c.hasId(rewardId); });
    // A reward missing from the catalog, or lacking custom data, an unlocked state, texts in the
    // locale or a name, is left out. The result can therefore be shorter than the reward list, and
    // its positions don't line up with it.
    if (item == catalog.end() || !item->customData) continue;
    const State* unlocked = item->customData->getStateByType(StateType::unlocked);
    const TextDetail* texts = unlocked ? unlocked->getTextsByLocale(CompleteItem::TEXT_LOCALE) : nullptr;
    if (texts && texts->name) names.push_back(*texts->name);
  }
  return names;
}

CompleteItemPtr PlayerController::getPlayerActiveMission(const PlayerData& player,
                                                         const InventoryItemCompendium* compendium) {
  // A given compendium is the sole place searched; the InventoryItemController lookup is used when
  // it is null, not when the id isn't found in it.
  if (!player.activeMissionId) return nullptr;
  return compendium ? compendium->getItemById(*player.activeMissionId)
                    : InventoryItemController::getItemById(*player.activeMissionId);
}

// ---- Avatar art addresses -----------------------------------------------------------------

std::string PlayerController::getActivePlayerAvatarForegroundIcon() {
  return avatarIcon(AVATAR_FOREGROUND_PATH, getActivePlayerState(), true);
}
std::string PlayerController::getActivePlayerAvatarBackgroundIcon() {
  return avatarIcon(AVATAR_BACKGROUND_PATH, getActivePlayerState(), false);
}
std::string PlayerController::getPlayerAvatarForegroundIcon(const PlayerData* player) {
  // The address is taken of the state inside the caller's player, so nothing is copied; a null
  // player or an absent state ends up as the bare prefix.
  return avatarIcon(AVATAR_FOREGROUND_PATH, player && player->state ? &*player->state : nullptr, true);
}
std::string PlayerController::getPlayerAvatarBackgroundIcon(const PlayerData* player) {
  return avatarIcon(AVATAR_BACKGROUND_PATH, player && player->state ? &*player->state : nullptr, false);
}

// ---- Grants -------------------------------------------------------------------------------

std::vector<ItemData> PlayerController::grantRequestFor(const std::vector<std::string>& itemIDs) {
  // A repeated id is not merged: two equal ids give two entries of count 1.
  std::vector<ItemData> items;
  for (const auto& id : itemIDs) {
    ItemData item;
    item.id = id;
    item.count = 1;
    KeyValueData outcome("outcome", KeyValueData::stringValue("win"));
    outcome.version = 0;
    item.customData = std::vector<KeyValueData>{outcome};
    items.push_back(std::move(item));
  }
  return items;
}

// The player and ids are taken by value because a coroutine can outlast its caller's arguments.
// The loading screen, if there is one, holds a fresh task id for the length of the request, and
// that id is removed on success and on failure alike.
engine::Task<ResultPair> PlayerController::grantItemsToPlayer(PlayerData player, std::vector<std::string> itemIDs) {
  auto operation = MainController::grantItemsToPlayer(std::move(player), grantRequestFor(itemIDs));
  const int64_t taskId = LoadingTasks::nextTaskId();
  if (LoadingTasks* loading = LoadingTasks::current()) loading->OpenUntilMultipleProcessAreDone({taskId});
  ResultPair result;
  // The exception is kept rather than left to escape, so the task id is removed first; otherwise
  // the loading screen would go on waiting for it.
  std::exception_ptr failure;
  try {
    result = co_await operation;
  } catch (...) {
    failure = std::current_exception();
  }
  // The loading screen is looked up again, since the one seen before the wait may be gone or
  // replaced by now.
  if (LoadingTasks* loading = LoadingTasks::current()) loading->RemoveCompletedTask(taskId);
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

engine::Task<ResultPair> PlayerController::grantItemsToActivePlayer(std::vector<std::string> itemIDs) {
  const PlayerData* active = MainController::getActivePlayer();
  // No request is made without an active player: the caller gets an already finished task with a
  // failed result and no message.
  if (!active) return engine::completed(ResultPair::failed());
  return grantItemsToPlayer(*active, std::move(itemIDs));
}

engine::Task<ResultPair> PlayerController::grantItemToPlayer(PlayerData player, std::string itemID) {
  return grantItemsToPlayer(std::move(player), {std::move(itemID)});
}

engine::Task<ResultPair> PlayerController::grantItemToActivePlayer(std::string itemID) {
  return grantItemsToActivePlayer({std::move(itemID)});
}

// ---- Selection between device and server --------------------------------------------------

std::vector<KeyValueData> PlayerController::selectedItemsEntries(const PlayerData& player) {
  // The compendium is given a pointer to this joined player, so the player is declared first and
  // is destroyed after it.
  const CompendiumPlayer joined = CompendiumPlayer::of(player);
  const InventoryItemCompendium compendium(&MainController::getCatalog(), &joined);
  const std::vector<std::string> selected = player.selectedItemIds.value_or(std::vector<std::string>{});
  // The selection is one flat list over all slots; this picks out the ids of a single item class.
  auto idsOf = [&](PVuxCatalogItemClass itemClass) {
    std::vector<std::string> ids;
    for (const auto& item : compendium.getListByIdsAndClass(selected, toString(itemClass)))
      ids.push_back(item->getId());
    return ids;
  };
  auto orDefault = [](std::vector<std::string> ids, std::vector<std::string> defaults) {
    return ids.empty() ? defaults : ids;
  };
  // The mission is stored apart from the selected items. Neither it nor the perk has a default, so
  // either can be sent as an empty list.
  std::vector<std::string> mission;
  if (player.activeMissionId) mission.push_back(*player.activeMissionId);
  return {
      activeEntry(ACTIVE_MISSION_KEY, mission),
      activeEntry(ACTIVE_ELEMENTAL_KEY,
                  orDefault(idsOf(PVuxCatalogItemClass::elemental), {std::string(DEFAULT_ELEMENTAL)})),
      activeEntry(ACTIVE_LAUNCHER_KEY,
                  orDefault(idsOf(PVuxCatalogItemClass::launcher), {std::string(DEFAULT_LAUNCHER)})),
      activeEntry(ACTIVE_SKIN_KEY, orDefault(idsOf(PVuxCatalogItemClass::skin),
                                             {std::string(DEFAULT_SKINS[0]), std::string(DEFAULT_SKINS[1]),
                                              std::string(DEFAULT_SKINS[2])})),
      activeEntry(ACTIVE_ULTIMATE_KEY,
                  orDefault(idsOf(PVuxCatalogItemClass::ultimate), {std::string(DEFAULT_ULTIMATE)})),
      activeEntry(ACTIVE_PERK_KEY, idsOf(PVuxCatalogItemClass::perk)),
  };
}

void PlayerController::syncSelectedItemsIfNeeded(const PlayerData& player, bool allowUpload) {
  std::vector<std::string> local = player.selectedItemIds.value_or(std::vector<std::string>{});
  // The mission joins the local ids because the server's mission entry is merged into the remote
  // list too; the comparison below needs both sides built alike.
  if (player.activeMissionId) local.push_back(*player.activeMissionId);

  std::vector<std::string> remote;
  std::optional<std::string> remoteMission;
  bool found = false;
  int64_t newest = 0;
  if (player.state && player.state->playerData) {
    for (const auto& entry : *player.state->playerData) {
      if (!entry.key || entry.key->find(ACTIVE_ITEMS_KEY) == std::string::npos) continue;
      // An entry counts as found, and its time counts, before its value is read. One whose value
      // isn't a list of ids still takes part in deciding which side is newer.
      found = true;
      newest = std::max(newest, entry.lastUpdated.value_or(0));
      auto ids = entry.getValueAs<std::vector<std::string>>();
      if (!ids) continue;
      remote.insert(remote.end(), ids->begin(), ids->end());
      if (!ids->empty() && entry.key->find("mission") != std::string::npos) remoteMission = ids->front();
    }
  }

  // A tie goes to the server.
  if (found && newest >= player.lastLocalUpdateTime) {
    // The adopting call takes the mission separately, so one occurrence is removed from the merged
    // list: m1, a, b with mission m1 becomes a, b.
    if (remoteMission) {
      auto at = std::find(remote.begin(), remote.end(), *remoteMission);
      if (at != remote.end()) remote.erase(at);
    }
    MainController::syncSelectedItemsFromRemote(player, newest, std::move(remote), remoteMission);
    return;
  }

  // Sorted copies make the comparison ignore order while still counting duplicates.
  std::vector<std::string> sortedRemote = remote;
  std::vector<std::string> sortedLocal = local;
  std::sort(sortedRemote.begin(), sortedRemote.end());
  std::sort(sortedLocal.begin(), sortedLocal.end());
  // Two empty selections don't count as settled: they go on to the upload, whose entries fill the
  // empty slots with defaults.
  if (sortedRemote == sortedLocal && !sortedLocal.empty()) return;

  if (!allowUpload || !player.state || !player.state->playerId) return;
  // The upload is built from the player MainController holds under this id, not from the argument;
  // an id it doesn't know ends the pass without an upload.
  PlayerData* onDevice = MainController::getPlayerById(*player.state->playerId);
  if (!onDevice) return;
  // The upload reads its own copy of the player: nothing here outlives this call.
  engine::detach(MainController::syncSelectedItemsToRemote(*onDevice, selectedItemsEntries(*onDevice)));
}

void PlayerController::syncActivePlayerSelectedItemsIfNeeded() {
  if (const PlayerData* active = MainController::getActivePlayer()) syncSelectedItemsIfNeeded(*active);
}

}  // namespace corvane::game
