/*
 * Fills the rank screens from the data MainController holds and reacts to taps, player switches
 * and language changes. A board takes its list for the chosen mode from the cached leaderboards,
 * sorts it, makes one RankCell per entry and, in the around mode, scrolls to the player a second
 * later. A refresh runs the timeframe's request behind the loading screen and then reads the
 * caches again. Tapping another player's row fills the pop-up and navigates to it.
 * RankView::isFromPlayerDetail is shared by the main screen, the pop-up and the help screen, and
 * decides whether coming back reloads the boards.
 */
#include "game/views/rank/rank_view.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/log.h"
#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// Marks the place in localized texts where withSeason puts the season's name.
constexpr const char* SEASONAL_PLACEHOLDER = "${SEASONAL}";

// The name is asked for in en-US whatever language is active. Without title data, a season or that
// translation the result is empty, and withSeason then just removes the placeholder.
std::string activeSeasonName() {
  const TitleData* titleData = MainController::getTitleData();
  if (!titleData || !titleData->activeSeason) return "";
  return titleData->activeSeason->getActiveSeasonLocalizedName("en-US").value_or("");
}

// The search goes on behind the inserted name, so a name that itself contained the placeholder
// could not loop forever. With "${SEASONAL} top" and "SPRING" the 11 characters at 0 are replaced,
// and the next search starts at 6.
std::string withSeason(std::string text, const std::string& season) {
  for (auto at = text.find(SEASONAL_PLACEHOLDER); at != std::string::npos;
       at = text.find(SEASONAL_PLACEHOLDER, at + season.size())) {
    text.replace(at, std::string_view(SEASONAL_PLACEHOLDER).size(), season);
  }
  return text;
}

// Empty when there is no player state or it has no id. updateList relies on that to mark no row as
// the player's own.
std::string activePlayerBackendId() {
  const PlayerState* state = MainController::getActivePlayerState();
  return state ? state->playerId.value_or("") : "";
}

using Slot = std::optional<std::vector<LeaderboardEntry>> LeaderboardTypeSet::*;

// The slot is a pointer to member that selects the timeframe, so one function serves daily, all
// time and seasonal. A missing set and a missing list both give an empty list. The result is a
// copy, which lets a board sort it without touching the cache.
std::vector<LeaderboardEntry> listOf(const std::optional<LeaderboardTypeSet>& set, Slot slot) {
  if (!set || !((*set).*slot)) return {};
  return *((*set).*slot);
}
std::vector<LeaderboardEntry> topList(Slot slot) {
  const LeaderboardTypeSet* set = MainController::getLeaderboards();
  return set ? listOf(*set, slot) : std::vector<LeaderboardEntry>{};
}
std::vector<LeaderboardEntry> followedList(Slot slot) {
  const PlayerData* active = MainController::getActivePlayer();
  return active ? listOf(active->onlyFollowedLeaderboards, slot) : std::vector<LeaderboardEntry>{};
}
std::vector<LeaderboardEntry> aroundList(Slot slot) {
  const PlayerData* active = MainController::getActivePlayer();
  return active ? listOf(active->playerAroundLeaderboards, slot) : std::vector<LeaderboardEntry>{};
}

// False as well when there is no active player or no followee list, in which case the pop-up
// offers to follow.
bool activePlayerFollows(const std::string& playerId) {
  const PlayerData* active = MainController::getActivePlayer();
  if (!active || !active->followees) return false;
  return std::any_of(active->followees->begin(), active->followees->end(),
                     [&](const FolloweeData& followee) { return followee.playerId == playerId; });
}

void showEntryAvatar(const LeaderboardEntry& entry, engine::Image* foreground, engine::Image* background) {
  const TitleData* titleData = MainController::getTitleData();
  if (foreground) AssetAddressHelper::AssignSpriteFromAddressable(entry.getAvatarForeground(titleData), *foreground);
  if (background) AssetAddressHelper::AssignSpriteFromAddressable(entry.getAvatarBackground(titleData), *background);
}

