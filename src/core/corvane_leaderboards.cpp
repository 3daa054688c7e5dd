// Leaderboard fetches and the caches they fill: the device's top lists and, per local player, the
// lists around the player and of the players it follows. Every sync fetches one list after the other.
#include "core/api/vantle.h"
#include "core/corvane.h"
#include "core/facade_support.h"
#include "core/store/corvane_data.h"

namespace corvane {
namespace {

using facade::failedTask;
using facade::NO_ARTIFACT_ID;

using Entries = std::vector<LeaderboardEntry>;
using Slot = std::optional<Entries> LeaderboardTypeSet::*;
template <class T>
using Result = engine::Task<ApiResult<T>>;

enum class Timeframe { AllTime, Daily, Seasonal };
enum class Board { Around, Followees };

// The order matters: syncPlayerBoards keeps only the result of the last pass, which it takes to be
// the seasonal one. A timeframe added or moved here changes when the around lists tell their
// watchers.
constexpr Timeframe TIMEFRAMES[] = {Timeframe::AllTime, Timeframe::Daily, Timeframe::Seasonal};

// Answers a pointer to member, so a single store statement can write whichever of the three lists
// was fetched. Seasonal leaves the switch for the final return, which gives the function a result
// on every path.
Slot slotOf(Timeframe timeframe) {
  switch (timeframe) {
    case Timeframe::AllTime: return &LeaderboardTypeSet::allTime;
    case Timeframe::Daily: return &LeaderboardTypeSet::daily;
    case Timeframe::Seasonal: break;
  }
  return &LeaderboardTypeSet::seasonal;
}

// Empty when the facade has no leaderboard configuration. The sync path hands that empty optional
// on to the backend client as it is, while the public getters turn it into an empty string first.
std::optional<std::string> statisticOf(const Corvane& self, Timeframe timeframe) {
  if (!self.leaderboardConfig()) return std::nullopt;
  switch (timeframe) {
    case Timeframe::AllTime: return self.leaderboardConfig()->allTimeID;
    case Timeframe::Daily: return self.leaderboardConfig()->dailyID;
    case Timeframe::Seasonal: break;
  }
  return self.leaderboardConfig()->seasonalID;
}

// Names the member without touching a player, so the cache can be picked on the entry that is
// looked up again after the wait.
std::optional<LeaderboardTypeSet> PlayerData::*cacheOf(Board board) {
  return board == Board::Around ? &PlayerData::playerAroundLeaderboards : &PlayerData::onlyFollowedLeaderboards;
}

// Watchers get a copy, so one that changes or replaces the local data does not alter what the
// watchers after it are shown. The set is made here if it is missing, because the data may have
// been replaced, or the fetch may have brought nothing, before this runs.
void notifyLeaderboards(Corvane& self) {
  auto& data = self.getCorvaneData();
  if (!data.leaderboards) data.leaderboards = LeaderboardTypeSet{};
  const LeaderboardTypeSet snapshot = *data.leaderboards;
  Observer::callWatchers(snapshot, self.updatedLeaderboardsWatchers());
}

// The reference usually points into the roster vector. The copy keeps the notice valid even if a
// watcher adds or removes players while it is being told.
void notifyPlayer(Corvane& self, const PlayerData& player) {
  const PlayerData snapshot = player;
  Observer::callWatchers(snapshot, self.updatedPlayerWatchers());
}

// Only fetches and stores. Telling the watchers and saving are left to the caller, so that
// syncTopLeaderboards can do both once for three lists.
engine::Task<void> fetchTopInto(std::shared_ptr<Corvane> self, Timeframe timeframe) {
  facade::requireBackend(*self, "syncTopLeaderboard");
  auto fetched = co_await self->vantle()->getTopLeaderboard(statisticOf(*self, timeframe));
  // A failed answer ends quietly and the list cached before stays in place; the caller cannot tell
  // this from a success.
  if (!fetched.value) co_return;
  // The local data may have been replaced during the wait; the set is made again if need be.
  auto& data = self->getCorvaneData();
  if (!data.leaderboards) data.leaderboards = LeaderboardTypeSet{};
  (*data.leaderboards).*slotOf(timeframe) = std::move(*fetched.value);
}

// Watchers are told and the save is made even when the backend answered with a failure, since
// fetchTopInto does not report it. An exception skips both.
engine::Task<void> syncTop(std::shared_ptr<Corvane> self, Timeframe timeframe, bool forceSave) {
  self->initializeLeaderboardsIfNeeded();
  co_await fetchTopInto(self, timeframe);
  notifyLeaderboards(*self);
  if (forceSave) self->save();
}

// True when the list was stored. An index outside the roster fetches nothing.
engine::Task<bool> fetchPlayerBoardInto(std::shared_ptr<Corvane> self, Board board, Timeframe timeframe, int index) {
  facade::requireBackend(*self, "syncPlayerLeaderboard");
  const PlayerData* entry = facade::entryAt(*self, index);
  if (!entry) co_return false;
  // Taken by value before the wait: entry points into the roster, which may be rebuilt meanwhile,
  // so the pointer is not used after the request.
  const auto artifactId = entry->getArtifactId();
  // A player without an artifact is an error for the caller, unlike an index outside the roster,
  // which is only a false.
  if (!artifactId) throw engine::TaskError(NO_ARTIFACT_ID);
  const auto statistic = statisticOf(*self, timeframe);
  auto request = board == Board::Around ? self->vantle()->getPlayerAroundLeaderboard(artifactId, statistic)
                                        : self->vantle()->getFolloweesLeaderboard(artifactId, statistic);
  auto fetched = co_await request;
  if (!fetched.value) co_return false;
  // The same index may stand for another player after the wait, so the entry counts only if it
  // still carries the artifact asked for. Example: with players A and B the list of B is fetched
  // for index 1; if A is removed meanwhile, B moves to index 0, index 1 is outside the roster, and
  // the answer is dropped rather than stored with the wrong player.
  PlayerData* current = facade::entryCarrying(*self, index, artifactId);
  if (!current) co_return false;
  // Must stay a reference: a copy would take the list and leave the player's own cache unchanged.
  auto& cache = (*current).*cacheOf(board);
  // Caches are created for the active player only; other players' lists are not kept.
  if (!cache) co_return false;
  (*cache).*slotOf(timeframe) = std::move(*fetched.value);
  co_return true;
}

// Watchers hear of it only when the list was stored, but forceSave writes the local data either
// way, even for an index outside the roster.
engine::Task<void> syncPlayerBoard(std::shared_ptr<Corvane> self, Board board, Timeframe timeframe, int index,
                                   bool forceSave) {
  // Kept out of the condition: g++ 12 mishandles a co_await inside an if condition.
  const bool stored = co_await fetchPlayerBoardInto(self, board, timeframe, index);
  if (stored) notifyPlayer(*self, *facade::entryAt(*self, index));
  if (forceSave) self->save();
}

engine::Task<void> syncPlayerBoards(std::shared_ptr<Corvane> self, Board board, int index, bool forceSave) {
  // Ends before the save, so unlike syncPlayerBoard an index outside the roster writes nothing
  // even with forceSave set.
  if (!facade::entryAt(*self, index)) co_return;
  bool seasonalStored = false;
  // Each pass overwrites the flag, so only the seasonal result is left at the end. If the all-time
  // and daily lists are stored and the seasonal one fails, the flag is false and the around
  // watchers are not told, though two lists changed.
  for (Timeframe timeframe : TIMEFRAMES) seasonalStored = co_await fetchPlayerBoardInto(self, board, timeframe, index);
  // The around lists tell their watchers only when the last list landed; the followees lists always do.
  const bool notify = board == Board::Followees || seasonalStored;
  if (notify) {
    // Looked up again because the roster may have shrunk during the three waits; a player that is
    // gone gets no notice.
    if (const PlayerData* player = facade::entryAt(*self, index)) notifyPlayer(*self, *player);
  }
  if (forceSave) self->save();
}

// A player form runs on the first local player sharing the player's current artifact; one that is
// not on the device has no cache to fill, so nothing is fetched.
engine::Task<void> onRosterEntry(Corvane& self, const PlayerData& player,
                                 engine::Task<void> (*run)(std::shared_ptr<Corvane>, Board, Timeframe, int, bool),
                                 Board board, Timeframe timeframe, bool forceSave) {
  const auto artifactId = player.getArtifactId();
  // Answers a failed task instead of throwing, so the caller meets this error when awaiting, like
  // those raised inside the coroutines.
  if (!artifactId) return failedTask<void>(NO_ARTIFACT_ID);
  const int index = self.getPlayerIndexByArtifactId(*artifactId);
  // Counts as success: the task is already complete, and nothing is saved even with forceSave set.
  if (index < 0) return engine::completed();
  // From here on only the index travels. The task holds no reference to the player, so the
  // caller's object need not outlive it.
  return run(self.shared_from_this(), board, timeframe, index, forceSave);
}

// The form for all three timeframes at once. syncPlayerBoards takes no timeframe and so does not
// fit the function pointer of the form above; the rules for a missing artifact or an unknown
// player are the same.
engine::Task<void> onRosterEntry(Corvane& self, const PlayerData& player, Board board, bool forceSave) {
  const auto artifactId = player.getArtifactId();
  if (!artifactId) return failedTask<void>(NO_ARTIFACT_ID);
  const int index = self.getPlayerIndexByArtifactId(*artifactId);
  if (index < 0) return engine::completed();
  return syncPlayerBoards(self.shared_from_this(), board, index, forceSave);
}

}  // namespace

// ---- Fetches -----------------------------------------------------------------------------------

Result<Entries> Corvane::getTopLeaderboard(std::string statisticName) {
  // Holds the facade, and with it the backend client it uses, until the answer is there. The
  // strings are taken by value for the same reason: the coroutine keeps its own copies across the
  // wait.
  auto self = shared_from_this();
  facade::requireBackend(*this, "getTopLeaderboard");
  co_return co_await vantle_->getTopLeaderboard(statisticName);
}

Result<Entries> Corvane::getPlayerAroundLeaderboard(std::string artifactId, std::string statisticName) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getPlayerAroundLeaderboard");
  co_return co_await vantle_->getPlayerAroundLeaderboard(artifactId, statisticName);
}

