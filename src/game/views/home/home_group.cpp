/*
 * Builds the home screen, the tab bar and four pop-ups in code, and registers them as nodes of the
 * flow graph. homeViewsGroup only describes the group; the objects are made when its build
 * function is called with a canvas and a graph. Each builder adds a view component to a new screen
 * object, creates the widgets beneath it and stores their addresses in the view's fields. Button
 * listeners then call back into the view, while the pop-ups' close buttons go through the flow
 * graph's global back.
 */
#include "game/views/home/home_group.h"

#include "engine/ui/lists.h"
#include "game/views/home/home_view.h"
#include "game/views/home/notifications_view.h"
#include "game/views/home/popups.h"
#include "game/views/home/tab_bar_view.h"
#include "game/views/layout.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// The layout's own node for the notifications pop-up (no code navigates to it by name).
constexpr const char* NOTIFICATIONS_NODE = "MainNotifications";

// Makes one cell under the given parent. It serves twice: once for the cell the pop-up keeps in
// notificationCell, and as the makeCell function with which the view can create more. The detector
// sits on the cell's outer object, while icon, title and time hang under the button.
NotificationCell& buildNotificationCell(GameObject& parent) {
  auto& object = parent.addChild("NotificationCell");
  auto& cell = object.addComponent<NotificationCell>();
  cell.scrollDetector = &object.addComponent<ScrollDetector>();
  cell.cellButton = &layout::button(object, "CellButton");
  auto& face = cell.cellButton->gameObject();
  cell.notificationIcon = &layout::image(face, "Icon");
  cell.notificacionTitle = &layout::text(face, "Title");
  cell.notificacionTime = &layout::text(face, "Time");
  return cell;
}

// Finds the text component of the button's "Text" child, or null when there is no such child or it
// holds no text.
engine::ui::Text* labelOf(engine::ui::Button& button) {
  auto* label = button.gameObject().find("Text");
  return label ? label->getComponent<engine::ui::Text>() : nullptr;
}

// Creates the home screen and fills the fields of its view. The widgets and the view belong to the
// same object tree, so the raw pointers between them hold as long as that tree does.
GameObject& buildHome(GameObject& canvas) {
  auto& object = layout::screen(canvas, "Home");
  auto& view = object.addComponent<HomeView>();
  auto& header = object.addChild("Header");
  view.userName = &layout::text(header, "UserName");
  view.avatarBackground = &layout::image(header, "AvatarBackground");
  view.avatarForeground = &layout::image(header, "AvatarForeground");
  auto& pointsButton = layout::button(object, "PointsButton");
  view.points = &layout::text(pointsButton.gameObject(), "Points");
  auto& levelButton = layout::button(object, "LevelButton");
  view.playerLevel = &layout::text(levelButton.gameObject(), "PlayerLevel");
  view.pointsCounter = &layout::text(levelButton.gameObject(), "PointsCounter");
  view.levelProgressImage = &layout::image(levelButton.gameObject(), "LevelProgress");
  auto& notificationsButton = layout::button(object, "NotificationsButton");
  // Capturing the reference is sound after this function returns: it refers to the component on
  // the screen object, not to a local.
  notificationsButton.addClickListener([&view] { view.navigateToView(NOTIFICATIONS_NODE); });
  auto& badge = notificationsButton.gameObject().addChild("Badge").addComponent<Notification>();
  badge.icon = &badge.gameObject().addChild("Icon");
  // The badge starts switched off, after its icon has been assigned.
  badge.setNotify(false);
  view.notificationIcon = &badge;
  auto& blaster = object.addChild("BlasterPanel");
  view.tapText = &layout::text(blaster, "TapText");
  auto& blasterButton = layout::button(blaster, "BlasterButton", " ");
  // The view's field holds the button's label, not the button; the click listener is attached to
  // the button itself further down.
  view.blasterButton = labelOf(blasterButton);
  auto& missions = layout::button(object, "MissionsButton");
  view.missionHeader = &layout::text(missions.gameObject(), "MissionHeader");
  view.missionName = &layout::text(missions.gameObject(), "MissionName");
  auto& lab = layout::button(object, "LabButton");
  view.labHeader = &layout::text(lab.gameObject(), "LabHeader");
  view.elementalName = &layout::text(lab.gameObject(), "ElementalName");
  auto& loot = layout::button(object, "LootButton");
  view.lootHeader = &layout::text(loot.gameObject(), "LootHeader");
  view.lootCounter = &layout::text(loot.gameObject(), "LootCounter");
  auto& quit = layout::button(object, "QuitButton");

  // A plain pointer that the listeners copy; it points at the component, which outlives this
  // function.
  HomeView* home = &view;
  // These names are flow graph nodes and must match their registration exactly. "MainPoints" and
  // "MainLevels" are registered in build; "MissionsMain", "Lab" and "Loot" do not belong to this
  // group.
  pointsButton.addClickListener([home] { home->navigateToView("MainPoints"); });
  levelButton.addClickListener([home] { home->navigateToView("MainLevels"); });
  missions.addClickListener([home] { home->navigateToView("MissionsMain"); });
  lab.addClickListener([home] { home->navigateToView("Lab"); });
  loot.addClickListener([home] { home->navigateToView("Loot"); });
  quit.addClickListener([home] { home->quitGamelet(); });
  blasterButton.addClickListener([home] { home->blasterAutosync(); });
  return object;
}

