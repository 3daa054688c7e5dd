/*
 * Builds the options screens as object trees in code and registers them as nodes of the flow
 * graph. optionsViewsGroup hands out the node names, an asset name and the build function. When
 * build runs, the screen builders create the widgets, point the view's fields at them and connect
 * the buttons; build then links the views that work together and adds the nodes. The listeners
 * hold views and widgets as raw pointers, so these must live as long as the buttons that use them.
 */
#include "game/views/options/options_group.h"

#include "engine/ui/lists.h"
#include "game/views/layout.h"
#include "game/views/options/options_views.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// These two nodes are neither added by build nor listed in nodesContained; the names have to match
// the ones under which they are registered elsewhere.
constexpr const char* ADD_BY_SCAN_NODE = "OptionsAddPlayerQR";
constexpr const char* OWN_CODE_NODE = "OptionsPlayerQR";

// Finds the label by the child name "Text" and returns null if that child or its text component is
// absent. The buttons whose label is read back in this file are all created with " " as their
// text, and the view sets the real wording through the stored pointer.
engine::ui::Text* labelOf(engine::ui::Button& button) {
  auto* label = button.gameObject().find("Text");
  return label ? label->getComponent<engine::ui::Text>() : nullptr;
}

// Goes back through the global flow, so one listener suits screens and pop-ups alike and no view
// pointer is needed.
void goesBack(engine::ui::Button& button) {
  button.addClickListener([] { FlowGraph::fireGlobalBack(); });
}

// Makes a button navigate from the given view to a node. The listener keeps the view's address and
// the bare node pointer without copying the characters, so the name must be a string constant or
// otherwise outlive the button.
template <class V>
void opens(engine::ui::Button& button, V& screen, const char* node) {
  V* from = &screen;
  button.addClickListener([from, node] { from->navigateToView(node); });
}

// Serves two purposes in buildSettings: called once it makes the template panel, and stored as
// makePanel it makes further ones of the same shape. The parent object holds the panel; the
// returned reference is only a way to reach it.
SelectableSnapOption& buildAvatarPanel(GameObject& parent) {
  auto& object = parent.addChild("AvatarOption");
  auto& option = object.addComponent<SelectableSnapOption>();
  option.selectionImage = &layout::image(object, "Image");
  option.darkOverlayObject = &object.addChild("DarkOverlay");
  option.highlightObject = &object.addChild("Highlight");
  return option;
}

// Makes a carousel with its snap manager and two step buttons. The carousel is the return value
// and the manager comes back through the reference parameter, so one call fills both fields of the
// view.
engine::ui::Carousel& buildWheel(GameObject& parent, const char* name, ScrollSnapManager*& manager) {
  auto& wheel = parent.addChild(name);
  auto& carousel = wheel.addComponent<engine::ui::Carousel>();
  // Pages go under this child and not under the wheel itself, which also holds the two buttons.
  carousel.content = &wheel.addChild("Pages");
  auto& snap = wheel.addComponent<ScrollSnapManager>();
  snap.carousel = &carousel;
  auto& previous = layout::button(wheel, "PreviousButton");
  auto& next = layout::button(wheel, "NextButton");
  // The listeners capture this pointer by value; capturing the local names by reference would
  // leave them dangling once the function returns.
  engine::ui::Carousel* pages = &carousel;
  previous.addClickListener([pages] { pages->previous(); });
  next.addClickListener([pages] { pages->next(); });
  // The manager receives the button objects as well, although the clicks move the carousel
  // directly.
  snap.previousButton = &previous.gameObject();
  snap.nextButton = &next.gameObject();
  manager = &snap;
  return carousel;
}

