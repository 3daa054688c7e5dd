/*
 * Gives the home screen, the footer tab bar and the pop-ups their places, colours and fonts,
 * working on game objects looked up by name under one canvas. The three parts are independent, and
 * one whose root object is missing is passed over while the others are still laid out. Each pop-up
 * goes through popupCard() first, and its contents are then looked up from the card that call
 * returns. Texts get their style here but not their wording, and a list gets a callback that
 * styles its rows.
 */
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

namespace {

// Names with a slash, such as "Header/UserName", reach a child through its parent, so renaming or
// moving an object in the scene means changing the path here as well.
void home(GameObject& canvas) {
  auto* screen = canvas.find("Home");
  if (!screen) return;
  panel(screen, colour::BACKGROUND);
  auto* header = screen->find("Header");
  headerBand(header, screen->find("Header/AvatarBackground"), screen->find("Header/AvatarForeground"),
             screen->find("Header/UserName"), nullptr, 300);
  cornerButton(screen->find("QuitButton"), "✕", 0);
  cornerButton(screen->find("NotificationsButton"), "✉", 1);
  if (auto* badge = screen->find("NotificationsButton/Badge")) {
    atRight(badge, 0, 0, 36, 36);
    // A radius of 18 is half of the 36-unit side, which turns the square badge into a disc.
    panel(inset(badge->find("Icon"), 0, 0, 0, 0), colour::BADGE, 18);
  }

  // The rows below the header are measured from top and stand 30 units apart. The first is 210
  // high, so the blaster panel starts at top + 240; that one is 330 high and ends at top + 570, so
  // the missions tile starts at top + 600, and the last pair at top + 860. A changed height has to
  // be carried into the offsets below it.
  const float top = HEADER_HEIGHT + 30;
  auto* points = at(screen->find("PointsButton"), MARGIN, top, 490, 210);
  panel(points, colour::CARD, 36);
  font(inset(screen->find("PointsButton/Points"), 30, 30, 30, 30), 50, colour::ACCENT, true, TextAlign::Center, 2);

  auto* level = at(screen->find("LevelButton"), 550, top, 490, 210);
  panel(level, colour::CARD, 36);
  font(span(screen->find("LevelButton/PlayerLevel"), 30, 20, 30, 70), 50, colour::TEXT, true, TextAlign::Center, 1);
  font(span(screen->find("LevelButton/PointsCounter"), 30, 95, 30, 50), 34, colour::MUTED, false, TextAlign::Center, 1);
  // The bar is centred in its card, as 40 + 410 + 40 gives the card's width of 490. It starts at
  // 158, below the counter text that ends at 95 + 50 = 145.
  progressBar(screen->find("LevelButton/LevelProgress"), level, 40, 158, 410, 30);

  auto* blaster = at(screen->find("BlasterPanel"), MARGIN, top + 240, 1000, 330);
  panel(blaster, colour::CARD, 36);
  font(span(screen->find("BlasterPanel/TapText"), 40, 30, 40, 120), 40, colour::TEXT, false, TextAlign::Center, 2);
  // In a panel 1000 wide, 200 + 600 + 200 puts the button in the middle.
  auto* blasterButton = atBottom(screen->find("BlasterPanel/BlasterButton"), 200, 40, 600, 130);
  wideButton(blasterButton, colour::ACCENT_DARK);

  // The header and value are looked up under the tile's own button, so their names need to be
  // unique within that tile and not across the screen.
  auto tile = [&](const char* name, const char* headerName, const char* valueName, float x, float y, float w, float h) {
    auto* button = at(screen->find(name), x, y, w, h);
    panel(button, colour::CARD_LIGHT, 36);
    // The lookups below go through the button, so a tile missing from the scene ends here.
    if (!button) return;
    font(span(button->find(headerName), 30, 30, 30, 60), 40, colour::MUTED, true, TextAlign::Left, 1);
    font(inset(button->find(valueName), 30, 100, 30, 25), 46, colour::TEXT, true, TextAlign::Left, 2);
  };
  tile("MissionsButton", "MissionHeader", "MissionName", MARGIN, top + 600, 1000, 230);
  tile("LabButton", "LabHeader", "ElementalName", MARGIN, top + 860, 490, 270);
  tile("LootButton", "LootHeader", "LootCounter", 550, top + 860, 490, 270);
}

void tabBar(GameObject& canvas) {
  auto* footer = canvas.find(GameViewScript::FOOTER_OBJECT_NAME);
  if (!footer) return;
  // Reuses the footer's transform if it has one and adds one otherwise, so the reference is bound
  // in both cases.
  auto& rt = footer->getComponent<engine::ui::RectTransform>() ? *footer->getComponent<engine::ui::RectTransform>()
                                                               : footer->addComponent<engine::ui::RectTransform>();
  // Both anchors lie on the bottom edge and span the full width, and the pivot is on that edge
  // too. The zero width in sizeDelta therefore means exactly as wide as the parent, with the
  // height growing upwards.
  rt.anchorMin = {0, 1};
  rt.anchorMax = {1, 1};
  rt.pivot = {0.5f, 1};
  rt.sizeDelta = {0, FOOTER_HEIGHT};
  // Over whichever tab's screen was shown last, under the pop-ups.
  rt.drawOrder = FOOTER_DRAW_ORDER;
  panel(footer, colour::HEADER, 0, colour::CARD_LIGHT, 3);
  auto& group = footer->addComponent<engine::ui::LayoutGroup>();
  group.kind = engine::ui::LayoutGroup::Kind::Horizontal;
  group.padding = {20, 20, 20, 20};
  group.spacing = 16;
  for (auto [name, iconName] : {std::pair{"HomeTab", "Home"}, std::pair{"RankTab", "Rank"},
                                std::pair{"TrophiesTab", "Trophies"}, std::pair{"OptionsTab", "Options"}}) {
    auto* tab = footer->find(name);
    if (!tab) continue;
    // Equal flexible widths let the layout group share the row evenly among the tabs that were
    // found.
    tab->addComponent<engine::ui::LayoutElement>().flexibleWidth = 1;
    panel(tab, colour::CARD, 30);
    // Has to follow panel(), because it relies on the tab having its Panel component by now.
    tab->getComponent<engine::ui::Panel>()->onColor = colour::ACCENT_DARK;
    // The icon is created here, whereas the label is looked up, so running this twice on one
    // canvas would ask for a second icon in each tab.
    auto& icon = tab->addChild("Icon");
    icon.addComponent<engine::Image>();
    // HomeTab, for example, loads Art/Sprites/Tabs/Home.png. The width of 0 is a placeholder that
    // the anchors set below replace, so they must come after this call.
    art(at(&icon, 0, 14, 0, 64), std::string("Art/Sprites/Tabs/") + iconName + ".png");
    // Centred across the tab, whatever its width.
    auto* rt = icon.getComponent<engine::ui::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {0, 64};
    // The icon covers 14 to 78 from the tab's top, so a label starting at 84 leaves 6 units
    // between them.
    auto* label = inset(tab->find("Label"), 6, 84, 6, 6);
    font(label, 28, colour::TEXT, true, TextAlign::Center, 2);
  }
}

// The avatar's background is drawn round; the panel under it shows while it loads.
void avatarCorners(GameObject* background, float radius) { panel(background, colour::CARD_LIGHT, radius); }

// Both avatar layers get the same rectangle so that they line up. In a card 960 wide it is
// centred, as 370 + 220 + 370 = 960, and the radius of 110 is half its side, which makes it round.
void avatarOnTop(GameObject* card) {
  if (!card) return;
  for (const char* name : {"AvatarBackground", "AvatarForeground"}) at(card->find(name), 370, 50, 220, 220);
  avatarCorners(card->find("AvatarBackground"), 110);
}

void closeCross(GameObject* card) {
  auto* close = card ? card->find("CloseButton") : nullptr;
  // A close button that carries a Text child keeps its own look and gets no cross.
  if (!close || close->find("Text")) return;
  atRight(close, 24, 24, 100, 100);
  panel(close, colour::CARD_LIGHT, 50);
  glyph(close, "✕", 50);
  // Comes after glyph(), so that the cross is there to be found by its name and stretched over the
  // whole button.
  inset(close->find("Glyph"), 0, 0, 0, 0);
}

// A label on the left and its value on the right, one row of a pop-up.
void statRow(GameObject* card, const char* label, const char* value, float y) {
  if (!card) return;
  // The label box starts 5 higher and is 10 taller than the value box, so both share a centre
  // line: for y = 440 they cover 435 to 515 and 440 to 510, each centred on 475.
  font(span(card->find(label), 60, y - 5, 360, 80), 32, colour::MUTED, false, TextAlign::Left, 2);
  font(atRight(card->find(value), 60, y, 320, 70), 44, colour::TEXT, true, TextAlign::Right, 1);
}

void popups(GameObject& canvas) {
  if (auto* points = popupCard(canvas.find("Points"), 60, 300, 60, 300)) {
    avatarOnTop(points);
    closeCross(points);
    font(span(points->find("Title"), 40, 300, 40, 90), 52, colour::TEXT, true, TextAlign::Center, 1);
    statRow(points, "LastPlayText", "LastPlayPoints", 440);
    statRow(points, "OverallText", "OverallPoints", 540);
    statRow(points, "TodayText", "TodayPoints", 640);
    font(inset(points->find("Description"), 60, 760, 60, 60), 38, colour::MUTED, false, TextAlign::Center);
    // Either the object or its Text component may be absent, so both are checked before the
    // alignment is set.
    if (auto* text = points->find("Description") ? points->find("Description")->getComponent<engine::ui::Text>()
                                                 : nullptr) {
      text->verticalAlign = engine::ui::TextVerticalAlign::Top;
    }
  }
  if (auto* levels = popupCard(canvas.find("Levels"), 60, 140, 60, 140)) {
    avatarOnTop(levels);
    closeCross(levels);
    font(span(levels->find("Title"), 40, 290, 40, 90), 52, colour::TEXT, true, TextAlign::Center, 1);
    statRow(levels, "CurrentLevelText", "PlayerLevel", 410);
    // The bar fills 500 to 540, between the row at 410, whose label ends at 485, and the row at
    // 570, whose label starts at 565.
    progressBar(levels->find("LevelProgress"), levels, 60, 500, 840, 40);
    statRow(levels, "PointsToNextLevelText", "PointsToNextLevel", 570);
    statRow(levels, "TotalPointsLabel", "TotalPoints", 660);
    font(span(levels->find("NextLevelText"), 60, 770, 60, 70), 40, colour::TEXT, true, TextAlign::Left, 1);
    auto* rewards = inset(levels->find("Rewards"), 60, 860, 60, 60);
    panel(rewards, colour::TRACK, 24);
    if (rewards) {
      auto& group = rewards->addComponent<engine::ui::LayoutGroup>();
      group.padding = {24, 24, 16, 16};
      group.spacing = 8;
      // Reward rows are not styled here but through this callback, which is handed the row's game
      // object. It captures nothing, so it may outlive this function.
      group.styleChild = [](GameObject& row) {
        row.addComponent<engine::ui::LayoutElement>().preferredHeight = 64;
        font(&row, 36, colour::TEXT, false, TextAlign::Left, 1);
      };
    }
  }
  if (auto* notes = popupCard(canvas.find("Notifications"), 40, 140, 40, 140)) {
    for (const char* name : {"AvatarBackground", "AvatarForeground"}) at(notes->find(name), 40, 40, 160, 160);
    // Half of the 160-unit avatar, so this smaller one is round as well.
    avatarCorners(notes->find("AvatarBackground"), 80);
    closeCross(notes);
    font(span(notes->find("Header"), 230, 80, 150, 90), 52, colour::TEXT, true, TextAlign::Left, 1);
    font(span(notes->find("NoNewNotifications"), 60, 300, 60, 200), 40, colour::MUTED, false, TextAlign::Center);
    inset(notes->find("Scroll"), 0, 240, 0, 40);
    // The callback receives a row, not the list, and finds the cell's parts by name inside it.
    scrollList(notes->find("Scroll"), notes->find("Scroll/List"), 170, 20, [](GameObject& row) {
      auto* button = inset(row.find("CellButton"), 0, 0, 0, 0);
      panel(button, colour::CARD_LIGHT, 30);
      if (!button) return;
      art(at(button->find("Icon"), 20, 20, 130, 130), "Art/Sprites/Notifications/NEWMissions_Home_Icon.png");
      font(span(button->find("Title"), 170, 20, 30, 80), 38, colour::TEXT, true, TextAlign::Left, 2);
      font(span(button->find("Time"), 170, 104, 30, 46), 30, colour::MUTED, false, TextAlign::Left, 1);
    });
  }
  if (auto* first = popupCard(canvas.find("FirstTime"), 60, 300, 60, 300)) {
    art(at(first->find("Icon"), 330, 60, 300, 300), "Art/Sprites/Notifications/NEWMissions_Home_Icon.png");
    // Starts at 400, below the icon that ends at 60 + 300 = 360, and keeps 240 free at the bottom
    // for the button, which takes up 60 + 140 = 200.
    font(inset(first->find("Text"), 60, 400, 60, 240), 42, colour::TEXT, false, TextAlign::Center);
    wideButton(atBottom(first->find("CloseButton"), 230, 60, 500, 140), colour::ACCENT_DARK);
  }
}

}  // namespace

void layoutHomeGroup(GameObject& canvas) {
  home(canvas);
  tabBar(canvas);
  popups(canvas);
}

}  // namespace corvane::game
