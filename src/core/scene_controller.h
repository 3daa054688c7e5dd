#pragma once
// The scene stack, one per process, surviving scene loads. Leaving the first opened scene (or the
// module) tells the host "QUIT_GAMELET", or "OPEN_SETTINGS" when the host's settings were asked for.
#include <optional>
#include <string>
#include <vector>

#include "engine/scene.h"

namespace corvane {

class SceneController : public engine::Component {
 public:
  static SceneController* instance;

  std::vector<std::string> scenesLoaded;
  std::optional<engine::SceneLoadResult> activeScene;
  std::string sceneToLoad;
  bool errorOnBundles = false;

  void awake() override;
  void start() override;
  void onDestroy() override;

  void openScene(const std::string& sceneName);
  void back(bool isiOSCustomBack);
  void exit(bool isiOSCustomBack);

 private:
  void loadScene(const std::string& sceneName);
  void notifyHost(bool isiOSCustomBack);
};

}  // namespace corvane
