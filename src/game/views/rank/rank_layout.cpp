/*
 * Places and styles the rank tab's widgets by looking them up under the names their builder gave
 * them. layoutRankGroup dresses the main screen, then the follow pop-up and the help card. Within
 * the main screen it hands boardPage to the carousel's pages, and boardPage in turn hands rankRow
 * to the list that shows the rows. Objects that are not found are skipped, so a group with fewer
 * widgets still gets laid out.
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

constexpr float PAGE_WIDTH = 1080.0f;
constexpr float ROW_HEIGHT = 150.0f;

// The columns fit ROW_HEIGHT and each other. The avatar takes 15 + 120 + 15 = 150 in height, the
// rank ends at 20 + 150 = 170 where the avatar starts, and the name stops 260 from the right edge,
// just clear of the points, which reach 25 + 230 = 255.
void rankRow(GameObject& row) {
  auto* face = inset(row.find("CellButton"), MARGIN, 0, MARGIN, 0);
  if (!face) return;
  for (auto [name, address] : {std::pair{"UnselectedImage", "Art/Sprites/Rank/RowUnselected.png"},
                               std::pair{"SelectedImage", "Art/Sprites/Rank/RowSelected.png"}}) {
    auto* background = inset(face->find(name), 0, 0, 0, 0);
    art(background, address);
    // The background has to fill the whole row, so its picture may stretch.
    if (auto* image = background ? background->getComponent<engine::Image>() : nullptr) image->preserveAspect = false;
  }
  font(at(face->find("RankText"), 20, 0, 150, ROW_HEIGHT), 40, colour::ACCENT, true, TextAlign::Left, 1);
  at(face->find("BorderAvatar"), 170, 15, 120, 120);
  at(face->find("ForegroundAvatar"), 170, 15, 120, 120);
  font(span(face->find("Username"), 315, 0, 260, ROW_HEIGHT), 40, colour::TEXT, true, TextAlign::Left, 1);
  font(atRight(face->find("Points"), 25, 0, 230, ROW_HEIGHT), 40, colour::TEXT, false, TextAlign::Right, 1);
}

void row(GameObject* parent, float spacing) {
  if (!parent) return;
  auto& group = parent->addComponent<engine::ui::LayoutGroup>();
  group.kind = engine::ui::LayoutGroup::Kind::Horizontal;
  group.spacing = spacing;
  group.childAlignment = engine::ui::Alignment::MiddleCenter;
}

void boardPage(GameObject& page) {
  page.addComponent<engine::ui::LayoutElement>().preferredWidth = PAGE_WIDTH;
  font(span(page.find("BoardTitle"), MARGIN, 20, MARGIN, 80), 46, colour::TEXT, true, TextAlign::Center, 1);
  auto* tabs = span(page.find("Tabs"), MARGIN, 115, MARGIN, 90);
  row(tabs, 20);
  if (tabs) {
    for (const char* name : {"DailyTab", "AllTimeTab", "SeasonalTab"}) {
      auto* tab = tabs->find(name);
      if (!tab) continue;
      // The 40 is the two gaps of 20 that row() leaves between three tabs; change both together.
      tab->addComponent<engine::ui::LayoutElement>().preferredWidth = (PAGE_WIDTH - 2 * MARGIN - 40) / 3;
      panel(tab, colour::CARD_LIGHT, 45);
      font(inset(tab->find("Text"), 10, 0, 10, 0), 32, colour::TEXT, true, TextAlign::Center, 1);
    }
  }
  // Three buttons of 100 and two gaps of 40 need 380, which fits the 1080 - 2 * 250 = 580 left
  // here.
  auto* modes = span(page.find("Modes"), 250, 225, 250, 100);
  row(modes, 40);
  if (modes) {
    for (auto [name, symbol] :
         {std::pair{"TopButton", "▲"}, std::pair{"AroundButton", "◎"}, std::pair{"FollowingButton", "★"}}) {
      auto* button = modes->find(name);
      if (!button) continue;
      button->addComponent<engine::ui::LayoutElement>().preferredWidth = 100;
      panel(button, colour::TRACK, 50, colour::ACCENT, 4);
      glyph(button, symbol, 50);
      inset(button->find("Glyph"), 0, 0, 0, 0);
    }
  }
  // The mode buttons end at 225 + 100 = 325, so the list starts 25 below them.
  inset(page.find("Scroll"), 0, 350, 0, 10);
  scrollList(page.find("Scroll"), page.find("Scroll/List"), ROW_HEIGHT, 16, rankRow);
}

}  // namespace

void layoutRankGroup(GameObject& canvas) {
  if (auto* screen = canvas.find("Rank")) {
    panel(screen, colour::BACKGROUND);
    auto& band = screen->addChild("HeaderBand");
    band.addComponent<engine::ui::LayoutElement>().ignoreLayout = true;
    span(&band, 0, 0, 0, HEADER_HEIGHT);
    panel(&band, colour::HEADER);
    // The band is added after the header's own widgets, so a lower draw order is needed to keep it
    // behind them.
    band.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
    headerBand(nullptr, screen->find("AvatarBackground"), screen->find("AvatarForeground"), screen->find("Header"),
               screen->find("HeaderSubtitle"), 300);
    cornerButton(screen->find("HelpButton"), "?", 0);
    if (auto* widgets = inset(screen->find("Widgets"), 0, HEADER_HEIGHT, 0, FOOTER_HEIGHT)) {
      widgets->addComponent<engine::ui::RectMask>();
      auto* pages = inset(widgets->find("Pages"), 0, 0, 0, 0);
      if (pages) {
        auto& group = pages->addComponent<engine::ui::LayoutGroup>();
        group.kind = engine::ui::LayoutGroup::Kind::Horizontal;
        group.styleChild = boardPage;
        // Pages that exist already are dressed here, by the same function the group receives as
        // styleChild.
        for (auto& page : pages->children()) boardPage(*page);
      }
    }
  }
  // With 60 off both sides of a 1080 wide canvas the card is 960 wide. The avatar is centred by
  // 380 + 200 + 380, and the buttons cover 60 to 460 and 500 to 900.
  if (auto* card = popupCard(canvas.find("RankFollowPlayers"), 60, 460, 60, 460)) {
    font(span(card->find("Header"), 40, 40, 40, 90), 50, colour::TEXT, true, TextAlign::Center, 1);
    at(card->find("AvatarBackground"), 380, 150, 200, 200);
    at(card->find("AvatarForeground"), 380, 150, 200, 200);
    font(span(card->find("PlayerName"), 40, 370, 40, 80), 46, colour::ACCENT, true, TextAlign::Center, 1);
    font(span(card->find("FollowText"), 60, 460, 60, 170), 36, colour::MUTED, false, TextAlign::Center, 3);
    wideButton(atBottom(card->find("ActionButton"), 500, 50, 400, 130), colour::ACCENT_DARK);
    wideButton(atBottom(card->find("CancelButton"), 60, 50, 400, 130), colour::CARD_LIGHT);
  }
  helpCard(canvas.find("RankHelp"));
}

}  // namespace corvane::game
