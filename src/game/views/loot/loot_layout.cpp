/*
 * Places and styles the loot screens once their objects exist, finding each one by name.
 * layoutLootGroup runs the parts in turn and gives the help to the shared helpCard. Cells, icon
 * panels and page dots are created later, so their look is left as styleChild callbacks on the
 * layout groups that hold them. Several components are added without looking for an existing one,
 * so the layout is meant to run once per canvas.
 */
#include "engine/ui/lists.h"
#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

constexpr float TEXT_LEFT = 300;
// Each page asks for this full width, so one page fills the carousel at a time. The fixed
// positions in this layout are worked out from it.
constexpr float CANVAS_WIDTH = 1080;
constexpr float COLLECT_HEIGHT = 130;
// The collect button sits over the tab bar; the pages end above it.
constexpr float COLLECT_BOTTOM = FOOTER_HEIGHT + 30;
// 190 for the tab bar plus 30 puts the button's lower edge at 220; its 130 height and a gap of 20
// end the pages 370 above the bottom.
constexpr float PAGES_BOTTOM = COLLECT_BOTTOM + COLLECT_HEIGHT + 20;
constexpr float CELL = 300;

void lootCell(GameObject& cell) {
  auto* face = inset(cell.find("CellButton"), 0, 0, 0, 0);
  panel(face, colour::CARD, 30);
  // The helpers accept a missing face, but the finds below need a real object.
  if (!face) return;
  // Centred in the cell: (300 - 200) / 2 = 50 on each side.
  at(face->find("Icon"), 50, 50, 200, 200);
  // A loot not found yet is dimmed under a lock; a found one has no lock object at all.
  auto* lock = inset(face->find("LockIcon"), 0, 0, 0, 0);
  // The background colour with alpha 0xB0, 176 of 255 or about 69 percent, so the icon still shows
  // faintly through it.
  panel(lock, 0x0B1220B0u, 30);
  if (lock) {
    // Adds a new mark on each call, so a cell should be styled once.
    auto& mark = lock->addChild("Mark");
    atRight(&mark, 20, 20, 80, 80);
    // A radius of 40 on an 80 by 80 square draws a circle.
    panel(&mark, colour::TRACK, 40, colour::MUTED, 4);
    glyph(&mark, "✖", 36);
    // glyph leaves its child without a placement, so it is stretched over the mark here.
    inset(mark.find("Glyph"), 0, 0, 0, 0);
  }
}

// A page: its two tabs (the page's own lit), its title and a scrolling grid of cells.
void page(GameObject* object, bool outside) {
  if (!object) return;
  object->addComponent<engine::ui::LayoutElement>().preferredWidth = CANVAS_WIDTH;
  // Both pages carry both tabs. The first runs from 40 to 530 and the second from 550 to 1040,
  // leaving the 40 margin on the right. The braced list needs both tuples to have one type, so
  // 550.0f must stay a float like MARGIN.
  for (auto [name, x, lit] : {std::tuple{"OutsideTab", MARGIN, outside}, std::tuple{"InsideTab", 550.0f, !outside}}) {
    auto* tab = at(object->find(name), x, 20, 490, 110);
    panel(tab, lit ? colour::ACCENT_DARK : colour::CARD, 36);
    if (tab) {
      inset(tab->find("Text"), 20, 10, 20, 10);
      font(tab, 42, lit ? colour::TEXT : colour::MUTED, true, TextAlign::Center, 1);
    }
  }
  font(span(object->find("Title"), MARGIN, 150, MARGIN, 70), 44, colour::TEXT, true, TextAlign::Left, 1);
  auto* viewport = inset(object->find("Scroll"), 0, 230, 0, 0);
  auto* grid = viewport ? viewport->find("Grid") : nullptr;
  if (!viewport || !grid) return;
  viewport->addComponent<engine::ui::RectMask>();
  auto& rt = grid->getComponent<engine::ui::RectTransform>() ? *grid->getComponent<engine::ui::RectTransform>()
                                                             : grid->addComponent<engine::ui::RectTransform>();
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 0};
  rt.pivot = {0.5f, 0};
  // The grid hangs from the viewport's top edge and takes its width; the fitter added below sets
  // the height from the cells.
  rt.sizeDelta = {0, 0};
  auto& cells = grid->addComponent<engine::ui::LayoutGroup>();
  cells.kind = engine::ui::LayoutGroup::Kind::Grid;
  cells.cellSize = {CELL, CELL};
  // Three cells of 300 with two gaps of 30 take 960 of the 1000 units between the margins. A
  // fourth column would not fit.
  cells.columns = 3;
  cells.spacing = 30;
  cells.rowSpacing = 30;
  cells.padding = {MARGIN, MARGIN, 10, 20};
  cells.childAlignment = engine::ui::Alignment::UpperCenter;
  cells.styleChild = lootCell;
  grid->addComponent<engine::ui::ContentSizeFitter>();
}

