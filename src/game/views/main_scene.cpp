#include "game/views/main_scene.h"

#include <iterator>

#include "engine/assets/asset_targets.h"
#include "engine/runtime.h"
#include "engine/ui/flow.h"
#include "game/views/blastersync/blastersync_group.h"
#include "game/views/blastersync/sync_dialogs.h"
#include "game/views/framework/error_view.h"
#include "game/views/framework/loading_view.h"
#include "game/views/framework/views_controller.h"
#include "game/views/home/home_group.h"
#include "game/views/home/tab_bar_view.h"
#include "game/views/lab/lab_group.h"
#include "game/views/layout.h"
#include "game/views/loot/loot_group.h"
#include "game/views/missions/missions_group.h"
#include "game/views/options/options_group.h"
#include "game/views/options/options_views.h"
#include "game/views/qr/qr_group.h"
#include "game/views/rank/rank_group.h"
#include "game/views/screen_layouts.h"
#include "game/views/switchplayer/switchplayer_group.h"
#include "game/views/trophies/trophies_group.h"

namespace corvane::game {

namespace {

void buildLoadingView(engine::GameObject& canvas) {
  auto& object = canvas.addChild("Loading");
  auto& fill = layout::image(object, "Fill");
  auto& message = layout::text(object, "MainMessage");
  auto& first = layout::text(object, "RandomMessage1");
  auto& second = layout::text(object, "RandomMessage2");
  auto& loading = object.addComponent<LoadingView>();
  loading.fillImage = &fill;
  loading.mainMessage = &message;
  loading.randomMessagesTexts[0] = &first;
  loading.randomMessagesTexts[1] = &second;
}

void buildErrorView(engine::GameObject& canvas, engine::ui::FlowGraph& flow) {
  auto& object = layout::screen(canvas, "Error", true);
  auto& error = layout::text(object, "Message");
  auto& close = layout::button(object, "CloseButton", " ");
  auto& view = object.addComponent<ErrorView>();
  view.error = &error;
  view.closeText = object.find("CloseButton/Text")->getComponent<engine::ui::Text>();
  close.addClickListener([] { engine::ui::FlowGraph::fireGlobalBack(); });
  flow.addNode(GameViewScript::ERROR_NODE, {&object}, true);
}

}  // namespace

void addViewsController(engine::SceneManager& scenes) {
  auto& controllerObject = scenes.createObject("ViewsController");
  auto& controller = controllerObject.addComponent<ViewsController>();
  if (ViewsController::instance == &controller && controller.viewsGroups.empty()) {
    controller.viewsGroups.push_back(layout::withLayout(homeViewsGroup(), layoutHomeGroup));
    controller.viewsGroups.push_back(layout::withLayout(trophiesViewsGroup(), layoutTrophiesGroup));
    controller.viewsGroups.push_back(layout::withLayout(rankViewsGroup(), layoutRankGroup));
    controller.viewsGroups.push_back(layout::withLayout(labViewsGroup(), layoutLabGroup));
    controller.viewsGroups.push_back(layout::withLayout(qrViewsGroup(), layoutQrGroup));
    controller.viewsGroups.push_back(layout::withLayout(missionsViewsGroup(), layoutMissionsGroup));
    controller.viewsGroups.push_back(layout::withLayout(optionsViewsGroup(), layoutOptionsGroup));
    controller.viewsGroups.push_back(layout::withLayout(blasterSyncViewsGroup(), layoutBlasterSyncGroup));
    // The sync's wait screen hands a new player over to the player settings, in their creation
    // mode, once the options screens are placed.
    SyncBlasterHangView::preparePlayerCreation = [] {
      auto& scenes = engine::Runtime::current().scenes();
      auto options = scenes.findComponents<OptionsMainView>();
      auto settings = scenes.findComponents<ConfigurePlayerView>();
      if (options.empty() || settings.empty()) return false;
      options.front()->suspendNavigationUpdate = true;
      settings.front()->addPlayer();
      return true;
    };
    controller.viewsGroups.push_back(layout::withLayout(lootViewsGroup(), layoutLootGroup));
    controller.viewsGroups.push_back(layout::withLayout(switchPlayerViewsGroup(), layoutSwitchPlayerGroup));
    // Preloaded sprites are found by file name alone, so only labels whose names are unique are
    // preloaded: the avatar folders share their names ("Foreground/05", "Background/05"), and so
    // do the placeholder thumbnails of the Lab's categories; those load by address when shown.
    controller.assetsLabelToPreload = {"Launchers"};
  }
}

void buildMainScene(engine::SceneManager& scenes) {
  auto& camera = scenes.createObject("MainCamera");
  camera.addComponent<engine::Camera>();
  camera.addComponent<engine::AudioListener>();

  // The start scene's controller lives on; this one only stands in when the main scene is loaded
  // by itself, and otherwise destroys itself at once.
  addViewsController(scenes);

  auto& canvas = scenes.createObject("Canvas");
  canvas.addComponent<CanvasTag>(ViewsController::CANVAS_TAG);
  auto& flow = canvas.addComponent<engine::ui::FlowGraph>();
  flow.setTabNodes({std::begin(TabBarView::TAB_NODES), std::end(TabBarView::TAB_NODES)});
  buildErrorView(canvas, flow);
  buildLoadingView(canvas);
  layoutMainScene(canvas);
}

}  // namespace corvane::game
