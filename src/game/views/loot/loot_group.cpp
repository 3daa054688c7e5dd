/*
 * Builds the object trees of the loot screens and connects their buttons, views and flow graph
 * nodes. The detail and confirmation come first because the loot screen and its pages keep
 * pointers to them. Views refer to their widgets by plain pointers, which stay valid only as long
 * as those objects live. No position or colour is set here: the layout code finds the objects
 * later by the names used here, so a renamed object loses its placement.
 */
#include "game/views/loot/loot_group.h"

#include "engine/ui/lists.h"
#include "game/views/framework/scroll_snap_manager.h"
#include "game/views/layout.h"
#include "game/views/loot/loot_views.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// Gives null for a button built without a label, because layout::button then adds no "Text" child.
engine::ui::Text* labelOf(engine::ui::Button& button) {
  auto* label = button.gameObject().find("Text");
  return label ? label->getComponent<engine::ui::Text>() : nullptr;
}

// Uses the flow graph's global back and names no target, so one listener serves the loot screen
// and all its pop-ups.
void goesBack(engine::ui::Button& button) {
  button.addClickListener([] { FlowGraph::fireGlobalBack(); });
}

LootCell& buildCell(GameObject& parent) {
  auto& object = parent.addChild("LootCell");
  auto& cell = object.addComponent<LootCell>();
  // The detector sits on the outer object and the button on a child, because LootCell::init routes
  // the button's taps through the detector.
  cell.scrollDetector = &object.addComponent<ScrollDetector>();
  cell.cellButton = &layout::button(object, "CellButton");
  auto& face = cell.cellButton->gameObject();
  cell.icon = &layout::image(face, "Icon");
  // A plain object with no widget of its own: the layout draws the lock on it, and LootCell::init
  // destroys it for an earned loot.
  cell.lockIcon = &face.addChild("LockIcon");
  return cell;
}

// Makes both the sample panel kept on the detail and, as makeIconPanel, the panels that detailInfo
// puts in the carousel.
engine::Image& buildIconPanel(GameObject& parent) { return layout::image(parent, "IconPanel"); }

// A page of the carousel, with the tabs that move between the pages.
template <class Page>
Page& buildPage(GameObject& pages, const char* name, LootView& main, LootDetailView& detail) {
  auto& object = pages.addChild(name);
  auto& page = object.addComponent<Page>();
  auto& outsideTab = layout::button(object, "OutsideTab");
  // The tab is built without a label and gets its "Text" child here, since the page needs the text
  // widget and layout::button returns only the button.
  page.outsideTitle = &layout::text(outsideTab.gameObject(), "Text");
  auto& insideTab = layout::button(object, "InsideTab");
  page.insideTitle = &layout::text(insideTab.gameObject(), "Text");
  LootView* screen = &main;
  // 0 and 1 are carousel positions, so they depend on buildLoot adding the outside page before the
  // inside one.
  outsideTab.addClickListener([screen] { screen->moveToWidget(0); });
  insideTab.addClickListener([screen] { screen->moveToWidget(1); });
  page.lootTitle = &layout::text(object, "Title");
  page.scrollRect = &object.addChild("Scroll");
  page.gridContainer = &page.scrollRect->addChild("Grid");
  // The template keyword is required because the type of page depends on Page; without it the
  // compiler reads the < as a comparison.
  page.scrollRect->template addComponent<engine::ui::ScrollList>().content = page.gridContainer;
  // This sample cell lies beside the grid, not in it. Loot::screenStart hides it, and clearing the
  // grid leaves it in place.
  page.lootCell = &buildCell(object).gameObject();
  page.makeCell = buildCell;
  page.mainView = &main;
  page.detailView = &detail;
  return page;
}

LootDetailView& buildDetail(GameObject& canvas) {
  auto& object = layout::screen(canvas, "LootDetail", true);
  auto& view = object.addComponent<LootDetailView>();
  auto& icons = object.addChild("Icons");
  auto& carousel = icons.addComponent<engine::ui::Carousel>();
  carousel.content = &icons.addChild("Panels");
  // The snap manager shares the carousel's object because LootDetailView::screenStart looks for it
  // there and would add another if it found none.
  auto& snap = icons.addComponent<ScrollSnapManager>();
  snap.carousel = &carousel;
  view.pageIndicator = &object.addChild("PageIndicator");
  snap.dots = &view.pageIndicator->addComponent<engine::ui::ToggleGroup>();
  view.scrollView = &carousel;
  // A sample outside the carousel, hidden once the view starts.
  view.lootIcon = &buildIconPanel(object).gameObject();
  view.makeIconPanel = buildIconPanel;
  view.lootName = &layout::text(object, "Name");
  view.description = &layout::text(object, "Description");
  view.rewardDescription = &layout::text(object, "Reward");
  view.divider = &object.addChild("Divider");
  view.foundDateObject = &object.addChild("FoundDate");
  view.foundDate = &layout::text(*view.foundDateObject, "Text");
  // The single space counts as a label, so the "Text" child exists and labelOf can return it. The
  // real words are set when the view localizes itself.
  auto& close = layout::button(object, "CloseButton", " ");
  goesBack(close);
  view.closeText = labelOf(close);
  return view;
}

