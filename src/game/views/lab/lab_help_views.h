#pragma once
// The Lab's help pop-ups: one for the Lab itself ("LabHelp") and one for each category's list.
#include "engine/assets/asset_targets.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"

namespace corvane::game {

class LabHelpView : public GameViewScript {
 public:
  engine::ui::Text *header = nullptr, *text = nullptr, *closeText = nullptr;
  // Set by the layout only.
  engine::Image* icon = nullptr;

 protected:
  void screenStart() override;

 private:
  void setTexts();
};

class StandardLaunchersHelpView : public GameViewScript {
 public:
  engine::ui::Text *header = nullptr, *text = nullptr, *closeText = nullptr;

 protected:
  void screenStart() override;

 private:
  void setTexts();
};

class UltimateBlastersHelpView : public GameViewScript {
 public:
  engine::ui::Text *header = nullptr, *text = nullptr, *closeText = nullptr;

 protected:
  void screenStart() override;

 private:
  void setTexts();
};

class ElementalsHelpView : public GameViewScript {
 public:
  engine::ui::Text *header = nullptr, *text = nullptr, *closeText = nullptr;
  // Set by the layout only.
  engine::Image* icon = nullptr;

 protected:
  void screenStart() override;

 private:
  void setTexts();
};

class PerksHelpView : public GameViewScript {
 public:
  engine::ui::Text *header = nullptr, *text = nullptr, *closeText = nullptr;
  // Set by the layout only.
  engine::Image* icon = nullptr;

 protected:
  void screenStart() override;

 private:
  void setTexts();
};

}  // namespace corvane::game
