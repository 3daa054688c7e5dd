/*
 * Owns the one shared ModelContext and builds a ProgressView by asking its providers.
 */
#include "core/models/model_context.h"

#include "core/models/player_state.h"
#include "core/models/title_data.h"

namespace corvane {

ModelContext& ModelContext::current() {
  // Built on the first call, so it exists whenever a caller asks for it.
  static ModelContext context;
  return context;
}

ProgressView ProgressView::current() {
  const ModelContext& context = ModelContext::current();
  ProgressView view;
  // Calling an empty std::function throws, hence the test before the call.
  view.titleData = context.titleData ? context.titleData() : nullptr;
  const PlayerState* state = context.activePlayerState ? context.activePlayerState() : nullptr;
  if (state && view.titleData) {
    const Level* level = view.titleData->getLevelForPoints(state->getTotalPoints());
    // A level without an id also counts as 0.
    view.activePlayerLevel = level ? level->id.value_or(0) : 0;
  }
  if (context.activeMissionId) view.activeMissionId = context.activeMissionId();
  return view;
}

}  // namespace corvane
