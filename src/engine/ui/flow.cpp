/*
 * Switches a scene between named nodes by hiding and showing the views on their objects.
 * Activating and going back both edit history_ and shown_, two stacks of equal length whose last
 * entries are the current node and the objects it shows, and then apply that last set. A node has
 * to exist before it can be activated. One graph at a time, the last to awake, receives the global
 * back event.
 */
#include "engine/ui/flow.h"

#include <algorithm>

namespace corvane::engine::ui {

namespace {
FlowGraph* activeGraph = nullptr;
}

FlowGraph* FlowGraph::active() { return activeGraph; }

void FlowGraph::fireGlobalBack() {
  if (activeGraph) activeGraph->back();
}

void FlowGraph::awake() { activeGraph = this; }

void FlowGraph::onDestroy() {
  // A graph that awoke later may have taken this place already, and must keep it.
  if (activeGraph == this) activeGraph = nullptr;
}

FlowGraph::~FlowGraph() {
  if (activeGraph == this) activeGraph = nullptr;
}

void FlowGraph::addNode(std::string name, std::vector<GameObject*> shows, bool popup) {
  for (auto* object : shows) {
    if (std::find(allViews_.begin(), allViews_.end(), object) == allViews_.end()) allViews_.push_back(object);
  }
  nodes_[std::move(name)] = Node{std::move(shows), popup};
}

void FlowGraph::addToNode(const std::string& name, GameObject& shows) {
  nodes_[name].shows.push_back(&shows);
  if (std::find(allViews_.begin(), allViews_.end(), &shows) == allViews_.end()) allViews_.push_back(&shows);
  if (name == current_ && !shown_.empty()) {
    // For a pop-up, resolve() starts from shown_.back(), which here is the pop-up's own entry, so
    // the views beneath it are kept and the new one goes on top.
    shown_.back() = resolve(name);
    show(shown_.back(), false);
  }
}

std::vector<GameObject*> FlowGraph::resolve(const std::string& name) const {
  const Node& node = nodes_.at(name);
  if (!node.popup || shown_.empty()) return node.shows;
  std::vector<GameObject*> shows = shown_.back();
  for (auto* object : node.shows) {
    if (std::find(shows.begin(), shows.end(), object) == shows.end()) shows.push_back(object);
  }
  return shows;
}

bool FlowGraph::isTabNode(const std::string& name) const {
  return std::find(tabs_.begin(), tabs_.end(), name) != tabs_.end();
}

void FlowGraph::truncate(std::size_t size) {
  history_.resize(size);
  shown_.resize(size);
  current_ = history_.empty() ? std::string() : history_.back();
}

bool FlowGraph::activate(const std::string& name) {
  if (!hasNode(name)) return false;
  if (name == current_) return true;
  if (auto at = std::find(history_.begin(), history_.end(), name); at != history_.end()) {
    truncate(static_cast<std::size_t>(at - history_.begin()) + 1);
    // A screen node shows what it declares now (groups may have joined it since).
    if (!nodes_.at(name).popup) shown_.back() = nodes_.at(name).shows;
    show(shown_.back(), true);
    return true;
  }
  if (isTabNode(name)) {
    // With history home, tabA, detail, activating tabB finds tabA at index 1 and cuts the history
    // to home. Index 0 is not tested, so a tab that came first stays.
    for (std::size_t i = history_.size(); i-- > 1;) {
      if (isTabNode(history_[i])) {
        truncate(i);
        break;
      }
    }
  }
  // Must follow the tab cut and precede the pushes: a pop-up builds on shown_.back(), the entry it
  // opens over.
  auto shows = resolve(name);
  history_.push_back(name);
  shown_.push_back(shows);
  current_ = name;
  show(shows, false);
  return true;
}

bool FlowGraph::back() {
  if (history_.size() < 2) return false;
  truncate(history_.size() - 1);
  show(shown_.back(), true);
  return true;
}

void FlowGraph::show(const std::vector<GameObject*>& shows, bool returning) {
  for (auto* object : allViews_) {
    if (object->destroyed()) continue;
    auto* view = object->getComponent<View>();
    if (view && std::find(shows.begin(), shows.end(), object) == shows.end()) view->hide();
  }
  for (auto* object : shows) {
    if (object->destroyed()) continue;
    if (auto* view = object->getComponent<View>()) {
      if (returning) view->reshow();
      else view->show();
    }
  }
}

std::vector<View*> FlowGraph::views() const {
  std::vector<View*> out;
  for (auto* object : allViews_) {
    if (object->destroyed()) continue;
    if (auto* view = object->getComponent<View>()) out.push_back(view);
  }
  return out;
}

}  // namespace corvane::engine::ui
