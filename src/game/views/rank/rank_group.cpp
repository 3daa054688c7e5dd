/*
 * Builds the rank screens: a main view with a carousel of three boards, a pop-up about one player,
 * and a help pop-up. The pop-ups are made first because each board is wired to both the main view
 * and the player pop-up as it is built; the links back to the main view are set at the end. The
 * click listeners hold plain pointers to the views and boards. rankViewsGroup passes this builder
 * on with the node names.
 */
#include "game/views/rank/rank_group.h"

#include "engine/ui/lists.h"
#include "game/views/layout.h"
#include "game/views/rank/rank_view.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// Serves twice: buildWidget calls it once for the template row and also stores it as makeCell for
// making further rows, so both have the same structure. The pictures and texts sit under the
// button's object, not beside it.
RankCell& buildRow(GameObject& parent) {
  auto& object = parent.addChild("RankCell");
  auto& cell = object.addComponent<RankCell>();
  cell.audioSource = &object.addComponent<engine::AudioSource>();
  cell.scrollDetector = &object.addComponent<ScrollDetector>();
  cell.cellButton = &layout::button(object, "CellButton");
  auto& face = cell.cellButton->gameObject();
  cell.unselectedImage = &layout::image(face, "UnselectedImage");
  cell.selectedImage = &layout::image(face, "SelectedImage");
  cell.rankText = &layout::text(face, "RankText");
  cell.borderAvatar = &layout::image(face, "BorderAvatar");
  cell.foregroundAvatar = &layout::image(face, "ForegroundAvatar");
  cell.username = &layout::text(face, "Username");
  cell.points = &layout::text(face, "Points");
  return cell;
}

// Widget has to derive from Rank, as the board pointer below requires, and must offer the title,
// list and cell fields set here. main and detail are kept by address and so must outlive the
// board.
template <class Widget>
Widget& buildWidget(GameObject& pages, const char* name, RankView& main, RankFollowPlayerView& detail) {
  auto& page = pages.addChild(name);
  auto& widget = page.addComponent<Widget>();
  widget.mainView = &main;
  widget.detailView = &detail;
  widget.boardTitle = &layout::text(page, "BoardTitle");
  auto& tabs = page.addChild("Tabs");
  // Addresses of the title fields, so that the loop can fill them. The order must match tabNames
  // and the page order in build: at i = 2 the loop makes SeasonalTab, fills seasonalTitle and has
  // the tab move to page 2, the last one added.
  engine::ui::Text** titles[3] = {&widget.dailyTitle, &widget.allTimeTitle, &widget.seasonalTitle};
  const char* tabNames[3] = {"DailyTab", "AllTimeTab", "SeasonalTab"};
  for (int i = 0; i < 3; ++i) {
    // The blank caption gives the button its Text child, which the next statement looks up and
    // uses without a null test.
    auto& tab = layout::button(tabs, tabNames[i], " ");
    *titles[i] = tab.gameObject().find("Text")->getComponent<engine::ui::Text>();
    RankView* rank = &main;
    // i is captured by value, so each tab keeps its own number after the loop has moved on.
    tab.addClickListener([rank, i] { rank->moveToWidget(i); });
  }
  auto& modes = page.addChild("Modes");
  Rank* board = &widget;
  layout::button(modes, "TopButton").addClickListener([board] { board->scrollToTop(); });
  layout::button(modes, "AroundButton").addClickListener([board] { board->showAroundLeaderboard(); });
  layout::button(modes, "FollowingButton").addClickListener([board] { board->showFollowingLeaderboard(); });
  auto& scroll = page.addChild("Scroll");
  widget.listContainer = &scroll.addChild("List");
  widget.scrollView = &scroll.addComponent<engine::ui::ScrollList>();
  widget.scrollView->content = widget.listContainer;
  // The template hangs under the page rather than under List, so it is not among the list's own
  // children.
  widget.rankCell = &buildRow(page).gameObject();
  widget.makeCell = buildRow;
  return widget;
}

