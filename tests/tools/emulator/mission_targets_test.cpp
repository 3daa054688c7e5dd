// Rides against the demo content's mission targets: with a mission active a ride is an attempt,
// and one that reaches the target a completion; without one nothing is granted.
#include "tools/emulator/emulator_fixture.h"

namespace corvane::emulator::testing {
namespace {

// ZoeZap holds mission01 (count 1, state 1) and one attempt; mission02 is hers by level only.
constexpr const char* ZOE = "RB-0193D984";

class MissionTargets : public EmulatorTest {
 protected:
  void SetUp() override { start(std::filesystem::path(CORVANE_SOURCE_DIR) / "content" / "demo"); }

  void choose(const json& missions) {
    Reply reply = http().vantle(
        "setPlayerData",
        {{"artifactId", ZOE}, {"data", json::array({{{"key", "items.active.mission"}, {"value", missions}}})}});
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  json ride(int points) {
    Reply reply = http().admin("ride", {{"artifactId", ZOE}, {"points", points}});
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.parsed.value("state", reply.parsed);
  }
  // (count, state) of an owned item; (0, "") when not owned.
  static std::pair<std::int64_t, std::string> held(const json& state, const std::string& id) {
    for (const auto& item : state.at("inventoryItems")) {
      if (item.value("id", std::string()) != id) continue;
      std::string itemState;
      for (const auto& entry : item.value("customData", json::array())) {
        if (entry.value("key", std::string()) == "state")
          itemState = entry["value"].is_string() ? entry["value"].get<std::string>() : entry["value"].dump();
      }
      return {item.value("count", std::int64_t{0}), itemState};
    }
    return {0, ""};
  }
};

TEST_F(MissionTargets, ARideCountsForTheActiveMissionOnly) {
  using Held = std::pair<std::int64_t, std::string>;
  struct Step {
    const char* name;
    json active;  // null: leave the choice as it is
    int points;
    const char* mission;
    Held missionAfter;
    const char* attempts;
    Held attemptsAfter;
  };
  const Step steps[] = {
      {"no mission chosen: nothing", nullptr, 400, "mission01", {1, "1"}, "actionMission01Attempt", {1, ""}},
      {"below the target: an attempt",
       json::array({"mission01"}),
       120,
       "mission01",
       {1, "1"},
       "actionMission01Attempt",
       {2, ""}},
      {"at the target: a completion too", nullptr, 300, "mission01", {2, "2"}, "actionMission01Attempt", {3, ""}},
      {"another mission: the first no more",
       json::array({"mission02"}),
       500,
       "mission01",
       {2, "2"},
       "actionMission02Attempt",
       {1, ""}},
      {"a first completion of one not held", nullptr, 800, "mission02", {2, "2"}, "actionMission02Attempt", {2, ""}},
      {"none chosen again", json::array(), 900, "mission02", {2, "2"}, "actionMission02Attempt", {2, ""}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (!step.active.is_null()) choose(step.active);
    const json state = ride(step.points);
    EXPECT_EQ(held(state, step.mission), step.missionAfter);
    EXPECT_EQ(held(state, step.attempts), step.attemptsAfter);
  }
}

}  // namespace
}  // namespace corvane::emulator::testing
