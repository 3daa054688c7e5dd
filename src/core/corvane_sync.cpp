// Placeholders until the operations land; each fails as unavailable.
#include "core/corvane.h"
#include "core/models/catalog.h"
#include "core/store/corvane_data.h"

namespace corvane {

engine::Task<void> Corvane::initializePlayers(std::string talerisGuestId) { (void)talerisGuestId; throw NotAvailableError("initializePlayers is not available yet"); }
engine::Task<void> Corvane::setLocalPlayersByArtifactIds(std::vector<std::string> artifactIds) { (void)artifactIds; throw NotAvailableError("setLocalPlayersByArtifactIds is not available yet"); }
engine::Task<ApiResult<PlayerCreatedResponse>> Corvane::createPlayer(std::string artifactId) { (void)artifactId; throw NotAvailableError("createPlayer is not available yet"); }
engine::Task<ApiResult<PlayerCreatedResponse>> Corvane::createPlayer() { throw NotAvailableError("createPlayer is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::createAndGetPlayerState(bool forceSave) { (void)forceSave; throw NotAvailableError("createAndGetPlayerState is not available yet"); }
engine::Task<void> Corvane::login(std::string artifactId, bool forceSave) { (void)artifactId; (void)forceSave; throw NotAvailableError("login is not available yet"); }
engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::checkPlayerExistance(std::string displayName) { (void)displayName; throw NotAvailableError("checkPlayerExistance is not available yet"); }
engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::getPlayersStateByName(std::string displayName) { (void)displayName; throw NotAvailableError("getPlayersStateByName is not available yet"); }
engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::getPlayersStateByName(const PlayerState& playerState) { (void)playerState; throw NotAvailableError("getPlayersStateByName is not available yet"); }
engine::Task<ApiResult<std::vector<PlayerState>>> Corvane::getPlayersStateByName(const PlayerData& player) { (void)player; throw NotAvailableError("getPlayersStateByName is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::getPlayerStateByPlayerId(std::string playerId) { (void)playerId; throw NotAvailableError("getPlayerStateByPlayerId is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::getPlayerStateByPlayerId(const PlayerState& playerState) { (void)playerState; throw NotAvailableError("getPlayerStateByPlayerId is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::getPlayerStateByPlayerId(const PlayerData& player) { (void)player; throw NotAvailableError("getPlayerStateByPlayerId is not available yet"); }
engine::Task<ApiResult<PlayerData>> Corvane::addNewPlayer() { throw NotAvailableError("addNewPlayer is not available yet"); }
engine::Task<ApiResult<PlayerData>> Corvane::addNewPlayer(std::string playerName) { (void)playerName; throw NotAvailableError("addNewPlayer is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::addExistingPlayer(std::string artifactId) { (void)artifactId; throw NotAvailableError("addExistingPlayer is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::addExistingPlayer(const PlayerData& player) { (void)player; throw NotAvailableError("addExistingPlayer is not available yet"); }
engine::Task<void> Corvane::removePlayer(const PlayerData& player) { (void)player; throw NotAvailableError("removePlayer is not available yet"); }
PlayerState* Corvane::getActivePlayerState() { throw NotAvailableError("getActivePlayerState is not available yet"); }
int Corvane::getPlayerIndexByPlayerId(std::string_view playerId) { (void)playerId; throw NotAvailableError("getPlayerIndexByPlayerId is not available yet"); }
int Corvane::getPlayerIndexByArtifactId(std::string_view artifactId) { (void)artifactId; throw NotAvailableError("getPlayerIndexByArtifactId is not available yet"); }
PlayerData* Corvane::getPlayerByPlayerId(std::string_view playerId) { (void)playerId; throw NotAvailableError("getPlayerByPlayerId is not available yet"); }
PlayerData* Corvane::getPlayerByArtifactId(std::string_view artifactId) { (void)artifactId; throw NotAvailableError("getPlayerByArtifactId is not available yet"); }
InventoryItemCompendium Corvane::getPlayerItemCompendium(const PlayerData& player) { (void)player; throw NotAvailableError("getPlayerItemCompendium is not available yet"); }
std::optional<InventoryItemCompendium> Corvane::getActivePlayerItemCompendium() { throw NotAvailableError("getActivePlayerItemCompendium is not available yet"); }
std::optional<Level> Corvane::getActivePlayerLevelData() { throw NotAvailableError("getActivePlayerLevelData is not available yet"); }
std::optional<Level> Corvane::getPlayerLevelData(const PlayerState& state) { (void)state; throw NotAvailableError("getPlayerLevelData is not available yet"); }
std::vector<PlayerData> Corvane::getPlayers() { throw NotAvailableError("getPlayers is not available yet"); }
std::optional<PlayerData> Corvane::getPlayerById(std::string_view playerId) { (void)playerId; throw NotAvailableError("getPlayerById is not available yet"); }
std::optional<std::string> Corvane::getActivePlayerActiveMissionId() { throw NotAvailableError("getActivePlayerActiveMissionId is not available yet"); }
int64_t Corvane::getActivePlayerLevelID() { throw NotAvailableError("getActivePlayerLevelID is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerNameByArtifactId(std::string artifactId, std::optional<std::string> newPlayerName) { (void)artifactId; (void)newPlayerName; throw NotAvailableError("setPlayerNameByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerNameByArtifactId(const PlayerState& playerState, std::optional<std::string> newPlayerName) { (void)playerState; (void)newPlayerName; throw NotAvailableError("setPlayerNameByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerNameByArtifactId(const PlayerData& player, std::optional<std::string> newPlayerName) { (void)player; (void)newPlayerName; throw NotAvailableError("setPlayerNameByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerAvatarByArtifactId(std::string artifactId, std::optional<std::string> newAvatar) { (void)artifactId; (void)newAvatar; throw NotAvailableError("setPlayerAvatarByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerAvatarByArtifactId(const PlayerState& playerState, std::optional<std::string> newAvatar) { (void)playerState; (void)newAvatar; throw NotAvailableError("setPlayerAvatarByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerAvatarByArtifactId(const PlayerData& player, std::optional<std::string> newAvatar) { (void)player; (void)newAvatar; throw NotAvailableError("setPlayerAvatarByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerDataByArtifactId(std::string artifactId, std::vector<KeyValueData> data) { (void)artifactId; (void)data; throw NotAvailableError("setPlayerDataByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerDataByArtifactId(const PlayerState& playerState, std::vector<KeyValueData> data) { (void)playerState; (void)data; throw NotAvailableError("setPlayerDataByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::setPlayerDataByArtifactId(const PlayerData& player, std::vector<KeyValueData> data) { (void)player; (void)data; throw NotAvailableError("setPlayerDataByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::grantItemsToPlayerByArtifactId(std::string artifactId, std::vector<ItemData> items) { (void)artifactId; (void)items; throw NotAvailableError("grantItemsToPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::grantItemsToPlayerByArtifactId(const PlayerState& playerState, std::vector<ItemData> items) { (void)playerState; (void)items; throw NotAvailableError("grantItemsToPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::grantItemsToPlayerByArtifactId(const PlayerData& player, std::vector<ItemData> items) { (void)player; (void)items; throw NotAvailableError("grantItemsToPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::grantItemToPlayerByArtifactId(const PlayerData& player, ItemData item) { (void)player; (void)item; throw NotAvailableError("grantItemToPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::getPlayerFolloweesByArtifactId(std::string artifactId) { (void)artifactId; throw NotAvailableError("getPlayerFolloweesByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::getPlayerFolloweesByArtifactId(const PlayerState& playerState) { (void)playerState; throw NotAvailableError("getPlayerFolloweesByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::getPlayerFolloweesByArtifactId(const PlayerData& player) { (void)player; throw NotAvailableError("getPlayerFolloweesByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::followPlayerByArtifactId(std::string artifactId, std::string followeePlayerId) { (void)artifactId; (void)followeePlayerId; throw NotAvailableError("followPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::followPlayerByArtifactId(const PlayerState& playerState, std::string followeePlayerId) { (void)playerState; (void)followeePlayerId; throw NotAvailableError("followPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::followPlayerByArtifactId(const PlayerData& player, std::string followeePlayerId) { (void)player; (void)followeePlayerId; throw NotAvailableError("followPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::unfollowPlayerByArtifactId(std::string artifactId, std::string followeePlayerId) { (void)artifactId; (void)followeePlayerId; throw NotAvailableError("unfollowPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::unfollowPlayerByArtifactId(const PlayerState& playerState, std::string followeePlayerId) { (void)playerState; (void)followeePlayerId; throw NotAvailableError("unfollowPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::unfollowPlayerByArtifactId(const PlayerData& player, std::string followeePlayerId) { (void)player; (void)followeePlayerId; throw NotAvailableError("unfollowPlayerByArtifactId is not available yet"); }
engine::Task<ApiResult<TitleData>> Corvane::getGameConfiguration(bool forceSave) { (void)forceSave; throw NotAvailableError("getGameConfiguration is not available yet"); }
engine::Task<ApiResult<std::vector<CatalogItem>>> Corvane::getGameCatalog(bool forceSave) { (void)forceSave; throw NotAvailableError("getGameCatalog is not available yet"); }
engine::Task<ApiResult<TitleData>> Corvane::syncGameConfigurationFromRemote(bool forceSave) { (void)forceSave; throw NotAvailableError("syncGameConfigurationFromRemote is not available yet"); }
engine::Task<ApiResult<std::vector<CatalogItem>>> Corvane::syncGameCatalogFromRemote(bool forceSave) { (void)forceSave; throw NotAvailableError("syncGameCatalogFromRemote is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::syncPlayerStateByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncPlayerStateByIndex is not available yet"); }
engine::Task<void> Corvane::syncPlayerStateByPlayerId(std::string playerId, bool forceSave) { (void)playerId; (void)forceSave; throw NotAvailableError("syncPlayerStateByPlayerId is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::syncPlayerStateByArtifactId(std::string artifactId, bool forceSave) { (void)artifactId; (void)forceSave; throw NotAvailableError("syncPlayerStateByArtifactId is not available yet"); }
engine::Task<ApiResult<PlayerStateResponse>> Corvane::syncPlayerState(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncPlayerState is not available yet"); }
engine::Task<void> Corvane::syncPlayersStates(bool forceSave) { (void)forceSave; throw NotAvailableError("syncPlayersStates is not available yet"); }
void Corvane::updatePlayerFolloweesLocally(int index, std::vector<FolloweeData> followees, bool forceSave) { (void)index; (void)followees; (void)forceSave; throw NotAvailableError("updatePlayerFolloweesLocally is not available yet"); }
void Corvane::updatePlayerFolloweesLocally(const PlayerData& player, std::vector<FolloweeData> followees, bool forceSave) { (void)player; (void)followees; (void)forceSave; throw NotAvailableError("updatePlayerFolloweesLocally is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::syncPlayerFolloweesByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncPlayerFolloweesByIndex is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::syncPlayerFolloweesByPlayerId(std::string playerId, bool forceSave) { (void)playerId; (void)forceSave; throw NotAvailableError("syncPlayerFolloweesByPlayerId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::syncPlayerFolloweesByArtifactId(std::string artifactId, bool forceSave) { (void)artifactId; (void)forceSave; throw NotAvailableError("syncPlayerFolloweesByArtifactId is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::syncPlayerFollowees(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncPlayerFollowees is not available yet"); }
engine::Task<void> Corvane::syncPlayersFollowees(bool forceSave) { (void)forceSave; throw NotAvailableError("syncPlayersFollowees is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::syncFollowPlayerToRemote(const PlayerData& player, std::string followeePlayerId, bool forceSave) { (void)player; (void)followeePlayerId; (void)forceSave; throw NotAvailableError("syncFollowPlayerToRemote is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::syncFollowPlayerByNameToRemote(const PlayerData& player, std::string displayName, bool forceSave) { (void)player; (void)displayName; (void)forceSave; throw NotAvailableError("syncFollowPlayerByNameToRemote is not available yet"); }
engine::Task<ApiResult<std::vector<FolloweeData>>> Corvane::syncUnfollowPlayerToRemote(const PlayerData& player, std::string followeePlayerId, bool forceSave) { (void)player; (void)followeePlayerId; (void)forceSave; throw NotAvailableError("syncUnfollowPlayerToRemote is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::syncPlayerNameToRemote(const PlayerData& player, std::string newPlayerName, bool forceSave) { (void)player; (void)newPlayerName; (void)forceSave; throw NotAvailableError("syncPlayerNameToRemote is not available yet"); }
engine::Task<ApiResult<PlayerState>> Corvane::syncPlayerAvatarToRemote(const PlayerData& player, std::string newAvatar, bool forceSave) { (void)player; (void)newAvatar; (void)forceSave; throw NotAvailableError("syncPlayerAvatarToRemote is not available yet"); }
engine::Task<void> Corvane::syncPlayers(bool forceSave) { (void)forceSave; throw NotAvailableError("syncPlayers is not available yet"); }
engine::Task<ApiResult<json::Raw>> Corvane::sendNubraAnalytic(std::optional<std::string> artifactId, OrderedMap<std::string> customValues) { (void)artifactId; (void)customValues; throw NotAvailableError("sendNubraAnalytic is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getTopLeaderboard(std::string statisticName) { (void)statisticName; throw NotAvailableError("getTopLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getPlayerAroundLeaderboard(std::string artifactId, std::string statisticName) { (void)artifactId; (void)statisticName; throw NotAvailableError("getPlayerAroundLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getPlayerAroundLeaderboard(const PlayerState& playerState, std::string statisticName) { (void)playerState; (void)statisticName; throw NotAvailableError("getPlayerAroundLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getPlayerAroundLeaderboard(const PlayerData& player, std::string statisticName) { (void)player; (void)statisticName; throw NotAvailableError("getPlayerAroundLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getFolloweesLeaderboard(std::string artifactId, std::string statisticName) { (void)artifactId; (void)statisticName; throw NotAvailableError("getFolloweesLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getFolloweesLeaderboard(const PlayerState& playerState, std::string statisticName) { (void)playerState; (void)statisticName; throw NotAvailableError("getFolloweesLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getFolloweesLeaderboard(const PlayerData& player, std::string statisticName) { (void)player; (void)statisticName; throw NotAvailableError("getFolloweesLeaderboard is not available yet"); }
engine::Task<ApiResult<LeaderboardTimeframeSet>> Corvane::getAllLeaderboards(std::string artifactId, std::string statisticName) { (void)artifactId; (void)statisticName; throw NotAvailableError("getAllLeaderboards is not available yet"); }
engine::Task<ApiResult<LeaderboardTimeframeSet>> Corvane::getAllLeaderboards(const PlayerState& playerState, std::string statisticName) { (void)playerState; (void)statisticName; throw NotAvailableError("getAllLeaderboards is not available yet"); }
engine::Task<ApiResult<LeaderboardTimeframeSet>> Corvane::getAllLeaderboards(const PlayerData& player, std::string statisticName) { (void)player; (void)statisticName; throw NotAvailableError("getAllLeaderboards is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getAllTimeTopLeaderboard() { throw NotAvailableError("getAllTimeTopLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getDailyTopLeaderboard() { throw NotAvailableError("getDailyTopLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getSeasonalTopLeaderboard() { throw NotAvailableError("getSeasonalTopLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getAllTimePlayerAroundLeaderboard(const PlayerData& player) { (void)player; throw NotAvailableError("getAllTimePlayerAroundLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getDailyPlayerAroundLeaderboard(const PlayerData& player) { (void)player; throw NotAvailableError("getDailyPlayerAroundLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getSeasonalPlayerAroundLeaderboard(const PlayerData& player) { (void)player; throw NotAvailableError("getSeasonalPlayerAroundLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getAllTimeFolloweesLeaderboard(const PlayerData& player) { (void)player; throw NotAvailableError("getAllTimeFolloweesLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getDailyFolloweesLeaderboard(const PlayerData& player) { (void)player; throw NotAvailableError("getDailyFolloweesLeaderboard is not available yet"); }
engine::Task<ApiResult<std::vector<LeaderboardEntry>>> Corvane::getSeasonalFolloweesLeaderboard(const PlayerData& player) { (void)player; throw NotAvailableError("getSeasonalFolloweesLeaderboard is not available yet"); }
engine::Task<ApiResult<LeaderboardTimeframeSet>> Corvane::getAllTimeLeaderboards(const PlayerData& player) { (void)player; throw NotAvailableError("getAllTimeLeaderboards is not available yet"); }
engine::Task<ApiResult<LeaderboardTimeframeSet>> Corvane::getDailyLeaderboards(const PlayerData& player) { (void)player; throw NotAvailableError("getDailyLeaderboards is not available yet"); }
engine::Task<ApiResult<LeaderboardTimeframeSet>> Corvane::getSeasonLeaderboards(const PlayerData& player) { (void)player; throw NotAvailableError("getSeasonLeaderboards is not available yet"); }
engine::Task<void> Corvane::syncAllTimeTopLeaderboard(bool forceSave) { (void)forceSave; throw NotAvailableError("syncAllTimeTopLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncDailyTopLeaderboard(bool forceSave) { (void)forceSave; throw NotAvailableError("syncDailyTopLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncSeasonalTopLeaderboard(bool forceSave) { (void)forceSave; throw NotAvailableError("syncSeasonalTopLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncTopLeaderboards(bool forceSave) { (void)forceSave; throw NotAvailableError("syncTopLeaderboards is not available yet"); }
engine::Task<void> Corvane::syncAllTimePlayerAroundLeaderboardByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncAllTimePlayerAroundLeaderboardByIndex is not available yet"); }
engine::Task<void> Corvane::syncDailyPlayerAroundLeaderboardByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncDailyPlayerAroundLeaderboardByIndex is not available yet"); }
engine::Task<void> Corvane::syncSeasonalPlayerAroundLeaderboardByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncSeasonalPlayerAroundLeaderboardByIndex is not available yet"); }
engine::Task<void> Corvane::syncPlayerAroundLeaderboardsByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncPlayerAroundLeaderboardsByIndex is not available yet"); }
engine::Task<void> Corvane::syncAllTimeFolloweesLeaderboardByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncAllTimeFolloweesLeaderboardByIndex is not available yet"); }
engine::Task<void> Corvane::syncDailyFolloweesLeaderboardByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncDailyFolloweesLeaderboardByIndex is not available yet"); }
engine::Task<void> Corvane::syncSeasonalFolloweesLeaderboardByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncSeasonalFolloweesLeaderboardByIndex is not available yet"); }
engine::Task<void> Corvane::syncFolloweesLeaderboardsByIndex(int index, bool forceSave) { (void)index; (void)forceSave; throw NotAvailableError("syncFolloweesLeaderboardsByIndex is not available yet"); }
engine::Task<void> Corvane::syncAllTimePlayerAroundLeaderboard(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncAllTimePlayerAroundLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncDailyPlayerAroundLeaderboard(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncDailyPlayerAroundLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncSeasonalPlayerAroundLeaderboard(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncSeasonalPlayerAroundLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncPlayerAroundLeaderboards(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncPlayerAroundLeaderboards is not available yet"); }
engine::Task<void> Corvane::syncAllTimeFolloweesLeaderboard(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncAllTimeFolloweesLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncDailyFolloweesLeaderboard(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncDailyFolloweesLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncSeasonalFolloweesLeaderboard(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncSeasonalFolloweesLeaderboard is not available yet"); }
engine::Task<void> Corvane::syncFolloweesLeaderboards(const PlayerData& player, bool forceSave) { (void)player; (void)forceSave; throw NotAvailableError("syncFolloweesLeaderboards is not available yet"); }
engine::Task<void> Corvane::syncAllLeaderboards(bool forceSave) { (void)forceSave; throw NotAvailableError("syncAllLeaderboards is not available yet"); }

}  // namespace corvane
