#pragma once
// One object for the whole run: it prepares the art (preloads by label once the asset bundle
// address answers), places screen groups under the main canvas on first use, and navigates the
// main scene's flow graph by node name.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/asset_system.h"
#include "engine/scene.h"
#include "engine/task.h"
#include "engine/ui/flow.h"

namespace corvane::game {

// A set of screens placed together. Its content is built by code (our stand-in for a screen asset
// loaded by address); building completes on a later turn, like any load.
struct ViewsGroup {
  using Build = std::function<void(engine::GameObject& canvas, engine::ui::FlowGraph& flow)>;

  std::vector<std::string> nodesContained;
  std::string groupAsset;
  Build build;

  struct Load {
    float progress = 0.0f;
    bool done = false;
    std::string error;
    engine::CompletionSource<void> completion;
  };
  std::shared_ptr<Load> loadingTask;
  bool isInstantiated = false;
};

class ViewsController : public engine::Component {
 public:
  static constexpr const char* MAIN_SCENE = "PVuxMainScene";
  static constexpr const char* CANVAS_TAG = "WireframeCanvas";
  // The bundle address check ends within this time, answered or not.
  static constexpr int64_t BUNDLE_CHECK_TIMEOUT_MS = 30000;

  static ViewsController* instance;

  std::vector<ViewsGroup> viewsGroups;
  std::vector<std::string> assetsLabelToPreload;
  std::vector<std::string> assetsLabelDesiredToPreload;
  engine::SpritePtr placeholderSprite;
  engine::GameObject* canvasTransform = nullptr;
  engine::ui::FlowGraph* flowController = nullptr;
  // The node shown once the main scene is ready.
  std::string startNode = "Main";

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  void NavigateToView(const std::string& viewID);
  // Whether a screen for the node exists or comes with a group (navigating there can succeed).
  bool hasScreenFor(const std::string& viewID) const;
  // Counts the groups placed so far: screens that look for others look again only when it moved.
  uint64_t placements() const { return placements_; }
  engine::Task<void> NavigateOnceSecure(std::string viewID);
  // Places the group that holds the node, when it is not placed yet, without navigating; ends with
  // the load's error when the group could not be loaded.
  engine::Task<void> placeGroupFor(std::string viewID);
  // True once the bundle address could not be reached: nothing is preloaded.
  bool errorOnCDN() const { return errorOnCDN_; }
  // True once asset preparation has finished (either way).
  bool assetsPrepared() const { return assetsPrepared_; }
  // True once the main scene has been loaded in this run (the splash opens it only before).
  bool mainSceneLoaded() const { return mainSceneLoaded_; }

 private:
  engine::Task<void> prepareAssets();
  engine::Task<void> tryShowLoading(std::shared_ptr<ViewsGroup::Load> load);
  void onSceneLoaded(const std::string& sceneName);
  void startGroupLoad(ViewsGroup& group);

  bool duplicate_ = false;
  bool errorOnCDN_ = false;
  // The main canvas and its flow graph are found: navigation can start.
  bool isViewControllerReady_ = false;
  bool assetsPrepared_ = false;
  bool mainSceneLoaded_ = false;
  uint64_t seenActivation_ = 0;
  uint64_t placements_ = 0;
};

// The canvas object of a scene: the object that carries this tag.
class CanvasTag : public engine::Component {
 public:
  explicit CanvasTag(std::string tag) : tag(std::move(tag)) {}
  std::string tag;
};

}  // namespace corvane::game
