/*
 * Builds the Lab's screens under a canvas and registers the flow nodes that show them.
 * labViewsGroup() describes the group and carries build(), which works in three steps: make every
 * screen, link the views to one another, then add the nodes. The builders for cells and skin
 * panels serve twice, once for the template object and again as the function a view calls to make
 * more of them. Links and click listeners hold plain pointers to components, so they rely on those
 * objects living as long as they are used. A new node has to be added both in build() and in the
 * group's node list.
 */
#include "game/views/lab/lab_group.h"

#include "engine/ui/lists.h"
#include "game/views/framework/scroll_snap_manager.h"
#include "game/views/lab/blaster_element_cell.h"
#include "game/views/lab/elementals_view.h"
#include "game/views/lab/lab_help_views.h"
#include "game/views/lab/lab_main_view.h"
#include "game/views/lab/perks_view.h"
#include "game/views/lab/skin_button.h"
#include "game/views/lab/standard_launcher_detail_view.h"
#include "game/views/lab/standard_launcher_no_skin_detail_view.h"
#include "game/views/lab/standard_launchers_view.h"
#include "game/views/lab/ultimate_blasters_view.h"
#include "game/views/layout.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// These are flow node names, which differ from the names of the screen objects: node
// "LabStandardLauncher", for instance, shows the object "StandardLaunchers".
constexpr const char* LAB_NODE = "Lab";
constexpr const char* LIST_NODE = "LabStandardLauncher";
constexpr const char* SKIN_DETAIL_NODE = StandardLaunchersView::SKIN_DETAIL_NODE;
constexpr const char* NO_SKIN_DETAIL_NODE = StandardLaunchersView::NO_SKIN_DETAIL_NODE;
constexpr const char* LAB_HELP_NODE = "LabHelp";
constexpr const char* LIST_HELP_NODE = "LabStandardLauncherHelp";
constexpr const char* ULTIMATE_NODE = "LabUltimateBlasts";
constexpr const char* ULTIMATE_DETAIL_NODE = UltimateBlastersView::DETAIL_NODE;
constexpr const char* ULTIMATE_HELP_NODE = "LabUltimateBlastsHelp";
constexpr const char* ELEMENTAL_NODE = "LabElementalBlasts";
// The view navigates with this same constant, so the node registered here and the node it opens
// cannot drift apart.
constexpr const char* ELEMENTAL_DETAIL_NODE = ElementalsView::DETAIL_NODE;
constexpr const char* ELEMENTAL_HELP_NODE = "LabElementalBlastsHelp";
constexpr const char* PERKS_NODE = "LabPerks";
constexpr const char* PERK_DETAIL_NODE = PerksView::DETAIL_NODE;
constexpr const char* PERKS_HELP_NODE = "LabPerksHelp";

// A tapped tile glows in the Lab's amber.
constexpr uint32_t TILE_TAPPED_COLOUR = 0xF5D3A8FFu;

// Finds the text below the button by the child name "Text". Gives null when there is no such child
// or it carries no text component.
engine::ui::Text* labelOf(engine::ui::Button& button) {
  auto* label = button.gameObject().find("Text");
  return label ? label->getComponent<engine::ui::Text>() : nullptr;
}

// Fires a global back and captures nothing, so the same listener suits any screen.
void goesBack(engine::ui::Button& button) {
  button.addClickListener([] { FlowGraph::fireGlobalBack(); });
}

template <class V>
void opens(engine::ui::Button& button, V& screen, const char* node) {
  // The listener keeps the view's address and the node's character pointer, not copies. The view
  // must outlive the button's use, and the node name must be a lasting string such as the
  // constants above.
  V* from = &screen;
  button.addClickListener([from, node] { from->navigateToView(node); });
}

