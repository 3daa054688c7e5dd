/*
 * Checks the loading screen's bar, message and single instance on a view wired by hand to an image
 * and a text. The tests open it with a list of task ids, remove ids and step frames so that it can
 * poll what is left. When no id is left the view hides, and the first such period ends the initial
 * loading; a later period shows the general text.
 */
#include "game/views/framework/loading_view.h"

#include <gtest/gtest.h>

#include "core/corvane.h"
#include "engine/ui/widgets.h"
#include "support/runtime_fixture.h"

namespace corvane::game {
namespace {

class LoadingViewTest : public testing::RuntimeFixture {
 protected:
  void SetUp() override {
    Corvane::deinit();
    auto& object = runtime.scenes().createObject("Loading");
    fill = &object.addChild("Fill").addComponent<engine::Image>();
    message = &object.addChild("Message").addComponent<engine::ui::Text>();
    view = &object.addComponent<LoadingView>();
    view->fillImage = fill;
    view->mainMessage = message;
  }
  engine::Image* fill = nullptr;
  engine::ui::Text* message = nullptr;
  LoadingView* view = nullptr;
};

TEST_F(LoadingViewTest, TheBarAimsAtTheShareOfIdsLeftDuringTheInitialLoading) {
  view->OpenUntilMultipleProcessAreDone({11, 12, 13, 14});
  EXPECT_TRUE(view->isShown());
  // The values fit 1 - 0.3625 x ids left, held at 0.1 or more: 4 and 3 left give 0.1, 2 give
  // 0.275, 1 gives 0.6375 and none gives 1. The fifth step only polls after the last removal, so
  // it has no id of its own to remove.
  const double expected[] = {0.1, 0.1, 0.275, 0.6375, 1.0};
  const int64_t removed[] = {11, 12, 13, 14};
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    frames(7, 16);  // past one 100 ms poll
    EXPECT_NEAR(view->fillAmountDesired, expected[step], 1e-9);
    if (step < 4) view->RemoveCompletedTask(removed[step]);
  }
  // Without a game configuration the fixed texts show.
  EXPECT_FALSE(message->text.empty());
  ASSERT_TRUE(runUntil([&] { return !view->isShown(); }, 600));
  EXPECT_FALSE(view->isInitialLoading);
  EXPECT_GE(fill->fillAmount, 0.99f);
}

TEST_F(LoadingViewTest, RemovingAnIdThatWasNeverAddedChangesNothingAndLaterPeriodsUseTheGeneralText) {
  view->OpenUntilMultipleProcessAreDone({1, 2});
  view->RemoveCompletedTask(99);
  EXPECT_EQ(view->taskIds, (std::vector<int64_t>{1, 2}));
  view->RemoveCompletedTask(1);
  view->RemoveCompletedTask(2);
  ASSERT_TRUE(runUntil([&] { return !view->isShown(); }, 600));

  view->OpenUntilMultipleProcessAreDone({3});
  frames(7);
  EXPECT_NEAR(view->percentagePerTask, 1.0, 1e-9);
  EXPECT_EQ(message->text, LoadingView::DEFAULT_MAIN_MESSAGE);
  // A second loading screen gives way to the first.
  runtime.scenes().createObject("Loading2").addComponent<LoadingView>();
  frames(1);
  EXPECT_EQ(LoadingView::Instance, view);
  EXPECT_EQ(runtime.scenes().findObject("Loading2"), nullptr);
}

}  // namespace
}  // namespace corvane::game
