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
    shown_.back() = resolve(name);
    show(shown_.back());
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

bool FlowGraph::activate(const std::string& name) {
  if (!hasNode(name)) return false;
  if (name == current_) return true;
  auto shows = resolve(name);
  history_.push_back(name);
  shown_.push_back(shows);
  current_ = name;
  show(shows);
  return true;
}

bool FlowGraph::back() {
  if (history_.size() < 2) return false;
  history_.pop_back();
  shown_.pop_back();
  current_ = history_.back();
  show(shown_.back());
  return true;
}

void FlowGraph::show(const std::vector<GameObject*>& shows) {
  for (auto* object : allViews_) {
    if (object->destroyed()) continue;
    auto* view = object->getComponent<View>();
    if (view && std::find(shows.begin(), shows.end(), object) == shows.end()) view->hide();
  }
  for (auto* object : shows) {
    if (object->destroyed()) continue;
    if (auto* view = object->getComponent<View>()) view->show();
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