// Returns the input field and hands its placeholder text back through the reference parameter, so
// that the view can localize the placeholder separately.
engine::ui::InputField& buildInput(GameObject& parent, engine::ui::Text*& placeholder) {
  auto& object = parent.addChild("NameInput");
  auto& input = object.addComponent<engine::ui::InputField>();
  placeholder = &layout::text(object, "Placeholder");
  layout::text(object, "Value");
  // The typed value is drawn by the "Value" text.
  auto* shown = object.find("Value")->getComponent<engine::ui::Text>();
  // The text is a child of the input's own object, so the captured pointer and the listener belong
  // to the same subtree.
  input.addChangeListener([shown](const std::string& value) { shown->text = value; });
  return input;
}

ConfigurePlayerView& buildSettings(GameObject& canvas) {
  auto& object = layout::screen(canvas, "PlayerSettings");
  auto& view = object.addComponent<ConfigurePlayerView>();
  view.header = &layout::text(object, "Header");
  view.input = &buildInput(object, view.inputPlaceholder);
  view.avatarHeader = &layout::text(object, "AvatarHeader");
  // view.avatarManager is assigned inside this call, as view.backgroundManager is for the second
  // wheel.
  view.avatarScrollBar = &buildWheel(object, "Avatars", view.avatarManager);
  view.backgroundHeader = &layout::text(object, "BackgroundHeader");
  view.backgroundScrollBar = &buildWheel(object, "Backgrounds", view.backgroundManager);
  view.avatarCell = &buildAvatarPanel(object).gameObject();
  // Avatars and backgrounds share one template object, so a change made to it through either field
  // shows in both.
  view.backgroundCell = view.avatarCell;
  view.makePanel = buildAvatarPanel;
  auto& cancel = layout::button(object, "CancelButton", " ");
  goesBack(cancel);
  view.cancelText = labelOf(cancel);
  auto& save = layout::button(object, "SaveButton", " ");
  ConfigurePlayerView* settings = &view;
  // savePlayer yields a routine, which the view itself runs through startRoutine; the same pattern
  // starts followPlayer and unfollowPlayer.
  save.addClickListener([settings] { settings->startRoutine(settings->savePlayer()); });
  view.saveText = labelOf(save);
  return view;
}

