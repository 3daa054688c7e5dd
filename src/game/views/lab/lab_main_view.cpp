/*
 * Drives the Lab's landing screen from one table whose rows give a tile its title key, selection
 * getter, placeholder art and list node. A press goes through tileTapped, which lets showCategory
 * fill the summary panel and then moves the tile tint and the two dots. showCategory also binds
 * the summary button to one action, the navigation to that category's list. initialLoad undoes all
 * of this except the dots: it refreshes the avatar and icons, clears the tints, hides the summary
 * and brings the instructions back. It runs when the screen starts to show, on a language change,
 * and on a player or item change while the screen is visible.
 */
#include "game/views/lab/lab_main_view.h"

#include <cctype>

#include "game/controllers/asset_address_helper.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/controllers/player_controller.h"

namespace corvane::game {

namespace {

// Which of the two dots a tile lights; None leaves both in the unselected colour, as the perks row
// does.
enum class Dot { Blasts, Launcher, None };

struct CategoryLook {
  const char* titleKey;
  // A getter rather than a stored list, so a fill asks for the choice of that moment.
  CompleteItemList (*selected)();
  const char* placeholder;
  const char* listNode;
  Dot dot;
};

// In tile order: elementals, standard launchers, ultimate blasters, perks.
constexpr CategoryLook CATEGORIES[] = {
    {"lab.elemental.header.elementals", &InventoryItemController::getSelectedElementals, "Elementals/Placeholder_thumb",
     "LabElementalBlasts", Dot::Blasts},
    {"lab.standard.header.standard", &InventoryItemController::getSelectedStandardLaunchers,
     "Launchers/Placeholder_thumb", "LabStandardLauncher", Dot::Launcher},
    {"lab.ultimate.header.ultimate", &InventoryItemController::getSelectedUltimateBlasters,
     "Ultimates/Placeholder_thumb", "LabUltimateBlasts", Dot::Blasts},
    {"lab.perks.header.perks", &InventoryItemController::getSelectedPerks, "Perks/Placeholder_thumb", "LabPerks",
     Dot::None},
};

constexpr const char* NONE_SELECTED_KEY = "lab.all.txt.noneSelected";
constexpr const char* FIRST_LAUNCH_INTERACTION = "CONFIGURE";

// A null item and an item without a localized name both give an empty string.
std::string nameOf(const CompleteItemPtr& item) { return item ? item->getLocalizedName().value_or("") : std::string(); }

// Gives 0 to 15, or -1 for a character that is no hex digit: 'C' becomes 'c', then 2 + 10 = 12.
// The cast to unsigned char matters because tolower is undefined for negative char values.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

}  // namespace

// ---- Tile look ----------------------------------------------------------------------------

void TileColourAnimator::play() {
  // The tint changes at once and stays until resetToStart; the flag is set even when no face is
  // attached.
  playing_ = true;
  if (face) face->tint = tappedColour;
}

void TileColourAnimator::resetToStart() {
  playing_ = false;
  if (face) face->tint = startColour;
}

// ---- Lab ----------------------------------------------------------------------------------

std::optional<uint32_t> LabMainView::parseHtmlColour(std::string_view text) {
  if (text.empty() || text.front() != '#') return std::nullopt;
  text.remove_prefix(1);
  const std::size_t size = text.size();
  if (size != 3 && size != 4 && size != 6 && size != 8) return std::nullopt;
  // Three or four digits mean one digit per channel, six or eight mean two, so both forms come to
  // three or four channels.
  const bool shortForm = size <= 4;
  const std::size_t channels = shortForm ? size : size / 2;
  uint32_t rgba = 0;
  for (std::size_t channel = 0; channel < channels; ++channel) {
    int value = 0;
    if (shortForm) {
      const int digit = hexDigit(text[channel]);
      if (digit < 0) return std::nullopt;
      // Multiplying by 17 writes the digit twice, as the short form means: 'a' is 10, and 10 * 17
      // = 170 = 0xAA.
      value = digit * 17;
    } else {
      const int high = hexDigit(text[2 * channel]);
      const int low = hexDigit(text[2 * channel + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      value = high * 16 + low;
    }
    // Earlier channels move up a byte as the next comes in at the bottom: "#e5a762" grows from
    // 0xE5 to 0xE5A7 to 0xE5A762, and the alpha step below makes it 0xE5A762FF.
    rgba = (rgba << 8) | static_cast<uint32_t>(value);
  }
  // Without an alpha the colour is opaque.
  if (channels == 3) rgba = (rgba << 8) | 0xFFu;
  return rgba;
}

void LabMainView::screenStart() {
  declareWidgets({{"header", header},
                  {"headerSubtitle", headerSubtitle},
                  {"elementalTitle", elementalTitle},
                  {"standardTitle", standardTitle},
                  {"ultimateTitle", ultimateTitle},
                  {"perkTitle", perkTitle},
                  {"defaultSpecTitle", defaultSpecTitle},
                  {"specsHeader", specsHeader},
                  {"specTitle", specTitle},
                  {"specSubtitle", specSubtitle},
                  {"avatarForeground", avatarForeground},
                  {"avatarBackground", avatarBackground},
                  {"elementalIcon", elementalIcon},
                  {"standardIcon", standardIcon},
                  {"ultimateIcon", ultimateIcon},
                  {"perkIcon", perkIcon},
                  {"specIcon", specIcon},
                  {"blastsDot", blastsDot},
                  {"launcherDot", launcherDot},
                  {"elementalButton", elementalButton},
                  {"standardButton", standardButton},
                  {"ultimateButton", ultimateButton},
                  {"perkButton", perkButton},
                  {"specButton", specButton}});
  declareWidget("instructionsButton", instructionsButton);
  // Attached once here; later bind and removeAll calls change what a press does without adding
  // another listener.
  if (specButton) specActions_.attachTo(*specButton);

  activeTab = TabOption::home;
  // A hidden Lab can skip the refill, because onVisibility runs initialLoad when it next starts to
  // show.
  MainController::subscribeToSwitchActivePlayer(whileAlive([this](const std::string&) {
    if (isVisible()) initialLoad();
  }));
  InventoryItemController::subscribeToUpdateSelectedItemWatchers(whileAlive([this](const std::string&) {
    if (isVisible()) initialLoad();
  }));
  // Not tied to visibility like the two above: showing the screen does not call setTexts, so a
  // hidden Lab would otherwise come back with its titles in the old language.
  MainController::subscribeToChangeActiveLanguage(whileAlive([this](const std::string&) {
    setTexts();
    initialLoad();
  }));
  if (auto colour = parseHtmlColour(SELECTED_DOT_COLOUR)) selectedDotColour_ = *colour;
  const std::pair<engine::ui::Button*, Tile> tiles[] = {{elementalButton, Tile::Elemental},
                                                        {standardButton, Tile::Standard},
                                                        {ultimateButton, Tile::Ultimate},
                                                        {perkButton, Tile::Perk}};
  for (const auto& [button, tile] : tiles) {
    if (!button) continue;
    // The lambda keeps its own value, since the array behind the loop's reference ends with this
    // method.
    const Tile tapped = tile;
    button->addPressedListener([this, tapped] { tileTapped(tapped); });
  }
  startRoutine(afterTitleData([this] { setTexts(); }));
}

// The summary's title is not set here, because it depends on the tapped tile and showCategory sets
// it.
void LabMainView::setTexts() {
  lab::setLocalizedText(header, "lab.main.header.lab");
  lab::setLocalizedText(headerSubtitle, "lab.main.header.description");
  lab::setLocalizedText(elementalTitle, CATEGORIES[0].titleKey);
  lab::setLocalizedText(standardTitle, CATEGORIES[1].titleKey);
  lab::setLocalizedText(ultimateTitle, CATEGORIES[2].titleKey);
  lab::setLocalizedText(perkTitle, CATEGORIES[3].titleKey);
  lab::setLocalizedText(defaultSpecTitle, "lab.main.header.specs");
}

void LabMainView::onVisibility(engine::ui::VisibilityState state) {
  if (state != engine::ui::VisibilityState::IsShowing) return;
  setBottomActiveOption();
  initialLoad();
  if (MainController::isFirstLaunch()) MainController::considerSendInitialInteractionAnalytic(FIRST_LAUNCH_INTERACTION);
}

void LabMainView::initialLoad() {
  // Drops the navigation of the last tapped tile, which would otherwise outlive the summary it
  // belonged to.
  specActions_.removeAll();
  // Without an active player the avatar and icons stay as they are, but the tints and the summary
  // are still reset below.
  if (MainController::getActivePlayerState()) {
    lab::showSprite(avatarForeground, PlayerController::getActivePlayerAvatarForegroundIcon());
    lab::showSprite(avatarBackground, PlayerController::getActivePlayerAvatarBackgroundIcon());
    engine::Image* icons[] = {elementalIcon, standardIcon, ultimateIcon, perkIcon};
    for (std::size_t i = 0; i < 4; ++i) {
      const CompleteItemList chosen = CATEGORIES[i].selected();
      std::optional<std::string> thumbnail;
      // The tile has room for one picture, so with several perks chosen the first stands for them.
      // An empty list, a null first entry and a missing thumbnail all end at the placeholder.
      if (!chosen.empty() && chosen.front()) thumbnail = PVuxCompleteItemExtension::getThumbnail(*chosen.front());
      lab::showSprite(icons[i], thumbnail.value_or(CATEGORIES[i].placeholder));
    }
  }
  for (auto* button : {elementalButton, standardButton, ultimateButton, perkButton}) {
    if (auto* animator = button ? button->gameObject().getComponent<TileColourAnimator>() : nullptr)
      animator->resetToStart();
  }
  // The summary button and the instructions share the panel: one is shown while the other is
  // hidden, and showCategory makes the opposite switch.
  lab::setShown(specButton ? &specButton->gameObject() : nullptr, false);
  lab::setShown(instructionsButton, true);
}

void LabMainView::tileTapped(Tile tile) {
  switch (tile) {
    case Tile::Elemental: updateCurrentElemental(); break;
    case Tile::Standard: updateCurrentStandardLauncher(); break;
    case Tile::Ultimate: updateCurrentUltimateBlaster(); break;
    case Tile::Perk: updateCurrentPerks(); break;
  }
  // The index must match the Tile enum and the rows of CATEGORIES; a change of order in one has to
  // be made in the others.
  const engine::ui::Button* buttons[] = {elementalButton, standardButton, ultimateButton, perkButton};
  for (std::size_t i = 0; i < 4; ++i) {
    auto* animator = buttons[i] ? buttons[i]->gameObject().getComponent<TileColourAnimator>() : nullptr;
    if (!animator) continue;
    // Resetting the other three keeps a single tile tinted after a press.
    if (i == static_cast<std::size_t>(tile)) animator->play();
    else animator->resetToStart();
  }
  // Elementals and ultimates share the blasts dot. Tapping Ultimate tints blastsDot and returns
  // launcherDot to the unselected colour; tapping Perk returns both.
  const Dot dot = CATEGORIES[static_cast<std::size_t>(tile)].dot;
  if (blastsDot) blastsDot->tint = dot == Dot::Blasts ? selectedDotColour_ : UNSELECTED_DOT_COLOUR;
  if (launcherDot) launcherDot->tint = dot == Dot::Launcher ? selectedDotColour_ : UNSELECTED_DOT_COLOUR;
}

// These fill the summary without touching tints or dots. PerksView calls updateCurrentPerks after
// a perk change, so the summary follows the new choice.
void LabMainView::updateCurrentElemental() { showCategory(Tile::Elemental); }
void LabMainView::updateCurrentStandardLauncher() { showCategory(Tile::Standard); }
void LabMainView::updateCurrentUltimateBlaster() { showCategory(Tile::Ultimate); }
void LabMainView::updateCurrentPerks() { showCategory(Tile::Perk); }

void LabMainView::showCategory(Tile tile) {
  const CategoryLook& look = CATEGORIES[static_cast<std::size_t>(tile)];
  lab::setShown(specButton ? &specButton->gameObject() : nullptr, true);
  lab::setShown(instructionsButton, false);
  // Must come before the bind at the end: without it, tapping Elemental and then Perk would leave
  // two navigations on one press.
  specActions_.removeAll();
  lab::setLocalizedText(specTitle, look.titleKey);
  const CompleteItemList chosen = look.selected();
  if (!chosen.empty() && chosen.front()) {
    lab::showSprite(specIcon, PVuxCompleteItemExtension::getIcon(*chosen.front()).value_or(look.placeholder));
    std::string subtitle = nameOf(chosen.front());
    // Perks are chosen several at once: the summary names them all.
    if (tile == Tile::Perk) {
      // Starts at 1 because the first name is already in the subtitle; perks A, B and C give "A,
      // B, C".
      for (std::size_t i = 1; i < chosen.size(); ++i) subtitle += ", " + nameOf(chosen[i]);
    }
    lab::setText(specSubtitle, subtitle);
  } else {
    lab::showSprite(specIcon, look.placeholder);
    lab::setLocalizedText(specSubtitle, NONE_SELECTED_KEY);
  }
  const std::string node = look.listNode;
  specActions_.bind([this, node] { navigateToView(node); });
}

}  // namespace corvane::game
