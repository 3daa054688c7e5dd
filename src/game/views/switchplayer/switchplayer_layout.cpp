/*
 * Positions, sizes and colours the switch-player objects, finding each one by name under the
 * canvas. The main screen and the pop-up list are handled separately, and one that is missing is
 * skipped. Both hand the rows function to scrollList, which lets the list hold switch rows or
 * removal rows. No state is kept here: whether a row is the active one is read from its objects.
 */
#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"
#include "game/views/switchplayer/switch_player_views.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

// A round mark on the right of a row: the blaster, bright once synced in the running window.
void rowMark(GameObject* mark, uint32_t tint) {
  if (!mark) return;
  // In a row 200 high, 45 above and 45 below centre the 110 mark, and the corner radius of 55 is
  // half its side, which makes it a circle.
  atRight(mark, 30, 45, 110, 110);
  panel(mark, tint, 55);
  glyph(mark, "➜", 54);
  inset(mark->find("Glyph"), 0, 0, 0, 0);
}

void switchRow(GameObject& row) {
  auto* face = inset(row.find("Toggle"), 0, 0, 0, 0);
  if (!face) return;
  auto* highlight = face->find("Highlight");
  // The active row hides its first child and keeps the accent tint it was given.
  const bool active = highlight && !highlight->activeSelf();
  // On other rows the Highlight covers the face, so the tint shows only where the Highlight is
  // hidden. A row without a Highlight counts as inactive.
  panel(face, active ? SwitchPlayer::ACTIVE_TINT : colour::CARD_LIGHT, 30);
  panel(inset(highlight, 0, 0, 0, 0), colour::CARD, 30);
  // The avatar fills 20 to 180 of the row's 200, and its background's radius of 80 makes a circle.
  if (auto* avatar = at(face->find("Avatar Image Button"), 20, 20, 160, 160)) {
    for (const char* name : {"Avatar Background", "Avatar Foreground"}) inset(avatar->find(name), 0, 0, 0, 0);
    panel(avatar->find("Avatar Background"), colour::CARD, 80);
  }
  // The name starts 30 past the avatar's edge at 180. Its right margin of 180 clears the mark,
  // which reaches 30 + 110 = 140 from the right.
  font(span(face->find("Username"), 210, 50, 180, 100), 44, colour::TEXT, true, TextAlign::Left, 1);
  rowMark(face->find("Button Right"), colour::TEAL);
  rowMark(face->find("Button Right Grey"), colour::TRACK);
}

void removeRow(GameObject& row) {
  panel(&row, colour::CARD_LIGHT, 30);
  for (const char* name : {"AvatarBackground", "AvatarForeground"}) at(row.find(name), 20, 20, 160, 160);
  panel(row.find("AvatarBackground"), colour::CARD, 80);
  panel(inset(row.find("Highlight"), 0, 0, 0, 0), colour::CARD, 30);
  font(span(row.find("UserName"), 210, 50, 180, 100), 44, colour::TEXT, true, TextAlign::Left, 1);
  if (auto* remove = row.find("UnfollowButton")) {
    atRight(remove, 30, 45, 110, 110);
    panel(remove, colour::BADGE, 55);
    glyph(remove, "✖", 50);
    inset(remove->find("Glyph"), 0, 0, 0, 0);
  }
}

void rows(GameObject& row) {
  // Only switch rows may have a direct child called "Toggle", as this test decides the whole
  // styling.
  if (row.find("Toggle")) {
    switchRow(row);
  } else {
    removeRow(row);
  }
}

}  // namespace

void layoutSwitchPlayerGroup(GameObject& canvas) {
  if (auto* screen = canvas.find("SwitchPlayerMain")) {
    panel(screen, colour::BACKGROUND);
    auto& band = screen->addChild("HeaderBand");
    band.addComponent<engine::ui::LayoutElement>().ignoreLayout = true;
    span(&band, 0, 0, 0, HEADER_HEIGHT);
    panel(&band, colour::HEADER);
    // The band is added after the screen's other widgets, so it gets a lower draw order to lie
    // behind the avatar and texts.
    band.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
    headerBand(nullptr, screen->find("AvatarBackground"), screen->find("AvatarForeground"), screen->find("Welcome"),
               screen->find("Subheader"), 300);
    // The greeting carries the player's name: two lines leave room for a long one.
    font(span(screen->find("Welcome"), 300, 50, 150, 130), 42, colour::TEXT, true, TextAlign::Left, 2);
    font(span(screen->find("Subheader"), 300, 190, 150, 90), 32, colour::MUTED, false, TextAlign::Left, 2);
    cornerButton(screen->find("CloseButton"), "✕", 0);
    // The bottom inset of 360 keeps the list above the buttons: the upper one ends at 200 + 130 =
    // 330, leaving 30 free.
    inset(screen->find("Scroll"), MARGIN, HEADER_HEIGHT + 30, MARGIN, 360);
    scrollList(screen->find("Scroll"), screen->find("Scroll/List"), 200, 20, rows);
    wideButton(atBottom(screen->find("AddPlayerButton"), MARGIN, 200, 1000, 130), colour::ACCENT_DARK);
    wideButton(atBottom(screen->find("EditPlayerButton"), MARGIN, 50, 1000, 130), colour::CARD_LIGHT);
  }
  if (auto* list = popupCard(canvas.find("SwitchPlayerList"), 40, 200, 40, 200)) {
    font(span(list->find("Header"), 40, 40, 40, 130), 46, colour::TEXT, true, TextAlign::Center, 2);
    // The header ends at 40 + 130 = 170 and the close button reaches 50 + 130 = 180 from the
    // bottom, so 190 and 220 keep the list between them.
    inset(list->find("Scroll"), 30, 190, 30, 220);
    scrollList(list->find("Scroll"), list->find("Scroll/List"), 200, 20, rows);
    wideButton(atBottom(list->find("CloseButton"), 250, 50, 500, 130), colour::ACCENT_DARK);
  }
}

}  // namespace corvane::game
