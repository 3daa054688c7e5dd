#pragma once
// The main scene end to end in one process: the emulator on 127.0.0.1 with the demo content, a
// full facade for the family guest, and the screens driven the way the host pipe drives them.
#include <rapidjson/document.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/messages.h"
#include "core/corvane.h"
#include "engine/assets/asset_system.h"
#include "engine/json/json.h"
#include "engine/ui/flow.h"
#include "game/game_fixture.h"
#include "game/game_scenes.h"
#include "game/views/framework/loading_view.h"
#include "game/views/screen_probe.h"

namespace corvane::testing {

inline rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  return doc;
}

class MainSceneTest : public EmulatorGameTest {
 protected:
  void SetUp() override {
    EmulatorGameTest::SetUp();
    engine::AssetSystem::instance().setRoot(std::filesystem::path(CORVANE_SOURCE_DIR) / "assets");
    auto c = config();
    c.gameAssets->assetSource = url("/assets/");
    facade = Corvane::initialize(c);
    await(facade->receiveTalerisId(FAMILY_GUEST));
    game::registerGameScenes(runtime.scenes());
    runtime.scenes().activate(engine::SceneLoadResult{game::ViewsController::MAIN_SCENE, true});
  }

  std::string command(const std::string& json) { return game::answerScreenCommand(json); }
  std::string read(const std::string& path) {
    auto doc = parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
    return doc.IsObject() && doc.HasMember("text") ? doc["text"].GetString() : "<no text>";
  }
  // Past the start-up loading, with the first-visit pop-up closed: the home screen in front.
  void reachHome() {
    ASSERT_TRUE(settle([&] { return loadingDone() && node() == "MainFirstTime"; })) << node();
    command(R"({"cmd":"tap","path":"FirstLaunchView/CloseButton"})");
    frames(2);
    ASSERT_EQ(node(), "Main");
  }
  std::string node() {
    auto* flow = engine::ui::FlowGraph::active();
    return flow ? flow->currentNode() : "";
  }
  bool loadingDone() {
    auto* loading = game::LoadingView::Instance;
    return loading && !loading->isInitialLoading && !loading->isShown();
  }
  std::vector<std::string> hostTypes() const {
    std::vector<std::string> types;
    for (const auto& t : hostTexts) types.push_back(json::read<GameletMessage>(t).type.value_or(""));
    return types;
  }
};

}  // namespace corvane::testing