void lootScreen(GameObject& canvas) {
  auto* screen = canvas.find("Loot");
  if (!screen) return;
  panel(screen, colour::BACKGROUND);
  headerBand(screen->find("Header"), screen->find("Header/AvatarBackground"), screen->find("Header/AvatarForeground"),
             screen->find("Header/Title"), screen->find("Header/Subtitle"), TEXT_LEFT);
  cornerButton(screen->find("BackButton"), "‹", 1);
  cornerButton(screen->find("HelpButton"), "?", 0);
  if (auto* pages = inset(screen->find("Pages"), 0, HEADER_HEIGHT, 0, PAGES_BOTTOM)) {
    // Both pages lie side by side in one row, so the mask is needed to hide the one not in view.
    pages->addComponent<engine::ui::RectMask>();
    if (auto* content = inset(pages->find("Content"), 0, 0, 0, 0)) {
      auto& row = content->addComponent<engine::ui::LayoutGroup>();
      row.kind = engine::ui::LayoutGroup::Kind::Horizontal;
      page(content->find("Outside"), true);
      page(content->find("Inside"), false);
    }
  }
  // 240 + 600 + 240 = 1080, which centres the button.
  wideButton(atBottom(screen->find("CollectButton"), 240, COLLECT_BOTTOM, 600, COLLECT_HEIGHT), colour::ACCENT_DARK);
}

void detail(GameObject& canvas) {
  // Insets of 60 leave a card 960 wide. The fixed items are centred on that width: 310 + 340 + 310
  // for the icon, 230 + 500 + 230 for the button.
  auto* card = popupCard(canvas.find("LootDetail"), 60, 280, 60, 280);
  if (!card) return;
  if (auto* icons = span(card->find("Icons"), 0, 50, 0, 360)) {
    icons->addComponent<engine::ui::RectMask>();
    auto* panels = inset(icons->find("Panels"), 0, 0, 0, 0);
    auto& row = panels->addComponent<engine::ui::LayoutGroup>();
    row.kind = engine::ui::LayoutGroup::Kind::Horizontal;
    row.spacing = 40;
    // detailInfo adds the icon panels after the layout has run, so their width has to be set from
    // this callback.
    row.styleChild = [](GameObject& panelObject) {
      auto& element = panelObject.addComponent<engine::ui::LayoutElement>();
      element.preferredWidth = 340;
    };
  }
  at(card->find("IconPanel"), 310, 50, 340, 340);
  if (auto* dots = span(card->find("PageIndicator"), 0, 425, 0, 30)) {
    auto& dotRow = dots->addComponent<engine::ui::LayoutGroup>();
    dotRow.kind = engine::ui::LayoutGroup::Kind::Horizontal;
    dotRow.spacing = 20;
    dotRow.childAlignment = engine::ui::Alignment::MiddleCenter;
    dotRow.styleChild = [](GameObject& dot) {
      dot.addComponent<engine::ui::LayoutElement>().preferredWidth = 30;
      panel(&dot, colour::CARD_LIGHT, 15);
      // panel has just made sure the dot has a Panel, so the result needs no null check.
      dot.getComponent<engine::ui::Panel>()->onColor = colour::ACCENT;
    };
  }
  // The tops are fixed numbers, not a flow: the name ends at 550, the description runs from 560 to
  // 760 and the reward from 770 to 880. A taller block means moving those below it.
  font(span(card->find("Name"), 40, 470, 40, 80), 50, colour::TEXT, true, TextAlign::Center, 1);
  font(span(card->find("Description"), 60, 560, 60, 200), 36, colour::MUTED, false, TextAlign::Center, 4);
  font(span(card->find("Reward"), 60, 770, 60, 110), 36, colour::TEXT, false, TextAlign::Center, 2);
  panel(span(card->find("Divider"), 160, 905, 160, 4), colour::CARD_LIGHT, 2);
  if (auto* found = span(card->find("FoundDate"), 40, 930, 40, 60)) {
    font(inset(found->find("Text"), 0, 0, 0, 0), 34, colour::ACCENT, false, TextAlign::Center, 1);
  }
  wideButton(atBottom(card->find("CloseButton"), 230, 50, 500, 130), colour::ACCENT_DARK);
}

void confirmation(GameObject& canvas) {
  auto* card = popupCard(canvas.find("LootConfirmation"), 60, 400, 60, 400);
  if (!card) return;
  font(span(card->find("Title"), 40, 50, 40, 130), 48, colour::ACCENT, true, TextAlign::Center, 2);
  // 330 + 300 + 330 fills the 960 of the card, and the icon ends at 500, above the detail at 530.
  at(card->find("Icon"), 330, 200, 300, 300);
  font(span(card->find("Detail"), 60, 530, 60, 250), 38, colour::MUTED, false, TextAlign::Center, 4);
  wideButton(atBottom(card->find("CloseButton"), 230, 50, 500, 130), colour::ACCENT_DARK);
}

}  // namespace

// Has the signature withLayout takes for a style function, which is called after the group's
// build.
void layoutLootGroup(GameObject& canvas) {
  lootScreen(canvas);
  detail(canvas);
  confirmation(canvas);
  // The help shows a loot chest rather than the placeholder picture.
  if (auto* help = canvas.find("LootHelp")) art(help->find("Icon"), "Art/Sprites/Loots/lootRobotHead.png");
  helpCard(canvas.find("LootHelp"));
}

}  // namespace corvane::game
