/*
 * Builds the four screens of blaster syncing and joins them to a flow graph: the player list, the
 * question whether a blaster is at hand, the directions and the wait screen. The builder fills the
 * view components' pointers to their widgets and connects the buttons. From the question, one
 * answer leads to the wait screen and the other goes back and starts the sync again. The group
 * returned at the end carries the builder together with the node names it adds.
 */
#include "game/views/blastersync/blastersync_group.h"

#include "engine/ui/lists.h"
#include "game/views/blastersync/sync_blaster_view.h"
#include "game/views/blastersync/sync_dialogs.h"
#include "game/views/layout.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// Null when the button has no child named "Text" or that child has no text component.
engine::ui::Text* labelOf(engine::ui::Button& button) {
  auto* label = button.gameObject().find("Text");
  return label ? label->getComponent<engine::ui::Text>() : nullptr;
}

// Builds one player row. The avatar, name and both button objects sit under the cell button's
// object, while the scroll detector sits on the row itself.
SyncCell& buildRow(GameObject& parent) {
  auto& object = parent.addChild("SyncCell");
  auto& cell = object.addComponent<SyncCell>();
  cell.scrollDetector = &object.addComponent<ScrollDetector>();
  cell.cellButton = &layout::button(object, "CellButton");
  auto& face = cell.cellButton->gameObject();
  cell.avatarBackground = &layout::image(face, "AvatarBackground");
  cell.avatarForeground = &layout::image(face, "AvatarForeground");
  cell.userName = &layout::text(face, "Username");
  cell.syncButton = &face.addChild("SyncButton");
  cell.blasterButton = &face.addChild("BlasterButton");
  return cell;
}

void build(GameObject& canvas, FlowGraph& flow) {
  auto& listObject = layout::screen(canvas, "BlasterSync", true);
  auto& list = listObject.addComponent<SyncBlasterView>();
  list.header = &layout::text(listObject, "Header");
  list.countdownText = &layout::text(listObject, "Countdown");
  list.scrollRect = &listObject.addChild("Scroll");
  list.listContainer = &list.scrollRect->addChild("List");
  list.scrollRect->addComponent<engine::ui::ScrollList>().content = list.listContainer;
  // One row is built right away under the screen itself, not in the scrolling container; the same
  // function is handed over as makeCell so the view can make further rows.
  list.playerCell = &buildRow(listObject).gameObject();
  list.makeCell = buildRow;
  auto& close = layout::button(listObject, "CloseButton", " ");
  list.closeText = labelOf(close);
  close.addClickListener([] { FlowGraph::fireGlobalBack(); });

  auto& questionObject = layout::screen(canvas, "BlasterQuestion", true);
  auto& question = questionObject.addComponent<SyncBlasterWaitView>();
  question.header = &layout::text(questionObject, "Header");
  question.text = &layout::text(questionObject, "Text");
  auto& no = layout::button(questionObject, "NoButton", " ");
  question.noText = labelOf(no);
  auto& have = layout::button(questionObject, "HaveBlasterButton", " ");
  question.haveBlasterText = labelOf(have);
  // The listeners run after this function has returned, so they capture the component's address by
  // value.
  SyncBlasterWaitView* asked = &question;
  // No blaster at hand: the wait screen. One at hand: try again, with the directions shown
  // while the host waits for the tag.
  no.addClickListener([asked] {
    asked->userHasBlaster(true);
    asked->navigateToView(SyncBlasterHangView::NODE);
  });
  have.addClickListener([asked] {
    asked->userHasBlaster(false);
    // The question is left before the sync starts, so that going back can't close a screen the new
    // attempt opens.
    asked->backNavigation();
    asked->startSync();
  });

  auto& helpObject = layout::screen(canvas, "BlasterDirections", true);
  auto& help = helpObject.addComponent<SyncBlasterHelpView>();
  layout::text(helpObject, "Header", "?");
  help.text = &layout::text(helpObject, "Text");
  auto& helpClose = layout::button(helpObject, "CloseButton", " ");
  help.closeText = labelOf(helpClose);
  helpClose.addClickListener([] { FlowGraph::fireGlobalBack(); });

  auto& hangObject = layout::screen(canvas, "BlasterWait", true);
  auto& hang = hangObject.addComponent<SyncBlasterHangView>();
  hang.header = &layout::text(hangObject, "Header");
  hang.text = &layout::text(hangObject, "Text");
  auto& addPlayer = layout::button(hangObject, "AddPlayerButton", " ");
  hang.addPlayerText = labelOf(addPlayer);
  auto& lab = layout::button(hangObject, "LabButton", " ");
  hang.labText = labelOf(lab);
  auto& hangClose = layout::button(hangObject, "CloseButton");
  SyncBlasterHangView* waiting = &hang;
  // Both buttons call editPlayer before going back; its argument, false here and true for the Lab
  // button, is what tells them apart.
  addPlayer.addClickListener([waiting] {
    waiting->editPlayer(false);
    waiting->backNavigation();
  });
  lab.addClickListener([waiting] {
    waiting->editPlayer(true);
    waiting->backNavigation();
  });
  hangClose.addClickListener([] { FlowGraph::fireGlobalBack(); });

  // Each node ties a view's name to its screen object. The question's jump to the wait screen goes
  // by such a name.
  flow.addNode(SyncBlasterView::NODE, {&listObject}, true);
  flow.addNode(SyncBlasterWaitView::NODE, {&questionObject}, true);
  flow.addNode(SyncBlasterHelpView::NODE, {&helpObject}, true);
  flow.addNode(SyncBlasterHangView::NODE, {&hangObject}, true);
}

}  // namespace

ViewsGroup blasterSyncViewsGroup() {
  ViewsGroup group;
  // These are the same four names the builder adds as nodes, so a screen added to one list belongs
  // in the other too.
  group.nodesContained = {SyncBlasterView::NODE, SyncBlasterWaitView::NODE, SyncBlasterHelpView::NODE,
                          SyncBlasterHangView::NODE};
  group.groupAsset = "Views/BlasterSync";
  // The builder is stored here, not run; it needs the canvas and flow graph its caller passes in.
  group.build = build;
  return group;
}

}  // namespace corvane::game
