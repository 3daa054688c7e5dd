/*
 * Converts item classes between enum and text, builds the ids of the unlock and attempt items, and
 * reads custom data and counts from inventory entries. Both class conversions go through one name
 * table indexed by the enum's value. The state lookup finds its entry by key first and then leaves
 * the number parsing to that entry.
 */
#include "core/models/item.h"

#include <array>

namespace corvane {
namespace {

// Must stay in the enum's declaration order, because the enum value is the index.
constexpr std::array<std::string_view, 9> CLASS_NAMES{"achievement", "action", "elemental", "launcher", "loot",
                                                      "mission",     "perk",   "skin",      "ultimate"};

std::string actionItemId(std::string_view itemId, std::string_view suffix) {
  std::string out;
  out.reserve(6 + itemId.size() + suffix.size());
  out += ItemClass::ACTION;
  if (!itemId.empty()) {
    char first = itemId.front();
    // Only ASCII a to z is raised; other first characters stay as they are. With the suffix
    // "Unlock", "perkOne" becomes "actionPerkOneUnlock".
    out += (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
    out.append(itemId.substr(1));
  }
  out += suffix;
  return out;
}

}  // namespace

std::string_view toString(PVuxCatalogItemClass itemClass) {
  // A negative value wraps to a huge index, so the one bound check below catches it too.
  auto index = static_cast<std::size_t>(itemClass);
  return index < CLASS_NAMES.size() ? CLASS_NAMES[index] : std::string_view{};
}

std::optional<PVuxCatalogItemClass> itemClassFromString(std::string_view text) {
  // Runs for every catalog item of every rebuild: the first letter leaves at most two candidates.
  using C = PVuxCatalogItemClass;
  auto is = [&](C c) -> std::optional<C> {
    if (CLASS_NAMES[static_cast<std::size_t>(c)] == text) return c;
    return std::nullopt;
  };
  if (text.empty()) return std::nullopt;
  switch (text.front()) {
    // The length only picks the candidate; is() still compares the whole text, so "abcdef" yields
    // none.
    case 'a': return text.size() == 6 ? is(C::action) : is(C::achievement);
    case 'e': return is(C::elemental);
    case 'l': return text.size() == 4 ? is(C::loot) : is(C::launcher);
    case 'm': return is(C::mission);
    case 'p': return is(C::perk);
    case 's': return is(C::skin);
    case 'u': return is(C::ultimate);
    default: return std::nullopt;
  }
}

std::string Item::unlockItemId(std::string_view itemId) { return actionItemId(itemId, ITEM_UNLOCK_SUFFIX); }
std::string Item::attemptItemId(std::string_view itemId) { return actionItemId(itemId, ITEM_ATTEMPT_SUFFIX); }

const KeyValueData* InventoryItem::getCustomDataByKey(std::string_view key) const {
  if (!customData) return nullptr;
  for (const auto& entry : *customData) {
    // Entries without a key are skipped and the first match wins. The pointer refers into
    // customData, so it lasts only until that vector changes.
    if (entry.key && *entry.key == key) return &entry;
  }
  return nullptr;
}

std::optional<int64_t> InventoryItem::getCurrentStateId() const {
  const KeyValueData* entry = getCustomDataByKey(CURRENT_STATE_ID);
  return entry ? entry->getValueAsLong() : std::nullopt;
}

int64_t InventoryItem::getTimesSucceeded() const { return count ? *count - 1 : 0; }

}  // namespace corvane