// Makes a row with a follow and an unfollow button, each with a scroll detector on its own object.
// No click listener is attached here; the cell reaches the buttons and detectors through its
// fields. As with the avatar panel, the function makes both the template and, as makeCell, the
// real rows.
FolloweeCell& buildFolloweeCell(GameObject& parent) {
  auto& object = parent.addChild("FolloweeCell");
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

FollowPlayersView& buildFollow(GameObject& canvas) {
  auto& object = layout::screen(canvas, "FollowPlayers");
  auto& view = object.addComponent<FollowPlayersView>();
  view.header = &layout::text(object, "Header");
  view.followText = &layout::text(object, "FollowText");
  view.input = &buildInput(object, view.inputPlaceholder);
  auto& follow = layout::button(object, "FollowButton");
  FollowPlayersView* screen = &view;
  follow.addClickListener([screen] { screen->startRoutine(screen->followPlayer()); });
  view.counter = &layout::text(object, "Counter");
  view.scrollRect = &object.addChild("Scroll");
  view.listContainer = &view.scrollRect->addChild("List");
  // The scroll list's content and the view's listContainer are the same object, so rows added to
  // the container are the ones that scroll.
  view.scrollRect->addComponent<engine::ui::ScrollList>().content = view.listContainer;
  // The template sits beside the scroll area and not inside the list, so clearing the list's rows
  // does not touch it.
  view.playerCell = &buildFolloweeCell(object).gameObject();
  view.makeCell = buildFolloweeCell;
  goesBack(layout::button(object, "BackButton"));
  return view;
}

UnfollowPlayerView& buildConfirmation(GameObject& canvas) {
  // The last argument goes together with the final true given to addNode in build: the
  // confirmation and the help pop-ups have both, the other screens neither. Keep the two in step
  // when adding a screen.
  auto& object = layout::screen(canvas, "UnfollowPlayer", true);
  auto& view = object.addComponent<UnfollowPlayerView>();
  view.header = &layout::text(object, "Header");
  view.avatarBackground = &layout::image(object, "AvatarBackground");
  view.avatarForeground = &layout::image(object, "AvatarForeground");
  view.followeeName = &layout::text(object, "FolloweeName");
  view.unfollowText = &layout::text(object, "Text");
  auto& cancel = layout::button(object, "CancelButton", " ");
  goesBack(cancel);
  view.cancelText = labelOf(cancel);
  auto& action = layout::button(object, "ActionButton", " ");
  UnfollowPlayerView* popup = &view;
  // The pop-up's link back to the follow screen, followeesView, is not set yet at this point;
  // build sets it once both views exist.
  action.addClickListener([popup] { popup->startRoutine(popup->unfollowPlayer()); });
  view.actionText = labelOf(action);
  return view;
}

// One template covers six pop-ups, which differ only in their component type and object name. A
// type used here needs the fields header, text and closeText.
template <class Popup>
GameObject& buildHelp(GameObject& canvas, const char* name) {
  auto& object = layout::screen(canvas, name, true);
  auto& help = object.addComponent<Popup>();
  help.header = &layout::text(object, "Header");
  help.text = &layout::text(object, "Text");
  auto& close = layout::button(object, "CloseButton", " ");
  goesBack(close);
  help.closeText = labelOf(close);
  return object;
}

GameObject& buildTopics(GameObject& canvas) {
  auto& object = layout::screen(canvas, "OptionTopics");
  auto& view = object.addComponent<OptionTopicsView>();
  view.header = &layout::text(object, "Header");
  view.headerSubtitle = &layout::text(object, "HeaderSubtitle");
  view.avatarBackground = &layout::image(object, "AvatarBackground");
  view.avatarForeground = &layout::image(object, "AvatarForeground");
  // The label is a pointer to the view's field, which lets the loop below store each button's text
  // in a different member.
  struct Topic {
    const char* button;
    engine::ui::Text** label;
    const char* node;
  };
  // The node numbers do not follow the row numbers: the fourth button opens HelpTopic5.
  const Topic topics[] = {{"GettingStartedButton", &view.gettingStarted, HelpTopic1::NODE},
                          {"CollectingLootButton", &view.collectingLoot, HelpTopic2::NODE},
                          {"GetHelpButton", &view.getHelp, HelpTopic3::NODE},
                          {"SyncTipsButton", &view.syncTips, HelpTopic5::NODE}};
  for (const auto& topic : topics) {
    auto& button = layout::button(object, topic.button, " ");
    *topic.label = labelOf(button);
    // The listener takes only the node pointer and the view's address, so it does not depend on
    // this local table after the function returns.
    opens(button, view, topic.node);
  }
  goesBack(layout::button(object, "BackButton"));
  return object;
}

// Builds the entry screen of the group. Buttons that just change screens use opens, while editing,
// adding and removing a player and the host settings call methods of the view, which can do more
// than navigate.
OptionsMainView& buildOptions(GameObject& canvas) {
  auto& object = layout::screen(canvas, "Options");
  auto& view = object.addComponent<OptionsMainView>();
  view.header = &layout::text(object, "Header");
  view.headerSubtitle = &layout::text(object, "HeaderSubtitle");
  view.avatarBackground = &layout::image(object, "AvatarBackground");
  view.avatarForeground = &layout::image(object, "AvatarForeground");
  OptionsMainView* options = &view;
  auto& settings = layout::button(object, "PlayerSettingsButton", " ");
  view.currentSetting = labelOf(settings);
  settings.addClickListener([options] { options->editPlayer(); });
  auto& follow = layout::button(object, "FollowPlayersButton", " ");
  view.followPlayers = labelOf(follow);
  opens(follow, view, FollowPlayersView::NODE);
  auto& add = layout::button(object, "AddPlayerButton", " ");
  view.addNewPlayer = labelOf(add);
  add.addClickListener([options] { options->addPlayer(); });
  auto& scan = layout::button(object, "ScanPlayerButton");
  opens(scan, view, ADD_BY_SCAN_NODE);
  auto& code = layout::button(object, "PlayerCodeButton");
  opens(code, view, OWN_CODE_NODE);
  auto& remove = layout::button(object, "RemovePlayerButton", " ");
  remove.addClickListener([options] { options->deletePlayer(); });
  view.removeText = labelOf(remove);
  // The view gets the button's object in addition to its label, so it can address the button as a
  // whole.
  view.removeButton = &remove.gameObject();
  auto& topics = layout::button(object, "TopicsButton", " ");
  view.howToPlay = labelOf(topics);
  opens(topics, view, OptionTopicsView::NODE);
  layout::button(object, "HostSettingsButton").addClickListener([options] { options->openVoqSettings(); });
  opens(layout::button(object, "HelpButton"), view, OptionsMainHelpView::NODE);
  return view;
}

// Creates the views first, then links them, then adds the nodes. The follow screen and its
// confirmation point at each other, so neither link can be set before both are built.
void build(GameObject& canvas, FlowGraph& flow) {
  auto& settings = buildSettings(canvas);
  auto& follow = buildFollow(canvas);
  auto& confirmation = buildConfirmation(canvas);
  follow.unfollowView = &confirmation;
  confirmation.followeesView = &follow;
  auto& topics = buildTopics(canvas);
  auto& options = buildOptions(canvas);
  options.configView = &settings;

  // The footer belongs to the home group, placed before any other.
  auto withFooter = [&canvas](GameObject& screen) {
    // The footer is looked up at this moment and not again later. If the canvas has none yet, the
    // node lists the screen alone.
    std::vector<GameObject*> shows{&screen};
    if (auto* footer = canvas.find(GameViewScript::FOOTER_OBJECT_NAME)) shows.push_back(footer);
    return shows;
  };
  flow.addNode(OptionsMainView::NODE, withFooter(options.gameObject()));
  // The one full screen registered without the footer; the options, follow and topics screens show
  // it.
  flow.addNode(ConfigurePlayerView::NODE, {&settings.gameObject()});
  flow.addNode(FollowPlayersView::NODE, withFooter(follow.gameObject()));
  flow.addNode(UnfollowPlayerView::NODE, {&confirmation.gameObject()}, true);
  flow.addNode(OptionTopicsView::NODE, withFooter(topics));
  // Each help pop-up is built while the arguments of its addNode call are evaluated. The literal
  // names the object on the canvas, while NODE is what navigation uses.
  flow.addNode(HelpTopic1::NODE, {&buildHelp<HelpTopic1>(canvas, "HelpTopic1")}, true);
  flow.addNode(HelpTopic2::NODE, {&buildHelp<HelpTopic2>(canvas, "HelpTopic2")}, true);
  flow.addNode(HelpTopic3::NODE, {&buildHelp<HelpTopic3>(canvas, "HelpTopic3")}, true);
  flow.addNode(HelpTopic4::NODE, {&buildHelp<HelpTopic4>(canvas, "HelpTopic4")}, true);
  flow.addNode(HelpTopic5::NODE, {&buildHelp<HelpTopic5>(canvas, "HelpTopic5")}, true);
  flow.addNode(OptionsMainHelpView::NODE, {&buildHelp<OptionsMainHelpView>(canvas, "OptionsHelp")}, true);
}

}  // namespace

// Only describes the group; no object is created until build is called with a canvas and a flow
// graph. The eleven names listed here are the same ones that build adds, so a new node belongs in
// both places.
ViewsGroup optionsViewsGroup() {
  ViewsGroup group;
  group.nodesContained = {OptionsMainView::NODE,    ConfigurePlayerView::NODE, FollowPlayersView::NODE,
                          UnfollowPlayerView::NODE, OptionTopicsView::NODE,    HelpTopic1::NODE,
                          HelpTopic2::NODE,         HelpTopic3::NODE,          HelpTopic4::NODE,
                          HelpTopic5::NODE,         OptionsMainHelpView::NODE};
  group.groupAsset = "Views/Options";
  group.build = build;
  return group;
}

}  // namespace corvane::game
