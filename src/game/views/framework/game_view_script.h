#pragma once
// The base of every game screen. A screen enters (a page view) when its view becomes visible, not
// when its object is enabled; every button and toggle under it reports its presses; it navigates
// through the views controller and shows errors in the shared error pop-up.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/view_script.h"
#include "engine/assets/asset_targets.h"
#include "engine/task.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_fields.h"

namespace corvane::game {

// The footer tabs, in toggle order.
enum class TabOption : int32_t { home = 0, rank = 1, trophies = 2, options = 3 };

// What the footer's tab bar offers the screens.
class TabSelector {
 public:
  virtual ~TabSelector() = default;
  virtual void setActiveOption(TabOption option) = 0;
};

class ViewsController;
class ErrorView;

class GameViewScript : public ViewScript, public engine::ui::WidgetFields {
 public:
  static constexpr const char* FOOTER_OBJECT_NAME = "Footer - Navigation";
  static constexpr const char* ERROR_NODE = "MainError";

  std::optional<TabOption> activeTab;

  void start() override final;
  void onDestroy() override;

  void navigateToView(const std::string& viewID);
  void backNavigation();
  void showErrorPopup(const std::string& errorMessage);
  void setBottomActiveOption();
  // Waits for the end of the frame, then rebuilds the screen's layout groups.
  engine::Task<void> ForceUpdateLayouts();

  engine::ui::View* viewComponent() const { return view_; }
  // Expires when this screen is gone.
  std::weak_ptr<const int> lifetime() const { return alive_; }
  // While it starts showing too: what changes in the turn it appears is drawn, not dropped.
  bool isVisible() const {
    return view_ && (view_->isVisible() || view_->state() == engine::ui::VisibilityState::IsShowing);
  }

  // The active player's avatar in a screen's two avatar images (either may be missing).
  static void showActivePlayerAvatar(engine::Image* foreground, engine::Image* background);
  // Removes every row under a list's container at once (they leave at the end of the turn).
  static void clearRows(engine::GameObject* container);

  static ViewsController* viewsController();
  static ErrorView* errorView();

 protected:
  // A watcher for the controllers' lists that does nothing once this screen is gone: the lists
  // outlive screens until the next clearWatchers.
  template <class F>
  auto whileAlive(F action) const {
    return [life = std::weak_ptr<const int>(alive_), action = std::move(action)](const auto&... args) {
      if (!life.expired()) action(args...);
    };
  }

  // The common layout update: waits (checking every 200 ms) for the game configuration, then applies.
  static engine::Task<void> afterTitleData(std::function<void()> apply);
  // The common screen pattern: the texts are set once the configuration is there and again on
  // every language change.
  void localizeWith(std::function<void()> setTexts);
  // Fills the screen again on a player switch or a state sync while it is visible.
  void refillOnPlayerChanges(std::function<void()> fill);
  // A list of the player's items: initialLoad() again on a player switch and on a change of the
  // viewed or selected items while it is visible, and on a language change once it was filled
  // (filled() says so); its texts are set once the configuration is there and on every language change.
  void refillOnItemChanges(std::function<void()> setTexts, std::function<bool()> filled);
  // Names the widgets for the host pipe; a widget not set names nothing.
  void declareWidgets(std::initializer_list<std::pair<const char*, const engine::Component*>> widgets);

  // The engine's enable hook does nothing here: screens are tracked on visibility instead.
  void onEnable() override {}
  // Runs once the base set-up is done: a screen's own start.
  virtual void screenStart() {}
  // The screen's visibility handler: the base subscribes it to the screen's visibility changes for
  // every screen, so a screen overrides it and subscribes nothing itself.
  virtual void onVisibility(engine::ui::VisibilityState /*state*/) {}
  // Empty here; screens with lists fill them in it.
  virtual void initialLoad() {}

 private:
  void visibilityChanged(engine::ui::VisibilityState state);

  engine::ui::View* view_ = nullptr;
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

}  // namespace corvane::game
