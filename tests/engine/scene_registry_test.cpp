// A turn starts and updates the components it keeps in its lists, not by walking the scene: the
// lists must follow every add, destroy and change of activity exactly as the walk would have.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/scene.h"

namespace corvane::engine {
namespace {

using Log = std::vector<std::string>;

// Writes "name.start" and "name.update" into the log, then runs what the test gives it.
struct Probe : Component {
  Log* log;
  std::string name;
  std::function<void()> onStart;
  std::function<void()> onUpdate;
  std::function<void()> onGone;
  Probe(Log* log, std::string name) : log(log), name(std::move(name)) {}
  void start() override {
    log->push_back(name + ".start");
    if (onStart) onStart();
  }
  void update() override {
    log->push_back(name + ".update");
    if (onUpdate) onUpdate();
  }
  void onDestroy() override {
    if (onGone) onGone();
  }
};

// Only a start of its own: it is never updated.
struct StartOnly : Component {
  Log* log;
  explicit StartOnly(Log* log) : log(log) {}
  void start() override { log->push_back("startOnly.start"); }
};

// Neither: a widget's data, as most components of a list's rows are.
struct Plain : Component {};

class SceneRegistryTest : public ::testing::Test {
 protected:
  ManualClock clock;
  Runtime runtime{PlatformSettings{}, &clock};
  SceneManager& scenes = runtime.scenes();
  Log log;

