#pragma once
// The pages of a snapping carousel with its page dots and its previous/next buttons: the buttons
// and the dot row show only while there is more than one page.
#include <cstddef>
#include <functional>

#include "engine/scene.h"
#include "engine/ui/lists.h"
#include "engine/ui/widgets.h"

namespace corvane::game {

class ScrollSnapManager : public engine::Component {
 public:
  engine::ui::Carousel* carousel = nullptr;
  // The dot row: one toggle per page in this group; null for a carousel without dots.
  engine::ui::ToggleGroup* dots = nullptr;
  engine::GameObject* previousButton = nullptr;
  engine::GameObject* nextButton = nullptr;

  void start() override;

  // A page is an object made under the carousel's content (the engine moves no objects), here
  // named by the index it takes.
  void addToFront(engine::GameObject& panel) { add(0, panel); }
  void addToBack(engine::GameObject& panel);
  void add(std::size_t index, engine::GameObject& panel);
  void removeFromFront() { remove(0); }
  void removeFromBack();
  void remove(std::size_t index);
  void onPanelCentered(std::function<void(std::size_t page, std::size_t previous)> callback) {
    centred_ = std::move(callback);
  }

 private:
  void refresh();
  engine::GameObject& content() const;

  std::function<void(std::size_t, std::size_t)> centred_;
  bool listening_ = false;
};

}  // namespace corvane::game
