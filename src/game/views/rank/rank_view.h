/*
 * Declares the screens and rows of the rank tab and how they are wired. Rank holds what the boards
 * have in common, and its three subclasses supply the title, the lists and the request of one
 * timeframe. RankView directs the boards, while the pop-up and the help screen reach back to it
 * through mainView. The widget pointers start as null and have to be set from outside before
 * screenStart or Init uses them.
 */
#pragma once
// The rank tab: a carousel of three boards (daily, all time, seasonal) for the active player, each
// shown as its top, the part around the player or the followed players only; a row opens the
// pop-up that follows or unfollows that player.
#include <functional>
#include <string>
#include <vector>

#include "core/models/leaderboard.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/lists.h"
#include "engine/ui/widget_fields.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/framework/scroll_detector.h"

namespace corvane::game {

// Rank points to both classes, which are defined further down.
class RankView;
class RankFollowPlayerView;

// One row of a board. The cell keeps no entry of its own: Init writes the values into the widgets
// and leaves the tap to the callback.
class RankCell : public engine::Component, public engine::ui::WidgetFields {
 public:
  engine::AudioSource* audioSource = nullptr;
  ScrollDetector* scrollDetector = nullptr;
  engine::ui::Text* rankText = nullptr;
  engine::Image* foregroundAvatar = nullptr;
  engine::Image* borderAvatar = nullptr;
  engine::Image* selectedImage = nullptr;
  engine::Image* unselectedImage = nullptr;
  engine::ui::Text* username = nullptr;
  engine::ui::Text* points = nullptr;
  engine::ui::Button* cellButton = nullptr;

  // Call it after the widget pointers are set, since it declares and fills them in one go;
  // pointers left null are skipped.
  void Init(std::string_view audioClipName, engine::GameObject* scrollView, const LeaderboardEntry& leaderboardEntry,
            bool isPlayer, std::function<void()> onSelected);
};

// Base of the boards. It owns the mode, the sorted entries and the scrolling, and gets the data
// that differs from the protected pure virtual functions.
class Rank : public GameViewScript {
 public:
  static constexpr const char* SFX_OPEN = "SFX/Open";

  engine::ui::Text* boardTitle = nullptr;
  engine::ui::Text* dailyTitle = nullptr;
  engine::ui::Text* allTimeTitle = nullptr;
  engine::ui::Text* seasonalTitle = nullptr;
  engine::GameObject* listContainer = nullptr;
  engine::GameObject* rankCell = nullptr;
  engine::ui::ScrollList* scrollView = nullptr;
  RankView* mainView = nullptr;
  RankFollowPlayerView* detailView = nullptr;
  // Makes one row under the list as the template is laid out.
  std::function<RankCell&(engine::GameObject& parent)> makeCell;

  // True until the first initialLoad, which shows cached data instead of sending a request.
  bool isInitialLoad = true;
  // The entries of the current mode, in the order of the rows once updateList has sorted them.
  std::vector<LeaderboardEntry> leaderboardData;
  // Selects the followed list and takes precedence over showAround. With both false the board
  // shows the top list.
  bool showOnlyFollowing = false;
  bool showAround = false;
  // Set for the length of a refresh so that a second one does not start.
  bool isRefreshing = false;
  // Index of the player's row in leaderboardData, or -1 when it is absent or the mode is not
  // around.
  int centerToRank = -1;

  // Where an around list stands with the player's row at `index` of `count` rows (1 top, 0
  // bottom). A list without the player, or without rows, stands at its top.
  static float aroundPosition(int index, std::size_t count);

  void initialLoad() override;
  void scrollToTop();
  void showAroundLeaderboard();
  void showFollowingLeaderboard();
  engine::Task<void> refreshData();
  // Adds rows for leaderboardData without removing old ones, so clearList goes first.
  void updateList();
  void clearList(bool destroyImmediately);
  void scrollToSpecificPlayer();
  void showPlayerDetail(const LeaderboardEntry& player, bool unfollow);

