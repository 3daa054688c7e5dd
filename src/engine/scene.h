#pragma once
// Scene objects: named game objects carrying components, grouped in scenes loaded by name.
// Loading is asynchronous and in single mode: activating a loaded scene destroys every object that
// is not marked to survive scene loads. Objects are destroyed at the end of the turn, and their
// components' routines stop with them.
//
// The scene keeps the components that have a start() or an update() of their own in lists, in
// creation order, as they are added and destroyed: a turn visits those alone, not every object of
// the scene, so its cost does not grow with how many rows the screens hold.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/main_loop.h"
#include "engine/task.h"

namespace corvane::engine {

class GameObject;
class SceneManager;

class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }

  virtual void awake() {}
  virtual void start() {}
  virtual void update() {}
  virtual void onDestroy() {}
  // The application went to the background (true) or came back (false).
  virtual void onApplicationPause(bool /*paused*/) {}

  // Keeps a routine (an already started task) that stops when this component goes away.
  void startRoutine(Task<void> routine);
  void stopAllRoutines();
  std::size_t runningRoutines() const;

 private:
  friend class GameObject;
  friend class SceneManager;
  GameObject* owner_ = nullptr;
  bool started_ = false;
  // Its object has been taken out of the scene: the scene's lists drop it.
  bool retired_ = false;
  std::vector<Task<void>> routines_;
};

namespace detail {
// Whether C (or a class between it and Component) declares its own start() or update(). Where the
// name cannot be taken plainly (an overload, a hidden one) it counts as declared: listing a
// component that does nothing costs a call, missing one would lose its calls.
template <class C>
constexpr bool declaresStart() {
  if constexpr (requires { &C::start; }) return !std::is_same_v<decltype(&C::start), void (Component::*)()>;
  else return true;
}
template <class C>
constexpr bool declaresUpdate() {
  if constexpr (requires { &C::update; }) return !std::is_same_v<decltype(&C::update), void (Component::*)()>;
  else return true;
}
}  // namespace detail

// Objects are never copied: there is no instantiation of a template object, so a screen that needs
// many alike (list cells, panels) builds each one under its parent by code.
class GameObject {
 public:
  explicit GameObject(std::string name) : name_(std::move(name)) {}
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return name_; }
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return active_ && (!parent_ || parent_->activeInHierarchy()); }
  void setActive(bool active) { active_ = active; }
  bool persistent() const { return persistent_; }
  bool destroyed() const { return destroyed_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

  GameObject& addChild(std::string name);
  // Moves this object to the given place among its parent's children (the end when past it).
  void setSiblingIndex(std::size_t index);

  template <class C, class... Args>
  C& addComponent(Args&&... args) {
    auto component = std::make_unique<C>(std::forward<Args>(args)...);
    C& ref = *component;
    ref.owner_ = this;
    components_.push_back(std::move(component));
    // What was looked for and missing may be the new component now.
    lookups_.clear();
    enlist(ref, detail::declaresStart<C>(), detail::declaresUpdate<C>());
    ref.awake();
    return ref;
  }
  template <class C>
  C* getComponent() const {
    const std::type_info* type = &typeid(C);
    for (const auto& lookup : lookups_) {
      if (lookup.type == type) return static_cast<C*>(lookup.found);
    }
    C* found = nullptr;
    for (auto& c : components_) {
      if ((found = dynamic_cast<C*>(c.get()))) break;
    }
    lookups_.push_back(Lookup{type, found});
    return found;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Finds a descendant by a "/"-separated path of object names.
  GameObject* find(const std::string& path) const;
  // Active and not destroyed, nor any of its ancestors: what a turn starts and updates.
  bool liveInHierarchy() const;

 private:
  friend class SceneManager;
  // Tells the object's scene of a new component (an object outside any scene has none to tell).
  void enlist(Component& component, bool starts, bool updates);

  SceneManager* scene_ = nullptr;
  std::string name_;
  bool active_ = true;
  bool persistent_ = false;
  bool destroyed_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  // The answers getComponent gave, by the type asked for (found or not): a cast tried on each
  // component costs far more than the search, and a frame asks each object again and again.
  struct Lookup {
    const std::type_info* type;
    void* found;
  };
  mutable std::vector<Lookup> lookups_;
};

// Marks the object that hears the scene's sounds; a scene should hold exactly one enabled.
class AudioListener : public Component {
 public:
  bool enabled = true;
};

// The object the scene is seen from; of several, only an enabled one draws.
class Camera : public Component {
 public:
  bool enabled = true;
};

struct SceneLoadResult {
  std::string sceneName;
  bool succeeded = false;
};

class SceneManager {
 public:
  using Builder = std::function<void(SceneManager&)>;

  SceneManager();
  ~SceneManager();

  // Makes a scene loadable by name; the builder creates its objects when it is activated.
  void registerScene(const std::string& name, Builder builder);
  bool hasScene(const std::string& name) const;

  // Completes on a later turn; an unknown name completes with succeeded == false.
  Task<SceneLoadResult> loadSceneAsync(const std::string& name);
  // Single mode: destroys every object not marked persistent, then builds the scene.
  void activate(const SceneLoadResult& loaded);
  const std::string& activeSceneName() const { return activeScene_; }
  // Counts activations, so that loading the same scene again is seen as a new load.
  uint64_t activations() const { return activations_; }
  void setActiveSceneName(std::string name) { activeScene_ = std::move(name); }

  GameObject& createObject(std::string name);
  void dontDestroyOnLoad(GameObject& object);
  void destroy(GameObject& object);
  std::vector<GameObject*> rootObjects() const;
  GameObject* findObject(const std::string& name) const;

  template <class C>
  std::vector<C*> findComponents() const {
    std::vector<C*> found;
    for (auto* root : rootObjects()) collect<C>(*root, found);
    return found;
  }

  // Tells every component of an active object, in creation order.
  void setApplicationPaused(bool paused);
  bool applicationPaused() const { return paused_; }

  // Runs start() for new components and update() for active ones, each in creation order; called
  // once per turn. A component added during an update is updated in the same pass, after every
  // one made before it, and starts at the next turn (as one added by a start() does). Components
  // of inactive objects wait: they start, and are updated, once their objects are active again.
  void update();

  // How many components the turn's lists hold: those waiting for their start(), and those with an
  // update() (components of objects destroyed during the turn leave at its end).
  std::size_t waitingStarts() const { return starting_.size(); }
  std::size_t updating() const { return updating_.size(); }

 private:
  template <class C>
  static void collect(const GameObject& object, std::vector<C*>& found) {
    if (object.destroyed()) return;
    for (auto& c : object.components()) {
      if (auto* p = dynamic_cast<C*>(c.get())) found.push_back(p);
    }
    for (auto& child : object.children()) collect<C>(*child, found);
  }
  friend class GameObject;
  void enlist(Component& component, bool starts, bool updates);
  void flushDestroyed();
  static void retireTree(GameObject& object);
  static void takeDestroyedChildren(GameObject& object, std::vector<std::unique_ptr<GameObject>>& doomed);

  std::map<std::string, Builder> builders_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  // Creation order; components without a start() or an update() of their own are in neither.
  std::vector<Component*> starting_;
  std::vector<Component*> updating_;
  std::string activeScene_;
  bool flushScheduled_ = false;
  bool paused_ = false;
  uint64_t activations_ = 0;
  MainLoop::HookId updateHook_ = 0;
};

}  // namespace corvane::engine