// Makes an empty cell; BlasterElementCell::Init() gives it its content later. The launcher,
// ultimate, elemental and perk lists all use this one layout.
BlasterElementCell& buildLauncherCell(GameObject& parent) {
  auto& object = parent.addChild("LauncherCell");
  auto& cell = object.addComponent<BlasterElementCell>();
  // Init() connects the tap handler only when both this detector and the button below are set;
  // without either one the cell would not respond.
  cell.scrollDetector = &object.addComponent<ScrollDetector>();
  cell.audioSource = &object.addComponent<engine::AudioSource>();
  cell.cellButton = &layout::button(object, "CellButton");
  // Everything visible hangs below the button, while the detector and the audio source sit on the
  // cell's outer object.
  auto& face = cell.cellButton->gameObject();
  cell.icon = &layout::image(face, "Icon");
  cell.title = &layout::text(face, "Title");
  cell.description = &layout::text(face, "Description");
  cell.toggle = &layout::toggle(face, "SelectedMark");
  // Every cell starts with both lock objects; Init() destroys them when the item is earned.
  cell.lockOverlay = &face.addChild("LockOverlay");
  cell.lockIcon = &face.addChild("LockIcon");
  auto& badge = face.addChild("Badge").addComponent<Notification>();
  badge.icon = &badge.gameObject().addChild("Icon");
  // Starts switched off, as Init() only ever turns the badge on, for an earned item not yet
  // viewed.
  badge.setNotify(false);
  cell.notification = &badge;
  return cell;
}

// Makes a panel with all its layers present. No starting state is set for the overlay, the lock or
// the highlight, so whoever fills the panel has to set them.
SkinButton& buildSkinPanel(GameObject& parent) {
  auto& object = parent.addChild("SkinCell");
  auto& panel = object.addComponent<SkinButton>();
  panel.skinImage = &layout::image(object, "SkinImage");
  panel.darkOverlayObject = &object.addChild("DarkOverlay");
  panel.lockIcon = &object.addChild("LockIcon");
  panel.highlightObject = &object.addChild("Highlight");
  panel.skinName = &layout::text(object, "SkinName");
  return panel;
}

// The title, subtitle and active player's avatar that the Lab's screens share.
template <class View>
void buildHeader(GameObject& screen, View& view) {
  // Works for any view type with these four members; one that lacks a member fails to compile.
  auto& header = screen.addChild("Header");
  view.header = &layout::text(header, "Title");
  view.headerSubtitle = &layout::text(header, "Subtitle");
  view.avatarBackground = &layout::image(header, "AvatarBackground");
  view.avatarForeground = &layout::image(header, "AvatarForeground");
}

LabMainView& buildLab(GameObject& canvas) {
  auto& object = layout::screen(canvas, "Lab");
  auto& view = object.addComponent<LabMainView>();
  buildHeader(object, view);
  opens(layout::button(object, "HelpButton"), view, LAB_HELP_NODE);
  goesBack(layout::button(object, "BackButton"));

  // Holds the addresses of the view's fields, so that a single loop can build each tile and store
  // its widgets. A further tile needs just one more row in the table.
  struct TileSlots {
    const char* name;
    engine::ui::Button** button;
    engine::ui::Text** title;
    engine::Image** icon;
  };
  const TileSlots tiles[] = {
      {"ElementalButton", &view.elementalButton, &view.elementalTitle, &view.elementalIcon},
      {"StandardButton", &view.standardButton, &view.standardTitle, &view.standardIcon},
      {"UltimateButton", &view.ultimateButton, &view.ultimateTitle, &view.ultimateIcon},
      {"PerkButton", &view.perkButton, &view.perkTitle, &view.perkIcon},
  };
  // The tiles become children of the grid in table order: elemental, standard, ultimate, perk. The
  // two dots follow after them.
  auto& grid = object.addChild("Tiles");
  for (const auto& tile : tiles) {
    auto& button = layout::button(grid, tile.name);
    // The animator sits on the button's own object and is given the Face image made below it as
    // the one to colour.
    auto& animator = button.gameObject().addComponent<TileColourAnimator>();
    animator.face = &layout::image(button.gameObject(), "Face");
    animator.tappedColour = TILE_TAPPED_COLOUR;
    *tile.button = &button;
    *tile.icon = &layout::image(button.gameObject(), "Icon");
    *tile.title = &layout::text(button.gameObject(), "Title");
  }
  view.blastsDot = &layout::image(grid, "BlastsDot");
  view.launcherDot = &layout::image(grid, "LauncherDot");

  auto& specs = object.addChild("Specs");
  view.specsHeader = &layout::text(specs, "SpecsHeader");
  view.defaultSpecTitle = &layout::text(specs, "DefaultSpecTitle");
  // Icon, title and subtitle are placed below this button, so they belong to the tappable area's
  // object and not to the Specs object directly.
  auto& specsButton = layout::button(specs, "SpecButton");
  view.specButton = &specsButton;
  view.specIcon = &layout::image(specsButton.gameObject(), "SpecIcon");
  view.specTitle = &layout::text(specsButton.gameObject(), "SpecTitle");
  view.specSubtitle = &layout::text(specsButton.gameObject(), "SpecSubtitle");
  auto& instructions = layout::button(specs, "InstructionsButton");
  // A second way to the same help node as the help button at the top of the screen.
  opens(instructions, view, LAB_HELP_NODE);
  view.instructionsButton = &instructions.gameObject();
  return view;
}