// Runs a controller operation behind the loading screen; the screen closes however it ends.
template <class T>
engine::Task<T> behindLoading(engine::Task<T> operation) {
  // The id ties the opening of the loading screen to its release below, so operations that overlap
  // can be told apart.
  const int64_t taskId = LoadingTasks::nextTaskId();
  if (LoadingTasks* loading = LoadingTasks::current()) loading->OpenUntilMultipleProcessAreDone({taskId});
  std::exception_ptr failure;
  // A void task has no result to keep, so it needs its own branch; the order of steps is the same
  // in both.
  if constexpr (std::is_void_v<T>) {
    try {
      co_await operation;
    } catch (...) {
      failure = std::current_exception();
    }
    // The task is released before the failure is thrown on, or a failed operation would leave its
    // id waiting. The loading screen is looked up again because it may have changed during the
    // wait.
    if (LoadingTasks* loading = LoadingTasks::current()) loading->RemoveCompletedTask(taskId);
    if (failure) std::rethrow_exception(failure);
  } else {
    // The result is created before the try block so that it outlives it, which requires T to be
    // default constructible.
    T result{};
    try {
      result = co_await operation;
    } catch (...) {
      failure = std::current_exception();
    }
    if (LoadingTasks* loading = LoadingTasks::current()) loading->RemoveCompletedTask(taskId);
    if (failure) std::rethrow_exception(failure);
    co_return result;
  }
}

}  // namespace

// ---- Row ------------------------------------------------------------------------------------

void RankCell::Init(std::string_view audioClipName, engine::GameObject* /*scrollView*/,
                    const LeaderboardEntry& leaderboardEntry, bool isPlayer, std::function<void()> onSelected) {
  // Fields that are not set are declared with a null object rather than left out, so their names
  // stay known.
  auto objectOf = [](const engine::Component* c) { return c ? &c->gameObject() : nullptr; };
  declareWidget("rankText", objectOf(rankText));
  declareWidget("foregroundAvatar", objectOf(foregroundAvatar));
  declareWidget("borderAvatar", objectOf(borderAvatar));
  declareWidget("selectedImage", objectOf(selectedImage));
  declareWidget("unselectedImage", objectOf(unselectedImage));
  declareWidget("username", objectOf(username));
  declareWidget("points", objectOf(points));
  declareWidget("cellButton", objectOf(cellButton));
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(audioClipName, *audioSource, false);
  // Taps go through the scroll detector, which sits between the button and the handler. The
  // handler keeps the sound's pointer and the callback, not the cell itself. Without a button or a
  // detector the row is shown but does not respond.
  if (cellButton && scrollDetector) {
    engine::AudioSource* sound = audioSource;
    scrollDetector->routeTapsFrom(*cellButton, [sound, onSelected = std::move(onSelected)] {
      if (sound) sound->play();
      if (onSelected) onSelected();
    });
  }
  // An entry without a position reads "#0", and one without a value shows 0 points.
  setText(rankText, "#" + std::to_string(leaderboardEntry.position.value_or(0)));
  showEntryAvatar(leaderboardEntry, foregroundAvatar, borderAvatar);
  setText(username, leaderboardEntry.displayName.value_or(""));
  setText(points, std::to_string(leaderboardEntry.value.value_or(0)));
  // Both backgrounds stay in place and the tint picks one: opaque white shows a picture as it is,
  // zero alpha hides it. The player's own row gets the selected one.
  if (selectedImage) selectedImage->tint = isPlayer ? 0xFFFFFFFFu : 0x00000000u;
  if (unselectedImage) unselectedImage->tint = isPlayer ? 0x00000000u : 0xFFFFFFFFu;
}

// ---- Board widget ---------------------------------------------------------------------------

