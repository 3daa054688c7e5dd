// The blaster's loadout tag and the outdoor loot tags, both through the host's NFC service.
#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bridge/messages.h"
#include "core/bridge/native_bridge.h"
#include "engine/json/json.h"
#include "engine/log.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/nfc_request.h"
#include "game/controllers/player_controller.h"

namespace corvane::game {
namespace {

constexpr std::string_view PERK_SLOT_NAMES[] = {"perk1", "perk2", "perk3", "perk4"};

// Everything one tag describes, whichever compendium the items were taken from.
struct Loadout {
  std::string playerId;
  CompleteItemPtr elemental;
  CompleteItemPtr launcher;
  CompleteItemPtr generalSkin;
  CompleteItemPtr fartSkin;
  CompleteItemPtr pinballSkin;
  CompleteItemPtr ultimate;
  CompleteItemList perks;
  CompleteItemPtr mission;
};

CompleteItemPtr firstOf(const CompleteItemList& items) { return items.empty() ? nullptr : items.front(); }

const TitleData& requireTitleData() {
  const TitleData* titleData = MainController::getTitleData();
  if (!titleData) throw std::runtime_error("No title data");
  return *titleData;
}

// The blaster reads digits only: an empty code would drop its segment and shift every later slot,
// and anything else is no code it knows. Both are written as "0", the code of nothing.
std::string codeFor(const StringComponents& codes, std::string_view value) {
  std::string code = codes.getIDByValue(value);
  const bool digits = !code.empty() &&
                      std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits ? code : std::string("0");
}

// An empty slot keeps its "0" even when the configuration lacks the component, so the blaster
// still reads it as empty; a filled slot without a component has no code to write.
std::string slotCode(const TitleData& titleData, std::string_view component, const CompleteItemPtr& item) {
  if (!item) return "0";
  const StringComponents* codes = titleData.getStringByComponent(component);
  return codes ? codeFor(*codes, item->getId()) : std::string();
}

std::string blasterString(const TitleData& titleData, const Loadout& loadout) {
  std::string data;
  if (const StringComponents* system = titleData.getStringByComponent("system")) {
    data += codeFor(*system, "hexadecimal");
  }
  if (const StringComponents* mode = titleData.getStringByComponent("runDebugMode")) data += codeFor(*mode, "run");

  const StringComponents* playerId = titleData.getStringByComponent("playerId");
  // Without it every later segment would shift: the blaster would read another loadout.
  if (!playerId) throw std::runtime_error("The game configuration has no \"playerId\" string component");
  const auto width = static_cast<std::size_t>(std::max<int64_t>(0, playerId->length.value_or(0)));
  if (loadout.playerId.size() < width) data.append(width - loadout.playerId.size(), '0');
  data += loadout.playerId;

  data += slotCode(titleData, "elemental", loadout.elemental);
  data += slotCode(titleData, "launcher", loadout.launcher);
  data += slotCode(titleData, "launcherGeneralSkin", loadout.generalSkin);
  data += slotCode(titleData, "launcherFartSkin", loadout.fartSkin);
  data += slotCode(titleData, "launcherPinballSkin", loadout.pinballSkin);
  data += slotCode(titleData, "ultimate", loadout.ultimate);
  for (std::size_t slot = 0; slot < std::size(PERK_SLOT_NAMES); ++slot) {
    data += slotCode(titleData, PERK_SLOT_NAMES[slot], slot < loadout.perks.size() ? loadout.perks[slot] : nullptr);
  }
  data += slotCode(titleData, "mission", loadout.mission);
  return data;
}

CompleteItemPtr firstWithCategory(const CompleteItemList& skins, Category category) {
  for (const auto& skin : skins) {
    const CatalogItem* entry = skin ? skin->catalogItem.get() : nullptr;
    if (entry && entry->customData && entry->customData->hasCategory(category)) return skin;
  }
  return nullptr;
}

std::string replaceAll(std::string text, std::string_view placeholder, std::string_view by) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size())) {
    text.replace(at, placeholder.size(), by);
  }
  return text;
}

std::optional<std::string> unlessEmpty(std::string text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

bool isTimeout(const NativeResponse& response) { return response.type == NativeMessageType::NFC_TIMEOUT; }
bool isSuccess(const NativeResponse& response) { return response.status == NativeResponseStatus::SUCCESS; }

using NfcOperation = engine::Task<NativeResponse> (*)(std::string);

// The bridge fails the wait on an error answer it cannot match to an NFC result, and sending
// fails without a host channel: for the screens both are one more failed NFC operation. A request
// the host never answered is the host's time-out to the player.
engine::Task<NativeResponse> askHost(NfcOperation operation, std::string request) {
  NativeResponse response;
  try {
    response = co_await operation(std::move(request));
  } catch (const HostRequestTimeout& e) {
    engine::log::warning(std::string("The host's NFC service did not answer: ") + e.what());
    response = NativeResponse{};
    response.type = NativeMessageType::NFC_TIMEOUT;
    response.status = NativeResponseStatus::ERROR;
  } catch (const std::exception& e) {
    const std::string reason = e.what();
    engine::log::warning("The host's NFC service failed" + (reason.empty() ? std::string() : ": " + reason));
    response = NativeResponse{};
  }
  co_return response;
}

// The location ids of the values read, in tag order; values too short to name a location are
// skipped (there is no item they could mean).
std::vector<std::string> lootIdsOf(const std::vector<std::string>& values) {
  std::vector<std::string> ids;
  for (const auto& value : values) {
    MainController::sendOutdoorLootScanAnalytic(value);
    if (value.size() < 2) {
      engine::log::warning("A loot tag value too short to name a location was ignored: \"" + value + "\"");
      continue;
    }
    ids.push_back(std::string(PlayerController::LOOT_LOCATION_PREFIX) + value.substr(value.size() - 2));
  }
  return ids;
}

}  // namespace