StandardLaunchersView& buildLauncherList(GameObject& canvas) {
  auto& object = layout::screen(canvas, "StandardLaunchers");
  auto& view = object.addComponent<StandardLaunchersView>();
  buildHeader(object, view);
  opens(layout::button(object, "HelpButton"), view, LIST_HELP_NODE);
  goesBack(layout::button(object, "BackButton"));
  view.scrollRect = &object.addChild("Scroll");
  view.listContainer = &view.scrollRect->addChild("List");
  // The scrolling component sits on the outer object and moves the inner List, so rows have to be
  // added to the List and not to the Scroll object.
  view.scrollRect->addComponent<engine::ui::ScrollList>().content = view.listContainer;
  // The template is a child of the screen, outside the List, so it is not one of the rows.
  view.launcherCell = &buildLauncherCell(object).gameObject();
  // The same function that made the template makes the rows, so a change to the cell's layout
  // reaches both.
  view.makeCell = buildLauncherCell;
  return view;
}

StandardLauncherDetailView& buildSkinDetail(GameObject& canvas) {
  // The last argument goes together with the last one of flow.addNode(): the detail and help
  // screens pass true in both places, the Lab's main screen and its lists in neither.
  auto& object = layout::screen(canvas, "SkinDetails", true);
  auto& view = object.addComponent<StandardLauncherDetailView>();
  view.header = &layout::text(object, "Header");
  view.icon = &layout::image(object, "Icon");
  view.launcherName = &layout::text(object, "LauncherName");
  view.description = &layout::text(object, "Description");
  view.skinsHeader = &layout::text(object, "SkinsHeader");

  auto& skins = object.addChild("Skins");
  // The carousel and its snap manager share the Skins object; the pages, the dots and both arrow
  // buttons are children of it.
  auto& carousel = skins.addComponent<engine::ui::Carousel>();
  carousel.content = &skins.addChild("Pages");
  auto& snap = skins.addComponent<ScrollSnapManager>();
  snap.carousel = &carousel;
  snap.dots = &skins.addChild("Dots").addComponent<engine::ui::ToggleGroup>();
  auto& previous = layout::button(skins, "PreviousButton");
  auto& next = layout::button(skins, "NextButton");
  // The listeners copy this pointer instead of capturing the local reference.
  engine::ui::Carousel* pages = &carousel;
  previous.addClickListener([pages] { pages->previous(); });
  next.addClickListener([pages] { pages->next(); });
  snap.previousButton = &previous.gameObject();
  snap.nextButton = &next.gameObject();
  // Despite the field's name, it receives the carousel itself and not a scroll bar.
  view.skinsScrollBar = &carousel;
  view.skinsCell = &buildSkinPanel(object).gameObject();
  view.makeSkinPanel = buildSkinPanel;

  // The blank label is passed for buttons whose wording the view sets later; labelOf() then
  // fetches the text widget for it.
  auto& action = layout::button(object, "ActionButton", " ");
  action.gameObject().addComponent<engine::AudioSource>();
  // Unlike the detail for launchers without skins, no listener that goes back is added to the
  // action button here; only the cancel button gets one.
  view.actionButton = &action;
  view.actionText = labelOf(action);
  auto& cancel = layout::button(object, "CancelButton", " ");
  goesBack(cancel);
  view.cancelText = labelOf(cancel);
  return view;
}

StandardLauncherNoSkinDetailView& buildNoSkinDetail(GameObject& canvas) {
  auto& object = layout::screen(canvas, "LauncherDetails", true);
  auto& view = object.addComponent<StandardLauncherNoSkinDetailView>();
  view.header = &layout::text(object, "Header");
  view.icon = &layout::image(object, "Icon");
  view.launcherName = &layout::text(object, "LauncherName");
  view.description = &layout::text(object, "Description");
  auto& action = layout::button(object, "ActionButton", " ");
  action.gameObject().addComponent<engine::AudioSource>();
  StandardLauncherNoSkinDetailView* detail = &view;
  // The view is asked at each tap, not once at build time, since the answer may depend on the item
  // then shown. When it says no, the detail stays open.
  action.addClickListener([detail] {
    if (detail->actionCloses()) FlowGraph::fireGlobalBack();
  });
  view.actionButton = &action;
  view.actionText = labelOf(action);
  auto& cancel = layout::button(object, "CancelButton", " ");
  goesBack(cancel);
  // The view receives the button's object as well as its label, so it can act on the whole button
  // and not just on the wording.
  view.cancelObject = &cancel.gameObject();
  view.cancelText = labelOf(cancel);
  return view;
}

