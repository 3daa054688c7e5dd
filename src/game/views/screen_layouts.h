#pragma once
// Where each family's widgets sit and how they look, kept apart from what the screens do. Each
// function dresses the objects its group's builder made, by their object names; rows that the
// screens add later are dressed by their list's row template.
#include "engine/scene.h"

namespace corvane::game {

// The start scene's splash: its progress bar, message and quit button.
void layoutWelcome(engine::GameObject& splash);
// The loading screen and the error pop-up.
void layoutMainScene(engine::GameObject& canvas);
// Home, its pop-ups and the footer tab bar.
void layoutHomeGroup(engine::GameObject& canvas);
void layoutLabGroup(engine::GameObject& canvas);
void layoutTrophiesGroup(engine::GameObject& canvas);
// Adding a player by scanning, and the active player's own code.
void layoutQrGroup(engine::GameObject& canvas);
void layoutOptionsGroup(engine::GameObject& canvas);
void layoutBlasterSyncGroup(engine::GameObject& canvas);
void layoutLootGroup(engine::GameObject& canvas);
void layoutRankGroup(engine::GameObject& canvas);
// The switch-player screen and the switch list that also picks a player to remove.
void layoutSwitchPlayerGroup(engine::GameObject& canvas);

namespace layout {
// The band on top of a screen: the active player's avatar on the left, a title and subtitle.
void headerBand(engine::GameObject* band, engine::GameObject* avatarBackground, engine::GameObject* avatarForeground,
                engine::GameObject* title, engine::GameObject* subtitle, float textLeft);
// A round button with a symbol, in a screen's top-right corner (rank 0 the outermost).
void cornerButton(engine::GameObject* button, const char* symbol, int rank);
// A help pop-up: header, an optional icon, the text and a close button.
void helpCard(engine::GameObject* card);
// A fill image drawn as a solid bar in the tint.
void bar(engine::GameObject* object, uint32_t tint);
// A progress bar: a dark track drawn under the fill image.
void progressBar(engine::GameObject* fill, engine::GameObject* parent, float x, float y, float width, float height);
// A wide labelled button.
void wideButton(engine::GameObject* button, uint32_t colour);
}  // namespace layout

}  // namespace corvane::game
