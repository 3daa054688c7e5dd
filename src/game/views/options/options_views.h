/*
 * Declares the scripts behind the options screens, which hold their widgets as raw pointers that
 * start null and must be set before use. Control comes in through initialLoad, screenStart and
 * onVisibility, and the longer operations are returned as engine tasks. Screens also point at one
 * another: the follow list and the unfollow pop-up each hold the other, and the main view holds
 * the configuring view and the removal list. The help pop-ups share one base and differ only in
 * node name and localization keys.
 */
#pragma once
// The options tab: the device's players (create, rename, re-avatar, remove), the people the active
// player follows, the help topics and the way out to the host's own settings.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/title_data.h"
#include "core/store/corvane_data.h"
#include "engine/assets/asset_targets.h"
#include "engine/task.h"
#include "engine/ui/lists.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/scroll_detector.h"
#include "game/views/framework/scroll_snap_manager.h"

namespace corvane::game {

// The switch-player list in its removal mode: it lists the device's players to pick the one to
// remove. The options screen finds it in the scene once that screen exists.
class PlayerRemovalList {
 public:
  virtual ~PlayerRemovalList() = default;
  // Takes no player: which one goes is settled inside the implementation, not by the caller.
  virtual void deletePlayer() = 0;
};

// One avatar picture of a carousel, highlighted while its panel is centred.
class SelectableSnapOption : public engine::Component, public engine::ui::WidgetFields {
 public:
  // These three pointers do not own their targets and are null until the panel has been built.
  engine::Image* selectionImage = nullptr;
  engine::GameObject* highlightObject = nullptr;
  engine::GameObject* darkOverlayObject = nullptr;
  // The animator's progress: 1 highlighted, 0 not. The highlight shows from half way.
  double progress = 0;
  // Highlight and Hide write only this goal and leave progress alone, so neither makes the picture
  // jump by itself, and repeating a call changes nothing.
  double target = 0;
  // Time for a full run between 0 and 1. At an even pace the half-way mark, where the highlight
  // shows, falls at 0.1 s.
  static constexpr double ANIMATION_SECONDS = 0.2;

  void Init(const AvatarData& avatar);
  void Highlight() { target = 1; }
  void Hide() { target = 0; }
  void update() override;
};

// One screen for both creating and editing a player, told apart by isEditing. The avatar is put
// together from two wheels, foreground and background, each with a carousel, a snap manager,
// records and panels. indexOfId yields a position in the records while selectPanel takes a panel
// index, so panel n has to stand for record n.
class ConfigurePlayerView : public GameViewScript {
 public:
  static constexpr const char* NODE = "OptionsPlayerSettings";
  // Declared apart from FollowPlayersView::NAME_LIMIT, though both are 15: changing one leaves the
  // other as it was.
  static constexpr std::size_t NAME_LIMIT = 15;

  engine::ui::Text *header = nullptr, *avatarHeader = nullptr, *backgroundHeader = nullptr;
  engine::ui::Text *cancelText = nullptr, *saveText = nullptr;
  engine::ui::InputField* input = nullptr;
  // Shown in the input while it is empty.
  engine::ui::Text* inputPlaceholder = nullptr;
  engine::ui::Carousel* avatarScrollBar = nullptr;
  engine::ui::Carousel* backgroundScrollBar = nullptr;
  ScrollSnapManager* avatarManager = nullptr;
  ScrollSnapManager* backgroundManager = nullptr;
  engine::GameObject* avatarCell = nullptr;
  engine::GameObject* backgroundCell = nullptr;
  // Makes one panel under the carousel's content as the template is laid out.
  std::function<SelectableSnapOption&(engine::GameObject& parent)> makePanel;
  std::vector<AvatarData> avatarForegrounds, avatarBackgrounds;
  // These pointers do not keep the panels alive, so an entry must not be used once its panel's
  // object has been destroyed.
  std::vector<SelectableSnapOption*> selectableAvatarOptions, selectableBackgroundOptions;
  // False, the starting value, stands for creating a new player.
  bool isEditing = false;
  bool wasPlayerCreated = false;
  // The last generated name's digits, for the tests: at least 0 and below 9999999.
  int lastDrawnNumber = 0;

