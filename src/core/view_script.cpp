/*
 * Pairs changes of a screen's active state with its enable and open hooks, and supplies the class
 * name for page views.
 */
#include "core/view_script.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/analytics_tracker.h"

namespace corvane {

void ViewScript::start() { onEnable(); }

void ViewScript::Open() {
  // Read before the change, so opening an already active screen runs OnOpen() again but not
  // onEnable().
  bool wasActive = gameObject().activeSelf();
  gameObject().setActive(true);
  if (!wasActive) onEnable();
  OnOpen();
}

void ViewScript::Close() {
  bool wasActive = gameObject().activeSelf();
  gameObject().setActive(false);
  if (wasActive) onDisable();
  OnClose();
}

void ViewScript::trackViewEnter() { getAnalyticsTracker().trackViewEnter(gameObject().name(), viewClassName()); }

std::string ViewScript::viewClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  // __cxa_demangle allocates with malloc, hence free as the deleter; on failure the raw name is
  // used.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  auto scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace corvane
