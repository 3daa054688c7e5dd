/*
 * Positions and styles the screens of the Lab group on a canvas. layoutLabGroup passes the canvas
 * to one function per kind of screen; these find objects by name and set their place, size,
 * colours and fonts through the shared layout helpers. List rows, skin pages and page dots are
 * styled by callbacks handed to scrollList or a layout group. Nothing is kept here between calls,
 * so the link to the rest of the game is the object names, which must match those on the canvas.
 */
#include <string>
#include <utility>

#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

// Used by labHeader and again by launcherList, so that the smaller title there keeps the left edge
// of the other headers.
constexpr float TEXT_LEFT = 300;

// Accepts a null screen, which lets callers pass the result of find straight in and do their own
// check afterwards.
void labHeader(GameObject* screen) {
  if (!screen) return;
  panel(screen, colour::BACKGROUND);
  headerBand(screen->find("Header"), screen->find("Header/AvatarBackground"), screen->find("Header/AvatarForeground"),
             screen->find("Header/Title"), screen->find("Header/Subtitle"), TEXT_LEFT);
  cornerButton(screen->find("BackButton"), "‹", 1);
  cornerButton(screen->find("HelpButton"), "?", 0);
}

// Styles the locked look of a row: a tint over the whole face and a disc on the right. The corner
// radius is half of size, so the disc stays round at other sizes; size 100 gives radius 50 and a
// glyph of 45.
void lockMarks(GameObject* face, float size) {
  if (!face) return;
  panel(inset(face->find("LockOverlay"), 0, 0, 0, 0), 0x0B1220B0u, 30);
  auto* lock = atRight(face->find("LockIcon"), 30, 30, size, size);
  panel(lock, colour::TRACK, size / 2, colour::MUTED, 4);
  if (lock) {
    glyph(lock, "✖", size * 0.45f);
    inset(lock->find("Glyph"), 0, 0, 0, 0);
  }
}

void mainScreen(GameObject& canvas) {
  auto* screen = canvas.find("Lab");
  labHeader(screen);
  if (!screen) return;
  // The height comes from the grid below: two rows of 360 and one gap of 20 make 740. The tiles
  // end at 770 below the header, 30 above the specs panel at 800.
  auto* tiles = span(screen->find("Tiles"), MARGIN, HEADER_HEIGHT + 30, MARGIN, 740);
  if (tiles) {
    auto& grid = tiles->addComponent<engine::ui::LayoutGroup>();
    grid.kind = engine::ui::LayoutGroup::Kind::Grid;
    grid.cellSize = {490, 360};
    grid.spacing = 20;
    grid.rowSpacing = 20;
    // Two cells of 490 and a gap of 20 make the 1000 units of width that the dot positions rely
    // on.
    grid.columns = 2;
    for (const char* name : {"ElementalButton", "StandardButton", "UltimateButton", "PerkButton"}) {
      auto* tile = tiles->find(name);
      if (!tile) continue;
      panel(inset(tile->find("Face"), 0, 0, 0, 0), colour::CARD, 36);
      at(tile->find("Icon"), 135, 30, 220, 220);
      font(span(tile->find("Title"), 20, 255, 20, 96), 38, colour::TEXT, true, TextAlign::Center, 2);
    }
    // The dots mark a tile's corner: the elemental tile's, and the standard launchers'.
    for (auto [name, x] : {std::pair{"BlastsDot", 490.0f - 80.0f}, std::pair{"LauncherDot", 1000.0f - 80.0f}}) {
      auto* dot = tiles->find(name);
      if (!dot) continue;
      // The dots are children of the grid object, so without this they would be laid out as
      // further cells. Their x is a tile's right edge less 80: 410 for the first column and 920
      // for the second, which leaves 36 between a 44 wide dot and the edge.
      dot->addComponent<engine::ui::LayoutElement>().ignoreLayout = true;
      // White under the code's tint: the dot shows the tint, round.
      panel(at(dot, x, 30, 44, 44), 0xFFFFFFFFu, 22);
    }
  }
  auto* specs = span(screen->find("Specs"), MARGIN, HEADER_HEIGHT + 800, MARGIN, 560);
  panel(specs, colour::CARD, 36);
  if (!specs) return;
  font(span(specs->find("SpecsHeader"), 30, 20, 30, 70), 44, colour::TEXT, true, TextAlign::Left, 1);
  font(span(specs->find("DefaultSpecTitle"), 30, 95, 30, 60), 34, colour::MUTED, false, TextAlign::Left, 1);
  // The panel is 560 high: this button runs from 170 to 400, and the instructions button from 420
  // to 530, leaving 30 at the bottom.
  auto* tile = span(specs->find("SpecButton"), 30, 170, 30, 230);
  panel(tile, colour::CARD_LIGHT, 30);
  if (tile) {
    at(tile->find("SpecIcon"), 20, 25, 180, 180);
    font(span(tile->find("SpecTitle"), 220, 30, 30, 80), 44, colour::TEXT, true, TextAlign::Left, 1);
    font(span(tile->find("SpecSubtitle"), 220, 115, 30, 90), 34, colour::MUTED, false, TextAlign::Left, 2);
  }
  auto* instructions = span(specs->find("InstructionsButton"), 30, 420, 30, 110);
  panel(instructions, colour::TRACK, 30, colour::CARD_LIGHT, 3);
  if (instructions) {
    glyph(instructions, "?", 50);
    inset(instructions->find("Glyph"), 0, 0, 0, 0);
  }
}

