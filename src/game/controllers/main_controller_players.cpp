// MainController: players and following.
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/corvane.h"
#include "core/facade_support.h"
#include "engine/log.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/main_controller_detail.h"
#include "game/controllers/player_controller.h"

namespace corvane::game {

using namespace main_controller_detail;

// ---- Players ------------------------------------------------------------------------------

engine::Task<ResultPair> MainController::addNewPlayer(std::string displayName, std::string avatar) {
  return createPlayer(std::move(displayName), std::move(avatar));
}

// Creates an unnamed player first, makes it active, and applies name and avatar last through
// editActivePlayer(). If that last step fails, the result is a failure although the player exists
// and is active.
engine::Task<ResultPair> MainController::createPlayer(std::string displayName, std::string avatar) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  if (!displayName.empty()) {
    // Asked before anything is created, because a taken name found later would leave an unnamed
    // player behind.
    auto [matches, error] = co_await facade->checkPlayerExistance(displayName);
    if (error) co_return ResultPair::failed(handleError(error));
    if (matches && !matches->empty()) co_return ResultPair::failed(std::string(PLAYER_NAME_TAKEN));
  }
  auto [created, error] = co_await facade->addNewPlayer();
  // An answer with neither player nor error also fails, with the timeout text.
  if (error || !created) co_return ResultPair::failed(handleError(error));
  PlayerData* local = findLocalPlayer(*created);
  // The local record is preferred to the returned one. The switch also starts a state refresh,
  // which is not waited for here.
  switchPlayerById(local ? *local : *created);
  if (PlayerData* active = getActivePlayer()) {
    // Its outcome does not decide the creation: a failure here is only logged.
    try {
      co_await syncFolloweesFromRemote(*active);
    } catch (const std::exception& e) {
      engine::log::warning(std::string("Refreshing the new player's followees failed: ") + e.what());
    }
  }
  // Looked up again because the wait above may have changed the player list and left the earlier
  // pointer stale.
  if (PlayerData* active = getActivePlayer()) {
    PlayerController::syncSelectedItemsIfNeeded(*active);
    getNubraAnalyticSender().sendPlayerAddedAnalytic(active->getArtifactId());
  }
  if (displayName.empty() && avatar.empty()) co_return ResultPair::ok();
  // Whichever of the two was given is applied; the other keeps the new player's current value.
  const PlayerState* current = getActivePlayerState();
  // With name "Ada" and no avatar, picture becomes the current avatar, so editPlayer() sees no
  // difference there and sends only the name.
  std::string name = !displayName.empty() ? displayName : (current ? textOf(current->displayName) : std::string());
  std::string picture = !avatar.empty() ? avatar : (current ? textOf(current->avatarURL) : std::string());
  co_return co_await editActivePlayer(std::move(name), std::move(picture));
}

void MainController::login(std::string artifactId) {
  // The task is detached: the caller learns neither the outcome nor when it is over.
  if (auto facade = remote()) engine::detach(facade->login(std::move(artifactId), true));
}

engine::Task<ResultPair> MainController::addExistingPlayerToApp(PlayerData player) {
  auto facade = remote();
  if (!facade) co_return ResultPair::ok();
  auto artifactId = player.state ? player.state->getLastArtifactId() : std::nullopt;
  auto [response, error] = co_await facade->addExistingPlayer(textOf(artifactId));
  if (error) co_return ResultPair::failed(handleError(error));
  // Searched only after the wait, when the call may have added the player to the local list. If it
  // is not there, the host's copy serves for the selection sync and the notice.
  PlayerData* local = findLocalPlayer(player);
  PlayerController::syncSelectedItemsIfNeeded(local ? *local : player);
  const PlayerData& told = local ? *local : player;
  notify(state().playerStateSyncWatchers, stateIdOf(told));
  co_return ResultPair::ok();
}

