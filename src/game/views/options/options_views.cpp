/*
 * Drives the options screens: adding or editing a player, following and unfollowing others,
 * removing a player, and the help topics. The views bind widgets and texts in screenStart and
 * refill from MainController when shown or when data changes. Controller operations that take time
 * run through behindLoading, and coroutines take lifetime() first and test it after a wait, since
 * the view may be gone by then. Views pass data directly before or after navigating: a row press
 * fills the confirmation pop-up, which calls back into the follow view, which then reloads its
 * list.
 */
#include "game/views/options/options_views.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/scene_controller.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/loading_tasks.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"
#include "game/views/framework/views_controller.h"
#include "game/views/framework/widget_content.h"

namespace corvane::game {

namespace {

// With no image or an empty address nothing is assigned, and the image keeps the sprite it has.
void showArt(engine::Image* image, const std::string& address) {
  if (image && !address.empty()) AssetAddressHelper::AssignSpriteFromAddressable(address, *image);
}

// Runs one controller operation behind the loading screen and reports it before its result is used.
template <class T>
engine::Task<T> behindLoading(engine::Task<T> operation) {
  // The id pairs the opening with the completion of this one operation, so overlapping operations
  // do not end each other's wait. The loading object is fetched again after the wait instead of
  // being kept, since it may have changed meanwhile.
  const int64_t id = LoadingTasks::nextTaskId();
  if (auto* loading = LoadingTasks::current()) loading->OpenUntilMultipleProcessAreDone({id});
  T result = co_await operation;
  if (auto* loading = LoadingTasks::current()) loading->RemoveCompletedTask(id);
  co_return result;
}

// A separate overload is needed because awaiting a void task gives no value to store and return.
engine::Task<void> behindLoading(engine::Task<void> operation) {
  const int64_t id = LoadingTasks::nextTaskId();
  if (auto* loading = LoadingTasks::current()) loading->OpenUntilMultipleProcessAreDone({id});
  co_await operation;
  if (auto* loading = LoadingTasks::current()) loading->RemoveCompletedTask(id);
}

// Takes the pointer by reference and nulls it, so the caller's field cannot be used after the
// object is destroyed. A null or already destroyed object is only cleared.
void destroyObject(engine::GameObject*& object) {
  if (object && !object->destroyed()) engine::Runtime::current().scenes().destroy(*object);
  object = nullptr;
}

}  // namespace

// ---- Avatar option ------------------------------------------------------------------------

void SelectableSnapOption::Init(const AvatarData& avatar) {
  declareWidget("selectionImage", selectionImage ? &selectionImage->gameObject() : nullptr);
  declareWidget("highlightObject", highlightObject);
  declareWidget("darkOverlayObject", darkOverlayObject);
  if (auto icon = avatar.getIcon()) showArt(selectionImage, *icon);
  if (highlightObject) highlightObject->setActive(false);
  if (darkOverlayObject) darkOverlayObject->setActive(false);
  // Equal values make update return at once, so a new panel shows neither highlight nor overlay
  // until its target changes.
  progress = target = 0;
}

void SelectableSnapOption::update() {
  if (progress == target) return;
  // The step is the share of the whole animation that this frame covers. For example, a 20 ms
  // frame in an animation of 0.2 seconds would move progress by 0.1.
  const double step = static_cast<double>(engine::Runtime::current().loop().deltaMs()) / 1000.0 / ANIMATION_SECONDS;
  // Clamping to the target makes progress land on it exactly; without that the equality test above
  // might never hold and the value would swing around the target.
  progress = target > progress ? std::min(target, progress + step) : std::max(target, progress - step);
  // The objects are switched, not faded: the change comes when progress crosses the middle. Going
  // from 0 to 1, the overlay stays on below 0.5 and the highlight takes over from there.
  const bool lit = progress >= 0.5;
  if (highlightObject) highlightObject->setActive(lit);
  if (darkOverlayObject) darkOverlayObject->setActive(!lit);
}

// ---- Player settings ----------------------------------------------------------------------

void ConfigurePlayerView::screenStart() {
  declareWidgets({{"header", header},
                  {"avatarHeader", avatarHeader},
                  {"backgroundHeader", backgroundHeader},
                  {"cancelText", cancelText},
                  {"saveText", saveText},
                  {"input", input},
                  {"inputPlaceholder", inputPlaceholder},
                  {"avatarScrollBar", avatarScrollBar},
                  {"backgroundScrollBar", backgroundScrollBar}});
  declareWidget("avatarCell", avatarCell);
  declareWidget("backgroundCell", backgroundCell);
  // The cells stay hidden; the pages seen in the wheels come from makePanel.
  if (avatarCell) avatarCell->setActive(false);
  if (backgroundCell) backgroundCell->setActive(false);
  // The callback captures this but is held outside the view, hence whileAlive. The wheels are
  // rebuilt along with the texts, once title data is available.
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) {
    startRoutine(afterTitleData([this] {
      setTexts();
      updateAvatarForegroundsList();
      updateAvatarBackgroundsList();
    }));
  }));
  for (auto [manager, options] : {std::pair{avatarManager, &selectableAvatarOptions},
                                  std::pair{backgroundManager, &selectableBackgroundOptions}}) {
    if (!manager) continue;
    // The callback holds a pointer to the option vector, not a copy, so it sees the panels of
    // later rebuilds. Both indexes are checked because the vector may be empty or shorter by then.
    // When page and previous are equal, hiding is skipped, or the panel just lit would go dark
    // again.
    manager->onPanelCentered([options](std::size_t page, std::size_t previous) {
      if (page < options->size()) (*options)[page]->Highlight();
      if (previous != page && previous < options->size()) (*options)[previous]->Hide();
    });
  }
  if (input) {
    input->characterLimit = NAME_LIMIT;
    input->addChangeListener([this](const std::string& value) {
      if (inputPlaceholder) inputPlaceholder->gameObject().setActive(value.empty());
    });
  }
  startRoutine(afterTitleData([this] {
    setTexts();
    updateAvatarForegroundsList();
    updateAvatarBackgroundsList();
  }));
}