// Styles one row of the launcher, blaster, elemental and perk lists, so a change here shows in all
// of them. The icon is 190 high with 20 above and below, which fills the row height of 230 given
// to scrollList.
void launcherRow(GameObject& row) {
  auto* face = inset(row.find("CellButton"), 0, 0, 0, 0);
  panel(face, colour::CARD, 30);
  if (!face) return;
  at(face->find("Icon"), 20, 20, 190, 190);
  // The right margin of 170 keeps the text clear of the mark, which takes 100 plus its own margin
  // of 40.
  font(span(face->find("Title"), 230, 28, 170, 80), 44, colour::TEXT, true, TextAlign::Left, 1);
  font(span(face->find("Description"), 230, 110, 170, 90), 32, colour::MUTED, false, TextAlign::Left, 2);
  auto* mark = atRight(face->find("SelectedMark"), 40, 60, 100, 100);
  panel(mark, colour::TRACK, 50, colour::MUTED, 4);
  if (mark) {
    // The Panel is fetched and used without a check, so this has to stay after the panel call on
    // mark.
    mark->getComponent<engine::ui::Panel>()->onColor = colour::TEAL;
    glyph(mark, "✓", 50);
    inset(mark->find("Glyph"), 0, 0, 0, 0);
  }
  lockMarks(face, 100);
  if (auto* badge = atRight(face->find("Badge"), 10, 10, 40, 40))
    panel(inset(badge->find("Icon"), 0, 0, 0, 0), colour::BADGE, 20);
}

void itemList(GameObject& canvas, const char* name) {
  auto* screen = canvas.find(name);
  labHeader(screen);
  if (!screen) return;
  inset(screen->find("Scroll"), 0, HEADER_HEIGHT + 10, 0, FOOTER_HEIGHT + 10);
  scrollList(screen->find("Scroll"), screen->find("Scroll/List"), 230, 24, launcherRow);
}

void launcherList(GameObject& canvas) {
  // This loop must run before the title is set below, because labHeader lays out the same title
  // with the common header style and would otherwise replace the smaller one.
  for (const char* name : {"StandardLaunchers", "UltimateBlasters", "Elementals"}) itemList(canvas, name);
  // The longest list title ("Blásters definitivos") takes two smaller lines beside the buttons.
  font(span(canvas.find("UltimateBlasters/Header/Title"), TEXT_LEFT, 62, 290, 112), 42, colour::TEXT, true,
       TextAlign::Left, 2);
}

