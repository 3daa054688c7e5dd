#include "engine/ui/lists.h"

#include <gtest/gtest.h>

#include "support/runtime_fixture.h"

namespace corvane::engine::ui {
namespace {

class ListsTest : public testing::RuntimeFixture {
 protected:
  GameObject& root = runtime.scenes().createObject("List");
  void addRows(int n) {
    for (int i = 0; i < n; ++i) root.addChild("Row" + std::to_string(i));
  }
};

TEST_F(ListsTest, DraggingMovesTheListByItsOverflowAndStopsAtTheEnds) {
  auto& list = root.addComponent<ScrollList>();
  list.rowHeight = 100;
  list.viewportHeight = 400;
  addRows(3);
  list.drag(250);
  EXPECT_FLOAT_EQ(list.position(), 1.0f) << "a list that fits does not scroll";
  addRows(5);  // 800 px of rows in a 400 px viewport
  struct Step {
    float dy;
    float position;
  };
  for (const Step& step : {Step{100, 0.75f}, Step{200, 0.25f}, Step{500, 0.0f}, Step{-1000, 1.0f}}) {
    SCOPED_TRACE(step.dy);
    list.drag(step.dy);
    EXPECT_FLOAT_EQ(list.position(), step.position);
  }
}

TEST_F(ListsTest, ACarouselWhoseLastPageWentStartsAgainAtTheFirstPage) {
  auto& carousel = root.addComponent<Carousel>();
  addRows(3);
  carousel.goTo(2);
  // The pages go the way a list's rows go: the objects, not the carousel, are removed.
  for (auto* page : carousel.pageObjects()) runtime.scenes().destroy(*page);
  EXPECT_EQ(carousel.page(), 0u);
  frames(1);
  std::vector<std::pair<std::size_t, std::size_t>> centred;
  carousel.addCentredListener([&](std::size_t now, std::size_t before) { centred.emplace_back(now, before); });
  addRows(3);
  carousel.goTo(2);  // a move from the first page to the third, told as one
  EXPECT_EQ(carousel.page(), 2u);
  EXPECT_EQ(centred, (std::vector<std::pair<std::size_t, std::size_t>>{{2, 0}}));
}

TEST_F(ListsTest, ACarouselSnapsToPagesThatExistAndTellsWhichPageItLeft) {
  auto& carousel = root.addComponent<Carousel>();
  addRows(3);
  root.addChild("Template").setActive(false);  // an inactive template is no page
  std::vector<std::pair<std::size_t, std::size_t>> centred;
  carousel.addCentredListener([&](std::size_t page, std::size_t previous) { centred.emplace_back(page, previous); });
  EXPECT_EQ(carousel.pages(), 3u);
  carousel.next();
  carousel.goTo(9);
  carousel.next();  // already at the last page: nothing to tell
  carousel.previous();
  EXPECT_EQ(carousel.page(), 1u);
  EXPECT_EQ(centred, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 0}, {2, 1}, {1, 2}}));
}

TEST_F(ListsTest, APageAddedAtAnIndexTakesThatPlace) {
  auto& carousel = root.addComponent<Carousel>();
  addRows(2);
  auto& added = root.addChild("Added");
  added.setSiblingIndex(1);
  auto pages = carousel.pageObjects();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[1]->name(), "Added");
  EXPECT_EQ(pages[2]->name(), "Row1");
}

}  // namespace
}  // namespace corvane::engine::ui
