/*
 * Places, colours and sets the fonts of the four blaster sync cards on one canvas, working from
 * objects looked up by name. A card that popupCard does not return is skipped, so a canvas may
 * hold just part of the family. The list card passes syncRow to scrollList as the styling for its
 * rows, while the question and the wait screen share textCard for header and body text. The
 * offsets belong together: header, body and bottom buttons are fixed distances that were added up
 * to clear one another, so moving one means checking its neighbours.
 */
#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

// A round mark on the right of a row: the sync arrow, or the blaster once synced.
void rowMark(GameObject* mark, const char* symbol, uint32_t tint) {
  if (!mark) return;
  // The radius of 55 is half the side of 110, which makes the panel a circle.
  atRight(mark, 30, 45, 110, 110);
  panel(mark, tint, 55);
  glyph(mark, symbol, 54);
  inset(mark->find("Glyph"), 0, 0, 0, 0);
}

// The numbers assume the row height of 200 given to scrollList: the avatar takes 20 + 160 + 20 and
// the name 50 + 100 + 50. The name starts at 210, past the avatar's end at 180, and stops 180 from
// the right, clear of the mark's 30 + 110. Both marks get the same place because SyncCell::init
// leaves just one of them in a row.
void syncRow(GameObject& row) {
  auto* face = inset(row.find("CellButton"), 0, 0, 0, 0);
  panel(face, colour::CARD_LIGHT, 30);
  if (!face) return;
  for (const char* name : {"AvatarBackground", "AvatarForeground"}) at(face->find(name), 20, 20, 160, 160);
  panel(face->find("AvatarBackground"), colour::CARD, 80);
  font(span(face->find("Username"), 210, 50, 180, 100), 44, colour::TEXT, true, TextAlign::Left, 1);
  rowMark(face->find("SyncButton"), "⟳", colour::ACCENT_DARK);
  rowMark(face->find("BlasterButton"), "✔", colour::TEAL);
}

// textTop and textBottom keep the body clear of what surrounds it. With 200 and 240, the text
// starts below the header's end at 40 + 130 = 170 and stops above the buttons, whose top edge is
// 60 + 130 = 190 from the bottom.
void textCard(GameObject* card, float textTop, float textBottom) {
  font(span(card->find("Header"), 40, 40, 40, 130), 46, colour::TEXT, true, TextAlign::Center, 2);
  font(inset(card->find("Text"), 60, textTop, 60, textBottom), 40, colour::TEXT, false, TextAlign::Center);
  if (auto* text = card->find("Text") ? card->find("Text")->getComponent<engine::ui::Text>() : nullptr) {
    text->verticalAlign = engine::ui::TextVerticalAlign::Top;
  }
}

}  // namespace

void layoutBlasterSyncGroup(GameObject& canvas) {
  if (auto* list = popupCard(canvas.find("BlasterSync"), 40, 200, 40, 200)) {
    font(span(list->find("Header"), 40, 50, 40, 90), 52, colour::TEXT, true, TextAlign::Center, 1);
    font(span(list->find("Countdown"), 40, 150, 40, 60), 40, colour::ACCENT, true, TextAlign::Center, 1);
    // The top inset of 230 clears the countdown, which ends at 150 + 60 = 210, and the bottom
    // inset of 220 clears the close button's 50 + 130 = 180.
    inset(list->find("Scroll"), 30, 230, 30, 220);
    scrollList(list->find("Scroll"), list->find("Scroll/List"), 200, 20, syncRow);
    wideButton(atBottom(list->find("CloseButton"), 250, 50, 500, 130), colour::ACCENT_DARK);
  }
  if (auto* question = popupCard(canvas.find("BlasterQuestion"), 60, 540, 60, 540)) {
    textCard(question, 200, 240);
    wideButton(atBottom(question->find("NoButton"), 40, 60, 300, 130), colour::CARD_LIGHT);
    wideButton(atBottom(question->find("HaveBlasterButton"), 380, 60, 500, 130), colour::ACCENT_DARK);
  }
  if (auto* help = popupCard(canvas.find("BlasterDirections"), 60, 420, 60, 420)) {
    if (auto* header = help->find("Header")) {
      // A round badge in the middle of the card: 405 + 150 + 405 gives the same width of 960 as
      // the close button's 230 + 500 + 230.
      at(header, 405, 40, 150, 150);
      panel(header, colour::ACCENT_DARK, 75);
      font(header, 90, colour::TEXT, true, TextAlign::Center, 1);
    }
    font(inset(help->find("Text"), 60, 230, 60, 230), 40, colour::TEXT, false, TextAlign::Center);
    wideButton(atBottom(help->find("CloseButton"), 230, 60, 500, 130), colour::ACCENT_DARK);
  }
  if (auto* hang = popupCard(canvas.find("BlasterWait"), 60, 400, 60, 400)) {
    textCard(hang, 200, 240);
    if (auto* close = hang->find("CloseButton")) {
      atRight(close, 24, 24, 100, 100);
      panel(close, colour::CARD_LIGHT, 50);
      glyph(close, "✕", 50);
      inset(close->find("Glyph"), 0, 0, 0, 0);
    }
    wideButton(atBottom(hang->find("AddPlayerButton"), 40, 60, 420, 130), colour::ACCENT_DARK);
    wideButton(atBottom(hang->find("LabButton"), 500, 60, 420, 130), colour::CARD_LIGHT);
  }
}

}  // namespace corvane::game