// Reads isEditing, so callers must set the flag first.
void ConfigurePlayerView::setHeader() {
  setText(header,
          upperCase(localized(isEditing ? "options.all.txt.changePlayerName" : "home.player.button.addPlayer")));
}

void ConfigurePlayerView::setTexts() {
  // After a language change the header reads as when editing, whichever mode the form is in.
  setText(header, upperCase(localized("options.all.txt.changePlayerName")));
  setLocalizedText(avatarHeader, "options.all.txt.selectPlayerImage");
  setLocalizedText(backgroundHeader, "options.all.txt.selectPlayerBackground");
  setLocalizedText(cancelText, "all.misc.button.cancel");
  setLocalizedText(saveText, "options.all.button.save");
  setLocalizedText(inputPlaceholder, "options.followOtherPlayers.textInput.enterPlayerName");
  if (inputPlaceholder) inputPlaceholder->gameObject().setActive(!input || input->value().empty());
}

void ConfigurePlayerView::setInput(std::string value) {
  if (!input) return;
  // The value is moved from here, so the hint is decided by reading the input back, not by testing
  // the parameter.
  input->setValue(std::move(value));
  if (inputPlaceholder) inputPlaceholder->gameObject().setActive(input->value().empty());
}

void ConfigurePlayerView::clearWheel(const Wheel& wheel) {
  // The loop ends only because each removeFromBack lowers the carousel's page count; the manager
  // must therefore belong to this same carousel.
  if (wheel.carousel && wheel.manager) {
    while (wheel.carousel->pages() > 0) wheel.manager->removeFromBack();
  }
  // These are plain pointers to panels that were just removed, so they have to go together with
  // the panels.
  wheel.options->clear();
}

// Keeps records, panels and carousel pages in the same order, so one index means the same avatar
// in all three. selectedAvatar and selectPanel depend on this.
void ConfigurePlayerView::rebuildWheel(const Wheel& wheel, std::vector<AvatarData> records) {
  clearWheel(wheel);
  *wheel.records = std::move(records);
  // The records are stored before this exit, so selectedAvatar can still read them when no panels
  // can be built.
  if (!wheel.carousel || !wheel.manager || !makePanel) return;
  // Panels go under the carousel's content object if it has one, otherwise under the carousel
  // itself.
  engine::GameObject& content = wheel.carousel->content ? *wheel.carousel->content : wheel.carousel->gameObject();
  for (const auto& avatar : *wheel.records) {
    SelectableSnapOption& option = makePanel(content);
    wheel.manager->addToBack(option.gameObject());
    option.Init(avatar);
    wheel.options->push_back(&option);
  }
}

// Without title data an empty list is passed, which empties the wheel. The background version
// below works the same way.
void ConfigurePlayerView::updateAvatarForegroundsList() {
  const TitleData* titleData = MainController::getTitleData();
  rebuildWheel(foregroundWheel(), titleData ? titleData->getAvatarForegrounds() : std::vector<AvatarData>{});
}

