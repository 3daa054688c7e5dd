/*
 * Positions and colours the trophies list, the detail card and the help card, looking their
 * objects up by name and skipping a list or detail that is missing. Each list row is styled by
 * trophyRow, which scrollList receives as a callback. The help pop-up is left entirely to
 * helpCard.
 */
#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

void trophyRow(GameObject& row) {
  auto* face = inset(row.find("CellButton"), 0, 0, 0, 0);
  panel(face, colour::CARD, 30);
  if (!face) return;
  at(face->find("Icon"), 20, 20, 170, 170);
  // In a row 210 high the icon takes 20 to 190, the name 25 to 100 and the description 105 to 190.
  // The right margin of 150 clears the lock, which reaches 30 + 100 = 130.
  font(span(face->find("Name"), 215, 25, 150, 75), 42, colour::TEXT, true, TextAlign::Left, 1);
  font(span(face->find("Description"), 215, 105, 150, 85), 32, colour::MUTED, false, TextAlign::Left, 2);
  // Earned rows lose both lock objects in TrophyCell::Init, so these lookups can give null.
  panel(inset(face->find("LockOverlay"), 0, 0, 0, 0), 0x0B1220B0u, 30);
  auto* lock = atRight(face->find("LockIcon"), 30, 50, 100, 100);
  panel(lock, colour::TRACK, 50, colour::MUTED, 4);
  if (lock) {
    glyph(lock, "✖", 44);
    inset(lock->find("Glyph"), 0, 0, 0, 0);
  }
}

}  // namespace

void layoutTrophiesGroup(GameObject& canvas) {
  if (auto* screen = canvas.find("Trophies")) {
    panel(screen, colour::BACKGROUND);
    auto& band = screen->addChild("HeaderBand");
    band.addComponent<engine::ui::LayoutElement>().ignoreLayout = true;
    span(&band, 0, 0, 0, HEADER_HEIGHT);
    panel(&band, colour::HEADER);
    band.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
    headerBand(nullptr, screen->find("AvatarBackground"), screen->find("AvatarForeground"), screen->find("Header"),
               screen->find("HeaderSubtitle"), 300);
    cornerButton(screen->find("HelpButton"), "?", 0);
    font(span(screen->find("Title"), MARGIN, HEADER_HEIGHT + 20, MARGIN, 80), 44, colour::TEXT, true, TextAlign::Left,
         1);
    // The title ends 20 + 80 = 100 below the header, so the list starts 10 under it. The bottom
    // inset keeps the rows above the footer that shares this node.
    inset(screen->find("Scroll"), 0, HEADER_HEIGHT + 110, 0, FOOTER_HEIGHT + 10);
    scrollList(screen->find("Scroll"), screen->find("Scroll/List"), 210, 20, trophyRow);
  }
  if (auto* card = popupCard(canvas.find("TrophyDetail"), 60, 420, 60, 420)) {
    // Left offsets of 330 here and 230 for the close button centre widths of 300 and 500 on a card
    // 960 wide.
    at(card->find("Icon"), 330, 50, 300, 300);
    font(span(card->find("Name"), 40, 380, 40, 90), 50, colour::TEXT, true, TextAlign::Center, 1);
    font(span(card->find("Description"), 60, 480, 60, 250), 38, colour::MUTED, false, TextAlign::Center, 4);
    font(span(card->find("FoundDate"), 40, 745, 40, 60), 34, colour::ACCENT, false, TextAlign::Center, 1);
    auto* close = atBottom(card->find("CloseButton"), 230, 50, 500, 130);
    wideButton(close, colour::ACCENT_DARK);
  }
  helpCard(canvas.find("TrophiesHelp"));
}

}  // namespace corvane::game
