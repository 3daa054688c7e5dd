#pragma once
// The item catalog, and its join with one player's inventory into complete items.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/models/item.h"
#include "core/models/model_context.h"
#include "core/models/player_state.h"
#include "core/models/title_data.h"
#include "engine/json/record.h"

namespace corvane {

enum class Category : int32_t { fire, force, freeze, inside, lightning, outside, pinball, fart, general };
enum class StateType : int32_t { available, complete, earned, locked, unearned, unlocked };
enum class Rarity : int32_t { epic, legendary, common, uncommon, rare };
enum class ElementalType : int32_t { Force, Fire, Freeze, Lightning };

// Category names as the catalog spells them (case-sensitive here, unlike JSON reading).
std::optional<Category> categoryFromName(std::string_view name);

}  // namespace corvane

template <>
struct corvane::json::EnumNames<corvane::Category> {
  static constexpr std::array<std::pair<std::string_view, Category>, 9> names{{{"fire", Category::fire},
                                                                               {"force", Category::force},
                                                                               {"freeze", Category::freeze},
                                                                               {"inside", Category::inside},
                                                                               {"lightning", Category::lightning},
                                                                               {"outside", Category::outside},
                                                                               {"pinball", Category::pinball},
                                                                               {"fart", Category::fart},
                                                                               {"general", Category::general}}};
};
template <>
struct corvane::json::EnumNames<corvane::StateType> {
  static constexpr std::array<std::pair<std::string_view, StateType>, 6> names{{{"available", StateType::available},
                                                                                {"complete", StateType::complete},
                                                                                {"earned", StateType::earned},
                                                                                {"locked", StateType::locked},
                                                                                {"unearned", StateType::unearned},
                                                                                {"unlocked", StateType::unlocked}}};
};
template <>
struct corvane::json::EnumNames<corvane::Rarity> {
  static constexpr std::array<std::pair<std::string_view, Rarity>, 5> names{{{"epic", Rarity::epic},
                                                                             {"legendary", Rarity::legendary},
                                                                             {"common", Rarity::common},
                                                                             {"uncommon", Rarity::uncommon},
                                                                             {"rare", Rarity::rare}}};
};
template <>
struct corvane::json::EnumNames<corvane::ElementalType> {
  static constexpr std::array<std::pair<std::string_view, ElementalType>, 4> names{
      {{"Force", ElementalType::Force},
       {"Fire", ElementalType::Fire},
       {"Freeze", ElementalType::Freeze},
       {"Lightning", ElementalType::Lightning}}};
};

namespace corvane {

// Presence-only markers: what they hold is not kept.
struct Bundle {
  static constexpr auto jsonFields() { return std::tuple<>(); }
};
struct Container {
  static constexpr auto jsonFields() { return std::tuple<>(); }
};
struct Consumable {
  static constexpr auto jsonFields() { return std::tuple<>(); }
};

struct MobileApp {
  // Display order in sorted lists.
  std::optional<int64_t> order;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("order", &MobileApp::order, json::Lenient | json::NotOptional));
  }
};

struct AmountUpdate {
  std::optional<int64_t> amount;
  std::optional<std::string> type;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("amount", &AmountUpdate::amount, json::Lenient | json::NotOptional),
                           json::field("type", &AmountUpdate::type));
  }
};

struct CustomDataUpdate {
  std::optional<std::string> key;
  std::optional<int64_t> value;
  std::optional<std::string> type;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("key", &CustomDataUpdate::key),
                           json::field("value", &CustomDataUpdate::value, json::Lenient | json::NotOptional),
                           json::field("type", &CustomDataUpdate::type));
  }
};

struct ItemEvent {
  static constexpr std::string_view PLAYER_CREATED = "player_created";

  std::optional<std::string> id;
  std::optional<AmountUpdate> amountUpdate;
  std::optional<std::vector<CustomDataUpdate>> customDataUpdates;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("id", &ItemEvent::id), json::field("amountUpdate", &ItemEvent::amountUpdate),
                           json::field("customDataUpdates", &ItemEvent::customDataUpdates));
  }
};

struct TextDetail {
  std::optional<std::string> locale;
  std::optional<std::string> name;
  std::optional<std::string> summary;
  std::optional<std::string> detail;
  std::optional<std::string> rewardInfo;
  std::optional<Rarity> rarity;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("locale", &TextDetail::locale), json::field("name", &TextDetail::name),
                           json::field("summary", &TextDetail::summary), json::field("detail", &TextDetail::detail),
                           json::field("rewardInfo", &TextDetail::rewardInfo),
                           json::field("rarity", &TextDetail::rarity));
  }
};

struct State {
  // Image names; the asset lookup turns them into addresses.
  std::optional<std::vector<std::string>> images;
  std::optional<int64_t> id;
  std::optional<StateType> type;
  std::optional<std::vector<TextDetail>> texts;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("images", &State::images),
                           json::field("id", &State::id, json::Lenient | json::NotOptional),
                           json::field("type", &State::type), json::field("texts", &State::texts));
  }

  const TextDetail* getTextsByLocale(std::string_view locale) const;
};