template <class V>
V& buildHelp(GameObject& canvas, const std::string& name) {
  // Builds any help screen whose view has header, text and closeText.
  auto& object = layout::screen(canvas, name, true);
  auto& view = object.addComponent<V>();
  view.header = &layout::text(object, "Header");
  // Decided at compile time: a view type without an icon member gets no Icon object at all, and
  // the line is not compiled for it.
  if constexpr (requires { view.icon; }) view.icon = &layout::image(object, "Icon");
  view.text = &layout::text(object, "Text");
  auto& close = layout::button(object, "CloseButton", " ");
  goesBack(close);
  view.closeText = labelOf(close);
  return view;
}

// The list screens of one category: header, help and back buttons, and a scrolling list of cells.
template <class View>
View& buildItemList(GameObject& canvas, const char* name, const char* helpNode, GameObject*& cellTemplate) {
  auto& object = layout::screen(canvas, name);
  auto& view = object.addComponent<View>();
  buildHeader(object, view);
  // The help node is a parameter, because it is the one navigation target in which the screens
  // built here differ.
  opens(layout::button(object, "HelpButton"), view, helpNode);
  goesBack(layout::button(object, "BackButton"));
  view.scrollRect = &object.addChild("Scroll");
  view.listContainer = &view.scrollRect->addChild("List");
  // The word template is required here: the type of scrollRect depends on the template parameter,
  // and without it the angle bracket would be read as a less-than sign.
  view.scrollRect->template addComponent<engine::ui::ScrollList>().content = view.listContainer;
  // Handed out through a reference because the views name their field differently: launcherCell
  // for the ultimates, elementalCell for the elementals.
  cellTemplate = &buildLauncherCell(object).gameObject();
  view.makeCell = buildLauncherCell;
  return view;
}

// Follows the layout of the launcher detail without skins, including the action button that may
// close the screen. A change to one probably belongs in the other too.
UltimateBlasterDetailView& buildUltimateDetail(GameObject& canvas) {
  auto& object = layout::screen(canvas, "UltimateBlasterDetails", true);
  auto& view = object.addComponent<UltimateBlasterDetailView>();
  view.header = &layout::text(object, "Header");
  view.icon = &layout::image(object, "Icon");
  view.launcherName = &layout::text(object, "LauncherName");
  view.description = &layout::text(object, "Description");
  auto& action = layout::button(object, "ActionButton", " ");
  action.gameObject().addComponent<engine::AudioSource>();
  UltimateBlasterDetailView* detail = &view;
  // As in that detail, going back depends on what the view answers at the moment of the tap.
  action.addClickListener([detail] {
    if (detail->actionCloses()) FlowGraph::fireGlobalBack();
  });
  view.actionButton = &action;
  view.actionText = labelOf(action);
  auto& cancel = layout::button(object, "CancelButton", " ");
  goesBack(cancel);
  view.cancelObject = &cancel.gameObject();
  view.cancelText = labelOf(cancel);
  return view;
}

ElementalDetailView& buildElementalDetail(GameObject& canvas) {
  auto& object = layout::screen(canvas, "ElementalDetails", true);
  auto& view = object.addComponent<ElementalDetailView>();
  view.icon = &layout::image(object, "Icon");
  view.elementalName = &layout::text(object, "ElementalName");
  view.description = &layout::text(object, "Description");
  auto& action = layout::button(object, "ActionButton", " ");
  // ElementalDetailView::screenStart() looks for the audio source on this very object; without it
  // an activation would make no sound.
  action.gameObject().addComponent<engine::AudioSource>();
  view.actionButton = &action;
  view.actionText = labelOf(action);
  auto& cancel = layout::button(object, "CancelButton", " ");
  // Only cancel goes back from here. A tap on the action runs what the view attaches in its own
  // screenStart().
  goesBack(cancel);
  view.cancelText = labelOf(cancel);
  return view;
}

