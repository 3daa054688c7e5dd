/*
 * Creates the missions screens as object trees, hands each view pointers to its widgets and
 * registers the screens as flow nodes. The pop-ups are built before the list because the list
 * keeps pointers to the detail and the secret view. Cells, icon panels and page dots come from
 * builder functions that the views also receive, so later ones have the same structure as the
 * first. Nothing is placed or coloured here: layoutMissionsGroup does that afterwards and finds
 * the objects by the names given here, so a renamed object must be renamed there too.
 */
#include "game/views/missions/missions_group.h"

#include "engine/ui/lists.h"
#include "game/views/framework/scroll_snap_manager.h"
#include "game/views/layout.h"
#include "game/views/missions/missions_view.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// The help button, the flow node and the group's node list all use this name and must agree. The
// pop-up's object name in build is a separate literal, the one the layout looks up.
constexpr const char* HELP_NODE = "MissionsHelp";

// Builds one row and serves both as the template, called once in build, and as the list's
// makeCell. Everything visible hangs under the button's object, not under the cell, and missionRow
// searches for it there.
Mission& buildCell(GameObject& parent) {
  auto& object = parent.addChild("MissionCell");
  auto& cell = object.addComponent<Mission>();
  cell.detector = &object.addComponent<ScrollDetector>();
  cell.cellButton = &layout::button(object, "CellButton");
  auto& face = cell.cellButton->gameObject();
  cell.missionName = &layout::text(face, "Name");
  cell.lockedOverlay = &face.addChild("LockedOverlay");
  cell.lockIcon = &face.addChild("LockIcon");
  auto& badge = face.addChild("Badge").addComponent<Notification>();
  badge.icon = &badge.gameObject().addChild("Icon");
  badge.setNotify(false);
  cell.notification = &badge;
  return cell;
}

GameObject& buildIconPanel(GameObject& content) {
  auto& panel = content.addChild("MissionIcon");
  layout::image(panel, "Image");
  return panel;
}

// Selected starts inactive, so a new dot is unmarked until something turns it on.
GameObject& buildPageDot(GameObject& pagination) {
  auto& dot = pagination.addChild("Page");
  auto& background = dot.addChild("Background");
  background.addChild("Selected").setActive(false);
  return dot;
}

engine::ui::Text* labelOf(engine::ui::Button& button) {
  auto* label = button.gameObject().find("Text");
  return label ? label->getComponent<engine::ui::Text>() : nullptr;
}

// Builds what the three pop-ups share: a screen object, its view and a close button that goes back
// in the flow. The object and the button's label come back through the reference parameters; the
// caller must still store the label in the view, and it is null if the button has no Text child.
template <class V>
V& popup(GameObject& canvas, const std::string& name, GameObject*& object, engine::ui::Text*& closeText) {
  object = &layout::screen(canvas, name, true);
  auto& view = object->addComponent<V>();
  auto& close = layout::button(*object, "CloseButton", " ");
  close.addClickListener([] { FlowGraph::fireGlobalBack(); });
  closeText = labelOf(close);
  return view;
}

