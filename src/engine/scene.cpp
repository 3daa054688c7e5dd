/*
 * Keeps the object trees of the running scene and drives their components. New components join the
 * start and update lists through enlist; once per pass, update starts those that are due and then
 * updates the live ones. Destroying an object only marks it: a flush at the end of the turn
 * detaches it, stops its routines, calls onDestroy, takes its components off the lists and then
 * frees it. A Runtime must be current before a SceneManager is made, because the constructor hooks
 * into its loop.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane::engine {

namespace {
// A component's failure is logged like an unhandled task failure and stops nothing else: the
// other components run, and the turn goes on.
template <class F>
void guarded(F&& call) {
  try {
    call();
  } catch (...) {
    detail::reportUnhandled(std::current_exception());
  }
}
}  // namespace

Component::~Component() { stopAllRoutines(); }

void Component::startRoutine(Task<void> routine) {
  // Finished routines are swept out at each start, so the list does not grow with every routine
  // ever run.
  std::erase_if(routines_, [](const Task<void>& t) { return !t.running(); });
  if (routine.running()) routines_.push_back(std::move(routine));
}

void Component::stopAllRoutines() {
  // The list is moved out first, so code run by a stop may start or stop routines without changing
  // the vector being looped over.
  auto routines = std::move(routines_);
  routines_.clear();
  for (auto& r : routines) r.stop();
}

std::size_t Component::runningRoutines() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const Task<void>& t) { return t.running(); }));
}

GameObject::~GameObject() {
  // Stops the routines while the components are still whole. By the time ~Component runs, the
  // derived part that a routine may use is already gone.
  for (auto& c : components_) c->stopAllRoutines();
}

void GameObject::enlist(Component& component, bool starts, bool updates) {
  // Without a scene nothing is listed, so the component is neither started nor updated.
  if (scene_) scene_->enlist(component, starts, updates);
}

// destroy marks only the object it is given, so descendants learn of it by climbing to the root
// here.
bool GameObject::liveInHierarchy() const {
  for (const GameObject* at = this; at; at = at->parent_) {
    if (at->destroyed_ || !at->active_) return false;
  }
  return true;
}

// The child takes over the scene and persistence its parent has now. The returned reference stays
// valid when more siblings come, since the vector holds pointers.
GameObject& GameObject::addChild(std::string name) {
  auto child = std::make_unique<GameObject>(std::move(name));
  child->parent_ = this;
  child->scene_ = scene_;
  child->persistent_ = persistent_;
  children_.push_back(std::move(child));
  return *children_.back();
}

void GameObject::setSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& child) { return child.get() == this; });
  if (it == siblings.end()) return;
  // The index counts the siblings without this object, because it is taken out first: moving A to
  // 1 in A, B, C gives B, A, C. Too large an index puts it last.
  auto self = std::move(*it);
  siblings.erase(it);
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), std::move(self));
}

// Empty parts are skipped, so "/a//b" equals "a/b" and an empty path returns this object. Each
// step takes the first live child of that name and never goes back: a second "a" is not searched
// when the first has no "b".
GameObject* GameObject::find(const std::string& path) const {
  const GameObject* at = this;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (auto& child : at->children_) {
      if (!child->destroyed_ && child->name_ == part) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<GameObject*>(at);
}

SceneManager::SceneManager() {
  updateHook_ = Runtime::current().loop().addUpdate([this] { update(); });
}

SceneManager::~SceneManager() {
  // The hook captures this, so the loop must forget it before the manager goes.
  if (Runtime::exists()) Runtime::current().loop().removeUpdate(updateHook_);
  // Every object hears of its end, children included: components that registered themselves
  // somewhere (a single instance, a loading screen) must take that back.
  std::function<void(GameObject&)> ending = [&](GameObject& object) {
    for (auto& c : object.components_) guarded([&] { c->onDestroy(); });
    for (auto& child : object.children_) ending(*child);
  };
  for (auto& o : objects_) ending(*o);
  // Both lists hold plain pointers to components and are emptied before the objects that own them.
  starting_.clear();
  updating_.clear();
  objects_.clear();
}

void SceneManager::registerScene(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

bool SceneManager::hasScene(const std::string& name) const { return builders_.count(name) != 0; }

namespace {
// Takes the result by value, because the coroutine outlives the call that made it.
Task<SceneLoadResult> loadLater(SceneLoadResult result) {
  co_await nextFrame();
  co_return result;
}
}  // namespace

Task<SceneLoadResult> SceneManager::loadSceneAsync(const std::string& name) {
  // Success is settled at the call and delivered after a frame's wait. Nothing is built until
  // activate gets the result.
  return loadLater(SceneLoadResult{name, hasScene(name)});
}

void SceneManager::activate(const SceneLoadResult& loaded) {
  if (!loaded.succeeded) return;
  // The old objects go at the end of the turn: a routine of one of them may be what activates.
  for (auto& o : objects_) {
    if (!o->persistent_) destroy(*o);
  }
  // The name and the count are set before the builder runs, so it already sees the new scene as
  // the active one.
  activeScene_ = loaded.sceneName;
  ++activations_;
  auto it = builders_.find(loaded.sceneName);
  if (it != builders_.end()) it->second(*this);
}

GameObject& SceneManager::createObject(std::string name) {
  objects_.push_back(std::make_unique<GameObject>(std::move(name)));
  objects_.back()->scene_ = this;
  return *objects_.back();
}

void SceneManager::enlist(Component& component, bool starts, bool updates) {
  // A component with nothing to start counts as started at once; the others are marked by update.
  if (starts) starting_.push_back(&component);
  else component.started_ = true;
  if (updates) updating_.push_back(&component);
}

void SceneManager::dontDestroyOnLoad(GameObject& object) {
  // activate checks persistence on roots only, so the mark has to reach the root to save the
  // object.
  GameObject* root = &object;
  while (root->parent()) root = root->parent();
  root->persistent_ = true;
  for (auto& child : root->children_) child->persistent_ = true;
}

namespace {
void stopTree(GameObject& object) {
  for (auto& c : object.components()) {
    c->stopAllRoutines();
  }
  for (auto& child : object.children()) stopTree(*child);
}
void destroyTree(GameObject& object) {
  for (auto& c : object.components()) guarded([&] { c->onDestroy(); });
  for (auto& child : object.children()) destroyTree(*child);
}
}  // namespace

// Marks the components so that one pass over each list can drop them all.
void SceneManager::retireTree(GameObject& object) {
  for (auto& c : object.components_) c->retired_ = true;
  for (auto& child : object.children_) retireTree(*child);
}

void SceneManager::destroy(GameObject& object) {
  if (object.destroyed_) return;
  object.destroyed_ = true;
  // One flush serves all objects destroyed in a turn. Until it runs the objects stay in memory, so
  // pointers to them hold for the rest of the turn.
  if (!flushScheduled_) {
    flushScheduled_ = true;
    Runtime::current().loop().addEndOfTurn([this] { flushDestroyed(); });
  }
}

void SceneManager::flushDestroyed() {
  // Cleared first, so a destroy called from an onDestroy below schedules a flush of its own.
  flushScheduled_ = false;
  std::vector<std::unique_ptr<GameObject>> doomed;
  for (auto& o : objects_) {
    if (o->destroyed_) doomed.push_back(std::move(o));
  }
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
  for (auto& o : objects_) takeDestroyedChildren(*o, doomed);
  for (auto& o : doomed) {
    // The routines of the whole tree stop before its first onDestroy, so none can resume in a
    // half-ended tree.
    stopTree(*o);
    destroyTree(*o);
  }
  // After onDestroy: what it added to a doomed object goes with it.
  for (auto& o : doomed) retireTree(*o);
  if (!doomed.empty()) {
    auto retired = [](const Component* c) { return c->retired_; };
    // Has to come before doomed is cleared: the test reads the components, and afterwards the
    // lists would hold dangling pointers.
    std::erase_if(starting_, retired);
    std::erase_if(updating_, retired);
  }
  doomed.clear();
}

void SceneManager::takeDestroyedChildren(GameObject& object, std::vector<std::unique_ptr<GameObject>>& doomed) {
  for (auto& child : object.children_) {
    // A taken child is not searched further. Its destroyed descendants go with it, so each tree is
    // listed once and hears onDestroy once.
    if (child->destroyed_) doomed.push_back(std::move(child));
    else takeDestroyedChildren(*child, doomed);
  }
  std::erase_if(object.children_, [](const std::unique_ptr<GameObject>& o) { return !o; });
}

std::vector<GameObject*> SceneManager::rootObjects() const {
  std::vector<GameObject*> roots;
  for (auto& o : objects_) {
    if (!o->destroyed_) roots.push_back(o.get());
  }
  return roots;
}

// Searches the roots only, inactive ones included, and returns the first match.
GameObject* SceneManager::findObject(const std::string& name) const {
  for (auto& o : objects_) {
    if (!o->destroyed_ && o->name() == name) return o.get();
  }
  return nullptr;
}

void SceneManager::setApplicationPaused(bool paused) {
  paused_ = paused;
  for (auto* c : findComponents<Component>()) {
    if (c->gameObject().activeInHierarchy()) guarded([&] { c->onApplicationPause(paused); });
  }
}

void SceneManager::update() {
  // Components added this turn start before anything is updated, in creation order; those added
  // by a start() wait for the next turn.
  std::vector<Component*> due;
  // The due ones are collected first, since a start() may add to starting_. Components under an
  // inactive object stay listed until it is live.
  std::erase_if(starting_, [&](Component* c) {
    if (!c->gameObject().liveInHierarchy()) return false;
    due.push_back(c);
    return true;
  });
  for (auto* c : due) {
    // The component has already left starting_, so a start() that throws is not tried again.
    c->started_ = true;
    guarded([&] { c->start(); });
  }
  // By index: an update may add components, which join this pass at the end.
  for (std::size_t i = 0; i < updating_.size(); ++i) {
    Component* c = updating_[i];
    // Checked at each component's turn, so one whose object was destroyed or switched off earlier
    // in this pass is skipped.
    if (c->gameObject().liveInHierarchy()) guarded([&] { c->update(); });
  }
}

}  // namespace corvane::engine