void ConfigurePlayerView::updateAvatarBackgroundsList() {
  const TitleData* titleData = MainController::getTitleData();
  rebuildWheel(backgroundWheel(), titleData ? titleData->getAvatarBackgrounds() : std::vector<AvatarData>{});
}

void ConfigurePlayerView::clearAvatarForegroundList() { clearWheel(foregroundWheel()); }
void ConfigurePlayerView::clearAvatarBackgroundList() { clearWheel(backgroundWheel()); }

void ConfigurePlayerView::initialLoad() {
  // Must come before setHeader, which picks the title for adding or editing from this flag.
  isEditing = false;
  std::string prefix;
  if (const TitleData* titleData = MainController::getTitleData()) {
    // The prefix is read for "en-US" whatever language is active. If there is none, the suggested
    // name is the digits alone.
    const auto* prefixes = titleData->getLocalizedPlayerNamePrefixes("en-US");
    if (prefixes && !prefixes->empty()) prefix = prefixes->front();
  }
  // Static, so the generator is seeded once and later calls continue its sequence.
  static std::mt19937 random{std::random_device{}()};
  lastDrawnNumber = std::uniform_int_distribution<int>(0, 9999998)(random);
  // Seven digits and the terminating zero. The highest number drawn, 9999998, still fits, and
  // smaller ones are padded: 42 becomes 0000042.
  char digits[8];
  std::snprintf(digits, sizeof digits, "%07d", lastDrawnNumber);
  setHeader();
  setInput(prefix + digits);
  // Safe to start before the form is shown, because selectPanel waits until the view is visible.
  startRoutine(selectForegroundPanel(0));
  startRoutine(selectBackgroundPanel(0));
}

std::size_t ConfigurePlayerView::indexOfId(const std::vector<AvatarData>& records,
                                           const std::optional<std::string>& id) {
  // An id the configuration does not list selects the first panel.
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The test for an id comes first because two empty optionals compare equal, and a record
    // without an id would otherwise match a player without one. With ids a, b, c and the id b, the
    // result is 1.
    if (id && records[i].id == id) return i;
  }
  return 0;
}

void ConfigurePlayerView::editExistingPlayer() {
  // Starts from the state of a new player and then overwrites it. This call already starts a
  // selection of panel 0 in both wheels, so the selections started at the end of this method have
  // to take effect after those.
  initialLoad();
  isEditing = true;
  setHeader();
  const PlayerState* state = MainController::getActivePlayerState();
  setInput(state && state->displayName ? *state->displayName : std::string());
  const TitleData* titleData = MainController::getTitleData();
  // Without title data the name and title are set, but the wheels keep the default selection.
  if (!titleData) return;
  const auto foreground = state ? state->getAvatarForegroundID() : std::nullopt;
  const auto background = state ? state->getAvatarBackgroundID() : std::nullopt;
  startRoutine(selectForegroundPanel(indexOfId(titleData->getAvatarForegrounds(), foreground)));
  startRoutine(selectBackgroundPanel(indexOfId(titleData->getAvatarBackgrounds(), background)));
}

// The wheel is taken by value because the callers pass a temporary; the coroutine's own copy of
// its pointers lasts across the waits.
engine::Task<void> ConfigurePlayerView::selectPanel(Wheel wheel, std::size_t panelIndex, bool foreground) {
  auto life = lifetime();
  while (!life.expired() && !isVisible()) co_await engine::nextFrame();
  // The loop also ends when the view is gone, and then no member may be touched.
  if (life.expired()) co_return;
  // Tries to fill an empty wheel first. If it is still empty the coroutine ends, which also keeps
  // size() - 1 below from wrapping around.
  if (wheel.options->empty()) foreground ? updateAvatarForegroundsList() : updateAvatarBackgroundsList();
  if (!wheel.carousel || wheel.options->empty()) co_return;
  // An index past the end picks the last panel: 9 in a wheel of 4 gives 3.
  panelIndex = std::min(panelIndex, wheel.options->size() - 1);
  // If the wheel already rests on the page there is no move to report a newly centred panel, so
  // the highlight is set directly.
  if (wheel.carousel->page() == panelIndex) {
    (*wheel.options)[panelIndex]->Highlight();
  } else {
    wheel.carousel->goTo(panelIndex);
  }
}

engine::Task<void> ConfigurePlayerView::selectForegroundPanel(std::size_t panelIndex) {
  return selectPanel(foregroundWheel(), panelIndex, true);
}