// Not a coroutine: the artifact id is copied out before the task is returned, so the state passed
// in may go away while the fetch runs. The player form below unwraps the state, this one the last
// artifact id, and the string form does the fetch.
Result<Entries> Corvane::getPlayerAroundLeaderboard(const PlayerState& playerState, std::string statisticName) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<Entries>>(NO_ARTIFACT_ID);
  return getPlayerAroundLeaderboard(std::move(*artifactId), std::move(statisticName));
}

Result<Entries> Corvane::getPlayerAroundLeaderboard(const PlayerData& player, std::string statisticName) {
  // Without a state there is no last artifact id to read, hence the same error as for a state that
  // has none.
  if (!player.state) return failedTask<ApiResult<Entries>>(NO_ARTIFACT_ID);
  return getPlayerAroundLeaderboard(*player.state, std::move(statisticName));
}

Result<Entries> Corvane::getFolloweesLeaderboard(std::string artifactId, std::string statisticName) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getFolloweesLeaderboard");
  co_return co_await vantle_->getFolloweesLeaderboard(artifactId, statisticName);
}

// Follows the same steps as the around lists: player to state, state to last artifact id, id to
// the backend call.
Result<Entries> Corvane::getFolloweesLeaderboard(const PlayerState& playerState, std::string statisticName) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<Entries>>(NO_ARTIFACT_ID);
  return getFolloweesLeaderboard(std::move(*artifactId), std::move(statisticName));
}