// Styles one perk slot of 225 by 290 at the given x. The title starts under the icon at 140 and
// may take 144, so four lines end at 284, just inside the slot.
void perkSlot(GameObject* slot, float x) {
  if (!slot) return;
  at(slot, x, 80, 225, 290);
  auto* face = inset(slot->find("SlotButton"), 0, 0, 0, 0);
  panel(face, colour::CARD, 30);
  if (!face) return;
  auto* icon = at(face->find("Icon"), 57, 20, 110, 110);
  // A free slot shows no picture: an empty, see-through icon.
  if (auto* image = icon ? icon->getComponent<engine::Image>() : nullptr) image->solidWhenEmpty = true;
  font(span(face->find("Title"), 8, 140, 8, 144), 26, colour::TEXT, true, TextAlign::Center, 4);
  auto* check = atRight(face->find("CheckmarkIcon"), 10, 10, 56, 56);
  panel(check, colour::TEAL, 28);
  if (check) {
    glyph(check, "✓", 32);
    inset(check->find("Glyph"), 0, 0, 0, 0);
  }
  auto* lock = at(face->find("LockIcon"), 72, 30, 80, 80);
  panel(lock, colour::TRACK, 40, colour::MUTED, 4);
  if (lock) {
    glyph(lock, "✖", 36);
    inset(lock->find("Glyph"), 0, 0, 0, 0);
  }
}

void perksScreen(GameObject& canvas) {
  auto* screen = canvas.find("Perks");
  labHeader(screen);
  if (!screen) return;
  if (auto* slots = span(screen->find("Slots"), MARGIN, HEADER_HEIGHT + 10, MARGIN, 380)) {
    font(span(slots->find("ActivePerksHeader"), 10, 10, 10, 60), 40, colour::TEXT, true, TextAlign::Left, 1);
    // Slot names count from 1 while positions count from 0: PerkSlot1 stands at 10, PerkSlot4 at
    // 745. The step of 245 is the slot width of 225 plus a gap of 20.
    for (int i = 0; i < 4; ++i)
      perkSlot(slots->find("PerkSlot" + std::to_string(i + 1)), 10.0f + 245.0f * static_cast<float>(i));
  }
  inset(screen->find("Scroll"), 0, HEADER_HEIGHT + 400, 0, FOOTER_HEIGHT + 10);
  // Perks reuse launcherRow, so their rows need the same child names as the launcher rows.
  scrollList(screen->find("Scroll"), screen->find("Scroll/List"), 230, 24, launcherRow);
}

// Styles one page of the skin strip. The width of 420 is the picture's 320 with 50 on both sides,
// and the name ends at 405, within the strip's height of 420.
void skinPage(GameObject& page) {
  page.addComponent<engine::ui::LayoutElement>().preferredWidth = 420;
  panel(&page, colour::CARD_LIGHT, 30);
  at(page.find("SkinImage"), 50, 20, 320, 320);
  panel(inset(page.find("DarkOverlay"), 0, 0, 0, 0), 0x0B1220B0u, 30);
  auto* lock = at(page.find("LockIcon"), 160, 120, 100, 100);
  panel(lock, colour::TRACK, 50, colour::MUTED, 4);
  if (lock) {
    glyph(lock, "✖", 44);
    inset(lock->find("Glyph"), 0, 0, 0, 0);
  }
  // The fill is fully clear, so the highlight shows as an outline and leaves the picture visible.
  panel(inset(page.find("Highlight"), 0, 0, 0, 0), 0x00000000u, 30, colour::ACCENT, 8);
  font(span(page.find("SkinName"), 10, 345, 10, 60), 36, colour::TEXT, true, TextAlign::Center, 1);
}

// Expects a non-null card, which details checks before calling. The icon is centred on a card 1000
// wide: 340 + 320 + 340. The description ends at 725, just above the skins heading at 745.
void detailTop(GameObject* card) {
  font(span(card->find("Header"), 40, 40, 40, 80), 50, colour::TEXT, true, TextAlign::Center, 1);
  at(card->find("Icon"), 340, 140, 320, 320);
  font(span(card->find("LauncherName"), 40, 470, 40, 80), 46, colour::ACCENT, true, TextAlign::Center, 1);
  font(span(card->find("Description"), 60, 555, 60, 170), 36, colour::MUTED, false, TextAlign::Center, 4);
}

