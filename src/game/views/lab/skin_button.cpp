/*
 * Fills one carousel page from a skin and switches its name and highlight on and off; Init runs
 * first, since the feedback methods take the name from the skin it stores.
 */
#include "game/views/lab/skin_button.h"

#include "game/controllers/asset_address_helper.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

void SkinButton::Init(const CompleteItemPtr& skin) {
  auto objectOf = [](const engine::Component* widget) { return widget ? &widget->gameObject() : nullptr; };
  declareWidget("skinImage", objectOf(skinImage));
  declareWidget("skinName", objectOf(skinName));
  declareWidget("lockIcon", lockIcon);
  declareWidget("highlightObject", highlightObject);
  declareWidget("darkOverlayObject", darkOverlayObject);
  currentSkin = skin;
  if (skin) {
    // Without a thumbnail the image keeps whatever it showed before.
    if (auto thumbnail = PVuxCompleteItemExtension::getThumbnail(*skin)) lab::showSprite(skinImage, *thumbnail);
  }
  HideSelectionFeedback();
  // A missing skin counts as locked, so its page is darkened too.
  const bool locked = !skin || !skin->isEarned();
  lab::setShown(darkOverlayObject, locked);
  lab::setShown(lockIcon, locked);
}

void SkinButton::ShowSelectionFeedback() {
  lab::setText(skinName, currentSkin ? currentSkin->getLocalizedName().value_or("") : std::string());
  lab::setShown(highlightObject, true);
}

void SkinButton::HideSelectionFeedback() {
  lab::setText(skinName, "");
  lab::setShown(highlightObject, false);
}

}  // namespace corvane::game
