/*
 * Follows scene activations, prepares art and screen groups, and turns a node name into a shown
 * screen. Each activation clears the canvas and flow graph, and the main scene looks them up
 * again. Navigation runs as a routine that waits for both, places the owning group if needed and
 * then activates the node. Art preparation runs beside it, and the two meet in assetsPrepared_ and
 * in each group's shared load record.
 */
#include "game/views/framework/views_controller.h"

#include <algorithm>
#include <cstdio>

#include "core/corvane.h"
#include "core/corvane_config.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/web_request.h"
#include "game/controllers/asset_address_helper.h"
#include "game/controllers/loading_tasks.h"

namespace corvane::game {

ViewsController* ViewsController::instance = nullptr;

namespace {

// Completes a load one frame after it was started. Progress and done are set before the result, so
// whoever waits on the completion finds them final.
engine::Task<void> finishGroupLoad(std::shared_ptr<ViewsGroup::Load> load) {
  co_await engine::nextFrame();
  load->progress = 1.0f;
  load->done = true;
  load->completion.setResult();
}

// Depth-first search that returns the first object carrying the tag, or null; a destroyed object
// is skipped with its whole subtree.
engine::GameObject* findTagged(const engine::GameObject& object, const std::string& tag) {
  if (object.destroyed()) return nullptr;
  if (auto* canvas = object.getComponent<CanvasTag>(); canvas && canvas->tag == tag)
    return const_cast<engine::GameObject*>(&object);
  for (auto& child : object.children()) {
    if (auto* found = findTagged(*child, tag)) return found;
  }
  return nullptr;
}

std::string secondsText(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ms) / 1000.0);
  return buf;
}

}  // namespace

// The first controller becomes the instance and survives scene changes. A later one marks itself
// duplicate_, which makes its start and update do nothing, and is destroyed.
void ViewsController::awake() {
  if (instance && instance != this) {
    duplicate_ = true;
    engine::Runtime::current().scenes().destroy(gameObject());
    return;
  }
  instance = this;
  engine::Runtime::current().scenes().dontDestroyOnLoad(gameObject());
}

void ViewsController::onDestroy() {
  // A duplicate being destroyed must not clear the pointer to the controller that stays.
  if (instance == this) instance = nullptr;
}

void ViewsController::start() {
  if (duplicate_) return;
  if (placeholderSprite) {
    AssetAddressHelper::AssignPlaceholderSprite(placeholderSprite);
  } else if (auto address = engine::AssetSystem::instance().placeholderAddress()) {
    engine::AssetSystem::instance().loadSprite(*address).then([](const engine::SpriteLoad& load) {
      if (load.succeeded()) AssetAddressHelper::AssignPlaceholderSprite(load.result());
    });
  }
  startRoutine(prepareAssets());
}

void ViewsController::update() {
  if (duplicate_) return;
  auto& scenes = engine::Runtime::current().scenes();
  // Comparing the activation count rather than the scene name also catches the same scene being
  // opened again.
  if (scenes.activations() != seenActivation_) {
    seenActivation_ = scenes.activations();
    onSceneLoaded(scenes.activeSceneName());
  }
}

void ViewsController::onSceneLoaded(const std::string& sceneName) {
  // Cleared before anything else, so that navigation waits instead of using the previous scene's
  // canvas and graph. After a scene other than the main one it stays false.
  isViewControllerReady_ = false;
  flowController = nullptr;
  canvasTransform = nullptr;
  if (sceneName != MAIN_SCENE) return;
  mainSceneLoaded_ = true;
  // A new main scene has a new canvas: the groups placed under the old one went with it.
  for (auto& group : viewsGroups) group.isInstantiated = false;
  auto& scenes = engine::Runtime::current().scenes();
  flowController = engine::ui::FlowGraph::active();
  for (auto* root : scenes.rootObjects()) {
    if ((canvasTransform = findTagged(*root, CANVAS_TAG))) break;
  }
  isViewControllerReady_ = flowController && canvasTransform;
  if (isViewControllerReady_ && !startNode.empty()) NavigateToView(startNode);
}

void ViewsController::NavigateToView(const std::string& viewID) { startRoutine(NavigateOnceSecure(viewID)); }

// Before the main scene is ready there is no graph to ask, so only the groups' node lists count.
bool ViewsController::hasScreenFor(const std::string& viewID) const {
  if (flowController && flowController->hasNode(viewID)) return true;
  for (const auto& group : viewsGroups) {
    if (std::find(group.nodesContained.begin(), group.nodesContained.end(), viewID) != group.nodesContained.end())
      return true;
  }
  return false;
}

void ViewsController::startGroupLoad(ViewsGroup& group) {
  // One load per group for the whole run: loadingTask is not reset with the scene, so placing the
  // group again under a new canvas reuses the finished load.
  if (group.loadingTask) return;
  group.loadingTask = std::make_shared<ViewsGroup::Load>();
  startRoutine(finishGroupLoad(group.loadingTask));
}