std::string PlayerController::generateBlasterData() {
  const TitleData& titleData = requireTitleData();
  Loadout loadout;
  loadout.playerId = MainController::getActivePlayerId().value_or("");
  loadout.elemental = firstOf(InventoryItemController::getSelectedElementals());
  loadout.launcher = firstOf(InventoryItemController::getSelectedStandardLaunchers());
  loadout.generalSkin = firstOf(InventoryItemController::getSelectedSkinsByCategory(Category::general));
  loadout.fartSkin = firstOf(InventoryItemController::getSelectedSkinsByCategory(Category::fart));
  loadout.pinballSkin = firstOf(InventoryItemController::getSelectedSkinsByCategory(Category::pinball));
  loadout.ultimate = firstOf(InventoryItemController::getSelectedUltimateBlasters());
  loadout.perks = InventoryItemController::getSelectedPerks();
  loadout.mission = MainController::getActivePlayerActiveMission();
  return blasterString(titleData, loadout);
}

std::string PlayerController::generateBlasterData(const PlayerData& selectedPlayer) {
  const TitleData& titleData = requireTitleData();
  if (!titleData.stringComponents || titleData.stringComponents->empty()) return {};
  const CompendiumPlayer joined = CompendiumPlayer::of(selectedPlayer);
  const InventoryItemCompendium compendium(&MainController::getCatalog(), &joined);
  const std::vector<std::string> selected = selectedPlayer.selectedItemIds.value_or(std::vector<std::string>{});
  auto selectedOf = [&](PVuxCatalogItemClass itemClass) {
    return compendium.getListByIdsAndClass(selected, toString(itemClass));
  };
  const CompleteItemList skins = selectedOf(PVuxCatalogItemClass::skin);

  Loadout loadout;
  if (selectedPlayer.state) loadout.playerId = selectedPlayer.state->playerId.value_or("");
  loadout.elemental = firstOf(selectedOf(PVuxCatalogItemClass::elemental));
  loadout.launcher = firstOf(selectedOf(PVuxCatalogItemClass::launcher));
  loadout.generalSkin = firstWithCategory(skins, Category::general);
  loadout.fartSkin = firstWithCategory(skins, Category::fart);
  loadout.pinballSkin = firstWithCategory(skins, Category::pinball);
  loadout.ultimate = firstOf(selectedOf(PVuxCatalogItemClass::ultimate));
  loadout.perks = selectedOf(PVuxCatalogItemClass::perk);
  loadout.mission = getPlayerActiveMission(selectedPlayer, &compendium);
  return blasterString(titleData, loadout);
}

engine::Task<ResultPair> PlayerController::syncBlaster(PlayerData player, std::string blasterData) {
  NfcRequest request;
  request.tagData = blasterData;
  if (MainController::getTitleData()) {
    const std::string name = player.state ? player.state->displayName.value_or("") : std::string();
    request.alertMessage = unlessEmpty(MainController::getLocalizedText("blaster.sync.pop.readyToScan"));
    request.successMessage = unlessEmpty(
        replaceAll(MainController::getLocalizedText("blaster.sync.pop.synced"), "${playerId}", name));
  }
  MainController::sendBlasterAnalytic(blasterData, player.getArtifactId());

  const NativeResponse response = co_await askHost(&MainController::writeNFC, json::writeIndented(request));
  if (isSuccess(response)) {
    MainController::considerSendAfterSyncInteractionAnalytic(NativeResponseStatus::SUCCESS);
    co_return ResultPair::ok();
  }
  if (isTimeout(response)) {
    MainController::considerSendAfterSyncInteractionAnalytic(NativeMessageType::NFC_TIMEOUT);
    co_return ResultPair::failed(std::string(NFC_TIMEOUT_MESSAGE));
  }
  MainController::considerSendAfterSyncInteractionAnalytic(NativeResponseStatus::ERROR);
  co_return ResultPair::failed();
}

engine::Task<ResultPair> PlayerController::scanLoot() {
  NfcRequest request;
  if (MainController::getTitleData()) {
    request.alertMessage = unlessEmpty(MainController::getLocalizedText("loot.outside.pop.scanning"));
    request.successMessage = unlessEmpty(
        replaceAll(MainController::getLocalizedText("loot.outside.pop.scanSuccess"), "${loot}", ""));
  }
  MainController::sendScanAnalytic();

  const NativeResponse response = co_await askHost(&MainController::readNFC, json::writeIndented(request));
  std::optional<PayloadData> read;
  if (isSuccess(response)) {
    try {
      read = json::read<PayloadData>(response.payload.value_or(""));
    } catch (const json::ReadError& e) {
      engine::log::warning(std::string("The loot tag's values could not be read: ") + e.what());
    }
  }
  if (!read) {
    // Nothing was read either way: a time-out is a failure too, told apart by its message.
    const bool timedOut = isTimeout(response);
    MainController::considerSendAfterSyncInteractionAnalytic(timedOut ? NativeMessageType::NFC_TIMEOUT
                                                                      : NativeResponseStatus::ERROR);
    co_return timedOut ? ResultPair::failed(std::string(NFC_TIMEOUT_MESSAGE)) : ResultPair::failed();
  }

  std::vector<std::string> ids = lootIdsOf(read->payloads.value_or(std::vector<std::string>{}));
  // Nothing to ask the backend for: the tag named no location.
  if (ids.empty()) co_return ResultPair::failed();
  ResultPair granted = co_await grantItemsToActivePlayer(std::move(ids));
  co_return granted;
}

}  // namespace corvane::game