engine::Task<void> ConfigurePlayerView::selectBackgroundPanel(std::size_t panelIndex) {
  return selectPanel(backgroundWheel(), panelIndex, false);
}

// Joins the foreground id and the background id, in that order and without a separator: "f1" and
// "b2" give "f1b2". A page with no record, or a record with no id, adds nothing.
std::string ConfigurePlayerView::selectedAvatar() const {
  auto idAt = [](const engine::ui::Carousel* carousel, const std::vector<AvatarData>& records) {
    const std::size_t page = carousel ? carousel->page() : 0;
    return page < records.size() ? records[page].id.value_or("") : std::string();
  };
  return idAt(avatarScrollBar, avatarForegrounds) + idAt(backgroundScrollBar, avatarBackgrounds);
}

// The message is taken by value so that it lasts through the wait inside the coroutine.
engine::Task<void> ConfigurePlayerView::errorAfterDelay(std::string message) {
  auto life = lifetime();
  co_await engine::waitSeconds(0.1);
  if (!life.expired()) showErrorPopup(message);
}

engine::Task<void> ConfigurePlayerView::savePlayer() {
  auto life = lifetime();
  const std::string name = input ? input->value() : std::string();
  if (name.empty()) {
    startRoutine(errorAfterDelay(localized("error.requiredName")));
    co_return;
  }
  // Name and avatar are read before the first wait, so later changes to the form do not affect
  // this save.
  const std::string avatar = selectedAvatar();
  if (isEditing) {
    ResultPair result = co_await behindLoading(MainController::editActivePlayer(name, avatar));
    // The operation may outlast the view. From here on members are used, so the check must come
    // before any of them.
    if (life.expired()) co_return;
    if (result.success) {
      backNavigation();
    } else {
      showErrorPopup(result.message);
    }
    co_return;
  }
  // The limit applies only to adding, which is why the editing branch has returned before this.
  // With a limit of 4, a fourth player is accepted and a fifth refused.
  const auto players = static_cast<int64_t>(MainController::getPlayers().size());
  if (players >= MainController::getPlayersLimit()) {
    startRoutine(errorAfterDelay(localized("options.main.error.maxPlayers")));
    co_return;
  }
  ResultPair result = co_await behindLoading(MainController::addNewPlayer(name, avatar));
  if (life.expired()) co_return;
  if (result.success) {
    // Has to be set before backNavigation, since onVisibility reads it once the form is hidden.
    // initialLoad also clears the form and draws a new suggested name for the next player.
    wasPlayerCreated = true;
    initialLoad();
    backNavigation();
  } else {
    showErrorPopup(result.message);
  }
}

// Moves on to the player switch after a player was created, but only once the form is fully
// hidden.
void ConfigurePlayerView::onVisibility(engine::ui::VisibilityState state) {
  if (state != engine::ui::VisibilityState::Hidden || !wasPlayerCreated) return;
  // Cleared before navigating, so one created player leads to one redirect and a later plain close
  // does nothing.
  wasPlayerCreated = false;
  auto* controller = viewsController();
  // The target screen may not be there, so its presence is checked and its absence is only logged.
  if (controller && controller->hasScreenFor("MainSwitchPlayerAll")) {
    navigateToView("MainSwitchPlayerAll");
  } else {
    engine::log::warning("no screen for the flow node MainSwitchPlayerAll");
  }
}

// ---- Followee cell ------------------------------------------------------------------------

void FolloweeCell::declare() {
  declareWidget("followButton", followButton ? &followButton->gameObject() : nullptr);
  declareWidget("unfollowButton", unfollowButton ? &unfollowButton->gameObject() : nullptr);
  declareWidget("highlight", highlight);
  declareWidget("avatarForeground", avatarForeground ? &avatarForeground->gameObject() : nullptr);
  declareWidget("avatarBackground", avatarBackground ? &avatarBackground->gameObject() : nullptr);
  declareWidget("userName", userName ? &userName->gameObject() : nullptr);
}

// Both pointers are references to the cell's fields, so the cell forgets the button and its
// detector together. The local object pointer exists because destroyObject needs a variable it can
// set to null.
void FolloweeCell::drop(engine::ui::Button*& button, ScrollDetector*& detector) {
  if (button) {
    engine::GameObject* object = &button->gameObject();
    destroyObject(object);
  }
  button = nullptr;
  detector = nullptr;
}

