#pragma once
// Progression as the player sees it (level, progress, points counter, next rewards, avatar art),
// grants with the loading screen shown, the reconciliation of the Lab selection between the
// device and the server copy in the player's data entries "items.active.*", and the blaster and
// loot tags written and read through the host's NFC service.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/models/catalog.h"
#include "core/models/title_data.h"
#include "core/store/corvane_data.h"
#include "engine/task.h"
#include "game/controllers/result_pair.h"

namespace corvane::game {

class PlayerController {
 public:
  static constexpr std::string_view AVATAR_FOREGROUND_PATH = "Avatars/Foreground/";
  static constexpr std::string_view AVATAR_BACKGROUND_PATH = "Avatars/Background/";

  static constexpr std::string_view DEFAULT_ELEMENTAL = "elementalForce";
  static constexpr std::string_view DEFAULT_LAUNCHER = "launcherGeneral";
  static constexpr std::string_view DEFAULT_ULTIMATE = "ultimateGeneral";
  static constexpr std::string_view DEFAULT_SKINS[] = {"skinBananaBomb", "skinFartCloud", "skinPinballer"};

  static constexpr std::string_view ACTIVE_ITEMS_KEY = "items.active";
  static constexpr std::string_view ACTIVE_MISSION_KEY = "items.active.mission";
  static constexpr std::string_view ACTIVE_ELEMENTAL_KEY = "items.active.elemental";
  static constexpr std::string_view ACTIVE_LAUNCHER_KEY = "items.active.launcher";
  static constexpr std::string_view ACTIVE_SKIN_KEY = "items.active.skin";
  static constexpr std::string_view ACTIVE_ULTIMATE_KEY = "items.active.ultimate";
  static constexpr std::string_view ACTIVE_PERK_KEY = "items.active.perk";

  static const PlayerState* getActivePlayerState();
  static const TitleData* getTitleData();

  // ---- Levels and points ------------------------------------------------------------------
  static std::optional<Level> getPlayerLevelData(const PlayerState* state);
  static int64_t getPlayerLevel(const PlayerState* state);
  static std::optional<Level> getActivePlayerLevelData();
  static int64_t getActivePlayerLevelID();
  // 0 to 1. Full at the top level; 0 when the configuration defines no levels.
  static float getPlayerLevelProgress(const PlayerState* state);
  static float getActivePlayerLevelProgress();
  // (current points, next-level threshold); the threshold is 0 when there is no next level.
  static std::pair<int64_t, int64_t> getPointsCounter();
  // Never below 0, also at the top level.
  static int64_t getPointsToNextLevel();
  static std::string getCurrentPointsProgress();
  // Names in "en-US", in reward order.
  static std::vector<std::string> getNextLevelRewards();

  static CompleteItemPtr getPlayerActiveMission(const PlayerData& player, const InventoryItemCompendium* compendium);

  // ---- Avatar art addresses ---------------------------------------------------------------
  static std::string getActivePlayerAvatarForegroundIcon();
  static std::string getActivePlayerAvatarBackgroundIcon();
  static std::string getPlayerAvatarForegroundIcon(const PlayerData* player);
  static std::string getPlayerAvatarBackgroundIcon(const PlayerData* player);

  // ---- Grants (the loading screen shows the request) --------------------------------------
  // One ItemData per id: count 1 and the custom value "outcome" = "win".
  static std::vector<ItemData> grantRequestFor(const std::vector<std::string>& itemIDs);
  static engine::Task<ResultPair> grantItemsToPlayer(PlayerData player, std::vector<std::string> itemIDs);
  static engine::Task<ResultPair> grantItemsToActivePlayer(std::vector<std::string> itemIDs);
  static engine::Task<ResultPair> grantItemToPlayer(PlayerData player, std::string itemID);
  static engine::Task<ResultPair> grantItemToActivePlayer(std::string itemID);

  // ---- Selection between device and server ------------------------------------------------
  // The newer side wins (the server on a tie); a newer device selection is uploaded. With
  // allowUpload false only the server's side can be adopted: the pass after an upload uses it, so
  // a server clock behind the device's cannot make the two upload each other in a loop.
  static void syncSelectedItemsIfNeeded(const PlayerData& player, bool allowUpload = true);
  static void syncActivePlayerSelectedItemsIfNeeded();
  // The six "items.active.*" entries of a player's selection, defaults for empty slots.
  static std::vector<KeyValueData> selectedItemsEntries(const PlayerData& player);

  // ---- Blaster and loot tags --------------------------------------------------------------
  // The sync and loot screens react to this message: the host gave up waiting for a tag.
  static constexpr std::string_view NFC_TIMEOUT_MESSAGE = "Timeout";
  // A loot tag's last two characters complete this id to the location's action item.
  static constexpr std::string_view LOOT_LOCATION_PREFIX = "actionLootLocation";

  // The loadout codes the blaster reads from its tag, one segment per slot, "0" for an empty
  // slot. Both throw std::runtime_error "No title data" without game configuration, and one
  // naming the component when the configuration has no "playerId" component.
  static std::string generateBlasterData();
  // For any local player, from a compendium of its own; empty when the configuration has no
  // string components at all.
  static std::string generateBlasterData(const PlayerData& selectedPlayer);
  // ("", true) once written; ("Timeout", false) when the host timed out; ("", false) otherwise.
  static engine::Task<ResultPair> syncBlaster(PlayerData player, std::string blasterData);
  // Grants the location items of the tags read to the active player: the grant's result pair.
  // A read that timed out gives ("Timeout", false); any other failed read ("", false).
  static engine::Task<ResultPair> scanLoot();
};

}  // namespace corvane::game
