// The missions family in one process against the emulator: what the detail acts on, what a
// locked mission's detail would show, counts of a mission not held, the carousel's pagination,
// and the list following player switches.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "game/controllers/inventory_item_controller.h"
#include "game/controllers/main_controller.h"
#include "game/views/main_scene_fixture.h"
#include "game/views/missions/missions_view.h"

namespace corvane {
namespace {

using testing::parsed;

// ZoeZap of the family guest: mission01 held, mission02 earned by level only, mission03 locked.
constexpr const char* ZOE = "6ceca0d4fd893aabf6c68b02";

class MissionsTest : public testing::MainSceneTest {
 protected:
  void openMissionsAsZoe() {
    reachHome();
    ASSERT_TRUE(parsed(command(std::string(R"({"cmd":"switchPlayer","playerId":")") + ZOE + R"("})"))["ok"].GetBool());
    frames(2);
    ASSERT_TRUE(parsed(command(R"({"cmd":"tap","path":"HomeView/MissionsButton"})"))["ok"].GetBool());
    ASSERT_TRUE(settle([&] { return node() == "MissionsMain"; })) << command(R"({"cmd":"screen"})");
    ASSERT_TRUE(settle([&] { return read("MissionsView.listContainer[0].missionName") != "<no text>"; }));
    frames(2);
    detail = runtime.scenes().findComponents<game::MissionDetailView>().front();
  }
  CompleteItemPtr mission(const char* id) {
    auto item = game::InventoryItemController::getItemById(id);
    EXPECT_TRUE(item) << id;
    return item;
  }
  bool active(const std::string& path) {
    auto doc = parsed(command(R"({"cmd":"read","path":")" + path + R"("})"));
    return doc["ok"].GetBool() && doc["active"].GetBool();
  }
  std::optional<std::string> activeMission() { return game::MainController::getActivePlayerActiveMissionId(); }

  game::MissionDetailView* detail = nullptr;
};

TEST_F(MissionsTest, TheContextButtonActsOnTheLastMissionShown) {
  openMissionsAsZoe();
  ASSERT_FALSE(activeMission());
  detail->detailInfo(*mission("mission01"));
  detail->detailInfo(*mission("mission02"));
  detail->navigateToView(game::MissionDetailView::NODE);
  ASSERT_TRUE(settle([&] { return node() == "MissionsDetails1"; }));
  frames(5);
  EXPECT_EQ(read("MissionDetailView.missionName"), "Bullseye Run");
  const std::string tapped = command(R"({"cmd":"tap","path":"MissionDetailView.contextButton"})");
  ASSERT_TRUE(parsed(tapped)["ok"].GetBool()) << tapped;
  frames(2);
  EXPECT_EQ(activeMission(), std::optional<std::string>("mission02"));
  // Shown again while active, its button abandons it.
  detail->detailInfo(*mission("mission02"));
  EXPECT_EQ(read("MissionDetailView.missionAction"), "Abandon");
  detail->performMissionContextAction(*mission("mission02"));
  EXPECT_FALSE(activeMission());
}

TEST_F(MissionsTest, WhatTheDetailShowsForEachKindOfMission) {
  openMissionsAsZoe();
  struct Case {
    const char* id;
    bool button;
    const char* action;
    const char* attempts;
    const char* completions;
  };
  const Case cases[] = {
      {"mission01", true, "Accept", "Attempts: 1", "Completed: 0"},
      // Earned by level, never played: no inventory item, so nothing counted.
      {"mission02", true, "Accept", "Attempts: 0", "Completed: 0"},
      // Not earned: the list never opens it here, and it would offer nothing.
      {"mission03", false, "", "Attempts: 0", "Completed: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    detail->detailInfo(*mission(c.id));
    EXPECT_EQ(active("MissionDetailView.contextButton"), c.button);
    EXPECT_EQ(read("MissionDetailView.missionAction"), c.action);
    EXPECT_EQ(read("MissionDetailView.missionAttemps"), c.attempts);
    EXPECT_EQ(read("MissionDetailView.missionCompletions"), c.completions);
    // One icon panel each time, the previous mission's gone.
    frames(2);
    auto carousel = parsed(command(R"({"cmd":"read","path":"MissionDetailView.scrollView"})"));
    ASSERT_TRUE(carousel["ok"].GetBool());
    EXPECT_EQ(carousel["pages"].GetInt(), 1);
    ASSERT_NE(detail->pageIndicator, nullptr);
    std::size_t dots = 0;
    for (const auto& child : detail->pageIndicator->children()) dots += child->activeSelf();
    EXPECT_EQ(dots, 1u);
  }
}

TEST_F(MissionsTest, TheCentredPanelsPageIsTheOneMarkedSelected) {
  openMissionsAsZoe();
  // Two fills in one turn: the first mission's panel and page are still there, on their way out.
  detail->detailInfo(*mission("mission01"));
  detail->detailInfo(*mission("mission02"));
  // A second panel, as a mission with more pictures would have.
  auto& content = *detail->scrollView->content;
  auto& extra = detail->makeIconPanel(content);
  extra.setSiblingIndex(content.children().size());
  detail->makePageDot(*detail->pageIndicator);
  ASSERT_EQ(detail->scrollView->pages(), 2u);
  auto selected = [&] {
    std::vector<bool> marks;
    for (const auto& child : detail->pageIndicator->children()) {
      if (!child->activeSelf()) continue;
      auto* mark = child->find(game::MissionDetailView::SELECTED_MARK);
      marks.push_back(mark && mark->activeSelf());
    }
    return marks;
  };
  EXPECT_EQ(selected(), (std::vector<bool>{true, false}));
  detail->scrollView->goTo(1);
  EXPECT_EQ(selected(), (std::vector<bool>{false, true}));
  frames(2);
  EXPECT_EQ(selected(), (std::vector<bool>{false, true}));
  detail->scrollView->goTo(0);
  EXPECT_EQ(selected(), (std::vector<bool>{true, false}));
}

TEST_F(MissionsTest, APlayerSwitchWhileTheListShowsRefillsIt) {
  openMissionsAsZoe();
  game::MainController::setActivePlayerActiveMissionId(std::string("mission01"));
  frames(2);
  EXPECT_EQ(read("MissionsView.activeMissionName"), "Warm-Up Round");
  EXPECT_TRUE(active("MissionsView.listContainer[2].lockedOverlay"));
  // CaptainLeo has earned them all and has mission06 active.
  ASSERT_TRUE(parsed(command(R"({"cmd":"switchPlayer","playerId":"d255ccddcf0a6daeea1af317"})"))["ok"].GetBool());
  frames(3);
  EXPECT_EQ(read("MissionsView.activeMissionName"), "Perfect Ride");
  EXPECT_FALSE(active("MissionsView.listContainer[2].lockedOverlay"));
}

}  // namespace
}  // namespace corvane
