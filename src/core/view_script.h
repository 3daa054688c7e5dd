#pragma once
// The base of every screen: a component on the screen's own object that reports a page view each
// time the screen is shown. The engine has no enable events of its own, so a screen counts as
// enabled when it first starts active and whenever Open() activates it, and as disabled whenever
// Close() deactivates it.
#include <string>

#include "engine/scene.h"

namespace corvane {

class ViewScript : public engine::Component {
 public:
  void start() override;

  // Activates the screen's object, then OnOpen(). Close() deactivates it, then OnClose().
  void Open();
  void Close();

  // A page view named after the screen's object, with the screen's class name as referrer.
  void trackViewEnter();

  engine::GameObject& getGameObject() const { return gameObject(); }
  // The most derived class's name, without namespace.
  std::string viewClassName() const;

 protected:
  virtual void onEnable() { trackViewEnter(); }
  virtual void onDisable() {}
  virtual void OnOpen() {}
  virtual void OnClose() {}
};

}  // namespace corvane
