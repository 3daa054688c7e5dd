/*
 * Places and styles the objects of the options screens, their confirmation pop-up and the help
 * cards. layoutOptionsGroup is the entry point: it runs one function per screen, and each function
 * finds its objects by name and passes them to small helpers for cards, symbol buttons and inputs.
 * The placing calls return the object they placed, so they nest inside the styling calls. Wheel
 * pages and follow rows are handed over as styling functions, because the views make those objects
 * at run time.
 */
#include <tuple>

#include "engine/ui/lists.h"
#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

// The band on top of a full screen, with the active player's avatar, a title and a subtitle.
void screenHeader(GameObject* screen, float textLeft = 300) {
  // The callers repeat this check because they go on to use the screen themselves.
  if (!screen) return;
  panel(screen, colour::BACKGROUND);
  auto& band = screen->addChild("HeaderBand");
  // Keeps the band out of any layout group on the screen, so the span below decides its place.
  band.addComponent<engine::ui::LayoutElement>().ignoreLayout = true;
  span(&band, 0, 0, 0, HEADER_HEIGHT);
  panel(&band, colour::HEADER);
  // The band is added after the avatar and the titles already exist, so it needs a negative draw
  // order to lie behind them.
  band.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
  headerBand(nullptr, screen->find("AvatarBackground"), screen->find("AvatarForeground"), screen->find("Header"),
             screen->find("HeaderSubtitle"), textLeft);
}

// A wide card button with its label on the left.
void cardButton(GameObject* button, uint32_t colourValue) {
  panel(button, colourValue, 36);
  if (!button) return;
  inset(button->find("Text"), 50, 10, 50, 10);
  font(button, 44, colour::TEXT, true, TextAlign::Left, 2);
}

// The Glyph child is looked up only after glyph has run; its zero inset then spreads the symbol
// over the whole button.
void symbolButton(GameObject* button, const char* symbol, uint32_t colourValue, float radius) {
  panel(button, colourValue, radius);
  if (!button) return;
  glyph(button, symbol, 60);
  inset(button->find("Glyph"), 0, 0, 0, 0);
}

// The name input: its value, or the hint while it is empty.
void nameInput(GameObject* input) {
  panel(input, colour::TRACK, 30, colour::CARD_LIGHT, 4);
  if (!input) return;
  // Value and hint get the same inset, so the hint stands exactly where typed text will appear.
  // The views hide the hint as soon as there is text.
  font(inset(input->find("Value"), 40, 10, 40, 10), 48, colour::TEXT, true, TextAlign::Left, 1);
  font(inset(input->find("Placeholder"), 40, 10, 40, 10), 40, colour::MUTED, false, TextAlign::Left, 1);
}

// One page is 340 wide: a 280 image with 30 on either side. The overlay and the highlight cover
// the whole page, and the highlight's fill is fully transparent, so only its border shows.
void avatarPage(GameObject& page) {
  page.addComponent<engine::ui::LayoutElement>().preferredWidth = 340;
  panel(&page, colour::CARD_LIGHT, 30);
  at(page.find("Image"), 30, 30, 280, 280);
  panel(inset(page.find("DarkOverlay"), 0, 0, 0, 0), 0x0B122080u, 30);
  panel(inset(page.find("Highlight"), 0, 0, 0, 0), 0x00000000u, 30, colour::ACCENT, 8);
}