void build(GameObject& canvas, FlowGraph& flow) {
  auto& detailObject = layout::screen(canvas, "RankFollowPlayers", true);
  auto& detail = detailObject.addComponent<RankFollowPlayerView>();
  detail.header = &layout::text(detailObject, "Header");
  detail.avatarBackground = &layout::image(detailObject, "AvatarBackground");
  detail.avatarForeground = &layout::image(detailObject, "AvatarForeground");
  detail.playerName = &layout::text(detailObject, "PlayerName");
  detail.followText = &layout::text(detailObject, "FollowText");
  auto& action = layout::button(detailObject, "ActionButton", " ");
  detail.closeText = action.gameObject().find("Text")->getComponent<engine::ui::Text>();
  RankFollowPlayerView* popup = &detail;
  // The routine is started on the pop-up itself, whose followPlayer it runs.
  action.addClickListener([popup] { popup->startRoutine(popup->followPlayer()); });
  auto& cancel = layout::button(detailObject, "CancelButton", " ");
  detail.cancelText = cancel.gameObject().find("Text")->getComponent<engine::ui::Text>();
  cancel.addClickListener([] { FlowGraph::fireGlobalBack(); });

  auto& helpObject = layout::screen(canvas, "RankHelp", true);
  auto& help = helpObject.addComponent<RankHelpView>();
  help.header = &layout::text(helpObject, "Header");
  help.icon = &layout::image(helpObject, "Icon");
  help.text = &layout::text(helpObject, "Text");
  auto& helpClose = layout::button(helpObject, "CloseButton");
  help.closeText = &layout::text(helpClose.gameObject(), "Text");
  helpClose.addClickListener([] { FlowGraph::fireGlobalBack(); });

  auto& mainObject = layout::screen(canvas, "Rank");
  auto& main = mainObject.addComponent<RankView>();
  main.header = &layout::text(mainObject, "Header");
  main.headerSubtitle = &layout::text(mainObject, "HeaderSubtitle");
  main.avatarBackground = &layout::image(mainObject, "AvatarBackground");
  main.avatarForeground = &layout::image(mainObject, "AvatarForeground");
  auto& widgets = mainObject.addChild("Widgets");
  main.scrollRect = &widgets.addComponent<engine::ui::Carousel>();
  auto& pages = widgets.addChild("Pages");
  main.scrollRect->content = &pages;
  // Pages are added in the order daily, all-time, seasonal, giving the indexes 0, 1 and 2 that the
  // tabs pass to moveToWidget. Reordering these calls would send the tabs to the wrong boards.
  main.dailyWidget = &buildWidget<RankWidget1>(pages, "DailyWidget", main, detail);
  main.allTimeWidget = &buildWidget<RankWidget2>(pages, "AllTimeWidget", main, detail);
  main.seasonalWidget = &buildWidget<RankWidget3>(pages, "SeasonalWidget", main, detail);
  // Set only now because main did not exist when the two pop-ups were built; until then their
  // mainView must not be used.
  detail.mainView = &main;
  help.mainView = &main;
  RankView* rank = &main;
  layout::button(mainObject, "HelpButton").addClickListener([rank] { rank->navigateToView(RankHelpView::NODE); });

  // The footer belongs to the home group, placed before any other.
  std::vector<GameObject*> shows{&mainObject};
  // Without a footer on the canvas the node simply shows the rank screen alone.
  if (auto* footer = canvas.find(GameViewScript::FOOTER_OBJECT_NAME)) shows.push_back(footer);
  flow.addNode(RankView::NODE, shows);
  // Both pop-ups pass the same closing true here as in their layout::screen calls, while the main
  // screen passes it in neither.
  flow.addNode(RankFollowPlayerView::NODE, {&detailObject}, true);
  flow.addNode(RankHelpView::NODE, {&helpObject}, true);
}

}  // namespace

// The node names listed must be those that build registers; a screen added to build needs its name
// here too.
ViewsGroup rankViewsGroup() {
  ViewsGroup group;
  group.nodesContained = {RankView::NODE, RankFollowPlayerView::NODE, RankHelpView::NODE};
  group.groupAsset = "Views/Rank";
  group.build = build;
  return group;
}

}  // namespace corvane::game
