/*
 * Builds the trophies list with its detail and help pop-ups, fills the views' widget fields and
 * registers the three flow nodes. The detail is made before the list because the list view keeps a
 * pointer to it and fills it on a tap. Object names serve the layout's lookups, while node names
 * serve navigation, and the two differ: the object "TrophyDetail" is shown by the node
 * "BadgesDetails".
 */
#include "game/views/trophies/trophies_group.h"

#include "engine/ui/lists.h"
#include "game/views/layout.h"
#include "game/views/trophies/trophies_view.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// TrophiesHelpView has no NODE constant of its own, so the help listener, the node and the group's
// list all take the name from here.
constexpr const char* HELP_NODE = "BadgesHelp";

// Everything visible hangs under the button, and the layout reaches it through "CellButton". The
// two lock parts are plain objects because TrophyCell::Init destroys them on an earned row.
TrophyCell& buildRow(GameObject& parent) {
  auto& object = parent.addChild("TrophyCell");
  auto& cell = object.addComponent<TrophyCell>();
  cell.detector = &object.addComponent<ScrollDetector>();
  cell.cellButton = &layout::button(object, "CellButton");
  auto& face = cell.cellButton->gameObject();
  cell.icon = &layout::image(face, "Icon");
  cell.trophyName = &layout::text(face, "Name");
  cell.description = &layout::text(face, "Description");
  cell.lockOverlay = &face.addChild("LockOverlay");
  cell.lockIcon = &face.addChild("LockIcon");
  return cell;
}

void build(GameObject& canvas, FlowGraph& flow) {
  auto& detailObject = layout::screen(canvas, "TrophyDetail", true);
  auto& detail = detailObject.addComponent<TrophyDetailView>();
  detail.trophyIcon = &layout::image(detailObject, "Icon");
  detail.trophyName = &layout::text(detailObject, "Name");
  detail.description = &layout::text(detailObject, "Description");
  detail.foundDate = &layout::text(detailObject, "FoundDate");
  auto& close = layout::button(detailObject, "CloseButton");
  detail.closeText = &layout::text(close.gameObject(), "Text");
  close.addClickListener([] { FlowGraph::fireGlobalBack(); });

  auto& helpObject = layout::screen(canvas, "TrophiesHelp", true);
  auto& help = helpObject.addComponent<TrophiesHelpView>();
  help.header = &layout::text(helpObject, "Header");
  help.icon = &layout::image(helpObject, "Icon");
  help.text = &layout::text(helpObject, "Text");
  auto& helpClose = layout::button(helpObject, "CloseButton");
  help.closeText = &layout::text(helpClose.gameObject(), "Text");
  helpClose.addClickListener([] { FlowGraph::fireGlobalBack(); });

  auto& listObject = layout::screen(canvas, "Trophies");
  auto& list = listObject.addComponent<TrophiesView>();
  list.header = &layout::text(listObject, "Header");
  list.headerSubtitle = &layout::text(listObject, "HeaderSubtitle");
  list.title = &layout::text(listObject, "Title");
  list.avatarBackground = &layout::image(listObject, "AvatarBackground");
  list.avatarForeground = &layout::image(listObject, "AvatarForeground");
  list.scrollRect = &listObject.addChild("Scroll");
  list.listContainer = &list.scrollRect->addChild("List");
  list.scrollRect->addComponent<engine::ui::ScrollList>().content = list.listContainer;
  // Kept outside the list container, so that clearing the rows leaves the template in place.
  list.trophyCell = &buildRow(listObject).gameObject();
  list.makeCell = buildRow;
  list.detailView = &detail;
  // The capture refers to the component, not to a local object, so it holds after build returns
  // for as long as the view lives.
  layout::button(listObject, "HelpButton").addClickListener([&list] { list.navigateToView(HELP_NODE); });

  // The footer belongs to the home group, placed before any other.
  std::vector<GameObject*> shows{&listObject};
  // When no footer is on the canvas yet, the node shows the list alone, so the order in which
  // groups are built matters.
  if (auto* footer = canvas.find(GameViewScript::FOOTER_OBJECT_NAME)) shows.push_back(footer);
  flow.addNode(TrophiesView::NODE, shows);
  flow.addNode(TrophyDetailView::NODE, {&detailObject}, true);
  flow.addNode(HELP_NODE, {&helpObject}, true);
}

}  // namespace

ViewsGroup trophiesViewsGroup() {
  ViewsGroup group;
  // Has to name the same three nodes that build adds.
  group.nodesContained = {TrophiesView::NODE, TrophyDetailView::NODE, HELP_NODE};
  group.groupAsset = "Views/Trophies";
  group.build = build;
  return group;
}

}  // namespace corvane::game