// Fills a row with one action. The flag decides which button survives, and the press handler is
// attached through that button's scroll detector; if either is missing, the row gets no handler
// here.
void FolloweeCell::init(const FolloweeData& followee, engine::GameObject* /*scrollRect*/,
                        std::function<void()> onPressed, bool unfollow) {
  if (unfollow) {
    drop(followButton, followScrollDetector);
    if (unfollowButton && unfollowScrollDetector)
      unfollowScrollDetector->routeTapsFrom(*unfollowButton, std::move(onPressed));
  } else {
    drop(unfollowButton, unfollowScrollDetector);
    if (followButton && followScrollDetector) followScrollDetector->routeTapsFrom(*followButton, std::move(onPressed));
  }
  destroyObject(highlight);
  showArt(avatarForeground, followee.getAvatarForeground(MainController::getTitleData()));
  showArt(avatarBackground, followee.getAvatarBackground(MainController::getTitleData()));
  setText(userName, followee.displayName.value_or(""));
  // Comes last: the dropped button and the highlight are null by now, so declare does not reach
  // into destroyed objects.
  declare();
}

// The variant for a player on this device always keeps the unfollow button and, unlike the one
// above, leaves the highlight in place. A player without state gets an empty name.
void FolloweeCell::init(const PlayerData& player, engine::GameObject* /*scrollRect*/, std::function<void()> onPressed) {
  drop(followButton, followScrollDetector);
  if (unfollowButton && unfollowScrollDetector)
    unfollowScrollDetector->routeTapsFrom(*unfollowButton, std::move(onPressed));
  showArt(avatarForeground, PlayerController::getPlayerAvatarForegroundIcon(&player));
  showArt(avatarBackground, PlayerController::getPlayerAvatarBackgroundIcon(&player));
  setText(userName, player.state ? player.state->displayName.value_or("") : std::string());
  declare();
}

// ---- Follow screen ------------------------------------------------------------------------

void FollowPlayersView::screenStart() {
  activeTab = TabOption::options;
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"followText", followText},
                  {"counter", counter},
                  {"input", input},
                  {"inputPlaceholder", inputPlaceholder}});
  declareWidget("listContainer", listContainer);
  declareWidget("playerCell", playerCell);
  declareWidget("scrollRect", scrollRect);
  if (playerCell) playerCell->setActive(false);
  // Removes the rows the list container starts with; the first refreshData relies on this and
  // clears nothing itself.
  clearRows(listContainer);
  if (input) {
    input->characterLimit = NAME_LIMIT;
    input->addChangeListener([this](const std::string& value) {
      if (inputPlaceholder) inputPlaceholder->gameObject().setActive(value.empty());
    });
  }
  localizeWith([this] { setTexts(); });
}

void FollowPlayersView::setTexts() {
  setLocalizedText(header, "options.main.button.followOtherPlayers");
  setLocalizedText(followText, "options.main.button.followOtherPlayers");
  setLocalizedText(inputPlaceholder, "options.followOtherPlayers.textInput.enterPlayerName");
  // The counter is a localized sentence, so it has to be rebuilt with the other texts. Before the
  // first load it counts 0.
  setText(counter, setCounter(followees ? followees->size() : 0).value_or(""));
}

// Despite its name it sets nothing: it returns the text, and the callers write it. For three
// followees the placeholder num becomes "3". Without title data or a text for the key the result
// is empty, which callers turn into an empty string.
std::optional<std::string> FollowPlayersView::setCounter(std::size_t unlocked) {
  const TitleData* titleData = MainController::getTitleData();
  if (!titleData) return std::nullopt;
  auto text = titleData->getAppLocalizedText("options.followOtherPlayers.txt.following",
                                             {{"num", std::to_string(unlocked)}});
  if (!text) return std::nullopt;
  return text;
}

void FollowPlayersView::onVisibility(engine::ui::VisibilityState state) {
  // The layout runs the first load each time the screen is shown.
  if (state == engine::ui::VisibilityState::IsShowing) {
    setBottomActiveOption();
    initialLoad();
  }
}

void FollowPlayersView::initialLoad() { startRoutine(load()); }

