/*
 * Fills three pop-ups from the active player's state and the localized texts. Each screenStart()
 * declares the widgets and registers setTexts() for the labels; the points and levels pop-ups also
 * register fill() for player changes and call it whenever they start to show, so the figures are
 * read afresh from the controllers. Their titles depend on both the language and the player, which
 * is why setTexts() and fill() both write them. The first-visit pop-up has only fixed texts, and
 * showing it marks the first launch.
 */
#include "game/views/home/popups.h"

#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// Passes the active player's display name to the text as "playerId". With no player or no display
// name an empty name is passed; with no title data, or no text for the key, the whole title is
// empty.
std::string titleFor(std::string_view key) {
  const PlayerState* state = MainController::getActivePlayerState();
  const TitleData* titleData = MainController::getTitleData();
  if (!titleData) return {};
  return titleData->getAppLocalizedText(key, {{"playerId", state ? state->displayName.value_or("") : ""}}).value_or("");
}

}  // namespace

// ---- Points ---------------------------------------------------------------------------------

void PointsView::screenStart() {
  declareWidgets({{"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"title", title},
                  {"lastPlayText", lastPlayText},
                  {"lastPlayPointsText", lastPlayPointsText},
                  {"overallText", overallText},
                  {"overallPointsText", overallPointsText},
                  {"todayText", todayText},
                  {"todayPointsText", todayPointsText},
                  {"descriptionText", descriptionText}});
  // Two callbacks with separate work: setTexts() writes the labels, fill() the avatar and figures.
  // A player change needs only fill(), because that writes the title with the name as well.
  localizeWith([this] { setTexts(); });
  refillOnPlayerChanges([this] { fill(); });
}

void PointsView::onVisibility(engine::ui::VisibilityState state) {
  if (state == engine::ui::VisibilityState::IsShowing) fill();
}

void PointsView::setTexts() {
  setText(lastPlayText, localized("home.score.pop.last"));
  setText(overallText, localized("home.score.pop.overall"));
  setText(todayText, localized("home.score.pop.highScore"));
  setText(descriptionText, localized("home.score.pop.txt"));
  setText(title, titleFor("home.score.pop.header"));
}

void PointsView::fill() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  setText(title, titleFor("home.score.pop.header"));
  const PlayerState* state = MainController::getActivePlayerState();
  // No active player leaves the figure blank, while a player with zero points shows "0". The two
  // lines below keep to the same rule.
  setText(lastPlayPointsText, state ? std::to_string(state->getLastPoints()) : std::string());
  setText(overallPointsText, state ? std::to_string(state->getTotalPoints()) : std::string());
  // Despite its name this widget takes the best score, in line with the highScore text that
  // setTexts() puts on todayText.
  setText(todayPointsText, state ? std::to_string(state->getBestPoints()) : std::string());
}

// ---- Levels ---------------------------------------------------------------------------------

void LevelsView::screenStart() {
  declareWidgets({{"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"levelProgressImage", levelProgressImage},
                  {"title", title},
                  {"currentLevelText", currentLevelText},
                  {"playerLevel", playerLevel},
                  {"pointsToNextLevelText", pointsToNextLevelText},
                  {"pointsToNextLevel", pointsToNextLevel},
                  {"totalPoints", totalPoints},
                  {"totalPointsText", totalPointsText},
                  {"nextLevelText", nextLevelText},
                  {"rewardCell", rewardCell}});
  declareWidget("listContainer", listContainer);
  // The template row is a pattern, not a row.
  if (rewardCell) rewardCell->gameObject().setActive(false);
  localizeWith([this] { setTexts(); });
  refillOnPlayerChanges([this] { fill(); });
}

void LevelsView::onVisibility(engine::ui::VisibilityState state) {
  if (state == engine::ui::VisibilityState::IsShowing) fill();
}

void LevelsView::setTexts() {
  setText(currentLevelText, localized("home.level.pop.current"));
  setText(totalPoints, localized("home.level.pop.pointsLife"));
  setText(nextLevelText, localized("home.level.pop.unlock"));
  setText(title, titleFor("home.level.pop.header"));
}

void LevelsView::fill() {
  setText(title, titleFor("home.level.pop.header"));
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  // Level, progress and rewards come from PlayerController; only the total further down is read
  // from the state, so only that one is blanked here when there is no active player.
  setText(playerLevel, std::to_string(PlayerController::getActivePlayerLevelID()));
  if (levelProgressImage) levelProgressImage->fillAmount = PlayerController::getActivePlayerLevelProgress();
  setText(pointsToNextLevelText, localized("home.level.pop.pointsNext"));
  setText(pointsToNextLevel, PlayerController::getCurrentPointsProgress());
  const PlayerState* state = MainController::getActivePlayerState();
  setText(totalPointsText, state ? std::to_string(state->getTotalPoints()) : std::string());
  // Every text is already set at this point, so a pop-up without a list container still shows its
  // figures and lacks only the reward rows.
  if (!listContainer) return;
  // The first fill has no earlier rows to remove. Later ones clear the list first, or rewards
  // would pile up: three rewards shown twice would make six rows.
  if (isInitialLoad) {
    isInitialLoad = false;
  } else {
    clearRows(listContainer);
  }
  for (const auto& reward : PlayerController::getNextLevelRewards()) {
    auto& row = listContainer->addChild("RewardCell");
    // The row is a new text object, not a copy of rewardCell: a bullet, three tabs, then the
    // reward's text.
    row.addComponent<engine::ui::Text>().text = "\u2022\t\t\t" + reward;
  }
}

// ---- First visit ----------------------------------------------------------------------------

namespace {
// Of every component of the kind in the loaded scenes only the last one found stays enabled.
template <class C>
void keepLastEnabled() {
  auto found = engine::Runtime::current().scenes().findComponents<C>();
  // With three found, indexes 0 and 1 are disabled and index 2 is enabled. A single one is enabled
  // even if it was off before, and with none the loop does nothing.
  for (std::size_t i = 0; i < found.size(); ++i) found[i]->enabled = i + 1 == found.size();
}
}  // namespace

void FirstLaunchView::screenStart() {
  keepLastEnabled<engine::Camera>();
  keepLastEnabled<engine::AudioListener>();
  declareWidgets({{"icon", icon}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] { setTexts(); });
}

void FirstLaunchView::onVisibility(engine::ui::VisibilityState state) {
  // Marked as soon as the pop-up begins to show, without waiting for it to be closed. The check
  // keeps a later showing from marking again once the launch no longer counts as the first.
  if (state == engine::ui::VisibilityState::IsShowing && MainController::isFirstLaunch())
    MainController::markFirstLaunch();
}

void FirstLaunchView::setTexts() {
  setText(text, localized("home.main.msg.firstVisit"));
  setText(closeText, localized("all.misc.button.close"));
}

}  // namespace corvane::game