Result<Entries> Corvane::getFolloweesLeaderboard(const PlayerData& player, std::string statisticName) {
  if (!player.state) return failedTask<ApiResult<Entries>>(NO_ARTIFACT_ID);
  return getFolloweesLeaderboard(*player.state, std::move(statisticName));
}

// Answers a whole LeaderboardTimeframeSet for a single statistic name. Like the other getters it
// leaves the caches, the watchers and the saved data alone.
Result<LeaderboardTimeframeSet> Corvane::getAllLeaderboards(std::string artifactId, std::string statisticName) {
  auto self = shared_from_this();
  facade::requireBackend(*this, "getAllLeaderboards");
  co_return co_await vantle_->getAllLeaderboards(artifactId, statisticName);
}

Result<LeaderboardTimeframeSet> Corvane::getAllLeaderboards(const PlayerState& playerState, std::string statisticName) {
  auto artifactId = playerState.getLastArtifactId();
  if (!artifactId) return failedTask<ApiResult<LeaderboardTimeframeSet>>(NO_ARTIFACT_ID);
  return getAllLeaderboards(std::move(*artifactId), std::move(statisticName));
}

Result<LeaderboardTimeframeSet> Corvane::getAllLeaderboards(const PlayerData& player, std::string statisticName) {
  if (!player.state) return failedTask<ApiResult<LeaderboardTimeframeSet>>(NO_ARTIFACT_ID);
  return getAllLeaderboards(*player.state, std::move(statisticName));
}