struct CustomData {
  std::optional<std::vector<Category>> categories;
  std::optional<MobileApp> mobileApp;
  std::optional<std::vector<ItemEvent>> events;
  std::optional<std::vector<State>> states;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("categories", &CustomData::categories),
                           json::field("mobileApp", &CustomData::mobileApp), json::field("events", &CustomData::events),
                           json::field("states", &CustomData::states));
  }

  const ItemEvent* getEventByID(std::string_view id) const;
  const State* getStateByID(int64_t id) const;
  const State* getStateByType(StateType type) const;
  bool hasCategory(Category category) const;
};

struct CatalogItem : Item {
  // Next to the id, as every compendium rebuild reads the two together.
  std::optional<CustomData> customData;
  std::optional<Bundle> bundle;
  std::optional<Container> container;
  std::optional<Consumable> consumable;
  std::optional<std::string> catalogVersion;
  // Shown when the current state has no name.
  std::optional<std::string> displayName;
  std::optional<std::string> description;
  std::optional<bool> canBecomeCharacter;
  std::optional<bool> isStackable;
  std::optional<bool> isTradable;
  std::optional<bool> isLimitedEdition;
  std::optional<int64_t> initialLimitedEditionCount;

  static constexpr auto jsonFields() {
    return std::make_tuple(
        json::field("class", &CatalogItem::itemClass), json::field("id", &CatalogItem::id),
        json::field("bundle", &CatalogItem::bundle), json::field("container", &CatalogItem::container),
        json::field("consumable", &CatalogItem::consumable),
        json::field("catalogVersion", &CatalogItem::catalogVersion),
        json::field("displayName", &CatalogItem::displayName), json::field("description", &CatalogItem::description),
        json::field("customData", &CatalogItem::customData),
        json::field("canBecomeCharacter", &CatalogItem::canBecomeCharacter, json::NotOptional),
        json::field("isStackable", &CatalogItem::isStackable, json::NotOptional),
        json::field("isTradable", &CatalogItem::isTradable, json::NotOptional),
        json::field("isLimitedEdition", &CatalogItem::isLimitedEdition, json::NotOptional),
        json::field("initialLimitedEditionCount", &CatalogItem::initialLimitedEditionCount,
                    json::Lenient | json::NotOptional));
  }

  // Loot found outdoors: "categories" holds outside.
  bool isExternal() const;
  // The first category that names an element.
  std::optional<ElementalType> getElementalType() const;
  // The text of the first state with that id whose locale matches.
  const TextDetail* getLocalizedTexts(int64_t stateId, std::string_view locale) const;
  bool hasEvent(std::string_view eventId) const;
  // "mobileApp" "order", 0 when any part is absent.
  int64_t getOrder() const;
};

using Catalog = std::vector<CatalogItem>;

// One catalog entry joined with one player's data. Texts are always those of "en-US".
struct CompleteItem {
  // Shared with the catalog the compendium was built from, never copied; set in every compendium
  // item. Queries on an item without one answer as for an empty catalog entry.
  std::shared_ptr<const CatalogItem> catalogItem;
  // The player's entry with the catalog id, or none. Items of one compendium that name the same
  // entry share it.
  std::shared_ptr<const InventoryItem> inventoryItem;
  // The player's attempt counter for this item, or none.
  std::shared_ptr<const InventoryItem> inventoryItemAttempt;
  // Taken from the catalog entry when the compendium is built. The class when it is one of the
  // nine (none for any other class text), and the display order (0 when absent).
  int64_t order = 0;
  std::optional<PVuxCatalogItemClass> knownClass;
  // The "state" of inventoryStateOf, read when the compendium is built: the entries lie far apart
  // and in the inventory's order. An item given another entry reads that one's instead.
  std::optional<int32_t> inventoryStateId;
  const InventoryItem* inventoryStateOf = nullptr;
  bool viewed = false;
  bool selected = false;
  // The catalog has the item's unlock item, or the item has the "player_created" event.
  bool isLockable = false;
  // Taken from the catalog entry when the compendium is built: it has the "player_created" event.
  bool createdWithPlayer = false;

  static constexpr std::string_view TEXT_LOCALE = "en-US";

  std::string getId() const;

  // Queries without a view read the game state through ProgressView::current().
  bool isEarned() const;
  bool isEarned(const ProgressView& view) const;
  int32_t getCurrentStateId() const;
  int32_t getCurrentStateId(const ProgressView& view) const;
  // The state whose id is the current state id.
  const State* getCurrentState(const ProgressView& view) const;

  std::optional<std::string> getLocalizedName() const;
  std::optional<std::string> getLocalizedName(const ProgressView& view) const;
  std::optional<std::string> getLocalizedSummary() const;
  std::optional<std::string> getLocalizedSummary(const ProgressView& view) const;
  std::optional<std::string> getLocalizedDetail() const;
  std::optional<std::string> getLocalizedDetail(const ProgressView& view) const;
  std::optional<std::string> getLocalizedRewardInfo() const;
  std::optional<std::string> getLocalizedRewardInfo(const ProgressView& view) const;
  std::optional<std::vector<std::string>> getImages() const;
  std::optional<std::vector<std::string>> getImages(const ProgressView& view) const;