void build(GameObject& canvas, FlowGraph& flow) {
  GameObject* detailObject = nullptr;
  engine::ui::Text* detailClose = nullptr;
  auto& detail = popup<MissionDetailView>(canvas, "MissionDetail", detailObject, detailClose);
  detail.closeText = detailClose;
  detail.missionHeaderImage = &layout::image(*detailObject, "HeaderImage");
  detail.missionName = &layout::text(*detailObject, "Name");
  detail.missionDescription = &layout::text(*detailObject, "Description");
  detail.rewardDescription = &layout::text(*detailObject, "Reward");
  detail.missionAttemps = &layout::text(*detailObject, "Attempts");
  detail.missionCompletions = &layout::text(*detailObject, "Completions");
  auto& icons = detailObject->addChild("Icons");
  // Pages is the carousel's content and Pagination its sibling, so the dots stay put while the
  // pages scroll.
  auto& carousel = icons.addComponent<engine::ui::Carousel>();
  carousel.content = &icons.addChild("Pages");
  icons.addComponent<ScrollSnapManager>().carousel = &carousel;
  detail.scrollView = &carousel;
  detail.pageIndicator = &icons.addChild("Pagination");
  // The template panel hangs under the pop-up itself, not under Pages, so it does not count as a
  // page of the carousel.
  detail.missionIcon = &buildIconPanel(*detailObject);
  detail.makeIconPanel = buildIconPanel;
  detail.makePageDot = buildPageDot;
  // The context button acts, then closes the detail: its texts are those of before the action.
  auto& context = layout::button(*detailObject, "ContextButton", " ");
  detail.contextButton = &context;
  detail.missionAction = labelOf(context);
  context.addClickListener([] { FlowGraph::fireGlobalBack(); });

  GameObject* secretObject = nullptr;
  engine::ui::Text* secretClose = nullptr;
  auto& secret = popup<SecretMissionView>(canvas, "SecretMission", secretObject, secretClose);
  secret.closeText = secretClose;
  secret.missionName = &layout::text(*secretObject, "Name");
  secret.missionDescription = &layout::text(*secretObject, "Description");
  // The view gets no pointer to this image; only the layout looks it up, by name.
  layout::image(*secretObject, "LockIcon");

  GameObject* helpObject = nullptr;
  engine::ui::Text* helpClose = nullptr;
  auto& help = popup<MissionHelpView>(canvas, "MissionsHelp", helpObject, helpClose);
  help.closeText = helpClose;
  help.header = &layout::text(*helpObject, "Header");
  help.text = &layout::text(*helpObject, "Text");

  auto& listObject = layout::screen(canvas, "Missions");
  auto& list = listObject.addComponent<MissionsView>();
  list.header = &layout::text(listObject, "Header");
  list.headerSubtitle = &layout::text(listObject, "HeaderSubtitle");
  list.avatarBackground = &layout::image(listObject, "AvatarBackground");
  list.avatarForeground = &layout::image(listObject, "AvatarForeground");
  auto& active = listObject.addChild("ActiveMission");
  list.activeMissionHeader = &layout::text(active, "ActiveHeader");
  list.activeMissionName = &layout::text(active, "ActiveName");
  list.activeMissionDescription = &layout::text(active, "ActiveDescription");
  list.scrollRect = &listObject.addChild("Scroll");
  list.listContainer = &list.scrollRect->addChild("List");
  list.scrollRect->addComponent<engine::ui::ScrollList>().content = list.listContainer;
  // The template row is a child of the screen, outside List, so it is not one of the list's rows.
  list.missionCell = &buildCell(listObject).gameObject();
  list.makeCell = buildCell;
  list.detailView = &detail;
  list.secretView = &secret;
  // Capturing the reference binds to the component itself, not to a local of build, so the
  // listener stays valid after build returns for as long as the component lives.
  layout::button(listObject, "HelpButton").addClickListener([&list] { list.navigateToView(HELP_NODE); });
  layout::button(listObject, "BackButton").addClickListener([] { FlowGraph::fireGlobalBack(); });

  // The footer belongs to the home group, placed before any other.
  std::vector<GameObject*> shows{&listObject};
  if (auto* footer = canvas.find(GameViewScript::FOOTER_OBJECT_NAME)) shows.push_back(footer);
  flow.addNode(MissionsView::NODE, shows);
  flow.addNode(MissionDetailView::NODE, {detailObject}, true);
  flow.addNode(SecretMissionView::NODE, {secretObject}, true);
  flow.addNode(HELP_NODE, {helpObject}, true);
}

}  // namespace

// Only describes the group: build is stored here, not called. The node names must match those that
// build adds to the flow.
ViewsGroup missionsViewsGroup() {
  ViewsGroup group;
  group.nodesContained = {MissionsView::NODE, MissionDetailView::NODE, SecretMissionView::NODE, HELP_NODE};
  group.groupAsset = "Views/Missions";
  group.build = build;
  return group;
}

}  // namespace corvane::game