void avatarWheel(GameObject* wheel) {
  if (!wheel) return;
  // Clips the pages that lie beyond the wheel's edges.
  wheel->addComponent<engine::ui::RectMask>();
  auto* pages = span(wheel->find("Pages"), 0, 0, 0, 340);
  auto& row = pages->addComponent<engine::ui::LayoutGroup>();
  row.kind = engine::ui::LayoutGroup::Kind::Horizontal;
  row.spacing = 40;
  // The view fills and refills the wheel at run time, so the group gets the function to style a
  // page with. Pages of 340 with a spacing of 40 start 380 apart: 0, 380, 760.
  row.styleChild = avatarPage;
  // Both buttons keep 20 from the edge of a 1080 wide canvas, which puts the right one at 960. The
  // y of 120 centres a height of 100 in the wheel's 340.
  for (auto [name, symbol, x] :
       {std::tuple{"PreviousButton", "‹", 20.0f}, std::tuple{"NextButton", "›", 1080.0f - 20.0f - 100.0f}}) {
    auto* button = at(wheel->find(name), x, 120, 100, 100);
    panel(button, colour::TRACK, 50, colour::CARD_LIGHT, 3);
    if (button) {
      glyph(button, symbol, 60);
      inset(button->find("Glyph"), 0, 0, 0, 0);
    }
  }
}

void optionsScreen(GameObject& canvas) {
  auto* screen = canvas.find("Options");
  screenHeader(screen);
  if (!screen) return;
  cornerButton(screen->find("HelpButton"), "?", 0);
  cornerButton(screen->find("HostSettingsButton"), "⚙", 1);
  // Rows are 170 high and start 200 apart, which leaves gaps of 30. In the split rows the symbol
  // button runs from 870 to 1040.
  const float top = HEADER_HEIGHT + 40;
  cardButton(at(screen->find("PlayerSettingsButton"), MARGIN, top, 1000, 170), colour::CARD);
  cardButton(at(screen->find("FollowPlayersButton"), MARGIN, top + 200, 1000, 170), colour::CARD);
  cardButton(at(screen->find("AddPlayerButton"), MARGIN, top + 400, 800, 170), colour::CARD);
  symbolButton(at(screen->find("ScanPlayerButton"), 870, top + 400, 170, 170), "◎", colour::CARD_LIGHT, 36);
  cardButton(at(screen->find("RemovePlayerButton"), MARGIN, top + 600, 800, 170), colour::CARD);
  symbolButton(at(screen->find("PlayerCodeButton"), 870, top + 600, 170, 170), "▦", colour::CARD_LIGHT, 36);
  cardButton(at(screen->find("TopicsButton"), MARGIN, top + 800, 1000, 170), colour::CARD);
}

void settingsScreen(GameObject& canvas) {
  auto* screen = canvas.find("PlayerSettings");
  if (!screen) return;
  panel(screen, colour::BACKGROUND);
  font(span(screen->find("Header"), MARGIN, 70, MARGIN, 100), 56, colour::TEXT, true, TextAlign::Center, 1);
  nameInput(span(screen->find("NameInput"), 90, 210, 90, 130));
  font(span(screen->find("AvatarHeader"), MARGIN, 400, MARGIN, 70), 42, colour::MUTED, true, TextAlign::Center, 1);
  avatarWheel(span(screen->find("Avatars"), 0, 490, 0, 340));
  font(span(screen->find("BackgroundHeader"), MARGIN, 880, MARGIN, 70), 42, colour::MUTED, true, TextAlign::Center, 1);
  avatarWheel(span(screen->find("Backgrounds"), 0, 970, 0, 340));
  // Two buttons of 420 with 90 outside and 60 between them fill 1080: 90 to 510 and 570 to 990.
  wideButton(atBottom(screen->find("CancelButton"), 90, 160, 420, 140), colour::CARD_LIGHT);
  wideButton(atBottom(screen->find("SaveButton"), 570, 160, 420, 140), colour::ACCENT_DARK);
}

void followeeRow(GameObject& row) {
  panel(&row, colour::CARD, 30);
  panel(inset(row.find("Highlight"), 0, 0, 0, 0), 0x00000000u, 30, colour::ACCENT, 6);
  at(row.find("AvatarBackground"), 20, 20, 140, 140);
  at(row.find("AvatarForeground"), 20, 20, 140, 140);
  font(span(row.find("UserName"), 190, 45, 180, 90), 44, colour::TEXT, true, TextAlign::Left, 1);
  // Both buttons share one place because FolloweeCell destroys one of them when it fills the row.
  symbolButton(atRight(row.find("FollowButton"), 30, 40, 100, 100), "+", colour::TEAL, 50);
  symbolButton(atRight(row.find("UnfollowButton"), 30, 40, 100, 100), "✕", colour::CARD_LIGHT, 50);
}

