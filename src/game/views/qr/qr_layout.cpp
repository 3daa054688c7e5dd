#include "engine/ui/widgets.h"
#include "game/views/layout.h"
#include "game/views/screen_layouts.h"

namespace corvane::game {

using engine::GameObject;
using engine::ui::TextAlign;
using namespace layout;

void layoutQrGroup(GameObject& canvas) {
  if (auto* scan = canvas.find("AddPlayerQR")) {
    panel(scan, colour::BACKGROUND);
    auto* band = span(&scan->addChild("HeaderBand"), 0, 0, 0, HEADER_HEIGHT);
    panel(band, colour::HEADER);
    if (band) band->getComponent<engine::ui::RectTransform>()->drawOrder = -1;
    font(span(scan->find("Header"), MARGIN, 90, MARGIN, 120), 56, colour::TEXT, true, TextAlign::Center, 1);
    // The camera's picture between the header and the cancel button; its aspect is kept.
    inset(scan->find("CameraFeed"), MARGIN, HEADER_HEIGHT + MARGIN, MARGIN, 260);
    wideButton(atBottom(scan->find("CancelButton"), 240, 80, 600, 140), colour::CARD_LIGHT);
  }
  if (auto* own = popupCard(canvas.find("PlayerQR"), 60, 260, 60, 260)) {
    font(span(own->find("Header"), 40, 50, 40, 90), 52, colour::TEXT, true, TextAlign::Center, 1);
    // A light quiet zone round the code, as a reader needs it.
    auto& zone = own->addChild("QuietZone");
    at(&zone, 150, 180, 660, 660);
    panel(&zone, 0xFFFFFFFFu, 24);
    zone.getComponent<engine::ui::RectTransform>()->drawOrder = -1;
    at(own->find("QRCode"), 180, 210, 600, 600);
    wideButton(atBottom(own->find("CloseButton"), 230, 60, 500, 140), colour::ACCENT_DARK);
  }
}

}  // namespace corvane::game