LootConfirmationView& buildConfirmation(GameObject& canvas) {
  auto& object = layout::screen(canvas, "LootConfirmation", true);
  auto& view = object.addComponent<LootConfirmationView>();
  view.lootTitle = &layout::text(object, "Title");
  view.lootIcon = &layout::image(object, "Icon");
  view.lootDetail = &layout::text(object, "Detail");
  auto& close = layout::button(object, "CloseButton", " ");
  goesBack(close);
  view.closeText = labelOf(close);
  return view;
}

LootHelpView& buildHelp(GameObject& canvas) {
  auto& object = layout::screen(canvas, "LootHelp", true);
  auto& view = object.addComponent<LootHelpView>();
  view.header = &layout::text(object, "Header");
  view.icon = &layout::image(object, "Icon");
  view.text = &layout::text(object, "Text");
  auto& close = layout::button(object, "CloseButton", " ");
  goesBack(close);
  view.closeText = labelOf(close);
  return view;
}

LootView& buildLoot(GameObject& canvas, LootDetailView& detail, LootConfirmationView& confirmation) {
  auto& object = layout::screen(canvas, "Loot");
  auto& view = object.addComponent<LootView>();
  auto& header = object.addChild("Header");
  view.header = &layout::text(header, "Title");
  view.headerSubtitle = &layout::text(header, "Subtitle");
  view.avatarBackground = &layout::image(header, "AvatarBackground");
  view.avatarForeground = &layout::image(header, "AvatarForeground");
  LootView* screen = &view;
  layout::button(object, "HelpButton").addClickListener([screen] { screen->navigateToView(LootHelpView::NODE); });
  goesBack(layout::button(object, "BackButton"));

  auto& pages = object.addChild("Pages");
  auto& carousel = pages.addComponent<engine::ui::Carousel>();
  carousel.content = &pages.addChild("Content");
  view.scrollRect = &carousel;
  // The order of these two lines sets the page numbers: outside is 0, inside is 1, as moveToWidget
  // and the tabs expect.
  view.outsideView = &buildPage<LootWidget1>(*carousel.content, "Outside", view, detail);
  view.insideView = &buildPage<LootWidget2>(*carousel.content, "Inside", view, detail);
  view.confirmationView = &confirmation;

  auto& collect = layout::button(object, "CollectButton", " ");
  view.scanButtonTitle = labelOf(collect);
  // A press during a running scan starts a second routine, which ends at once on the view's
  // scanning_ flag.
  collect.addClickListener([screen] { screen->startRoutine(screen->startNFCScan()); });
  return view;
}

void build(GameObject& canvas, FlowGraph& flow) {
  auto& detail = buildDetail(canvas);
  auto& confirmation = buildConfirmation(canvas);
  auto& help = buildHelp(canvas);
  auto& loot = buildLoot(canvas, detail, confirmation);

  // The loot screen belongs to the home tab: the footer stays under it when the home group has
  // placed it.
  std::vector<GameObject*> shows{&loot.gameObject()};
  // Looked up once, while building: a footer added to the canvas later does not join this node.
  if (GameObject* footer = canvas.find(GameViewScript::FOOTER_OBJECT_NAME)) shows.push_back(footer);
  flow.addNode(LootView::NODE, shows);
  // The last argument is true for the same three screens that were built with overlay = true.
  flow.addNode(LootDetailView::NODE, {&detail.gameObject()}, true);
  flow.addNode(LootConfirmationView::NODE, {&confirmation.gameObject()}, true);
  flow.addNode(LootHelpView::NODE, {&help.gameObject()}, true);
}

}  // namespace

ViewsGroup lootViewsGroup() {
  ViewsGroup group;
  // Names the same four nodes that build registers; a node added to one belongs in the other.
  group.nodesContained = {LootView::NODE, LootDetailView::NODE, LootConfirmationView::NODE, LootHelpView::NODE};
  group.groupAsset = "Views/Loot";
  group.build = build;
  return group;
}

}  // namespace corvane::game