  void initialLoad() override;
  // Creating a player is the plain initial load under another name, so a change to initialLoad
  // changes this path too.
  void addPlayer() { initialLoad(); }
  void editExistingPlayer();
  engine::Task<void> savePlayer();
  engine::Task<void> selectForegroundPanel(std::size_t panelIndex);
  engine::Task<void> selectBackgroundPanel(std::size_t panelIndex);
  void updateAvatarForegroundsList();
  void updateAvatarBackgroundsList();
  void clearAvatarForegroundList();
  void clearAvatarBackgroundList();
  // The avatar code of the centred panels: the foreground id, then the background id.
  std::string selectedAvatar() const;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  // Gathers one carousel's parts so that clearing, rebuilding and selecting are written once for
  // both. The widget pointers are copied as they stand when the wheel is made, while records and
  // options point at the view's own vectors, so edits through a wheel reach the view. A wheel must
  // not outlive its view.
  struct Wheel {
    engine::ui::Carousel* carousel;
    ScrollSnapManager* manager;
    std::vector<AvatarData>* records;
    std::vector<SelectableSnapOption*>* options;
  };
  // The values follow Wheel's member order. Foreground and background parts have the same types,
  // so mixing them up would still compile.
  Wheel foregroundWheel() { return {avatarScrollBar, avatarManager, &avatarForegrounds, &selectableAvatarOptions}; }
  Wheel backgroundWheel() {
    return {backgroundScrollBar, backgroundManager, &avatarBackgrounds, &selectableBackgroundOptions};
  }
  void setTexts();
  void setHeader();
  void clearWheel(const Wheel& wheel);
  // Takes the records by value, so a caller can move a fresh list in, and the argument stays
  // intact even if it was copied from the vector being rebuilt.
  void rebuildWheel(const Wheel& wheel, std::vector<AvatarData> records);
  // The wheel is passed by value because foregroundWheel and backgroundWheel return temporaries: a
  // reference to one would dangle once the coroutine had been suspended. A Wheel does not say
  // which side it is, hence the extra flag.
  engine::Task<void> selectPanel(Wheel wheel, std::size_t panelIndex, bool foreground);
  void setInput(std::string value);
  // The message is the task's own copy, since the caller's string may be gone when the delay ends.
  engine::Task<void> errorAfterDelay(std::string message);
  // The id may be absent, and an unsigned result has no negative value to say so. Check the
  // returned index against the size of records before relying on it, above all when records is
  // empty.
  static std::size_t indexOfId(const std::vector<AvatarData>& records, const std::optional<std::string>& id);
};

// One row used for two kinds of people: a followee, or a player of this device. Each kind has its
// own init overload, and each of the two buttons is paired with a scroll detector.
class FolloweeCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  ScrollDetector* followScrollDetector = nullptr;
  ScrollDetector* unfollowScrollDetector = nullptr;
  engine::ui::Button* followButton = nullptr;
  engine::ui::Button* unfollowButton = nullptr;
  engine::GameObject* highlight = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text* userName = nullptr;

  // Only this overload takes the unfollow flag; the one for a device player has no such choice to
  // make.
  void init(const FolloweeData& followee, engine::GameObject* scrollRect, std::function<void()> onPressed,
            bool unfollow);
  void init(const PlayerData& player, engine::GameObject* scrollRect, std::function<void()> onPressed);

 private:
  void declare();
  // Takes both pointers by reference, so the cell's own fields can be changed along with the
  // objects they point to.
  void drop(engine::ui::Button*& button, ScrollDetector*& detector);
};

// The list and its pop-up point at each other, so one of them has to be named before it is
// defined.
class UnfollowPlayerView;

// The list of followees together with the input for following someone new. Unfollowing can start
// from a display name or from the followee itself, and the second way stays exact when two people
// share a name.
class FollowPlayersView : public GameViewScript {
 public:
  static constexpr const char* NODE = "OptionsFollowPlayers";
  static constexpr std::size_t NAME_LIMIT = 15;

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr, *followText = nullptr, *counter = nullptr;
  engine::ui::InputField* input = nullptr;
  engine::ui::Text* inputPlaceholder = nullptr;
  engine::GameObject* listContainer = nullptr;
  engine::GameObject* playerCell = nullptr;
  engine::GameObject* scrollRect = nullptr;
  std::function<FolloweeCell&(engine::GameObject& parent)> makeCell;
  UnfollowPlayerView* unfollowView = nullptr;
  // No value is a different state from an empty vector: the first means that no list is held, the
  // second a list with nobody in it.
  std::optional<std::vector<FolloweeData>> followees;
  bool isInitialLoad = true;

  void initialLoad() override;
  engine::Task<void> load();
  void refreshData();
  void updateList();
  engine::Task<void> followPlayer();
  // playerToUnfollow is the followee's display name, as the list shows it.
  engine::Task<void> unfollowPlayer(std::string playerToUnfollow);
  // The followee itself: its player id decides, never a new look-up by name.
  engine::Task<void> unfollowFollowee(FolloweeData followee);
  // The flag lets the caller choose whether the old rows go at once or may linger. That matters
  // when new rows are added straight afterwards.
  void clearList(bool destroyImmediately);
  std::optional<std::string> setCounter(std::size_t unlocked);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  // Keeps its own copy of the id, because the followees it was taken from may be replaced while
  // the task is suspended.
  engine::Task<void> removeFollowee(std::string playerId);
};