// Arranged like a list cell: detector and audio source on the outer object, the visible parts
// below the button. It has a checkmark and no description or badge.
PerkSlot& buildPerkSlot(GameObject& parent, const std::string& name) {
  auto& object = parent.addChild(name);
  auto& slot = object.addComponent<PerkSlot>();
  slot.scrollDetector = &object.addComponent<ScrollDetector>();
  slot.audioSource = &object.addComponent<engine::AudioSource>();
  slot.uiButton = &layout::button(object, "SlotButton");
  auto& face = slot.uiButton->gameObject();
  slot.icon = &layout::image(face, "Icon");
  slot.title = &layout::text(face, "Title");
  slot.lockIcon = &face.addChild("LockIcon");
  slot.checkmarkIcon = &face.addChild("CheckmarkIcon");
  return slot;
}

PerksView& buildPerks(GameObject& canvas) {
  auto& object = layout::screen(canvas, "Perks");
  auto& view = object.addComponent<PerksView>();
  buildHeader(object, view);
  opens(layout::button(object, "HelpButton"), view, PERKS_HELP_NODE);
  goesBack(layout::button(object, "BackButton"));
  auto& slots = object.addChild("Slots");
  view.activePerksHeader = &layout::text(slots, "ActivePerksHeader");
  for (std::size_t i = 0; i < view.perkSlots.size(); ++i) {
    // The array's size decides how many slots are built. Names count from 1, so index 0 becomes
    // "PerkSlot1" and index 1 "PerkSlot2".
    view.perkSlots[i] = &buildPerkSlot(slots, "PerkSlot" + std::to_string(i + 1));
  }
  view.scrollRect = &object.addChild("Scroll");
  view.perksListContainer = &view.scrollRect->addChild("List");
  view.scrollRect->addComponent<engine::ui::ScrollList>().content = view.perksListContainer;
  // Perks reuse the launcher cell, so changing buildLauncherCell() changes this list as well.
  view.perksCell = &buildLauncherCell(object).gameObject();
  view.makeCell = buildLauncherCell;
  return view;
}

PerkDetailView& buildPerkDetail(GameObject& canvas) {
  auto& object = layout::screen(canvas, "PerkDetails", true);
  auto& view = object.addComponent<PerkDetailView>();
  view.icon = &layout::image(object, "Icon");
  view.perkName = &layout::text(object, "PerkName");
  view.description = &layout::text(object, "Description");
  auto& action = layout::button(object, "ActionButton", " ");
  action.gameObject().addComponent<engine::AudioSource>();
  // Switching a perk on or off, or closing a locked one's detail, returns to the perks, where a
  // refused switch is reported.
  goesBack(action);
  view.actionButton = &action;
  view.actionText = labelOf(action);
  auto& cancel = layout::button(object, "CancelButton", " ");
  goesBack(cancel);
  // Stored as an object in addition to the label, so the view can reach the whole cancel button.
  view.cancelButtonObject = &cancel.gameObject();
  view.cancelText = labelOf(cancel);
  return view;
}

