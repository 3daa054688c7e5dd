/*
 * Turns an item into a finished list cell: Init() loads the sound, routes taps, shows picture and
 * texts, sets the mark and settles lock and badge, then declares whatever widgets remain.
 */
#include "game/views/lab/blaster_element_cell.h"

#include <algorithm>

#include "engine/runtime.h"
#include "game/controllers/asset_address_helper.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

void BlasterElementCell::declareFields() {
  // Components are declared through their game object; a null component yields a null object
  // instead of being dereferenced.
  auto objectOf = [](const engine::Component* widget) { return widget ? &widget->gameObject() : nullptr; };
  declareWidget("cellButton", objectOf(cellButton));
  declareWidget("icon", objectOf(icon));
  declareWidget("title", objectOf(title));
  declareWidget("description", objectOf(description));
  declareWidget("toggle", objectOf(toggle));
  declareWidget("lockIcon", lockIcon);
  declareWidget("lockOverlay", lockOverlay);
  declareWidget("notification", objectOf(notification));
}

void BlasterElementCell::Init(const CompleteItem& item, engine::GameObject* /*scrollRect*/,
                              std::function<void()> onPressed, const CompleteItemList& selectedItems,
                              std::string_view audioFX) {
  if (audioSource) AssetAddressHelper::AssignAudioClipFromAddressable(audioFX, *audioSource, false);
  if (cellButton && scrollDetector) {
    engine::AudioSource* sound = audioSource;
    // Captures the audio source and the handler by value, so the tap does not rely on Init()'s
    // arguments still existing.
    scrollDetector->routeTapsFrom(*cellButton, [sound, onPressed] {
      if (sound) sound->play();
      if (onPressed) onPressed();
    });
  }
  if (auto thumbnail = PVuxCompleteItemExtension::getThumbnail(item)) lab::showSprite(icon, *thumbnail);
  lab::setText(title, item.getLocalizedName().value_or(""));
  lab::setText(description, item.getLocalizedSummary().value_or(""));
  if (toggle) {
    const std::string id = item.getId();
    // Compared by id, so another object for the same item also counts as selected; null entries
    // are skipped.
    const bool selected = std::any_of(selectedItems.begin(), selectedItems.end(),
                                      [&id](const CompleteItemPtr& chosen) { return chosen && chosen->getId() == id; });
    toggle->setOn(selected);
    // The toggle only displays the selection; taps are handled through cellButton.
    toggle->interactable = false;
  }
  if (item.isEarned()) {
    auto& scenes = engine::Runtime::current().scenes();
    // Iterates over the addresses of the fields so each can be nulled after its object is
    // destroyed. An unearned item keeps its lock and gets no badge.
    for (engine::GameObject** lock : {&lockOverlay, &lockIcon}) {
      if (*lock) scenes.destroy(**lock);
      *lock = nullptr;
    }
    if (!item.viewed && notification) notification->setNotify(true);
  }
  // Declared last: a destroyed lock is no field any more.
  declareFields();
}

}  // namespace corvane::game