  // In memory only: the player's id lists are the controller's to change.
  void markAsViewed() { viewed = true; }
  void select() { selected = true; }
  void unselect() { selected = false; }

  int64_t getTimesAttempted() const;
  int64_t getTimesSucceeded() const;

  // The catalog entry, or an empty one.
  const CatalogItem& catalog() const;
  bool hasClass(std::string_view itemClass) const { return catalogItem && catalogItem->hasClass(itemClass); }
  bool hasClass(PVuxCatalogItemClass itemClass) const { return knownClass == itemClass; }
};

using CompleteItemPtr = std::shared_ptr<CompleteItem>;
using CompleteItemList = std::vector<CompleteItemPtr>;

// What the join reads of a local player. Absent parts count as empty.
struct CompendiumPlayer {
  const PlayerState* state = nullptr;
  const std::vector<std::string>* viewedItemIds = nullptr;
  const std::vector<std::string>* selectedItemIds = nullptr;

  // From any player record with state, viewedItemIds and selectedItemIds members, optional or not.
  template <class P>
  static CompendiumPlayer of(const P& player) {
    return {pointerTo(player.state), pointerTo(player.viewedItemIds), pointerTo(player.selectedItemIds)};
  }

 private:
  template <class T>
  static const T* pointerTo(const std::optional<T>& value) {
    return value ? &*value : nullptr;
  }
  template <class T>
  static const T* pointerTo(const T& value) {
    return &value;
  }
  template <class T>
  static const T* pointerTo(const std::shared_ptr<T>& value) {
    return value.get();
  }
};

// What every compendium build needs of one catalog, read out of its large records once: a
// caller that rebuilds its compendium on each change of its player keeps one per catalog.
// Shares the catalog, which must not change while the index is in use.
class CatalogIndex {
 public:
  explicit CatalogIndex(std::shared_ptr<const Catalog> catalog);
  const std::shared_ptr<const Catalog>& catalog() const { return catalog_; }

 private:
  friend class InventoryItemCompendium;
  struct Keys;
  std::shared_ptr<const Catalog> catalog_;
  std::shared_ptr<const Keys> keys_;
};

// Every catalog item, in catalog order, joined with one player's inventory. A snapshot: lists
// handed out share the items, so a flag set through one is seen through the others, and a rebuild
// leaves lists handed out earlier untouched.
class InventoryItemCompendium {
 public:
  CompleteItemList list;

  InventoryItemCompendium() = default;
  // The items share the catalog's entries: nothing of it is copied. An absent catalog gives an
  // empty list; an absent player no inventory and no viewed or selected ids.
  InventoryItemCompendium(std::shared_ptr<const Catalog> catalog, const CompendiumPlayer* player);
  // Reads the index's keys instead of the catalog records.
  InventoryItemCompendium(const CatalogIndex& catalog, const CompendiumPlayer* player);
  // Copies the catalog once. Callers that rebuild often keep an index of a shared catalog instead.
  InventoryItemCompendium(const Catalog* catalog, const CompendiumPlayer* player);
  InventoryItemCompendium(const std::optional<Catalog>& catalog, const CompendiumPlayer* player)
      : InventoryItemCompendium(catalog ? &*catalog : nullptr, player) {}

  CompleteItemList getListFilteredByClass(std::string_view itemClass) const;
  CompleteItemList getListFilteredByClass(std::string_view itemClass, bool sorted) const;
  // Ascending by display order; equal orders keep catalog order.
  CompleteItemList getSortedListFilteredByClass(std::string_view itemClass) const;
  CompleteItemList getListFilteredByClass(PVuxCatalogItemClass itemClass, bool sorted = false) const;
  CompleteItemPtr getItemById(std::string_view id) const;
  // In catalog order, not in the order of itemIds.
  CompleteItemList getListByIdsAndClass(const std::vector<std::string>& itemIds, std::string_view itemClass) const;
  // The items of itemList whose id is in itemIds, in the order of itemList.
  static CompleteItemList getFilteredListByIds(const CompleteItemList& itemList,
                                               const std::vector<std::string>& itemIds);
  static void sortByOrder(CompleteItemList& items);

 private:
  // The catalog's positions by class, which the class lists read instead of every item; set aside
  // once list no longer has the size it was built with.
  std::shared_ptr<const CatalogIndex::Keys> classLists_;
};

struct MissionStatus {
  static constexpr std::string_view ACTIVE = "active";
  static constexpr std::string_view LOCKED = "locked";
  static constexpr std::string_view UNLOCKED = "unlocked";
  static constexpr std::string_view NEWLY_UNLOCKED = "newly_unlocked";
  static constexpr std::string_view COMPLETED = "completed";

  static std::string_view getMissionStatus(const CompleteItem& item);
  static std::string_view getMissionStatus(const CompleteItem& item, const ProgressView& view);
  static bool isActive(const CompleteItem& item);
  static bool isActive(const CompleteItem& item, const ProgressView& view);
};

}  // namespace corvane