  Probe& probe(GameObject& object, const std::string& name) { return object.addComponent<Probe>(&log, name); }
  Log turn() {
    log.clear();
    runtime.runFrame();
    return log;
  }
};

TEST_F(SceneRegistryTest, StartsThenUpdatesInCreationOrderWhereverTheObjectsLie) {
  auto& first = scenes.createObject("first");
  probe(first, "a");
  auto& second = scenes.createObject("second");
  probe(second, "b");
  // Made later, under the first root: after b, although the first root lies before the second;
  // and moving d before c among the children changes nothing either.
  probe(first.addChild("c"), "c");
  auto& d = first.addChild("d");
  probe(d, "d");
  d.setSiblingIndex(0);
  EXPECT_EQ(turn(), (Log{"a.start", "b.start", "c.start", "d.start", "a.update", "b.update", "c.update", "d.update"}));
  EXPECT_EQ(turn(), (Log{"a.update", "b.update", "c.update", "d.update"}));
}

TEST_F(SceneRegistryTest, ListsOnlyComponentsWithAStartOrAnUpdateOfTheirOwn) {
  auto& screen = scenes.createObject("screen");
  probe(screen, "screen");
  screen.addComponent<StartOnly>(&log);
  runtime.runFrame();
  const std::size_t updating = scenes.updating();
  EXPECT_EQ(scenes.waitingStarts(), 0u);
  // A thousand rows of plain widgets add nothing a turn visits.
  for (int i = 0; i < 1000; ++i) {
    auto& row = screen.addChild("row");
    row.addComponent<Plain>();
    row.addChild("text").addComponent<Plain>();
  }
  EXPECT_EQ(scenes.updating(), updating);
  EXPECT_EQ(scenes.waitingStarts(), 0u);
  EXPECT_EQ(turn(), (Log{"screen.update"}));
}

TEST_F(SceneRegistryTest, AnObjectDestroyedDuringTheUpdatesIsNotUpdatedAndLeavesAtTheTurnsEnd) {
  auto& killer = scenes.createObject("killer");
  auto& victim = scenes.createObject("victim");
  auto& parent = scenes.createObject("parent");
  probe(killer, "killer");
  probe(victim, "victim");
  probe(parent.addChild("child"), "child");
  probe(scenes.createObject("after"), "after");
  runtime.runFrame();
  const std::size_t before = scenes.updating();
  int gone = 0;
  victim.getComponent<Probe>()->onGone = [&] { ++gone; };
  killer.getComponent<Probe>()->onUpdate = [&] {
    scenes.destroy(victim);
    // Destroying a parent takes the components of its children out of the turn as well.
    scenes.destroy(parent);
  };
  EXPECT_EQ(turn(), (Log{"killer.update", "after.update"}));
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(scenes.updating(), before - 2);
  killer.getComponent<Probe>()->onUpdate = nullptr;
  EXPECT_EQ(turn(), (Log{"killer.update", "after.update"}));
}

TEST_F(SceneRegistryTest, AComponentDestroyedBeforeItsFirstTurnNeverStarts) {
  auto& object = scenes.createObject("brief");
  probe(object, "brief");
  object.addComponent<StartOnly>(&log);
  scenes.destroy(object);
  EXPECT_EQ(turn(), Log{});
  EXPECT_EQ(scenes.waitingStarts(), 0u);
  EXPECT_EQ(scenes.updating(), 0u);
  EXPECT_EQ(turn(), Log{});
}

TEST_F(SceneRegistryTest, WhatOnDestroyAddsToADoomedObjectGoesWithIt) {
  auto& object = scenes.createObject("doomed");
  auto& p = probe(object, "doomed");
  p.onGone = [&] { probe(object.addChild("late"), "late"); };
  runtime.runFrame();
  scenes.destroy(object);
  runtime.runFrame();
  EXPECT_EQ(scenes.updating(), 0u);
  EXPECT_EQ(scenes.waitingStarts(), 0u);
  EXPECT_EQ(turn(), Log{});
}

TEST_F(SceneRegistryTest, InactiveObjectsWaitToStartAndAreNotUpdatedUntilActiveAgain) {
  auto& parent = scenes.createObject("parent");
  auto& child = parent.addChild("child");
  probe(child, "child");
  probe(scenes.createObject("other"), "other");
  parent.setActive(false);
  EXPECT_EQ(turn(), (Log{"other.start", "other.update"}));
  EXPECT_EQ(turn(), (Log{"other.update"}));
  parent.setActive(true);
  EXPECT_EQ(turn(), (Log{"child.start", "child.update", "other.update"}));
  // Off after it started: no updates, and no second start when it comes back.
  child.setActive(false);
  EXPECT_EQ(turn(), (Log{"other.update"}));
  child.setActive(true);
  EXPECT_EQ(turn(), (Log{"child.update", "other.update"}));
}

TEST_F(SceneRegistryTest, ComponentsAddedDuringATurnFollowItsRules) {
  auto& spawner = scenes.createObject("spawner");
  auto& s = probe(spawner, "spawner");
  probe(scenes.createObject("later"), "later");
  runtime.runFrame();
  // Added by an update: updated in the same pass, after every component made before it, and
  // started at the next turn.
  s.onUpdate = [&] {
    s.onUpdate = nullptr;
    probe(scenes.createObject("spawned"), "spawned");
  };
  EXPECT_EQ(turn(), (Log{"spawner.update", "later.update", "spawned.update"}));
  EXPECT_EQ(turn(), (Log{"spawned.start", "spawner.update", "later.update", "spawned.update"}));
  // Added by a start: it waits for the next turn's start, but is updated in this one.
  auto& starter = probe(scenes.createObject("starter"), "starter");
  starter.onStart = [&] { probe(scenes.createObject("fromStart"), "fromStart"); };
  EXPECT_EQ(turn(), (Log{"starter.start", "spawner.update", "later.update", "spawned.update", "starter.update",
                         "fromStart.update"}));
  EXPECT_EQ(turn(), (Log{"fromStart.start", "spawner.update", "later.update", "spawned.update", "starter.update",
                         "fromStart.update"}));
}

TEST_F(SceneRegistryTest, ARoutineThatAddsAComponentHasItStartedInTheSameTurn) {
  auto& holder = scenes.createObject("holder");
  auto& h = probe(holder, "holder");
  runtime.runFrame();
  h.startRoutine([](SceneManager* scenes, Log* log) -> Task<void> {
    co_await nextFrame();
    scenes->createObject("made").addComponent<Probe>(log, "made");
  }(&scenes, &log));
  // The routine resumes before the updates (step 3), so the new component starts in step 4.
  EXPECT_EQ(turn(), (Log{"made.start", "holder.update", "made.update"}));
}

}  // namespace
}  // namespace corvane::engine