void build(GameObject& canvas, FlowGraph& flow) {
  // All screens are made before any link is set, because the views point at each other in both
  // directions and each side must already exist.
  auto& lab = buildLab(canvas);
  auto& list = buildLauncherList(canvas);
  auto& skinDetail = buildSkinDetail(canvas);
  auto& noSkinDetail = buildNoSkinDetail(canvas);
  auto& labHelp = buildHelp<LabHelpView>(canvas, "LabHelp");
  auto& listHelp = buildHelp<StandardLaunchersHelpView>(canvas, "StandardLaunchersHelp");
  // Null until buildItemList() stores the template in it; the next lines then copy it into the
  // view's own field.
  GameObject* ultimateCell = nullptr;
  auto& ultimates = buildItemList<UltimateBlastersView>(canvas, "UltimateBlasters", ULTIMATE_HELP_NODE, ultimateCell);
  ultimates.launcherCell = ultimateCell;
  auto& ultimateDetail = buildUltimateDetail(canvas);
  auto& ultimateHelp = buildHelp<UltimateBlastersHelpView>(canvas, "UltimateBlastersHelp");
  GameObject* elementalCell = nullptr;
  auto& elementals = buildItemList<ElementalsView>(canvas, "Elementals", ELEMENTAL_HELP_NODE, elementalCell);
  elementals.elementalCell = elementalCell;
  auto& elementalDetail = buildElementalDetail(canvas);
  auto& elementalHelp = buildHelp<ElementalsHelpView>(canvas, "ElementalsHelp");
  auto& perks = buildPerks(canvas);
  auto& perkDetail = buildPerkDetail(canvas);
  auto& perksHelp = buildHelp<PerksHelpView>(canvas, "PerksHelp");

  // Lists get their detail views so they can fill them before opening, and details get their lists
  // so an action can report back.
  lab.standardLaunchersView = &list;
  list.standardLauncherDetailView = &skinDetail;
  list.standardLauncherNoSkinDetailView = &noSkinDetail;
  skinDetail.standardLaunchersView = &list;
  noSkinDetail.standardLaunchersView = &list;
  lab.ultimateBlastersView = &ultimates;
  lab.perksView = &perks;
  ultimates.ultimateBlasterDetailView = &ultimateDetail;
  ultimateDetail.ultimateBlastersView = &ultimates;
  // No link to the Lab's main view is set for the elementals: ElementalsView::screenStart()
  // searches the loaded scenes for it.
  elementals.elementalDetailView = &elementalDetail;
  elementalDetail.elementalsView = &elementals;
  perks.perkDetailView = &perkDetail;
  perkDetail.perksView = &perks;

  // The Lab belongs to the home tab: the footer stays under it when the home group has placed it.
  std::vector<GameObject*> labShows{&lab.gameObject()};
  std::vector<GameObject*> listShows{&list.gameObject()};
  std::vector<GameObject*> ultimateShows{&ultimates.gameObject()};
  std::vector<GameObject*> elementalShows{&elementals.gameObject()};
  std::vector<GameObject*> perksShows{&perks.gameObject()};
  // The footer is looked up once, while building. If it is not below the canvas by then, these
  // five nodes show their own screen alone; if it is, the Lab node, for example, shows two
  // objects.
  if (GameObject* footer = canvas.find(GameViewScript::FOOTER_OBJECT_NAME)) {
    // Has to come before the addNode() calls, which are handed these lists.
    for (auto* shows : {&labShows, &listShows, &ultimateShows, &elementalShows, &perksShows}) shows->push_back(footer);
  }
  flow.addNode(LAB_NODE, labShows);
  flow.addNode(LIST_NODE, listShows);
  // Detail and help nodes show just their own screen: the footer is not in their list, and the
  // last argument is true, as it was when the screen was made.
  flow.addNode(SKIN_DETAIL_NODE, {&skinDetail.gameObject()}, true);
  flow.addNode(NO_SKIN_DETAIL_NODE, {&noSkinDetail.gameObject()}, true);
  flow.addNode(LAB_HELP_NODE, {&labHelp.gameObject()}, true);
  flow.addNode(LIST_HELP_NODE, {&listHelp.gameObject()}, true);
  flow.addNode(ULTIMATE_NODE, ultimateShows);
  flow.addNode(ULTIMATE_DETAIL_NODE, {&ultimateDetail.gameObject()}, true);
  flow.addNode(ULTIMATE_HELP_NODE, {&ultimateHelp.gameObject()}, true);
  flow.addNode(ELEMENTAL_NODE, elementalShows);
  flow.addNode(ELEMENTAL_DETAIL_NODE, {&elementalDetail.gameObject()}, true);
  flow.addNode(ELEMENTAL_HELP_NODE, {&elementalHelp.gameObject()}, true);
  flow.addNode(PERKS_NODE, perksShows);
  flow.addNode(PERK_DETAIL_NODE, {&perkDetail.gameObject()}, true);
  flow.addNode(PERKS_HELP_NODE, {&perksHelp.gameObject()}, true);
}

}  // namespace

// Only describes the group. No object is made until build() is called with a canvas and a flow
// graph.
ViewsGroup labViewsGroup() {
  ViewsGroup group;
  // Names the same fifteen nodes that build() registers; the two lists have to be kept in step by
  // hand.
  group.nodesContained = {LAB_NODE,           LIST_NODE,        SKIN_DETAIL_NODE,      NO_SKIN_DETAIL_NODE,
                          LAB_HELP_NODE,      LIST_HELP_NODE,   ULTIMATE_NODE,         ULTIMATE_DETAIL_NODE,
                          ULTIMATE_HELP_NODE, ELEMENTAL_NODE,   ELEMENTAL_DETAIL_NODE, ELEMENTAL_HELP_NODE,
                          PERKS_NODE,         PERK_DETAIL_NODE, PERKS_HELP_NODE};
  group.groupAsset = "Views/Lab";
  // Stored as a function, so the cost of making the screens falls when the group is built and not
  // when it is described.
  group.build = build;
  return group;
}

}  // namespace corvane::game
