#include "core/corvane.h"
#include "core/store/corvane_data.h"

namespace corvane {

PlayerData* Corvane::getActivePlayer() {
  auto& data = getCorvaneData();
  if (!data.activePlayerId || !data.players) return nullptr;
  for (auto& player : *data.players) {
    if (player.state && player.state->playerId == data.activePlayerId) return &player;
  }
  return nullptr;
}

void Corvane::setActivePlayer(const PlayerData& player) {
  getCorvaneData().activePlayerId = player.state ? player.state->playerId : std::nullopt;
}

engine::Task<void> Corvane::receiveTalerisId(std::string guestId) {
  talerisGuestId = std::move(guestId);
  requireFull("receiveTalerisId");
  throw NotAvailableError("The player roster is not available in this build");
  co_return;
}

}  // namespace corvane