// Hands the list to the caller only. To have it cached and the watchers told, use
// syncAllTimeTopLeaderboard, which goes through syncTop instead.
Result<Entries> Corvane::getAllTimeTopLeaderboard() {
  return getTopLeaderboard(statisticOf(*this, Timeframe::AllTime).value_or(""));
}
Result<Entries> Corvane::getDailyTopLeaderboard() {
  return getTopLeaderboard(statisticOf(*this, Timeframe::Daily).value_or(""));
}
Result<Entries> Corvane::getSeasonalTopLeaderboard() {
  return getTopLeaderboard(statisticOf(*this, Timeframe::Seasonal).value_or(""));
}

// Works for a player that is not on the device too, since the artifact id comes from the object
// passed in and the roster is not consulted.
Result<Entries> Corvane::getAllTimePlayerAroundLeaderboard(const PlayerData& player) {
  return getPlayerAroundLeaderboard(player, statisticOf(*this, Timeframe::AllTime).value_or(""));
}
Result<Entries> Corvane::getDailyPlayerAroundLeaderboard(const PlayerData& player) {
  return getPlayerAroundLeaderboard(player, statisticOf(*this, Timeframe::Daily).value_or(""));
}
Result<Entries> Corvane::getSeasonalPlayerAroundLeaderboard(const PlayerData& player) {
  return getPlayerAroundLeaderboard(player, statisticOf(*this, Timeframe::Seasonal).value_or(""));
}
Result<Entries> Corvane::getAllTimeFolloweesLeaderboard(const PlayerData& player) {
  return getFolloweesLeaderboard(player, statisticOf(*this, Timeframe::AllTime).value_or(""));
}
Result<Entries> Corvane::getDailyFolloweesLeaderboard(const PlayerData& player) {
  return getFolloweesLeaderboard(player, statisticOf(*this, Timeframe::Daily).value_or(""));
}
Result<Entries> Corvane::getSeasonalFolloweesLeaderboard(const PlayerData& player) {
  return getFolloweesLeaderboard(player, statisticOf(*this, Timeframe::Seasonal).value_or(""));
}
// The timeframe chooses only which configured statistic is asked for; the answer is still a full
// set, as from getAllLeaderboards.
Result<LeaderboardTimeframeSet> Corvane::getAllTimeLeaderboards(const PlayerData& player) {
  return getAllLeaderboards(player, statisticOf(*this, Timeframe::AllTime).value_or(""));
}
Result<LeaderboardTimeframeSet> Corvane::getDailyLeaderboards(const PlayerData& player) {
  return getAllLeaderboards(player, statisticOf(*this, Timeframe::Daily).value_or(""));
}
Result<LeaderboardTimeframeSet> Corvane::getSeasonLeaderboards(const PlayerData& player) {
  return getAllLeaderboards(player, statisticOf(*this, Timeframe::Seasonal).value_or(""));
}

// ---- Synchronisation into the caches -----------------------------------------------------------

engine::Task<void> Corvane::syncAllTimeTopLeaderboard(bool forceSave) {
  return syncTop(shared_from_this(), Timeframe::AllTime, forceSave);
}
engine::Task<void> Corvane::syncDailyTopLeaderboard(bool forceSave) {
  return syncTop(shared_from_this(), Timeframe::Daily, forceSave);
}
engine::Task<void> Corvane::syncSeasonalTopLeaderboard(bool forceSave) {
  return syncTop(shared_from_this(), Timeframe::Seasonal, forceSave);
}

// Fetches the three lists in turn, then tells the watchers once and saves at most once. If one
// fetch throws, the lists before it stay cached in memory, but neither the notice nor the save
// happens.
engine::Task<void> Corvane::syncTopLeaderboards(bool forceSave) {
  auto self = shared_from_this();
  initializeLeaderboardsIfNeeded();
  for (Timeframe timeframe : TIMEFRAMES) co_await fetchTopInto(self, timeframe);
  notifyLeaderboards(*this);
  if (forceSave) save();
}

