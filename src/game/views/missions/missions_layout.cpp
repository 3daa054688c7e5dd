/*
 * Gives the missions screens their places and looks, after build has created the objects it
 * searches for by name. Rows, icon pages and page dots can be made later, so their styling is
 * passed on as callbacks (missionRow, iconPage, pageDot) instead of being applied to present
 * children. The function adds a header band, a mask and layout groups to the tree, so it is meant
 * for one run per built group. Each screen is handled in its own block, and a missing list, detail
 * or secret screen skips only its own.
 */
#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/missions/missions_group.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

// Glyph is looked up after the call to glyph, which has to come first for the child to be there.
void lockMark(GameObject* lock) {
  panel(lock, colour::TRACK, 50, colour::MUTED, 4);
  if (!lock) return;
  glyph(lock, "✖", 44);
  inset(lock->find("Glyph"), 0, 0, 0, 0);
}

// The numbers fit a row 150 high, the height given to scrollList: the name takes 20 + 110 + 20 and
// the lock 25 + 100 + 25. The lock reaches 130 in from the right, so the name stops at 170.
void missionRow(GameObject& row) {
  auto* face = inset(row.find("CellButton"), 0, 0, 0, 0);
  panel(face, colour::CARD, 30);
  if (!face) return;
  font(span(face->find("Name"), 40, 20, 170, 110), 42, colour::TEXT, true, TextAlign::Left, 2);
  panel(inset(face->find("LockedOverlay"), 0, 0, 0, 0), 0x0B1220B0u, 30);
  lockMark(atRight(face->find("LockIcon"), 30, 25, 100, 100));
  // The badge covers 10 to 50 from the top and right edges, so it overlaps the corner of the lock.
  if (auto* badge = face->find("Badge")) {
    atRight(badge, 10, 10, 40, 40);
    panel(inset(badge->find("Icon"), 0, 0, 0, 0), colour::BADGE, 20);
  }
}

// Pages is 240 high, so a page 240 wide is square; the image fits as 30 + 180 + 30.
void iconPage(GameObject& page) {
  page.addComponent<engine::ui::LayoutElement>().preferredWidth = 240;
  panel(&page, colour::CARD_LIGHT, 120, colour::ACCENT, 6);
  at(page.find("Image"), 30, 30, 180, 180);
}

// Selected covers the whole background in the accent colour, so activating it is enough to mark
// the current page.
void pageDot(GameObject& dot) {
  dot.addComponent<engine::ui::LayoutElement>().preferredWidth = 30;
  auto* background = inset(dot.find("Background"), 0, 0, 0, 0);
  panel(background, colour::CARD_LIGHT, 15);
  if (background) panel(inset(background->find("Selected"), 0, 0, 0, 0), colour::ACCENT, 15);
}

}  // namespace