// A confirmation pop-up with two uses: followeeDetail prepares it for a followee, playerDetail for
// a player of this device. Each use has its own set of texts.
class UnfollowPlayerView : public GameViewScript {
 public:
  static constexpr const char* NODE = "OptionsUnFollowPlayer";

  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text *header = nullptr, *followeeName = nullptr, *unfollowText = nullptr;
  engine::ui::Text *cancelText = nullptr, *actionText = nullptr;
  FollowPlayersView* followeesView = nullptr;
  // Held as copies, so the pop-up does not depend on the list entry it was opened from, which may
  // go while it is shown.
  std::optional<FolloweeData> currentFollowee;
  std::optional<PlayerData> currentPlayer;
  // Tells removing a player from unfollowing one; unfollowing is the starting state.
  bool removePlayer = false;

  void followeeDetail(const FolloweeData& followee);
  void playerDetail(const PlayerData& player);
  engine::Task<void> unfollowPlayer();

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setUnfollowTexts();
  void setRemoveTexts();
};

// The tab's entry screen. It holds the configuring view for adding and editing, and reaches
// removal through the PlayerRemovalList interface alone, so this header needs no knowledge of the
// concrete screen.
class OptionsMainView : public GameViewScript {
 public:
  static constexpr const char* NODE = "MainOptions";

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr, *currentSetting = nullptr, *followPlayers = nullptr;
  engine::ui::Text *addNewPlayer = nullptr, *howToPlay = nullptr;
  // The remove button's label.
  engine::ui::Text* removeText = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  ConfigurePlayerView* configView = nullptr;
  engine::GameObject* removeButton = nullptr;
  // Null until the removal list has been found, so test it before use. Its type is the removal
  // interface, not UnfollowPlayerView.
  PlayerRemovalList* unfollowView = nullptr;
  bool suspendNavigationUpdate = false;

  void initialLoad() override;
  void addPlayer();
  void editPlayer();
  void deletePlayer();
  void openVoqSettings();

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  // A task rather than a plain look-up, since the list's screen may come into being later than
  // this one.
  engine::Task<void> findRemovalList();
};

class OptionTopicsView : public GameViewScript {
 public:
  static constexpr const char* NODE = "OptionsTopics";

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr, *gettingStarted = nullptr;
  engine::ui::Text *collectingLoot = nullptr, *getHelp = nullptr, *syncTips = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

// A help pop-up of the options tab: a header (none keeps the layout's), a text and a close button.
class OptionsHelpPopup : public GameViewScript {
 public:
  engine::ui::Text *header = nullptr, *text = nullptr, *closeText = nullptr;

 protected:
  // Protected, so only a concrete pop-up can be made. The key pointers are stored without copying
  // the text and must stay valid as long as the pop-up; the string literals passed below do.
  OptionsHelpPopup(const char* headerKey, const char* textKey) : headerKey_(headerKey), textKey_(textKey) {}
  void screenStart() override;

 private:
  // May be null, so it must be tested before it is used as a string.
  const char* headerKey_;
  const char* textKey_;
};

// Like its siblings below, it adds only a node name and two keys; screenStart comes from the base.
class HelpTopic1 : public OptionsHelpPopup {
 public:
  static constexpr const char* NODE = "OptionsTopic1";
  HelpTopic1() : OptionsHelpPopup("options.tips.skins.header", "options.tips.skins.msg") {}
};
class HelpTopic2 : public OptionsHelpPopup {
 public:
  static constexpr const char* NODE = "OptionsTopic2";
  HelpTopic2() : OptionsHelpPopup("options.tips.loot.header", "options.tips.loot.msg") {}
};
class HelpTopic3 : public OptionsHelpPopup {
 public:
  static constexpr const char* NODE = "OptionsTopic3";
  HelpTopic3() : OptionsHelpPopup("options.tips.help.header", "options.tips.moreHelp.msg") {}
};
// The one pop-up here that passes no header key.
class HelpTopic4 : public OptionsHelpPopup {
 public:
  static constexpr const char* NODE = "OptionsTopic4";
  HelpTopic4() : OptionsHelpPopup(nullptr, "options.tips.TBD.msg") {}
};
// Its header key comes from the lab's texts, not from options.tips, so rewording it there changes
// this pop-up as well.
class HelpTopic5 : public OptionsHelpPopup {
 public:
  static constexpr const char* NODE = "OptionsTopic5";
  HelpTopic5() : OptionsHelpPopup("lab.perks.header.perks", "options.tips.perks.msg") {}
};
class OptionsMainHelpView : public OptionsHelpPopup {
 public:
  static constexpr const char* NODE = "OptionsHelp";
  OptionsMainHelpView() : OptionsHelpPopup("all.misc.header.help", "options.main.msg.help") {}
};

}  // namespace corvane::game
