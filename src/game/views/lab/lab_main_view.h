#pragma once
// The Lab ("Lab"): one tile per loadout category with the thumbnail of the current choice, and a
// summary panel that shows the tapped category's choice and leads to that category's list.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/assets/asset_targets.h"
#include "engine/scene.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game {

// The tapped look of a Lab tile: playing tints the tile's face, a reset puts the start colour back.
class TileColourAnimator : public engine::Component {
 public:
  engine::Image* face = nullptr;
  uint32_t startColour = 0xFFFFFFFFu;
  uint32_t tappedColour = 0xFFFFFFFFu;

  void play();
  void resetToStart();
  bool playing() const { return playing_; }

 private:
  bool playing_ = false;
};

class LabMainView : public GameViewScript {
 public:
  static constexpr const char* SELECTED_DOT_COLOUR = "#e5a762";
  static constexpr uint32_t UNSELECTED_DOT_COLOUR = 0xFFFFFFFFu;

  engine::ui::Text *header = nullptr, *headerSubtitle = nullptr, *elementalTitle = nullptr, *standardTitle = nullptr,
                   *ultimateTitle = nullptr, *perkTitle = nullptr, *defaultSpecTitle = nullptr, *specsHeader = nullptr,
                   *specTitle = nullptr, *specSubtitle = nullptr;
  engine::Image *avatarForeground = nullptr, *avatarBackground = nullptr, *elementalIcon = nullptr,
                *standardIcon = nullptr, *ultimateIcon = nullptr, *perkIcon = nullptr, *specIcon = nullptr,
                *blastsDot = nullptr, *launcherDot = nullptr;
  engine::ui::Button *elementalButton = nullptr, *standardButton = nullptr, *ultimateButton = nullptr,
                     *perkButton = nullptr, *specButton = nullptr;
  engine::GameObject* instructionsButton = nullptr;
  // The category lists; the Lab itself reaches them by node name.
  GameViewScript *standardLaunchersView = nullptr, *ultimateBlastersView = nullptr, *perksView = nullptr;

  void initialLoad() override;
  void updateCurrentElemental();
  void updateCurrentStandardLauncher();
  void updateCurrentUltimateBlaster();
  void updateCurrentPerks();

  // "#rgb", "#rrggbb", "#rgba" or "#rrggbbaa" as red, green, blue, alpha; none for anything else.
  static std::optional<uint32_t> parseHtmlColour(std::string_view text);

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;

 private:
  enum class Tile { Elemental, Standard, Ultimate, Perk };
  void setTexts();
  void showCategory(Tile tile);
  void tileTapped(Tile tile);

  uint32_t selectedDotColour_ = UNSELECTED_DOT_COLOUR;
  lab::BoundActions specActions_;
};

}  // namespace corvane::game
