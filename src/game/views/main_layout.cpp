/*
 * Sets position, size, colour and font on widgets that exist already, looking them up by child
 * name. The helpers in the layout namespace hold looks that screens share, and the two functions
 * after them apply such looks to the splash and the main canvas. buildMainScene calls
 * layoutMainScene last, once the error and loading objects exist, because a name that is not found
 * leaves that part unplaced. Progress tracks are added here as new children, so a second run on
 * the same object would add a second track.
 */
#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;

namespace layout {

// Without a subtitle the title gets a box 180 high and two lines, instead of 90 and one. With one,
// the title ends at 70 + 90 = 160 and the subtitle starts at 178. Corner buttons end at 60 + 110 =
// 170, so the subtitle can run on to the right margin.
void headerBand(GameObject* band, GameObject* avatarBackground, GameObject* avatarForeground, GameObject* title,
                GameObject* subtitle, float textLeft) {
  if (band) {
    span(band, 0, 0, 0, HEADER_HEIGHT);
    panel(band, colour::HEADER);
  }
  for (auto* avatar : {avatarBackground, avatarForeground}) at(avatar, MARGIN, 70, 220, 220);
  if (avatarBackground) panel(avatarBackground, colour::CARD_LIGHT, 110);
  if (subtitle) font(span(title, textLeft, 70, 290, 90), 56, colour::TEXT, true, TextAlign::Left, 1);
  else font(span(title, textLeft, 80, 290, 180), 52, colour::TEXT, true, TextAlign::Left, 2);
  font(span(subtitle, textLeft, 178, MARGIN, 120), 34, colour::MUTED, false, TextAlign::Left, 3);
  if (auto* text = subtitle ? subtitle->getComponent<engine::ui::Text>() : nullptr)
    text->verticalAlign = engine::ui::TextVerticalAlign::Top;
}

void bar(GameObject* object, uint32_t tint) {
  auto* image = object ? object->getComponent<engine::Image>() : nullptr;
  if (!image) return;
  image->solidWhenEmpty = true;
  image->tint = tint;
}

// Fill and track are siblings in the same coordinates, so parent must be the object that holds the
// fill. The track is added later, and its draw order of -1 keeps it behind. For example 140, 1000,
// 800, 40 gives a fill at 144, 1004 of 792 by 32, a rim of 4 all round.
void progressBar(GameObject* fill, GameObject* parent, float x, float y, float width, float height) {
  if (!fill || !parent) return;
  auto& track = parent->addChild("Track");
  at(&track, x, y, width, height);
  panel(&track, colour::TRACK, height / 2);
  track.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
  at(fill, x + 4, y + 4, width - 8, height - 8);
  bar(fill, colour::ACCENT);
}

// Rank counts inwards from the right edge in steps of 130: a button of 110 and a gap of 20.
void cornerButton(GameObject* button, const char* symbol, int rank) {
  if (!button) return;
  atRight(button, MARGIN + static_cast<float>(rank) * 130.0f, 60, 110, 110);
  panel(button, colour::CARD_LIGHT, 55);
  glyph(button, symbol, 56);
  inset(button->find("Glyph"), 0, 0, 0, 0);
}

void wideButton(GameObject* button, uint32_t colourValue) {
  panel(button, colourValue, 36);
  if (!button) return;
  inset(button->find("Text"), 20, 10, 20, 10);
  font(button, 44, colour::TEXT, true, TextAlign::Center, 1);
}

void helpCard(GameObject* card) {
  if (!card) return;
  popupCard(card, 60, 360, 60, 360);
  font(span(card->find("Header"), 40, 40, 40, 90), 52, colour::TEXT, true, TextAlign::Center, 1);
  // The icon ends at 150 + 200 = 350, so the text below it starts at 380; without an icon the text
  // moves up to 170, under a header that ends at 130.
  const bool icon = card->find("Icon") != nullptr;
  art(at(card->find("Icon"), 380, 150, 200, 200), "Art/Sprites/Placeholder.png");
  font(inset(card->find("Text"), 60, icon ? 380 : 170, 60, 230), 38, colour::TEXT, false, TextAlign::Center);
  if (auto* text = card->find("Text") ? card->find("Text")->getComponent<engine::ui::Text>() : nullptr) {
    text->verticalAlign = engine::ui::TextVerticalAlign::Top;
  }
  wideButton(atBottom(card->find("CloseButton"), 230, 60, 500, 130), colour::ACCENT_DARK);
}

}  // namespace layout

void layoutWelcome(GameObject& splash) {
  using namespace layout;
  panel(&splash, colour::BACKGROUND);
  progressBar(splash.find("Fill"), &splash, 140, 1000, 800, 40);
  auto* message = span(splash.find("Message"), 80, 1080, 80, 160);
  font(message, 44, colour::TEXT, false, TextAlign::Center, 2);
  if (auto* text = message ? message->getComponent<engine::ui::Text>() : nullptr) {
    text->verticalAlign = engine::ui::TextVerticalAlign::Top;
  }
  cornerButton(splash.find("QuitButton"), "✕", 0);
}

void layoutMainScene(GameObject& canvas) {
  using namespace layout;
  if (auto* loading = canvas.find("Loading")) {
    loading->addComponent<engine::ui::RectTransform>().drawOrder = LOADING_DRAW_ORDER;
    loading->addComponent<engine::ui::Backdrop>().color = colour::BACKGROUND;
    auto& track = loading->addChild("Track");
    at(&track, 140, 1000, 800, 36);
    panel(&track, colour::TRACK, 18, colour::CARD_LIGHT, 3);
    track.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
    // The fill sits 6 inside the track on each side, hence 140 + 6 across and 800 - 12 wide.
    auto* fill = at(loading->find("Fill"), 146, 1006, 788, 24);
    if (auto* image = fill ? fill->getComponent<engine::Image>() : nullptr) {
      image->solidWhenEmpty = true;
      image->tint = colour::ACCENT;
    }
    font(span(loading->find("MainMessage"), 90, 810, 90, 160), 60, colour::TEXT, true, TextAlign::Center, 2);
    // Both messages get the same rectangle, so they overlap whenever both are visible.
    for (const char* name : {"RandomMessage1", "RandomMessage2"}) {
      font(span(loading->find(name), 110, 1090, 110, 260), 40, colour::MUTED, false, TextAlign::Center, 4);
    }
  }
  if (auto* error = canvas.find("Error")) {
    popupCard(error, 80, 620, 80, 620);
    font(inset(error->find("Message"), 50, 60, 50, 240), 44, colour::TEXT, false, TextAlign::Center);
    auto* close = atBottom(error->find("CloseButton"), 240, 50, 440, 130);
    wideButton(close, colour::ACCENT_DARK);
  }
}

}  // namespace corvane::game