// The index is a position in the roster, counted from 0, and holds only as long as the roster does
// not change; the form taking a player looks the position up itself.
engine::Task<void> Corvane::syncAllTimePlayerAroundLeaderboardByIndex(int index, bool forceSave) {
  return syncPlayerBoard(shared_from_this(), Board::Around, Timeframe::AllTime, index, forceSave);
}
engine::Task<void> Corvane::syncDailyPlayerAroundLeaderboardByIndex(int index, bool forceSave) {
  return syncPlayerBoard(shared_from_this(), Board::Around, Timeframe::Daily, index, forceSave);
}
engine::Task<void> Corvane::syncSeasonalPlayerAroundLeaderboardByIndex(int index, bool forceSave) {
  return syncPlayerBoard(shared_from_this(), Board::Around, Timeframe::Seasonal, index, forceSave);
}
engine::Task<void> Corvane::syncPlayerAroundLeaderboardsByIndex(int index, bool forceSave) {
  return syncPlayerBoards(shared_from_this(), Board::Around, index, forceSave);
}
engine::Task<void> Corvane::syncAllTimeFolloweesLeaderboardByIndex(int index, bool forceSave) {
  return syncPlayerBoard(shared_from_this(), Board::Followees, Timeframe::AllTime, index, forceSave);
}
engine::Task<void> Corvane::syncDailyFolloweesLeaderboardByIndex(int index, bool forceSave) {
  return syncPlayerBoard(shared_from_this(), Board::Followees, Timeframe::Daily, index, forceSave);
}
engine::Task<void> Corvane::syncSeasonalFolloweesLeaderboardByIndex(int index, bool forceSave) {
  return syncPlayerBoard(shared_from_this(), Board::Followees, Timeframe::Seasonal, index, forceSave);
}
engine::Task<void> Corvane::syncFolloweesLeaderboardsByIndex(int index, bool forceSave) {
  return syncPlayerBoards(shared_from_this(), Board::Followees, index, forceSave);
}

// The player only serves to find a roster entry by its artifact. The list goes into that entry,
// and the watchers are shown that entry, not the object passed in.
engine::Task<void> Corvane::syncAllTimePlayerAroundLeaderboard(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, syncPlayerBoard, Board::Around, Timeframe::AllTime, forceSave);
}
engine::Task<void> Corvane::syncDailyPlayerAroundLeaderboard(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, syncPlayerBoard, Board::Around, Timeframe::Daily, forceSave);
}
engine::Task<void> Corvane::syncSeasonalPlayerAroundLeaderboard(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, syncPlayerBoard, Board::Around, Timeframe::Seasonal, forceSave);
}
engine::Task<void> Corvane::syncPlayerAroundLeaderboards(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, Board::Around, forceSave);
}
engine::Task<void> Corvane::syncAllTimeFolloweesLeaderboard(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, syncPlayerBoard, Board::Followees, Timeframe::AllTime, forceSave);
}
engine::Task<void> Corvane::syncDailyFolloweesLeaderboard(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, syncPlayerBoard, Board::Followees, Timeframe::Daily, forceSave);
}
engine::Task<void> Corvane::syncSeasonalFolloweesLeaderboard(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, syncPlayerBoard, Board::Followees, Timeframe::Seasonal, forceSave);
}
engine::Task<void> Corvane::syncFolloweesLeaderboards(const PlayerData& player, bool forceSave) {
  return onRosterEntry(*this, player, Board::Followees, forceSave);
}

// Refreshes the top lists first and then both kinds of list for each roster entry, one request at
// a time. For two players that stay on the roster and have artifact ids, this makes 3 + 2 * (3 +
// 3) = 15 fetches. An entry without an artifact id throws, which ends the run before the remaining
// players and the save.
engine::Task<void> Corvane::syncAllLeaderboards(bool forceSave) {
  auto self = shared_from_this();
  // Comes before the player loop because fetchPlayerBoardInto drops a list whose player has no
  // cache to hold it.
  initializeLeaderboardsIfNeeded();
  // The inner syncs get false for forceSave, so the local data is written once at the end and not
  // after every step.
  co_await syncTopLeaderboards(false);
  // The size is read again on each round, as the roster may change during the waits. If it shrinks
  // from three players to two while index 1 is being fetched, the loop ends there instead of going
  // on to index 2.
  for (int index = 0; index < facade::rosterSize(*this); ++index) {
    co_await syncPlayerAroundLeaderboardsByIndex(index, false);
    co_await syncFolloweesLeaderboardsByIndex(index, false);
  }
  if (forceSave) save();
}

}  // namespace corvane
