/*
 * Builds the switch-player screens under a canvas, stores their widgets in the public fields of
 * the view components and registers both screens as flow nodes. switchPlayerViewsGroup only packs
 * the node names, the asset name and the build function; the objects come into being when build is
 * called. The child names chosen here are the ones the layout code searches for, so a rename has
 * to be made on both sides. Add and edit taps go through the main view, while both close buttons
 * fire the flow graph's global back.
 */
#include "game/views/switchplayer/switchplayer_group.h"

#include "engine/ui/lists.h"
#include "game/views/layout.h"
#include "game/views/switchplayer/switch_player_views.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// Gives null when the button has no child called "Text"; the view's label field is then null too.
engine::ui::Text* labelOf(engine::ui::Button& button) {
  auto* label = button.gameObject().find("Text");
  return label ? label->getComponent<engine::ui::Text>() : nullptr;
}

// Makes the template row and, through makeCell, the later rows, so both share one structure. The
// scroll detector sits on the row itself, while the toggle and the tinted image share the child
// "Toggle".
SwitchPlayerCell& buildRow(GameObject& parent) {
  auto& object = parent.addChild("SwitchPlayerCell");
  auto& cell = object.addComponent<SwitchPlayerCell>();
  cell.scrollDetector = &object.addComponent<ScrollDetector>();
  auto& face = object.addChild("Toggle");
  cell.toggle = &face.addComponent<engine::ui::Toggle>();
  cell.face = &face.addComponent<engine::Image>();
  cell.firstChild = &face.addChild("Highlight");
  auto& avatar = face.addChild("Avatar Image Button");
  cell.avatarBackground = &layout::image(avatar, "Avatar Background");
  cell.avatarForeground = &layout::image(avatar, "Avatar Foreground");
  cell.userName = &layout::text(face, "Username");
  cell.buttonRight = &layout::image(face, "Button Right").gameObject();
  cell.buttonRightGrey = &layout::image(face, "Button Right Grey").gameObject();
  return cell;
}

// Has no "Toggle" child: the row layout recognises a removal row by that absence. Each button
// carries a scroll detector of its own.
FolloweeCell& buildRemoveRow(GameObject& parent) {
  auto& object = parent.addChild("RemoveCell");
  auto& cell = object.addComponent<FolloweeCell>();
  cell.highlight = &object.addChild("Highlight");
  cell.avatarBackground = &layout::image(object, "AvatarBackground");
  cell.avatarForeground = &layout::image(object, "AvatarForeground");
  cell.userName = &layout::text(object, "UserName");
  cell.followButton = &layout::button(object, "FollowButton");
  cell.followScrollDetector = &cell.followButton->gameObject().addComponent<ScrollDetector>();
  cell.unfollowButton = &layout::button(object, "UnfollowButton");
  cell.unfollowScrollDetector = &cell.unfollowButton->gameObject().addComponent<ScrollDetector>();
  return cell;
}

void buildList(GameObject& object, SwitchPlayer& view) {
  view.scrollRect = &object.addChild("Scroll");
  view.listContainer = &view.scrollRect->addChild("List");
  view.scrollRect->addComponent<engine::ui::ScrollList>().content = view.listContainer;
  view.listContainer->addComponent<engine::ui::ToggleGroup>();
  // The template hangs under the screen, not under the list container, so it is not one of the
  // list's rows.
  view.playerCell = &buildRow(object).gameObject();
  view.makeCell = buildRow;
}

SwitchPlayerMainView& buildMain(GameObject& canvas) {
  auto& object = layout::screen(canvas, "SwitchPlayerMain");
  auto& view = object.addComponent<SwitchPlayerMainView>();
  view.avatarBackground = &layout::image(object, "AvatarBackground");
  view.avatarForeground = &layout::image(object, "AvatarForeground");
  view.welcomeText = &layout::text(object, "Welcome");
  view.subheaderText = &layout::text(object, "Subheader");
  buildList(object, view);
  // The click listeners copy this pointer and run after this function has returned, so they rely
  // on the view living as long as its buttons. All of them belong to the same screen object.
  SwitchPlayerMainView* main = &view;
  auto& add = layout::button(object, "AddPlayerButton", " ");
  view.addPlayerText = labelOf(add);
  add.addClickListener([main] {
    // The choice is passed on before the screen is left: false for adding, true in the edit
    // listener below.
    main->editPlayer(false);
    main->backNavigation();
  });
  auto& edit = layout::button(object, "EditPlayerButton", " ");
  view.editText = labelOf(edit);
  edit.addClickListener([main] {
    main->editPlayer(true);
    main->backNavigation();
  });
  layout::button(object, "CloseButton").addClickListener([] { FlowGraph::fireGlobalBack(); });
  return view;
}

SwitchPlayerView& buildSwitchList(GameObject& canvas) {
  auto& object = layout::screen(canvas, "SwitchPlayerList", true);
  auto& view = object.addComponent<SwitchPlayerView>();
  view.header = &layout::text(object, "Header");
  buildList(object, view);
  view.removeCell = &buildRemoveRow(object).gameObject();
  view.makeRemoveCell = buildRemoveRow;
  auto& close = layout::button(object, "CloseButton", " ");
  view.closeText = labelOf(close);
  close.addClickListener([] { FlowGraph::fireGlobalBack(); });
  return view;
}

void build(GameObject& canvas, FlowGraph& flow) {
  auto& main = buildMain(canvas);
  auto& list = buildSwitchList(canvas);
  flow.addNode(SwitchPlayerMainView::NODE, {&main.gameObject()});
  // The list is flagged true here and in layout::screen, matching its pop-up card in the layout;
  // the main screen uses the defaults.
  flow.addNode(SwitchPlayerView::NODE, {&list.gameObject()}, true);
}

}  // namespace

ViewsGroup switchPlayerViewsGroup() {
  ViewsGroup group;
  // These must stay the same names that build passes to addNode.
  group.nodesContained = {SwitchPlayerMainView::NODE, SwitchPlayerView::NODE};
  group.groupAsset = "Views/SwitchPlayer";
  group.build = build;
  return group;
}

}  // namespace corvane::game