// Creates the tab bar with four toggles in one group. The home view is handed in, so the home
// screen has to be built first.
GameObject& buildTabBar(GameObject& canvas, engine::ui::View* homeView) {
  auto& object = layout::screen(canvas, GameViewScript::FOOTER_OBJECT_NAME);
  auto& bar = object.addComponent<TabBarView>();
  auto& group = object.addComponent<engine::ui::ToggleGroup>();
  bar.toggleGroup = &group;
  bar.homeView = homeView;
  // The three arrays run in parallel: index 2 pairs "TrophiesTab" with option2 and
  // navigateToTrophies. A new tab needs an entry in each, and the loop bound raised.
  const char* names[4] = {"HomeTab", "RankTab", "TrophiesTab", "OptionsTab"};
  engine::ui::Text** labels[4] = {&bar.option0, &bar.option1, &bar.option2, &bar.option3};
  TabBarView* tabs = &bar;
  void (TabBarView::*actions[4])() = {&TabBarView::navigateToHome, &TabBarView::navigateToRank,
                                      &TabBarView::navigateToTrophies, &TabBarView::navigateToOptions};
  for (int i = 0; i < 4; ++i) {
    auto& toggle = layout::toggle(object, names[i]);
    toggle.setGroup(&group);
    *labels[i] = &layout::text(toggle.gameObject(), "Label");
    // Copied out of the array so that the listener holds its own value; the array and the loop
    // index are gone by the time a tab is pressed.
    auto action = actions[i];
    toggle.addPressedListener([tabs, action] { (tabs->*action)(); });
  }
  // Marks the home tab as selected from the start; this counts on the group listing its toggles in
  // the order they joined.
  group.toggles().front()->setOn(true);
  return object;
}

// Common frame of the pop-ups: a screen object with a view of type V and a close button. The view
// is returned and the object comes back through the reference parameter, because the caller needs
// both to add widgets. Closing fires the graph's global back and not a call on the view, so one
// listener suits every V.
template <class V>
V& popup(GameObject& canvas, const std::string& name, GameObject*& object) {
  object = &layout::screen(canvas, name, true);
  auto& view = object->addComponent<V>();
  auto& close = layout::button(*object, "CloseButton");
  close.addClickListener([] { FlowGraph::fireGlobalBack(); });
  return view;
}