void followScreen(GameObject& canvas) {
  auto* screen = canvas.find("FollowPlayers");
  // No avatar here: the title takes the band's width.
  screenHeader(screen, MARGIN);
  if (!screen) return;
  cornerButton(screen->find("BackButton"), "‹", 0);
  font(span(screen->find("FollowText"), MARGIN, HEADER_HEIGHT + 30, MARGIN, 70), 42, colour::MUTED, true,
       TextAlign::Left, 1);
  nameInput(at(screen->find("NameInput"), MARGIN, HEADER_HEIGHT + 110, 820, 130));
  symbolButton(at(screen->find("FollowButton"), 900, HEADER_HEIGHT + 110, 140, 130), "+", colour::ACCENT_DARK, 30);
  font(span(screen->find("Counter"), MARGIN, HEADER_HEIGHT + 260, MARGIN, 60), 36, colour::MUTED, false,
       TextAlign::Left, 1);
  // The list starts 20 below the counter, which ends at 320 under the header, and stops 10 above
  // the footer.
  inset(screen->find("Scroll"), MARGIN, HEADER_HEIGHT + 340, MARGIN, FOOTER_HEIGHT + 10);
  scrollList(screen->find("Scroll"), screen->find("Scroll/List"), 180, 20, followeeRow);
}

void confirmation(GameObject& canvas) {
  auto* card = popupCard(canvas.find("UnfollowPlayer"), 60, 440, 60, 440);
  if (!card) return;
  font(span(card->find("Header"), 40, 40, 40, 90), 52, colour::TEXT, true, TextAlign::Center, 1);
  // With margins of 60 the card is 960 wide on a 1080 canvas, so 380 + 200 + 380 centres the
  // avatar. Background and foreground share one rectangle and form one picture.
  at(card->find("AvatarBackground"), 380, 150, 200, 200);
  at(card->find("AvatarForeground"), 380, 150, 200, 200);
  font(span(card->find("FolloweeName"), 40, 370, 40, 80), 46, colour::ACCENT, true, TextAlign::Center, 1);
  font(span(card->find("Text"), 60, 460, 60, 200), 38, colour::TEXT, false, TextAlign::Center, 4);
  for (auto [name, x, tint] : {std::tuple{"CancelButton", 50.0f, colour::CARD_LIGHT},
                               std::tuple{"ActionButton", 500.0f, colour::ACCENT_DARK}}) {
    auto* button = atBottom(card->find(name), x, 50, 410, 130);
    // wideButton goes first so that the font call after it has the last word on the label's size.
    wideButton(button, tint);
    // The longer labels of some languages need the smaller size.
    font(button, 38, colour::TEXT, true, TextAlign::Center, 1);
  }
}

void topicsScreen(GameObject& canvas) {
  auto* screen = canvas.find("OptionTopics");
  screenHeader(screen);
  if (!screen) return;
  cornerButton(screen->find("BackButton"), "‹", 0);
  float top = HEADER_HEIGHT + 40;
  for (const char* name : {"GettingStartedButton", "CollectingLootButton", "GetHelpButton", "SyncTipsButton"}) {
    cardButton(at(screen->find(name), MARGIN, top, 1000, 170), colour::CARD);
    top += 200;
  }
}

}  // namespace

// The calls share no state, so their order is free. A new screen in the group needs its own call
// here.
void layoutOptionsGroup(GameObject& canvas) {
  optionsScreen(canvas);
  settingsScreen(canvas);
  followScreen(canvas);
  confirmation(canvas);
  topicsScreen(canvas);
  for (const char* help : {"HelpTopic1", "HelpTopic2", "HelpTopic3", "HelpTopic4", "HelpTopic5", "OptionsHelp"}) {
    helpCard(canvas.find(help));
  }
}

}  // namespace corvane::game