engine::Task<void> FollowPlayersView::load() {
  auto life = lifetime();
  PlayerData* active = MainController::getActivePlayer();
  if (!active) co_return;
  // A copy is kept because the controller's player may change or move during the sync, and the
  // pointer could then be stale.
  PlayerData player = *active;
  co_await behindLoading(MainController::syncFolloweesFromRemote(player));
  if (life.expired()) co_return;
  // The player is looked up again, since the sync updates the stored player and not necessarily
  // this copy. If the player is gone or has no list, followees becomes an empty list instead of
  // staying unset, which the counter below relies on.
  PlayerData* now = MainController::findLocalPlayer(player);
  followees = now && now->followees ? *now->followees : std::vector<FolloweeData>{};
  refreshData();
  if (input) {
    // Every reload empties the name field, so it is also cleared after a successful follow.
    input->setValue("");
    input->characterLimit = NAME_LIMIT;
  }
  if (inputPlaceholder) inputPlaceholder->gameObject().setActive(true);
  setText(counter, setCounter(followees->size()).value_or(""));
}

void FollowPlayersView::clearList(bool destroyImmediately) {
  if (!listContainer) return;
  // Destroyed rows leave the container at the end of the turn either way; the pipe and the layout
  // never see a destroyed row, so both ways empty the list for the rows made next.
  (void)destroyImmediately;
  clearRows(listContainer);
}

void FollowPlayersView::refreshData() {
  // The first load finds the container already cleared by screenStart; later loads must remove the
  // old rows or they would appear twice.
  if (isInitialLoad) {
    isInitialLoad = false;
  } else {
    clearList(true);
  }
  updateList();
}

void FollowPlayersView::updateList() {
  // An unset followees means that nothing has been loaded yet, which differs from a loaded but
  // empty list.
  if (!listContainer || !makeCell || !followees) return;
  for (const auto& followee : *followees) {
    FolloweeCell& cell = makeCell(*listContainer);
    // The press handler copies the followee, because the next load replaces the vector it came
    // from. The pop-up is filled before navigation, so it opens with the right player.
    cell.init(
        followee, scrollRect,
        [this, followee] {
          if (unfollowView) unfollowView->followeeDetail(followee);
          navigateToView(UnfollowPlayerView::NODE);
        },
        true);
  }
}

engine::Task<void> FollowPlayersView::followPlayer() {
  auto life = lifetime();
  const std::string name = input ? input->value() : std::string();
  if (name.empty()) {
    showErrorPopup(localized("error.requiredName"));
    co_return;
  }
  ResultPair result = co_await behindLoading(MainController::addFolloweeByNameForActivePlayer(name));
  if (life.expired()) co_return;
  // Success syncs the whole list again instead of adding a row by hand. On failure the typed name
  // stays in the field and can be corrected.
  if (result.success) {
    initialLoad();
  } else {
    showErrorPopup(result.message);
  }
}

// The id is taken by value because callers may pass it from the followees vector, which a load can
// replace while this waits.
engine::Task<void> FollowPlayersView::removeFollowee(std::string playerId) {
  auto life = lifetime();
  ResultPair result = co_await behindLoading(MainController::removeFolloweeForActivePlayer(playerId));
  if (life.expired()) co_return;
  if (result.success) {
    // Reloads the list and also leaves the pop-up the request came from, so callers must not go
    // back a second time.
    initialLoad();
    backNavigation();
  } else {
    showErrorPopup(result.message);
  }
}

// Finds the followee by display name and takes the first match that has an id; with two of the
// same name the later one is never reached. An unset list or a name without a match throws.
engine::Task<void> FollowPlayersView::unfollowPlayer(std::string playerToUnfollow) {
  if (!followees) {
    throw std::logic_error(
        "followees == null, make sure followees is assigned before trying to remove anything from it");
  }
  for (const auto& followee : *followees) {
    if (followee.displayName == playerToUnfollow && followee.playerId) {
      co_await removeFollowee(*followee.playerId);
      // Must leave the loop here: the removal starts a reload, which may have replaced the vector
      // being walked.
      co_return;
    }
  }
  throw std::logic_error("followee.playerId == null, " + playerToUnfollow + " was not found in the array of followees");
}

// Works on the id, so equal display names do not matter. A missing or empty id is logged and ends
// the call, where the search by name throws.
engine::Task<void> FollowPlayersView::unfollowFollowee(FolloweeData followee) {
  if (!followee.playerId || followee.playerId->empty()) {
    engine::log::error("followee.playerId == null, " + followee.displayName.value_or("") +
                       " was not found in the array of followees");
    co_return;
  }
  co_await removeFollowee(*followee.playerId);
}

// ---- Confirmation pop-up ------------------------------------------------------------------