void twoButtons(GameObject* card, float fromBottom) {
  wideButton(atBottom(card->find("ActionButton"), 60, fromBottom, 420, 140), colour::ACCENT_DARK);
  auto* cancel = atRight(card->find("CancelButton"), 60, 0, 420, 140);
  if (cancel) {
    auto* rt = cancel->getComponent<engine::ui::RectTransform>();
    // Replaces the vertical place given by atRight, whose 0 is just a filler, and keeps the size
    // of 420 by 140. Anchors and pivot share one corner, so the offset is measured from the card's
    // corner to the button's own. On a 1000 wide card the buttons span 60 to 480 and 520 to 940.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
    rt->anchoredPosition = {-60, -fromBottom};
  }
  wideButton(cancel, colour::CARD_LIGHT);
}

void details(GameObject& canvas) {
  if (auto* card = popupCard(canvas.find("SkinDetails"), 40, 120, 40, 120)) {
    detailTop(card);
    font(span(card->find("SkinsHeader"), 40, 745, 40, 60), 40, colour::TEXT, true, TextAlign::Center, 1);
    auto* skins = span(card->find("Skins"), 0, 820, 0, 500);
    if (skins) {
      // Clips the row of pages to the strip, since several pages of 420 with gaps of 40 are wider
      // than the card.
      skins->addComponent<engine::ui::RectMask>();
      auto* pages = span(skins->find("Pages"), 0, 0, 0, 420);
      auto& row = pages->addComponent<engine::ui::LayoutGroup>();
      row.kind = engine::ui::LayoutGroup::Kind::Horizontal;
      row.spacing = 40;
      // Given as a callback so that the style goes with the group's children and no page has to be
      // named here.
      row.styleChild = skinPage;
      auto* dots = span(skins->find("Dots"), 0, 445, 0, 40);
      auto& dotRow = dots->addComponent<engine::ui::LayoutGroup>();
      dotRow.kind = engine::ui::LayoutGroup::Kind::Horizontal;
      dotRow.spacing = 20;
      dotRow.childAlignment = engine::ui::Alignment::MiddleCenter;
      dotRow.styleChild = [](GameObject& dot) {
        dot.addComponent<engine::ui::LayoutElement>().preferredWidth = 30;
        panel(&dot, colour::CARD_LIGHT, 15);
        dot.getComponent<engine::ui::Panel>()->onColor = colour::ACCENT;
      };
      for (auto [name, symbol, x] :
           {std::tuple{"PreviousButton", "‹", 20.0f}, std::tuple{"NextButton", "›", 1000.0f - 20.0f - 100.0f}}) {
        // A top of 160 and a height of 100 put the arrow's middle at 210, half the height of the
        // pages. The next arrow's x of 880 leaves the same 20 at the right edge as the previous
        // arrow has at the left.
        auto* button = at(skins->find(name), x, 160, 100, 100);
        panel(button, colour::TRACK, 50, colour::CARD_LIGHT, 3);
        if (button) {
          glyph(button, symbol, 60);
          inset(button->find("Glyph"), 0, 0, 0, 0);
        }
      }
    }
    twoButtons(card, 50);
  }
  for (const char* name : {"LauncherDetails", "UltimateBlasterDetails"}) {
    if (auto* card = popupCard(canvas.find(name), 40, 380, 40, 380)) {
      detailTop(card);
      twoButtons(card, 50);
    }
  }
  // No header on these: the picture and the name stand at the top.
  for (auto [name, title] : {std::pair{"ElementalDetails", "ElementalName"}, std::pair{"PerkDetails", "PerkName"}}) {
    if (auto* card = popupCard(canvas.find(name), 40, 400, 40, 400)) {
      at(card->find("Icon"), 340, 50, 320, 320);
      font(span(card->find(title), 40, 390, 40, 80), 46, colour::ACCENT, true, TextAlign::Center, 1);
      font(span(card->find("Description"), 60, 480, 60, 170), 36, colour::MUTED, false, TextAlign::Center, 4);
      twoButtons(card, 50);
    }
  }
}

}  // namespace

// Entry point for the whole group. A screen added to the group needs its name in one of these
// calls or lists to be styled.
void layoutLabGroup(GameObject& canvas) {
  mainScreen(canvas);
  launcherList(canvas);
  details(canvas);
  helpCard(canvas.find("LabHelp"));
  perksScreen(canvas);
  for (const char* help : {"StandardLaunchersHelp", "UltimateBlastersHelp", "ElementalsHelp", "PerksHelp"}) {
    helpCard(canvas.find(help));
  }
}

}  // namespace corvane::game