// Runs once per placement of the group. The screens come first and the nodes last, since addNode
// takes the finished objects.
void build(GameObject& canvas, FlowGraph& flow) {
  auto& home = buildHome(canvas);
  auto& footer = buildTabBar(canvas, home.getComponent<engine::ui::View>());

  GameObject* pointsObject = nullptr;
  auto& points = popup<PointsView>(canvas, "Points", pointsObject);
  points.avatarBackground = &layout::image(*pointsObject, "AvatarBackground");
  points.avatarForeground = &layout::image(*pointsObject, "AvatarForeground");
  points.title = &layout::text(*pointsObject, "Title");
  points.lastPlayText = &layout::text(*pointsObject, "LastPlayText");
  points.lastPlayPointsText = &layout::text(*pointsObject, "LastPlayPoints");
  points.overallText = &layout::text(*pointsObject, "OverallText");
  points.overallPointsText = &layout::text(*pointsObject, "OverallPoints");
  points.todayText = &layout::text(*pointsObject, "TodayText");
  points.todayPointsText = &layout::text(*pointsObject, "TodayPoints");
  points.descriptionText = &layout::text(*pointsObject, "Description");

  GameObject* levelsObject = nullptr;
  auto& levels = popup<LevelsView>(canvas, "Levels", levelsObject);
  levels.avatarBackground = &layout::image(*levelsObject, "AvatarBackground");
  levels.avatarForeground = &layout::image(*levelsObject, "AvatarForeground");
  levels.levelProgressImage = &layout::image(*levelsObject, "LevelProgress");
  levels.title = &layout::text(*levelsObject, "Title");
  levels.currentLevelText = &layout::text(*levelsObject, "CurrentLevelText");
  levels.playerLevel = &layout::text(*levelsObject, "PlayerLevel");
  levels.pointsToNextLevelText = &layout::text(*levelsObject, "PointsToNextLevelText");
  levels.pointsToNextLevel = &layout::text(*levelsObject, "PointsToNextLevel");
  levels.totalPoints = &layout::text(*levelsObject, "TotalPointsLabel");
  levels.totalPointsText = &layout::text(*levelsObject, "TotalPoints");
  levels.nextLevelText = &layout::text(*levelsObject, "NextLevelText");
  levels.listContainer = &levelsObject->addChild("Rewards");
  // The sample reward cell is a child of the pop-up, beside the "Rewards" container and not in it,
  // so the container starts empty.
  levels.rewardCell = &layout::text(*levelsObject, "RewardCell");

  GameObject* notificationsObject = nullptr;
  auto& notifications = popup<NotificationsView>(canvas, "Notifications", notificationsObject);
  notifications.avatarBackground = &layout::image(*notificationsObject, "AvatarBackground");
  notifications.avatarForeground = &layout::image(*notificationsObject, "AvatarForeground");
  notifications.header = &layout::text(*notificationsObject, "Header");
  notifications.noNewNotifications = &layout::text(*notificationsObject, "NoNewNotifications");
  notifications.scrollRect = &notificationsObject->addChild("Scroll");
  notifications.listContainer = &notifications.scrollRect->addChild("List");
  // The list component sits on the outer "Scroll" object and is pointed at the inner "List"
  // object, the same one the view knows as listContainer.
  notifications.scrollRect->addComponent<engine::ui::ScrollList>().content = notifications.listContainer;
  // This cell is made directly under the pop-up and so is not one of the list's own entries.
  notifications.notificationCell = &buildNotificationCell(*notificationsObject).gameObject();
  notifications.makeCell = buildNotificationCell;

  GameObject* firstObject = nullptr;
  auto& first = popup<FirstLaunchView>(canvas, "FirstTime", firstObject);
  first.icon = &layout::image(*firstObject, "Icon");
  first.text = &layout::text(*firstObject, "Text");
  // The caption belongs under the close button that popup has already added; should the lookup
  // find none, the text goes on the pop-up itself, so closeText is set either way.
  first.closeText = &layout::text(firstObject->find("CloseButton") ? *firstObject->find("CloseButton") : *firstObject,
                                  "Text");

  // The main node shows two objects together, the home screen and the tab bar. Each pop-up node
  // below has a single object and passes true as the extra argument.
  flow.addNode("Main", {&home, &footer});
  flow.addNode("MainPoints", {pointsObject}, true);
  flow.addNode("MainLevels", {levelsObject}, true);
  flow.addNode("MainFirstTime", {firstObject}, true);
  flow.addNode(NOTIFICATIONS_NODE, {notificationsObject}, true);
}

}  // namespace

ViewsGroup homeViewsGroup() {
  ViewsGroup group;
  // Has to list the same names that build registers. The controller searches this list before
  // build has run, so a node left out here would not cause the group to be placed.
  group.nodesContained = {"Main", "MainPoints", "MainLevels", "MainFirstTime", NOTIFICATIONS_NODE};
  group.groupAsset = "Views/Home";
  group.build = build;
  return group;
}

}  // namespace corvane::game