void layoutMissionsGroup(GameObject& canvas) {
  if (auto* screen = canvas.find("Missions")) {
    panel(screen, colour::BACKGROUND);
    // The build step makes no band for this screen, so it is added here and headerBand gets null
    // for it. It comes after the avatars and texts among the children, and the draw order of -1
    // keeps it behind them.
    auto& band = screen->addChild("HeaderBand");
    band.addComponent<engine::ui::LayoutElement>().ignoreLayout = true;
    span(&band, 0, 0, 0, HEADER_HEIGHT);
    panel(&band, colour::HEADER);
    band.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
    headerBand(nullptr, screen->find("AvatarBackground"), screen->find("AvatarForeground"), screen->find("Header"),
               screen->find("HeaderSubtitle"), 300);
    cornerButton(screen->find("HelpButton"), "?", 0);
    cornerButton(screen->find("BackButton"), "‹", 1);
    if (auto* active = span(screen->find("ActiveMission"), MARGIN, HEADER_HEIGHT + 20, MARGIN, 300)) {
      panel(active, colour::CARD_LIGHT, 30, colour::ACCENT, 4);
      font(span(active->find("ActiveHeader"), 40, 20, 40, 60), 34, colour::ACCENT, true, TextAlign::Left, 1);
      font(span(active->find("ActiveName"), 40, 85, 40, 70), 46, colour::TEXT, true, TextAlign::Left, 1);
      auto* description = span(active->find("ActiveDescription"), 40, 160, 40, 125);
      font(description, 32, colour::MUTED, false, TextAlign::Left, 3);
      if (auto* text = description ? description->getComponent<engine::ui::Text>() : nullptr) {
        text->verticalAlign = engine::ui::TextVerticalAlign::Top;
      }
    }
    // The active mission card ends at HEADER_HEIGHT + 320, so the list starts 30 below it.
    inset(screen->find("Scroll"), 0, HEADER_HEIGHT + 350, 0, FOOTER_HEIGHT + 10);
    scrollList(screen->find("Scroll"), screen->find("Scroll/List"), 150, 20, missionRow);
  }
  // Blocks stack from the top: header image to 360, icons 390 to 690, name to 790, description to
  // 1000, then reward, attempts and completions to 1230. The buttons are measured from the bottom
  // instead, close at 50 to 180 and context at 210 to 340, so a change of card height moves them
  // towards the texts or away.
  if (auto* card = popupCard(canvas.find("MissionDetail"), 40, 100, 40, 100)) {
    auto* header = span(card->find("HeaderImage"), 0, 30, 0, 330);
    art(header, "Art/Sprites/Placeholder.png");
    if (auto* icons = span(card->find("Icons"), 0, 390, 0, 300)) {
      // Clips pages that scroll past the card's sides; the dots, ending at 260 + 30 = 290, stay
      // inside the 300 high mask.
      icons->addComponent<engine::ui::RectMask>();
      auto* pages = span(icons->find("Pages"), 0, 0, 0, 240);
      auto& row = pages->addComponent<engine::ui::LayoutGroup>();
      row.kind = engine::ui::LayoutGroup::Kind::Horizontal;
      row.spacing = 40;
      row.childAlignment = engine::ui::Alignment::MiddleCenter;
      row.styleChild = iconPage;
      auto* dots = span(icons->find("Pagination"), 0, 260, 0, 30);
      auto& dotRow = dots->addComponent<engine::ui::LayoutGroup>();
      dotRow.kind = engine::ui::LayoutGroup::Kind::Horizontal;
      dotRow.spacing = 20;
      dotRow.childAlignment = engine::ui::Alignment::MiddleCenter;
      dotRow.styleChild = pageDot;
    }
    font(span(card->find("Name"), 40, 700, 40, 90), 50, colour::TEXT, true, TextAlign::Center, 1);
    auto* description = span(card->find("Description"), 60, 800, 60, 200);
    font(description, 36, colour::MUTED, false, TextAlign::Center, 4);
    if (auto* text = description ? description->getComponent<engine::ui::Text>() : nullptr) {
      text->verticalAlign = engine::ui::TextVerticalAlign::Top;
    }
    font(span(card->find("Reward"), 40, 1020, 40, 60), 36, colour::ACCENT, true, TextAlign::Center, 1);
    font(span(card->find("Attempts"), 40, 1100, 40, 60), 38, colour::TEXT, false, TextAlign::Center, 1);
    font(span(card->find("Completions"), 40, 1170, 40, 60), 38, colour::TEXT, false, TextAlign::Center, 1);
    wideButton(atBottom(card->find("ContextButton"), 150, 210, 700, 130), colour::TEAL);
    wideButton(atBottom(card->find("CloseButton"), 250, 50, 500, 130), colour::ACCENT_DARK);
  }
  if (auto* card = popupCard(canvas.find("SecretMission"), 60, 540, 60, 540)) {
    // Centred on 405 + 75 = 480, as is the close button with 230 + 250; changing the card's side
    // insets means moving both.
    lockMark(at(card->find("LockIcon"), 405, 50, 150, 150));
    font(span(card->find("Name"), 40, 240, 40, 90), 50, colour::TEXT, true, TextAlign::Center, 1);
    auto* description = span(card->find("Description"), 60, 350, 60, 250);
    font(description, 38, colour::MUTED, false, TextAlign::Center, 4);
    if (auto* text = description ? description->getComponent<engine::ui::Text>() : nullptr) {
      text->verticalAlign = engine::ui::TextVerticalAlign::Top;
    }
    wideButton(atBottom(card->find("CloseButton"), 230, 50, 500, 130), colour::ACCENT_DARK);
  }
  helpCard(canvas.find("MissionsHelp"));
}

}  // namespace corvane::game
