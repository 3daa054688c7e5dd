/*
 * Builds a small scene by hand and drives a page carousel through its snap manager, checking page
 * order, control visibility, the centring callback and removal down to an empty carousel. The
 * fixture wires the carousel, dots and both arrow buttons into the manager and runs one frame
 * before pages are added. The test is one continuous sequence, so its expected indices and counts
 * rest on the pages that earlier steps left behind.
 */
#include "game/views/framework/scroll_snap_manager.h"

#include <gtest/gtest.h>

#include "support/runtime_fixture.h"

namespace corvane::game {
namespace {

class ScrollSnapManagerTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    auto& root = runtime.scenes().createObject("Skins");
    carousel = &root.addComponent<engine::ui::Carousel>();
    carousel->content = &root.addChild("Pages");
    manager = &root.addComponent<ScrollSnapManager>();
    manager->carousel = carousel;
    manager->dots = &root.addChild("Dots").addComponent<engine::ui::ToggleGroup>();
    manager->previousButton = &root.addChild("Previous");
    manager->nextButton = &root.addChild("Next");
    frames(1);
  }
  engine::GameObject& page(const std::string& name) { return carousel->content->addChild(name); }
  bool controlsShown() const { return manager->previousButton->activeSelf() && manager->nextButton->activeSelf(); }

  engine::ui::Carousel* carousel = nullptr;
  ScrollSnapManager* manager = nullptr;
};

TEST_F(ScrollSnapManagerTest, ControlsShowOnlyWithSeveralPagesAndPagesTakeTheirPlace) {
  manager->addToBack(page("A"));
  EXPECT_FALSE(controlsShown());
  EXPECT_FALSE(manager->dots->gameObject().activeSelf());
  manager->addToBack(page("B"));
  // The order is now First, A, B, so index 2 in the next call puts Middle in front of B.
  manager->addToFront(page("First"));
  manager->add(2, page("Middle"));
  EXPECT_TRUE(controlsShown());
  std::vector<std::string> names;
  for (auto* p : carousel->pageObjects()) names.push_back(p->name());
  EXPECT_EQ(names, (std::vector<std::string>{"First", "A", "Middle", "B"}));
  EXPECT_EQ(manager->dots->toggles().size(), 4u);

  std::vector<std::pair<std::size_t, std::size_t>> centred;
  manager->onPanelCentered([&](std::size_t now, std::size_t before) { centred.emplace_back(now, before); });
  // The callback receives the new index first and the one left second, so going from page 0 to
  // page 3 gives the single pair {3, 0}.
  carousel->goTo(3);
  EXPECT_EQ(centred, (std::vector<std::pair<std::size_t, std::size_t>>{{3, 0}}));
  EXPECT_TRUE(manager->dots->toggles()[3]->isOn());

  manager->removeFromBack();
  manager->removeFromFront();
  manager->remove(0);
  frames(1);
  EXPECT_EQ(carousel->pages(), 1u);
  EXPECT_FALSE(controlsShown());
  manager->remove(5);  // no such page
  manager->removeFromBack();
  manager->removeFromBack();  // nothing left: nothing happens
  EXPECT_EQ(carousel->pages(), 0u);
}

}  // namespace
}  // namespace corvane::game
