/*
 * Drives scenes, objects and components through whole turns of a runtime on a manual clock and
 * checks what happens in which turn. Counter components write into ints owned by the fixture, so
 * the counts can still be read once the component is gone. A load or a destroy asked for by a test
 * shows its outcome only after a runFrame, which is why turns stand between the calls and the
 * checks. The lookup test at the end needs no runtime and works on a bare GameObject.
 */
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane::engine {
namespace {

struct Counter : Component {
  int* starts;
  int* updates;
  int* destroyed;
  Counter(int* s, int* u, int* d) : starts(s), updates(u), destroyed(d) {}
  void start() override { ++*starts; }
  void update() override { ++*updates; }
  void onDestroy() override { ++*destroyed; }
};

// The name is taken by value because the coroutine outlives the call: "B" arrives as a temporary
// string, and a reference to it would dangle after the first wait.
Task<void> loadFrom(SceneManager* scenes, std::string name, bool* done) {
  auto loaded = co_await scenes->loadSceneAsync(name);
  scenes->activate(loaded);
  // The object running this routine is destroyed by the load, but only at the end of the turn.
  co_await nextFrame();
  *done = true;
}

struct Loader : Component {
  bool done = false;
  void start() override { startRoutine(loadFrom(&Runtime::current().scenes(), "B", &done)); }
};

class SceneTest : public ::testing::Test {
 protected:
  ManualClock clock;
  // Members are built in this order and destroyed in reverse, so the clock outlives the runtime
  // that holds its address, and scenes is bound only once the runtime exists.
  Runtime runtime{PlatformSettings{}, &clock};
  SceneManager& scenes = runtime.scenes();
  int starts = 0, updates = 0, destroyed = 0;
};

TEST_F(SceneTest, SingleModeLoadReplacesAllButPersistentObjects) {
  scenes.registerScene(
      "A", [this](SceneManager& s) { s.createObject("a").addComponent<Counter>(&starts, &updates, &destroyed); });
  scenes.registerScene("B", [](SceneManager& s) { s.createObject("b"); });
  // A result made by hand puts scene A in place without waiting for a load. One turn then both
  // starts and updates its object, hence the two counts of 1.
  scenes.activate({"A", true});
  auto& keeper = scenes.createObject("keeper");
  scenes.dontDestroyOnLoad(keeper);
  runtime.runFrame();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(updates, 1);
  auto load = scenes.loadSceneAsync("B");
  EXPECT_FALSE(load.done());
  runtime.runFrame();
  ASSERT_TRUE(load.done());
  scenes.activate(load.result());
  runtime.runFrame();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(scenes.activeSceneName(), "B");
  EXPECT_NE(scenes.findObject("keeper"), nullptr);
  EXPECT_NE(scenes.findObject("b"), nullptr);
  EXPECT_EQ(scenes.findObject("a"), nullptr);
}

TEST_F(SceneTest, UnknownSceneFailsItsLoad) {
  auto load = scenes.loadSceneAsync("Nowhere");
  runtime.runFrame();
  // An unknown name does not make the task throw: it completes normally, and the failure is read
  // from succeeded.
  ASSERT_TRUE(load.done());
  EXPECT_FALSE(load.result().succeeded);
}

TEST_F(SceneTest, ARoutineMayLoadTheSceneThatDestroysItsObject) {
  scenes.registerScene("B", [](SceneManager&) {});
  auto& object = scenes.createObject("loader");
  auto& loader = object.addComponent<Loader>();
  bool* done = &loader.done;
  (void)done;
  for (int i = 0; i < 5; ++i) runtime.runFrame();
  EXPECT_EQ(scenes.findObject("loader"), nullptr);
  EXPECT_EQ(scenes.activeSceneName(), "B");
}

TEST_F(SceneTest, DestroyedObjectsStopTheirRoutines) {
  auto& object = scenes.createObject("o");
  auto& c = object.addComponent<Counter>(&starts, &updates, &destroyed);
  bool flag = false;
  // The flag comes in as a parameter, not a capture: the lambda is a temporary that dies with this
  // statement, while parameters are kept in the coroutine's frame.
  c.startRoutine([](bool* f) -> Task<void> {
    co_await delay(1000);
    *f = true;
  }(&flag));
  EXPECT_EQ(c.runningRoutines(), 1u);
  scenes.destroy(object);
  runtime.runFrame();
  // 2000 ms is well past the 1000 ms delay, so a routine still alive would set the flag in the
  // next turn.
  clock.advance(2000);
  runtime.runFrame();
  EXPECT_FALSE(flag);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(SceneTest, AFailingComponentIsLoggedAndStopsNeitherTheOthersNorTheTurn) {
  struct Failing : Component {
    void start() override { throw std::runtime_error("start broke"); }
    void update() override { throw std::runtime_error("update broke"); }
  };
  LogCapture captured;
  auto& object = scenes.createObject("o");
  object.addComponent<Failing>();
  // Added after Failing, so it is reached only if each exception is caught per component.
  object.addComponent<Counter>(&starts, &updates, &destroyed);
  EXPECT_NO_THROW(runtime.runFrame());
  EXPECT_NO_THROW(runtime.runFrame());
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(updates, 2);
  EXPECT_TRUE(captured.containsSubstring("Unhandled error: start broke"));
  EXPECT_TRUE(captured.containsSubstring("Unhandled error: update broke"));
}

TEST_F(SceneTest, DestroyedChildrenLeaveAtTheEndOfTheTurn) {
  auto& root = scenes.createObject("Root");
  auto& child = root.addChild("Child");
  child.addComponent<Counter>(&starts, &updates, &destroyed);
  root.addChild("Other");
  scenes.destroy(child);
  runtime.runFrame();
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(root.children().size(), 1u);
  EXPECT_EQ(root.children().front()->name(), "Other");
}

TEST_F(SceneTest, FindsDescendantsByPath) {
  auto& root = scenes.createObject("Root");
  root.addChild("Panel").addChild("Username");
  EXPECT_NE(root.find("Panel/Username"), nullptr);
  EXPECT_EQ(root.find("Panel/Missing"), nullptr);
}

struct Base : Component {};
struct Derived : Base {};
struct Other : Component {};

// The first component of the kind asked for, as it is now: the answers are kept between asks,
// and what was missing may have been added since.
TEST(ComponentLookupTest, FindsTheFirstOfAKindAsTheComponentsAreNow) {
  GameObject object("Object");
  EXPECT_EQ(object.getComponent<Base>(), nullptr);
  EXPECT_EQ(object.getComponent<Derived>(), nullptr);
  auto& other = object.addComponent<Other>();
  EXPECT_EQ(object.getComponent<Base>(), nullptr);
  auto& derived = object.addComponent<Derived>();
  EXPECT_EQ(object.getComponent<Base>(), &derived);
  EXPECT_EQ(object.getComponent<Derived>(), &derived);
  // A later one of the same kind does not take the first's place.
  object.addComponent<Base>();
  EXPECT_EQ(object.getComponent<Base>(), &derived);
  EXPECT_EQ(object.getComponent<Other>(), &other);
  // Every component is a Component, so this gives the first one added, whatever its kind.
  EXPECT_EQ(object.getComponent<Component>(), &other);
}

}  // namespace
}  // namespace corvane::engine
