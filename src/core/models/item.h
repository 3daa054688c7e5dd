#pragma once
// What catalog entries and inventory entries share, the item class names, and an inventory entry.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/models/key_value_data.h"
#include "engine/json/record.h"

namespace corvane {

// The item class names as the catalog writes them in "class".
struct ItemClass {
  static constexpr std::string_view ACTION = "action";
  static constexpr std::string_view ACHIEVEMENT = "achievement";
  static constexpr std::string_view LOOT = "loot";
  static constexpr std::string_view MISSION = "mission";
  static constexpr std::string_view ELEMENTAL = "elemental";
  static constexpr std::string_view SKIN = "skin";
  static constexpr std::string_view LAUNCHER = "launcher";
  static constexpr std::string_view ULTIMATE = "ultimate";
  static constexpr std::string_view PERK = "perk";
};

// The same classes as the game side enumerates them; a member's name is its class text.
enum class PVuxCatalogItemClass : int32_t {
  achievement,
  action,
  elemental,
  launcher,
  loot,
  mission,
  perk,
  skin,
  ultimate
};
inline constexpr std::size_t ITEM_CLASS_COUNT = 9;

std::string_view toString(PVuxCatalogItemClass itemClass);
std::optional<PVuxCatalogItemClass> itemClassFromString(std::string_view text);

struct Item {
  // The id first, in a cache line of its own: joins and lookups read it for every entry.
  std::optional<std::string> id;
  std::optional<std::string> itemClass;

  static constexpr std::string_view ITEM_UNLOCK_SUFFIX = "Unlock";
  static constexpr std::string_view ITEM_ATTEMPT_SUFFIX = "Attempt";

  // "action" + id with its first character upper-cased + suffix: the hidden unlock and attempt items.
  static std::string unlockItemId(std::string_view itemId);
  static std::string attemptItemId(std::string_view itemId);

  bool hasClass(std::string_view cls) const { return itemClass && *itemClass == cls; }
  bool hasId(std::string_view itemId) const { return id && *id == itemId; }
};

struct InventoryItem : Item {
  std::optional<int64_t> count;
  // Unix milliseconds written as a number in a string.
  std::optional<std::string> created;
  std::optional<std::string> instanceId;
  std::optional<std::string> name;
  std::optional<std::vector<KeyValueData>> customData;

  static constexpr std::string_view CURRENT_STATE_ID = "state";

  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("class", &InventoryItem::itemClass), json::field("id", &InventoryItem::id),
        json::field("count", &InventoryItem::count, json::Lenient), json::field("created", &InventoryItem::created),
        json::field("instanceId", &InventoryItem::instanceId), json::field("name", &InventoryItem::name),
        json::field("customData", &InventoryItem::customData));
  }

  const KeyValueData* getCustomDataByKey(std::string_view key) const;
  // The "state" entry's value as an integer; none when there is no entry, no value or no number.
  std::optional<int64_t> getCurrentStateId() const;
  // count - 1 when a count is present, else 0.
  int64_t getTimesSucceeded() const;
};

}  // namespace corvane