float Rank::aroundPosition(int index, std::size_t count) {
  // An empty list or one without the player has no row to centre: it stands at its top rather
  // than at a position computed from nothing.
  if (count == 0 || index < 0 || static_cast<std::size_t>(index) >= count) return 1.0f;
  // The half aims at the middle of the row rather than its upper edge. For index 2 of 10 rows this
  // is 1 - 2.5 / 10 = 0.75, and a single row gives 0.5.
  return 1.0f - (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
}

// Prepares the board in an order that matters: the template is hidden and old rows are cleared
// first, and the first load waits for the title data, which the seasonal texts need for the
// season's name.
void Rank::screenStart() {
  declareWidgets({{"boardTitle", boardTitle},
                  {"dailyTitle", dailyTitle},
                  {"allTimeTitle", allTimeTitle},
                  {"seasonalTitle", seasonalTitle},
                  {"scrollView", scrollView}});
  declareWidget("listContainer", listContainer);
  declareWidget("rankCell", rankCell);
  if (rankCell) rankCell->setActive(false);
  clearRows(listContainer);
  // whileAlive ties the callback to this board, since it captures this and the subscription is
  // held by the controller.
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
  startRoutine(afterTitleData([this] {
    setTexts();
    initialLoad();
  }));
}

// The board title is put in upper case as a whole, so getLeaderboardTitle may return the season's
// name as it is. The seasonal tab gets only the name in upper case.
void Rank::setTexts() {
  const std::string season = upperCase(activeSeasonName());
  setText(boardTitle, upperCase(getLeaderboardTitle()));
  setText(dailyTitle, localized("rank.main.tab.daily"));
  setText(allTimeTitle, localized("rank.main.tab.allTime"));
  setText(seasonalTitle, withSeason(localized("rank.main.tab.seasonal"), season));
}

// The first call shows the part around the player from the caches without a request. Later calls
// go through refreshData and keep the mode that was last chosen.
void Rank::initialLoad() {
  if (isInitialLoad) {
    showAroundLeaderboard();
    isInitialLoad = false;
    return;
  }
  startRoutine(refreshData());
}

// Empties the list, runs the timeframe's request and rebuilds the list from the caches. The flag
// is set before the first wait, so a second call during a refresh returns at once.
engine::Task<void> Rank::refreshData() {
  if (isRefreshing) co_return;
  isRefreshing = true;
  clearList(true);
  try {
    // refreshOperation returns no data; its result is expected in the controller's caches, which
    // modeList reads below.
    co_await behindLoading(refreshOperation());
  } catch (const std::exception& e) {
    // A refresh that cannot run shows what the caches hold.
    engine::log::warning(std::string("Refreshing the leaderboards failed: ") + e.what());
  }
  leaderboardData = modeList();
  updateList();
  isRefreshing = false;
}

// The followed list takes precedence over the around list, and the top list is what remains when
// neither flag is set.
std::vector<LeaderboardEntry> Rank::modeList() {
  if (showOnlyFollowing) return getOnlyFollowingLeaderboardData();
  if (showAround) return getAroundLeaderboardData();
  return getTopLeaderboardData();
}

// Switches the mode without a request, from cached data. The flags have to be set before modeList
// and updateList, which both read them. The three callers below pass at most one true value.
void Rank::showMode(bool following, bool around) {
  showOnlyFollowing = following;
  showAround = around;
  clearList(true);
  leaderboardData = modeList();
  updateList();
}

void Rank::scrollToTop() { showMode(false, false); }
void Rank::showAroundLeaderboard() { showMode(false, true); }
void Rank::showFollowingLeaderboard() { showMode(true, false); }

void Rank::clearList(bool /*destroyImmediately*/) {
  // Rows leave at the end of the turn; the list is rebuilt under new names meanwhile.
  clearRows(listContainer);
}

// Sorts the entries, adds a row for each and settles the scroll position. It only adds rows, so
// the caller clears the list first. Sorting comes before the search for the player, because
// centerToRank is an index into the sorted list.
void Rank::updateList() {
  std::stable_sort(leaderboardData.begin(), leaderboardData.end(),
                   [](const LeaderboardEntry& a, const LeaderboardEntry& b) {
                     // An entry without a position counts as 0 and goes before position 1; equal
                     // positions keep the order they came in.
                     return a.position.value_or(0) < b.position.value_or(0);
                   });
  const std::string playerId = activePlayerBackendId();
  // Makes scrolls still waiting for an earlier list give up; see scrollAfterASecond.
  ++listGeneration_;
  if (listContainer && makeCell) {
    for (const auto& entry : leaderboardData) {
      const bool isPlayer = !playerId.empty() && entry.playerId == playerId;
      RankCell& cell = makeCell(*listContainer);
      // The entry is captured by copy because leaderboardData is replaced on the next mode change
      // or refresh, while a row may still hold its handler.
      cell.Init(SFX_OPEN, scrollView ? &scrollView->gameObject() : nullptr, entry, isPlayer, [this, entry, isPlayer] {
        // The player's own row has nothing to open, since one cannot follow oneself; the cell
        // still plays its sound.
        if (isPlayer) return;
        // Whether to unfollow is decided at the tap, not when the row is made. In the followed
        // list the answer is known; in the other modes the followees are searched.
        showPlayerDetail(entry, showOnlyFollowing || activePlayerFollows(entry.playerId.value_or("")));
      });
    }
  }
  // Top and followed lists start at the top at once and need no delayed scroll.
  if (!showAround) {
    centerToRank = -1;
    if (scrollView) scrollView->setPosition(1.0f);
    return;
  }
  centerToRank = -1;
  for (std::size_t i = 0; i < leaderboardData.size(); ++i) {
    if (!playerId.empty() && leaderboardData[i].playerId == playerId) {
      centerToRank = static_cast<int>(i);
      break;
    }
  }
  // The scroll waits on its own, with this list's generation as its ticket.
  startRoutine(scrollAfterASecond(lifetime(), listGeneration_));
}

// Scrolls the around list once its rows have had a second to settle. If list 4 is replaced by list
// 5 during the wait, the routine that carries 4 finds the mismatch and stops.
engine::Task<void> Rank::scrollAfterASecond(std::weak_ptr<const int> life, int generation) {
  co_await engine::waitSeconds(1.0);
  // A list rebuilt meanwhile has its own scroll on the way.
  if (life.expired() || generation != listGeneration_ || !showAround) co_return;
  scrollToSpecificPlayer();
}

// When the player is not listed centerToRank is -1, and aroundPosition turns that into the top of
// the list.
void Rank::scrollToSpecificPlayer() {
  if (scrollView) scrollView->setPosition(aroundPosition(centerToRank, leaderboardData.size()));
}

// The flag and the pop-up's contents are set before navigating, so that the pop-up opens with the
// right player and the main screen knows on return that it need not reload.
void Rank::showPlayerDetail(const LeaderboardEntry& player, bool unfollow) {
  if (mainView) mainView->isFromPlayerDetail = true;
  if (detailView) detailView->playerInfo(player, unfollow);
  navigateToView(RankFollowPlayerView::NODE);
}

// ---- The three timeframes ---------------------------------------------------------------------

std::string RankWidget1::getLeaderboardTitle() { return localized("rank.main.header.daily"); }
std::vector<LeaderboardEntry> RankWidget1::getTopLeaderboardData() { return topList(&LeaderboardTypeSet::daily); }
std::vector<LeaderboardEntry> RankWidget1::getOnlyFollowingLeaderboardData() {
  return followedList(&LeaderboardTypeSet::daily);
}
std::vector<LeaderboardEntry> RankWidget1::getAroundLeaderboardData() { return aroundList(&LeaderboardTypeSet::daily); }
// The request behind refreshData; the three getters above read the matching slot of the caches.
engine::Task<void> RankWidget1::refreshOperation() { return MainController::getActiveDailyLeaderboards(); }

std::string RankWidget2::getLeaderboardTitle() { return localized("rank.main.header.allTime"); }
std::vector<LeaderboardEntry> RankWidget2::getTopLeaderboardData() { return topList(&LeaderboardTypeSet::allTime); }
std::vector<LeaderboardEntry> RankWidget2::getOnlyFollowingLeaderboardData() {
  return followedList(&LeaderboardTypeSet::allTime);
}
std::vector<LeaderboardEntry> RankWidget2::getAroundLeaderboardData() {
  return aroundList(&LeaderboardTypeSet::allTime);
}
engine::Task<void> RankWidget2::refreshOperation() { return MainController::getActiveAllTimeLeaderboards(); }

// The season's name goes in unchanged, as setTexts puts the whole title in upper case.
std::string RankWidget3::getLeaderboardTitle() {
  return withSeason(localized("rank.main.header.seasonal"), activeSeasonName());
}
std::vector<LeaderboardEntry> RankWidget3::getTopLeaderboardData() { return topList(&LeaderboardTypeSet::seasonal); }
std::vector<LeaderboardEntry> RankWidget3::getOnlyFollowingLeaderboardData() {
  return followedList(&LeaderboardTypeSet::seasonal);
}
std::vector<LeaderboardEntry> RankWidget3::getAroundLeaderboardData() {
  return aroundList(&LeaderboardTypeSet::seasonal);
}
engine::Task<void> RankWidget3::refreshOperation() { return MainController::getActiveSeasonLeaderboards(); }

// ---- Main screen ------------------------------------------------------------------------------

void RankView::screenStart() {
  activeTab = TabOption::rank;
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"scrollRect", scrollRect}});
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) { setTexts(); }));
  // A hidden screen does not load on a player switch; onVisibility loads when it is shown next,
  // unless it is returning from a pop-up.
  MainController::subscribeToSwitchActivePlayer(whileAlive([this](const std::string&) {
    if (isVisible()) initialLoad();
  }));
  startRoutine(startWhenReady());
}