 protected:
  void screenStart() override;
  // What a timeframe has to supply. The getters read what is cached, and refreshOperation brings
  // the caches up to date.
  virtual std::string getLeaderboardTitle() = 0;
  virtual std::vector<LeaderboardEntry> getTopLeaderboardData() = 0;
  virtual std::vector<LeaderboardEntry> getOnlyFollowingLeaderboardData() = 0;
  virtual std::vector<LeaderboardEntry> getAroundLeaderboardData() = 0;
  virtual engine::Task<void> refreshOperation() = 0;

 private:
  void setTexts();
  void showMode(bool following, bool around);
  std::vector<LeaderboardEntry> modeList();
  // The weak pointer tells whether the board still exists after the wait, and the generation
  // whether the list is still the same.
  engine::Task<void> scrollAfterASecond(std::weak_ptr<const int> life, int generation);
  // Goes up by one with each updateList.
  int listGeneration_ = 0;
};

// The daily board.
class RankWidget1 : public Rank {
 protected:
  std::string getLeaderboardTitle() override;
  std::vector<LeaderboardEntry> getTopLeaderboardData() override;
  std::vector<LeaderboardEntry> getOnlyFollowingLeaderboardData() override;
  std::vector<LeaderboardEntry> getAroundLeaderboardData() override;
  engine::Task<void> refreshOperation() override;
};

// The all time board.
class RankWidget2 : public Rank {
 protected:
  std::string getLeaderboardTitle() override;
  std::vector<LeaderboardEntry> getTopLeaderboardData() override;
  std::vector<LeaderboardEntry> getOnlyFollowingLeaderboardData() override;
  std::vector<LeaderboardEntry> getAroundLeaderboardData() override;
  engine::Task<void> refreshOperation() override;
};

// The seasonal board, the one whose title contains the season's name.
class RankWidget3 : public Rank {
 protected:
  std::string getLeaderboardTitle() override;
  std::vector<LeaderboardEntry> getTopLeaderboardData() override;
  std::vector<LeaderboardEntry> getOnlyFollowingLeaderboardData() override;
  std::vector<LeaderboardEntry> getAroundLeaderboardData() override;
  engine::Task<void> refreshOperation() override;
};

// The tab's main screen, with the header and the carousel of boards. It decides when the boards
// load; the boards decide what they show.
class RankView : public GameViewScript {
 public:
  static constexpr const char* NODE = "Rank";

  engine::ui::Text* header = nullptr;
  engine::ui::Text* headerSubtitle = nullptr;
  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Carousel* scrollRect = nullptr;
  Rank* dailyWidget = nullptr;
  Rank* allTimeWidget = nullptr;
  // Null once the screen has found that no season is active, so check it before use.
  Rank* seasonalWidget = nullptr;

  // Set by the pop-up and the help screen to make the next showing skip its reload. It is cleared
  // when the main screen is visible, or earlier by followPlayer to force a reload.
  bool isFromPlayerDetail = false;
  bool isInitialLoad = true;

  void initialLoad() override;
  void moveToWidget(int index);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
  engine::Task<void> startWhenReady();
};

// The pop-up for following or unfollowing one player. playerInfo has to fill it before
// followPlayer runs.
class RankFollowPlayerView : public GameViewScript {
 public:
  static constexpr const char* NODE = "RankFollowPlayers";

  engine::Image* avatarForeground = nullptr;
  engine::Image* avatarBackground = nullptr;
  engine::ui::Text* header = nullptr;
  engine::ui::Text* playerName = nullptr;
  engine::ui::Text* followText = nullptr;
  engine::ui::Text* cancelText = nullptr;
  engine::ui::Text* closeText = nullptr;
  RankView* mainView = nullptr;

  // Empty when the entry that was passed in had no id.
  std::string playerID;
  // Chooses both the wording and the request; false again once the pop-up is hidden.
  bool unfollow = false;

  void playerInfo(const LeaderboardEntry& player, bool unfollow);
  engine::Task<void> followPlayer();

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  void setTexts();
};

// The help pop-up. Its link to the main screen is the reload flag it holds while it is up.
class RankHelpView : public GameViewScript {
 public:
  static constexpr const char* NODE = "RankHelp";

  engine::ui::Text* header = nullptr;
  engine::Image* icon = nullptr;
  engine::ui::Text* text = nullptr;
  engine::ui::Text* closeText = nullptr;
  RankView* mainView = nullptr;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;
};

}  // namespace corvane::game
