#pragma once
// What both launcher detail screens do first for a launcher: a silent action button, the
// launcher's texts and picture, and one visibility handler of their own that marks an earned
// launcher seen once its detail is visible.
#include "core/models/catalog.h"
#include "engine/assets/asset_targets.h"
#include "engine/ui/widgets.h"
#include "game/views/framework/game_view_script.h"
#include "game/views/lab/lab_widgets.h"

namespace corvane::game::lab {

inline constexpr const char* CURRENT_KEY = "lab.all.button.current";
inline constexpr const char* SET_DEFAULT_KEY = "lab.all.button.setDefault";
inline constexpr const char* LOCKED_KEY = "lab.all.button.locked";

void prepareLauncherDetail(GameViewScript& screen, engine::AudioSource* audioSource, BoundActions& actions,
                           const CompleteItem& launcher, engine::ui::Text* launcherName, engine::ui::Text* description,
                           engine::Image* icon);

}  // namespace corvane::game::lab