// Polls until both the title data and an active player exist, then fits the carousel to the
// season, sets the texts and loads.
engine::Task<void> RankView::startWhenReady() {
  while (!MainController::getTitleData() || !MainController::getActivePlayerId()) co_await engine::delay(200);
  const TitleData* titleData = MainController::getTitleData();
  if (isInitialLoad && titleData && !titleData->activeSeason && seasonalWidget) {
    // Without a season there is no seasonal board: its page leaves the carousel.
    engine::Runtime::current().scenes().destroy(seasonalWidget->gameObject());
    // The pointer is cleared so that initialLoad skips the board that was just destroyed.
    seasonalWidget = nullptr;
    // Nor a tab that would lead to it.
    for (Rank* widget : {dailyWidget, allTimeWidget}) {
      // The field holds the tab's label, so the tab itself is the label's parent. Both remaining
      // pages carry their own row of tabs.
      engine::GameObject* tab = widget && widget->seasonalTitle ? widget->seasonalTitle->gameObject().parent()
                                                                : nullptr;
      if (tab) tab->setActive(false);
    }
  }
  setTexts();
  initialLoad();
}

void RankView::setTexts() {
  setText(header, localized("rank.main.header.leaderboard"));
  setText(headerSubtitle, localized("rank.main.header.description"));
}