// Failures are logged and not returned, so a caller that waits cannot tell a removal from a failed
// one.
engine::Task<void> MainController::removePlayer(std::string playerID) {
  try {
    const auto& players = getPlayers();
    const PlayerData* found = nullptr;
    for (const auto& player : players) {
      if (player.id == playerID) {
        found = &player;
        break;
      }
    }
    // Players built from a wearable alone have no backend id: their player id names them.
    if (!found) found = getPlayerById(playerID);
    if (auto facade = remote()) {
      // Caught by the handler below, so an unknown player ends in a log line and the switch
      // watchers are not called.
      if (!found) throw std::runtime_error(facade::PLAYER_NOT_FOUND);
      // Copied before the wait, since found points into the very list the removal changes.
      PlayerData removed = *found;
      co_await facade->removePlayer(removed);
      getNubraAnalyticSender().sendPlayerDeletedAnalytic(playerID);
    }
    // The id is read after the removal, so watchers hear who is active now, or get an empty string
    // when nobody is.
    notify(state().switchActivePlayerWatchers, getActivePlayerId());
  } catch (const std::exception& e) {
    engine::log::warning(std::string("Removing a player failed: ") + e.what());
  }
}

void main_controller_detail::switchTo(const PlayerData& player, bool refreshState) {
  auto facade = Corvane::getInstance();
  if (!facade) return;
  // Comes first, because both the refresh and the watchers look up the active player. The facade
  // is taken without remote(), so a bare one can switch players too.
  facade->setActivePlayer(player);
  if (refreshState) MainController::syncActivePlayerStateFromRemote();
  notify(state().switchActivePlayerWatchers, stateIdOf(player));
}

void MainController::switchPlayerById(const PlayerData& player) { switchTo(player, true); }

engine::Task<ResultPair> MainController::setPlayerName(PlayerData player, std::string newPlayerName) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  auto [changed, error] = co_await facade->syncPlayerNameToRemote(player, newPlayerName, true);
  // This list carries different values: the new name here, a player id from editPlayer(), an empty
  // string from setActiveLanguage(). The call precedes the error check, so watchers also run after
  // a failed rename.
  notify(state().playerStateSyncWatchers, newPlayerName);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

void MainController::setActivePlayerName(std::string newPlayerName) {
  // setPlayerName() takes its player by value, so the detached task does not depend on the list
  // entry staying in place.
  if (PlayerData* active = getActivePlayer()) engine::detach(setPlayerName(*active, std::move(newPlayerName)));
}

engine::Task<ResultPair> MainController::setPlayerAvatar(PlayerData player, std::string newAvatar) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  auto [changed, error] = co_await facade->syncPlayerAvatarToRemote(player, newAvatar, true);
  notify(state().playerStateSyncWatchers, newAvatar);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

void MainController::setActivePlayerAvatar(std::string newAvatar) {
  if (PlayerData* active = getActivePlayer()) engine::detach(setPlayerAvatar(*active, std::move(newAvatar)));
}

// Compares with the values in the copy passed in and sends only what differs, the name before the
// avatar. A missing value equals an empty string.
engine::Task<ResultPair> MainController::editPlayer(PlayerData player, std::string displayName, std::string avatar) {
  const std::optional<std::string> currentName = player.state ? player.state->displayName : std::nullopt;
  const std::optional<std::string> currentAvatar = player.state ? player.state->avatarURL : std::nullopt;
  if (displayName != textOf(currentName)) {
    // A name is one player's only: renaming to another's is refused as creating with it is, or
    // following by that name would find two.
    if (auto facade = remote(); facade && !displayName.empty()) {
      auto [matches, error] = co_await facade->checkPlayerExistance(displayName);
      if (error) co_return ResultPair::failed(handleError(error));
      const std::optional<std::string> self = player.state ? player.state->playerId : std::nullopt;
      for (const auto& match : matches.value_or(std::vector<PlayerState>{})) {
        // The player's own entry is no conflict: for "p1", a match list of p1 passes and one of p1
        // and p2 is refused. A player without an id is refused on any match.
        if (!self || match.playerId != self) co_return ResultPair::failed(std::string(PLAYER_NAME_TAKEN));
      }
    }
    auto renamed = co_await setPlayerName(player, displayName);
    if (!renamed.success) co_return renamed;
    notify(state().playerStateSyncWatchers, stateIdOf(player));
  }
  if (avatar != textOf(currentAvatar)) {
    // The copy passed in predates the rename, so the avatar change starts from the local record
    // when there is one.
    PlayerData* local = findLocalPlayer(player);
    auto changed = co_await setPlayerAvatar(local ? *local : player, avatar);
    // A rename that went through stays in force when the avatar fails.
    if (!changed.success) co_return changed;
    notify(state().playerStateSyncWatchers, stateIdOf(player));
  }
  co_return ResultPair::ok();
}