void UnfollowPlayerView::screenStart() {
  declareWidgets({{"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"header", header},
                  {"followeeName", followeeName},
                  {"unfollowText", unfollowText},
                  {"cancelText", cancelText},
                  {"actionText", actionText}});
  localizeWith([this] { setUnfollowTexts(); });
}

void UnfollowPlayerView::setUnfollowTexts() {
  setLocalizedText(header, "options.followOtherPlayers.header.unfollow");
  setLocalizedText(unfollowText, "options.followOtherPlayers.txt.unfollow");
  setLocalizedText(cancelText, "all.misc.button.cancel");
  setLocalizedText(actionText, "options.followOtherPlayers.button.unfollow");
}

void UnfollowPlayerView::setRemoveTexts() {
  setLocalizedText(header, "options.removePlayer.header.removePlayer");
  setLocalizedText(unfollowText, "options.removePlayer.txt.removePlayer");
  setLocalizedText(cancelText, "all.misc.button.cancel");
  setLocalizedText(actionText, "options.removePlayer.button.removePlayer");
}

void UnfollowPlayerView::onVisibility(engine::ui::VisibilityState state) {
  // The same widgets serve unfollowing and removing a player, so the unfollow texts are put back
  // on showing unless a removal is pending. Hiding resets the mode, which makes unfollowing the
  // default for the next opening.
  if (state == engine::ui::VisibilityState::IsShowing && !removePlayer) setUnfollowTexts();
  if (state == engine::ui::VisibilityState::Hidden) removePlayer = false;
}

// Leaves the mode alone and relies on the reset done when the pop-up was last hidden.
void UnfollowPlayerView::followeeDetail(const FolloweeData& followee) {
  currentFollowee = followee;
  showArt(avatarForeground, followee.getAvatarForeground(MainController::getTitleData()));
  showArt(avatarBackground, followee.getAvatarBackground(MainController::getTitleData()));
  setText(followeeName, followee.displayName.value_or(""));
}

// Must be called before the pop-up shows: the flag set here keeps onVisibility from replacing the
// removal texts.
void UnfollowPlayerView::playerDetail(const PlayerData& player) {
  currentPlayer = player;
  removePlayer = true;
  setRemoveTexts();
  showArt(avatarForeground, PlayerController::getPlayerAvatarForegroundIcon(&player));
  showArt(avatarBackground, PlayerController::getPlayerAvatarBackgroundIcon(&player));
  setText(followeeName, player.state ? player.state->displayName.value_or("") : std::string());
}

engine::Task<void> UnfollowPlayerView::unfollowPlayer() {
  auto life = lifetime();
  if (!removePlayer) {
    // The followee shown is the one unfollowed: two followees may share a display name.
    if (followeesView && currentFollowee) co_await followeesView->unfollowFollowee(*currentFollowee);
    // No navigation here, because removeFollowee goes back itself on success and on failure leaves
    // the pop-up open with the error.
    co_return;
  }
  if (!currentPlayer) co_return;
  // Prefers the player's own id, then the one in its state, and ends with an empty string if
  // neither is there.
  const std::string id = currentPlayer->id ? *currentPlayer->id
                                           : (currentPlayer->state ? currentPlayer->state->playerId.value_or("") : "");
  co_await behindLoading(MainController::removePlayer(id));
  if (!life.expired()) backNavigation();
}

// ---- Options screen -----------------------------------------------------------------------

void OptionsMainView::screenStart() {
  activeTab = TabOption::options;
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"currentSetting", currentSetting},
                  {"followPlayers", followPlayers},
                  {"addNewPlayer", addNewPlayer},
                  {"howToPlay", howToPlay},
                  {"removeText", removeText},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground}});
  declareWidget("removeButton", removeButton);
  localizeWith([this] { setTexts(); });
  // The avatar and the remove button depend on the players, so they are refreshed on player
  // changes and not only when the screen shows.
  refillOnPlayerChanges([this] { initialLoad(); });
  startRoutine(findRemovalList());
}

void OptionsMainView::setTexts() {
  setLocalizedText(header, "options.main.header.options");
  setLocalizedText(headerSubtitle, "options.main.header.description");
  setLocalizedText(currentSetting, "options.main.button.currentPlayerSettings");
  setLocalizedText(followPlayers, "options.main.button.followOtherPlayers");
  setLocalizedText(addNewPlayer, "options.main.button.addNewPlayer");
  setLocalizedText(howToPlay, "options.tips.header.tips");
  setLocalizedText(removeText, "options.removePlayer.header.removePlayer");
}

