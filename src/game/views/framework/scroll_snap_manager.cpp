/*
 * Keeps a carousel's pages, its row of dots and its previous/next buttons in step. Adding or
 * removing a page changes the page objects and the dots together and then runs refresh, which sets
 * what is visible and which dot is on. Once start has hooked the carousel's centring event, a page
 * change runs refresh first and the registered callback after it.
 */
#include "game/views/framework/scroll_snap_manager.h"

#include <algorithm>

#include "engine/runtime.h"

namespace corvane::game {

engine::GameObject& ScrollSnapManager::content() const {
  return carousel && carousel->content ? *carousel->content : carousel->gameObject();
}

void ScrollSnapManager::start() {
  // Guards against a second start adding the listener again, which would run the callback twice
  // per page change.
  if (carousel && !listening_) {
    listening_ = true;
    carousel->addCentredListener([this](std::size_t page, std::size_t previous) {
      refresh();
      if (centred_) centred_(page, previous);
    });
  }
  refresh();
}

void ScrollSnapManager::addToBack(engine::GameObject& panel) {
  if (carousel) add(carousel->pages(), panel);
}

void ScrollSnapManager::add(std::size_t index, engine::GameObject& panel) {
  if (!carousel) return;
  // Pages are ordered by their place among the content's children: the panel goes before the
  // page that holds the index now.
  auto pages = carousel->pageObjects();
  // The panel may already count as a page, so it is taken out and index refers to the other pages
  // only.
  pages.erase(std::remove(pages.begin(), pages.end(), &panel), pages.end());
  const auto& children = content().children();
  std::size_t place = children.size();
  if (index < pages.size()) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i].get() == pages[index]) place = i;
    }
  }
  panel.setSiblingIndex(place);
  if (dots) {
    auto& dot = dots->gameObject().addChild("Dot").addComponent<engine::ui::Toggle>();
    dot.setGroup(dots);
  }
  refresh();
}

void ScrollSnapManager::removeFromBack() {
  if (carousel && carousel->pages() > 0) remove(carousel->pages() - 1);
}

void ScrollSnapManager::remove(std::size_t index) {
  if (!carousel || carousel->pages() == 0) return;
  auto pages = carousel->pageObjects();
  if (index >= pages.size()) return;
  auto& scenes = engine::Runtime::current().scenes();
  if (dots && !dots->toggles().empty()) {
    auto* last = dots->toggles().back();
    // Dots are interchangeable, so the last one goes whichever page is removed.
    last->setGroup(nullptr);
    scenes.destroy(last->gameObject());
  }
  // Gone from the pages at once; the object itself goes at the end of the turn.
  pages[index]->setActive(false);
  scenes.destroy(*pages[index]);
  // With three pages and the last one showing, page() is 2 and pages() has dropped to 2, so the
  // carousel goes to page 1.
  if (carousel->page() >= carousel->pages() && carousel->pages() > 0) carousel->goTo(carousel->pages() - 1);
  refresh();
}

void ScrollSnapManager::refresh() {
  const bool several = carousel && carousel->pages() > 1;
  if (previousButton) previousButton->setActive(several);
  if (nextButton) nextButton->setActive(several);
  if (dots) {
    dots->gameObject().setActive(several);
    const auto& toggles = dots->toggles();
    if (carousel && carousel->page() < toggles.size()) toggles[carousel->page()]->setOn(true);
  }
}

}  // namespace corvane::game