// IsShowing is where the flag is read and Visible is where it is cleared, so one return from a
// pop-up skips one reload and the next showing loads again.
void RankView::onVisibility(engine::ui::VisibilityState state) {
  if (state == engine::ui::VisibilityState::IsShowing) {
    setBottomActiveOption();
    if (!isFromPlayerDetail) initialLoad();
  } else if (state == engine::ui::VisibilityState::Visible) {
    isFromPlayerDetail = false;
  }
}

// The first call just shows the avatar, because each board does its first load itself in
// Rank::screenStart. Later calls refresh the boards that exist.
void RankView::initialLoad() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  if (isInitialLoad) {
    isInitialLoad = false;
    return;
  }
  for (Rank* widget : {dailyWidget, allTimeWidget, seasonalWidget}) {
    if (widget) widget->initialLoad();
  }
}

// A negative index is ignored; the check also keeps it from turning into a huge page number in the
// cast.
void RankView::moveToWidget(int index) {
  if (scrollRect && index >= 0) scrollRect->goTo(static_cast<std::size_t>(index));
}

// ---- Player pop-up ------------------------------------------------------------------------------

void RankFollowPlayerView::screenStart() {
  declareWidgets({{"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"header", header},
                  {"playerName", playerName},
                  {"followText", followText},
                  {"cancelText", cancelText},
                  {"closeText", closeText}});
  localizeWith([this] { setTexts(); });
}

// The header, the question and the action button depend on unfollow, so this has to run again
// whenever that flag changes.
void RankFollowPlayerView::setTexts() {
  setText(cancelText, localized("all.misc.button.cancel"));
  setText(header, localized(unfollow ? "options.followOtherPlayers.header.unfollow"
                                     : "options.followOtherPlayers.header.followPlayers"));
  setText(followText, localized(unfollow ? "options.followOtherPlayers.txt.unfollow" : "rank.main.pop.followPlayer"));
  setText(closeText,
          localized(unfollow ? "options.followOtherPlayers.button.unfollow" : "rank.main.button.followPlayer"));
}

// Called before the pop-up is shown. The flag and the id are stored first: setTexts reads the
// flag, and followPlayer later uses both.
void RankFollowPlayerView::playerInfo(const LeaderboardEntry& player, bool unfollowing) {
  unfollow = unfollowing;
  playerID = player.playerId.value_or("");
  setText(playerName, player.displayName.value_or(""));
  showEntryAvatar(player, avatarForeground, avatarBackground);
  setTexts();
}

void RankFollowPlayerView::onVisibility(engine::ui::VisibilityState state) {
  switch (state) {
    case engine::ui::VisibilityState::IsShowing: setTexts(); break;
    case engine::ui::VisibilityState::Visible:
      // Repeats what showPlayerDetail set, so that leaving the pop-up with no change keeps the
      // boards as they are.
      if (mainView) mainView->isFromPlayerDetail = true;
      break;
    case engine::ui::VisibilityState::Hidden: unfollow = false; break;
    default: break;
  }
}

// Carries out the pop-up's action, which is following or unfollowing depending on the flag, and
// then leaves the pop-up.
engine::Task<void> RankFollowPlayerView::followPlayer() {
  // The followed list is about to change, so the main screen is told to reload when it returns.
  if (mainView) mainView->isFromPlayerDetail = false;
  // The operation is chosen before the wait, while the flag and the id still belong to this
  // player; hiding the pop-up resets the flag.
  auto operation = unfollow ? MainController::removeFolloweeForActivePlayer(playerID)
                            : MainController::addFolloweeForActivePlayer(playerID);
  const ResultPair result = co_await behindLoading(std::move(operation));
  // The pop-up is left first, so an error appears after it and not beneath it.
  backNavigation();
  if (!result.success) showErrorPopup(result.message);
}

// ---- Help -----------------------------------------------------------------------------------

void RankHelpView::screenStart() {
  declareWidgets({{"header", header}, {"icon", icon}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] {
    setText(header, localized("all.misc.header.help"));
    setText(text, localized("rank.main.msg.help"));
    setText(closeText, localized("all.misc.button.close"));
    // The texts come first, because their length decides the sizes that the layout works out.
    startRoutine(ForceUpdateLayouts());
  });
}

// The flag is held in every state but Hidden, so a main screen that starts showing before the help
// is hidden skips its reload.
void RankHelpView::onVisibility(engine::ui::VisibilityState state) {
  if (!mainView) return;
  if (state == engine::ui::VisibilityState::Hidden) {
    mainView->isFromPlayerDetail = false;
  } else {
    mainView->isFromPlayerDetail = true;
  }
}

}  // namespace corvane::game
