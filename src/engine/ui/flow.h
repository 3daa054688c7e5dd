#pragma once
// The flow graph of a scene's screens: nodes by name, each showing a set of views (the first at
// the bottom, pop-ups after it). Activating a node hides every other view it does not show and
// records the node; the global back event returns to the node before it, and the views it shows
// again pass through IsShowing once more.
//
// The history holds each node once: activating a node already in it goes back to it. Tab nodes
// (the footer's) replace one another: activating a tab drops the last tab above the first entry
// and all that was opened from it, so back from a tab leads to the screen that opened the tabs.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/ui/view.h"

namespace corvane::engine::ui {

class FlowGraph : public Component {
 public:
  // A node with the objects whose views it shows (objects that carry a View). A pop-up node keeps
  // the views of the node it was opened from and shows its own over them.
  void addNode(std::string name, std::vector<GameObject*> shows, bool popup = false);
  bool hasNode(const std::string& name) const { return nodes_.count(name) > 0; }
  // Names the tab nodes, whether they exist yet or not.
  void setTabNodes(std::vector<std::string> names) { tabs_ = std::move(names); }
  bool isTabNode(const std::string& name) const;
  // Views added later (a screen group placed on demand) join nodes already declared.
  void addToNode(const std::string& name, GameObject& shows);

  // False for an unknown node, which changes nothing.
  bool activate(const std::string& name);
  // Back to the previous node; false (and nothing changes) at the first one.
  bool back();

  const std::string& currentNode() const { return current_; }
  const std::vector<std::string>& history() const { return history_; }
  std::vector<View*> views() const;

  // The scene's graph, if one is alive; the global back event goes to it.
  static FlowGraph* active();
  static void fireGlobalBack();

  void awake() override;
  void onDestroy() override;
  ~FlowGraph() override;

 private:
  struct Node {
    std::vector<GameObject*> shows;
    bool popup = false;
  };
  // Returning: the views that stay shown are shown again.
  void show(const std::vector<GameObject*>& shows, bool returning);
  void truncate(std::size_t size);
  std::vector<GameObject*> resolve(const std::string& name) const;

  std::map<std::string, Node> nodes_;
  std::vector<GameObject*> allViews_;
  std::string current_;
  std::vector<std::string> history_;
  // What each history entry showed, so that going back restores it.
  std::vector<std::vector<GameObject*>> shown_;
  std::vector<std::string> tabs_;
};

}  // namespace corvane::engine::ui