engine::Task<ResultPair> MainController::editActivePlayer(std::string displayName, std::string avatar) {
  PlayerData* active = getActivePlayer();
  // Not a coroutine, so the early answer is wrapped in a finished task. Below, the active player
  // is copied into editPlayer() before any wait.
  if (!active) return engine::completed(ResultPair::failed());
  return editPlayer(*active, std::move(displayName), std::move(avatar));
}

// ---- Following ----------------------------------------------------------------------------

namespace {
// True from 99 followees on, so the 99th can still be added and the 100th cannot. No active player
// or no list counts as below the limit.
bool followingLimitReached() {
  const PlayerData* active = MainController::getActivePlayer();
  return active && active->followees && active->followees->size() >= MainController::FOLLOWING_LIMIT;
}
}  // namespace

engine::Task<ResultPair> MainController::addFolloweeForActivePlayer(std::string followeePlayerId) {
  // Judged by the local list, so a full one costs no request.
  if (followingLimitReached()) co_return ResultPair::failed(getLocalizedText("rank.main.pop.followingMax"));
  auto facade = remote();
  PlayerData* active = getActivePlayer();
  if (!facade || !active) co_return ResultPair::failed();
  auto [followees, error] = co_await facade->syncFollowPlayerToRemote(*active, followeePlayerId, true);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

engine::Task<ResultPair> MainController::addFolloweeByNameForActivePlayer(std::string displayName) {
  auto facade = remote();
  if (!facade) co_return ResultPair::failed();
  if (followingLimitReached()) co_return ResultPair::failed(getLocalizedText("rank.main.pop.followingMax"));
  PlayerData* active = getActivePlayer();
  if (!active) co_return ResultPair::failed();
  auto [followees, error] = co_await facade->syncFollowPlayerByNameToRemote(*active, displayName, true);
  if (error) co_return ResultPair::failed(handleError(error));
  // An empty list without an error means that nobody has this name, which gets its own text below.
  if (followees && !followees->empty()) co_return ResultPair::ok();
  co_return ResultPair::failed(getLocalizedText("options.followOtherPlayers.pop.notFound"));
}

engine::Task<ResultPair> MainController::removeFolloweeForActivePlayer(std::string followeePlayerId) {
  auto facade = remote();
  PlayerData* active = getActivePlayer();
  if (!facade || !active) co_return ResultPair::failed();
  auto [followees, error] = co_await facade->syncUnfollowPlayerToRemote(*active, followeePlayerId, true);
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

engine::Task<ResultPair> MainController::syncFolloweesFromRemote(PlayerData player) {
  auto facade = remote();
  if (!facade) co_return ResultPair::ok();
  auto [followees, error] = co_await facade->syncPlayerFollowees(player, true);
  // Only the error decides the result; the returned list is not looked at here.
  if (error) co_return ResultPair::failed(handleError(error));
  co_return ResultPair::ok();
}

void MainController::syncActivePlayerFolloweesFromRemote() {
  auto facade = remote();
  PlayerData* active = getActivePlayer();
  // Asks the facade directly and detached, so a failure yields no display text.
  if (facade && active) engine::detach(facade->syncPlayerFollowees(*active, true));
}

engine::Task<void> MainController::syncAllPlayersFolloweesFromRemote() {
  // getPlayers() returns a reference, but the parameter takes a copy, so the loop is unaffected
  // when the local list changes during its waits.
  return syncPlayersFolloweesFromRemote(getPlayers());
}

engine::Task<void> MainController::syncPlayersFolloweesFromRemote(std::vector<PlayerData> players) {
  for (auto& player : players) {
    // Inside the loop, so an exception for one player does not keep the next ones from their turn.
    // A failure that comes back as a ResultPair is dropped without a log line.
    try {
      co_await syncFolloweesFromRemote(player);
    } catch (const std::exception& e) {
      engine::log::warning(std::string("Refreshing followees failed: ") + e.what());
    }
  }
}

}  // namespace corvane::game