// The name is taken by value because the routine outlives the call that started it, and with it
// any string the caller passed.
engine::Task<void> ViewsController::NavigateOnceSecure(std::string viewID) {
  co_await placeGroupFor(viewID);
  if (flowController && !flowController->activate(viewID))
    engine::log::warning("no screen for the flow node " + viewID);
}

engine::Task<void> ViewsController::placeGroupFor(std::string viewID) {
  // Kept as an index, and the group is looked up afresh after the waits, so no reference into
  // viewsGroups is held across a suspension.
  std::optional<std::size_t> owner;
  for (std::size_t i = 0; i < viewsGroups.size(); ++i) {
    auto& nodes = viewsGroups[i].nodesContained;
    if (std::find(nodes.begin(), nodes.end(), viewID) != nodes.end()) {
      owner = i;
      break;
    }
  }
  while (!isViewControllerReady_) co_await engine::nextFrame();
  // A node outside every group, or in a group already placed, needs no loading and goes straight
  // back to the caller.
  if (owner && !viewsGroups[*owner].isInstantiated) {
    // Groups start loading with the art preparation, so that a screen placed by the first
    // navigation finds the preloads already under way.
    while (!assetsPrepared_) co_await engine::nextFrame();
    startGroupLoad(viewsGroups[*owner]);
    auto load = viewsGroups[*owner].loadingTask;
    auto& assets = engine::AssetSystem::instance();
    if (load->progress < 1.0f) assets.setLoadingPriority(engine::LoadingPriority::High);
    startRoutine(tryShowLoading(load));
    co_await load->completion.task();
    // Priority goes back to normal before the error is thrown, so a failed load does not leave it
    // raised.
    assets.setLoadingPriority(engine::LoadingPriority::Normal);
    if (!load->error.empty()) throw engine::TaskError(load->error);
    while (!isViewControllerReady_) co_await engine::nextFrame();
    auto& group = viewsGroups[*owner];
    // Checked again because another navigation to the same group may have placed it during the
    // waits; without this the screens would be built twice.
    if (!group.isInstantiated) {
      if (group.build) group.build(*canvasTransform, *flowController);
      group.isInstantiated = true;
      ++placements_;
      co_await engine::nextFrame();
    }
  }
}

// Shows the loading screen only for a slow load: it waits 0.2 seconds and gives up if progress has
// reached 0.2 by then. A load that finished on the next frame stands at 1.0, so nothing flashes
// up.
engine::Task<void> ViewsController::tryShowLoading(std::shared_ptr<ViewsGroup::Load> load) {
  co_await engine::waitSeconds(0.2);
  if (load->progress >= 0.2f) co_return;
  auto* loading = LoadingTasks::current();
  if (!loading) co_return;
  const int64_t id = LoadingTasks::nextTaskId();
  loading->OpenUntilMultipleProcessAreDone({id});
  co_await load->completion.task();
  // Fetched again, since the loading screen found before the wait may be gone by now.
  if (auto* still = LoadingTasks::current()) still->RemoveCompletedTask(id);
}

engine::Task<void> ViewsController::prepareAssets() {
  // The controller starts with the start scene, before the host has said where the art lives:
  // the bundle address is known once "INITIAL_LOAD" has built the full facade.
  while (!Corvane::getInstance() || !Corvane::getInstance()->isFull()) co_await engine::nextFrame();
  const engine::WebResponse response = co_await engine::webGet(CDNAssetManifest::BundleURL(), BUNDLE_CHECK_TIMEOUT_MS);
  if (!response.succeeded()) {
    errorOnCDN_ = true;
    // Set on failure too: placeGroupFor waits for this flag, and without it no group could be
    // placed when the address does not answer.
    assetsPrepared_ = true;
    engine::log::warning("asset bundle address could not be reached; no art is preloaded");
    co_return;
  }
  auto& assets = engine::AssetSystem::instance();
  assets.setLoadingPriority(engine::LoadingPriority::High);
  for (auto& group : viewsGroups) startGroupLoad(group);
  const int64_t now = engine::Runtime::current().loop().frameStartMs();
  for (auto& label : assetsLabelToPreload) {
    engine::log::info("Starting preload of " + label + " at second: " + secondsText(now));
    AssetAddressHelper::PreloadSpritesWithLabel(label, true);
  }
  for (auto& label : assetsLabelDesiredToPreload) {
    engine::log::info("Starting preload of " + label + " at second: " + secondsText(now));
    AssetAddressHelper::PreloadSpritesWithLabel(label, false);
  }
  // Set last, so a navigation waiting on it finds the group loads already started.
  assetsPrepared_ = true;
}

}  // namespace corvane::game