// Looks through the scene's views for one that also implements PlayerRemovalList and repeats every
// 200 ms until it finds one or this view is gone. The lifetime test stands first in the loop
// condition because unfollowView is a member and must not be read after the view has ended.
engine::Task<void> OptionsMainView::findRemovalList() {
  auto life = lifetime();
  // The switch-player list belongs to another group; it may be built later or never.
  while (!life.expired() && !unfollowView) {
    for (auto* list : engine::Runtime::current().scenes().findComponents<GameViewScript>()) {
      if (auto* removal = dynamic_cast<PlayerRemovalList*>(list)) {
        unfollowView = removal;
        break;
      }
    }
    if (!unfollowView) co_await engine::delay(200);
  }
}

void OptionsMainView::onVisibility(engine::ui::VisibilityState state) {
  if (state == engine::ui::VisibilityState::IsShowing) {
    initialLoad();
    // The flag skips the footer update for one showing; hiding the screen clears it.
    if (!suspendNavigationUpdate) setBottomActiveOption();
  } else if (state == engine::ui::VisibilityState::Hidden) {
    suspendNavigationUpdate = false;
  }
}

void OptionsMainView::initialLoad() {
  showActivePlayerAvatar(avatarForeground, avatarBackground);
  // Offered only from two players on, so the last remaining player cannot be removed from this
  // screen.
  if (removeButton) removeButton->setActive(MainController::getPlayers().size() > 1);
}

void OptionsMainView::addPlayer() {
  const auto players = static_cast<int64_t>(MainController::getPlayers().size());
  // Refuses before the form opens. savePlayer checks the limit again, since the number of players
  // may change while the form is open.
  if (players >= MainController::getPlayersLimit()) {
    showErrorPopup(localized("options.main.error.maxPlayers"));
    return;
  }
  navigateToView(ConfigurePlayerView::NODE);
  // The form is filled after navigation has been requested; its panel selection waits until the
  // form is visible. initialLoad also switches off an editing mode left from an earlier visit.
  if (configView) configView->initialLoad();
}

void OptionsMainView::editPlayer() {
  navigateToView(ConfigurePlayerView::NODE);
  if (configView) configView->editExistingPlayer();
}

void OptionsMainView::deletePlayer() {
  // Stays null until findRemovalList succeeds; until then the request is only logged.
  if (unfollowView) {
    unfollowView->deletePlayer();
  } else {
    engine::log::warning("no screen for the flow node MainSwitchPlayerAll");
  }
}

void OptionsMainView::openVoqSettings() {
  // Leaves through the scene controller and not through this group's navigation; without an
  // instance nothing happens.
  if (SceneController::instance) SceneController::instance->back(true);
}

// ---- Help topics --------------------------------------------------------------------------

void OptionTopicsView::screenStart() {
  activeTab = TabOption::options;
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"gettingStarted", gettingStarted},
                  {"collectingLoot", collectingLoot},
                  {"getHelp", getHelp},
                  {"syncTips", syncTips},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground}});
  // Keeps the avatar current if the active player changes while the screen is open; onVisibility
  // covers changes made before it shows.
  MainController::subscribeToSwitchActivePlayer(
      whileAlive([this](const std::string&) { showActivePlayerAvatar(avatarForeground, avatarBackground); }));
  localizeWith([this] { setTexts(); });
}

void OptionTopicsView::setTexts() {
  setLocalizedText(header, "options.tips.header.tips");
  setLocalizedText(headerSubtitle, "options.tips.header.description");
  // The keys do not follow the field names here or for syncTips, so look for a text by its key and
  // not by its widget.
  setLocalizedText(gettingStarted, "options.tips.skins.title");
  setLocalizedText(collectingLoot, "options.tips.loot.title");
  setLocalizedText(getHelp, "options.tips.moreHelp.title");
  setLocalizedText(syncTips, "options.tips.perks.title");
}

void OptionTopicsView::onVisibility(engine::ui::VisibilityState state) {
  if (state != engine::ui::VisibilityState::IsShowing) return;
  setBottomActiveOption();
  showActivePlayerAvatar(avatarForeground, avatarBackground);
}

void OptionsHelpPopup::screenStart() {
  declareWidgets({{"header", header}, {"text", text}, {"closeText", closeText}});
  localizeWith([this] {
    // The header key is optional and a null leaves the header untouched. The text key is used
    // without a check, so it has to be set.
    if (headerKey_) setLocalizedText(header, headerKey_);
    setLocalizedText(text, textKey_);
    setLocalizedText(closeText, "all.misc.button.close");
    // Runs after the texts are set, because their length changes with the language and the layout
    // has to follow.
    startRoutine(ForceUpdateLayouts());
  });
}

}  // namespace corvane::game
