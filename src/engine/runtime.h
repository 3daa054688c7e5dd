#pragma once
// The engine instance of the process: clock, main loop, scenes and the platform facts the module
// reads (persistent data folder, device id, system language). Exactly one is current at a time;
// tests make their own, with a manual clock.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/devices/device_services.h"
#include "engine/main_loop.h"

namespace corvane::engine {

class SceneManager;

struct PlatformSettings {
  std::filesystem::path persistentDataPath = "corvane-data";
  std::string deviceUniqueIdentifier = "device";
  std::string systemLanguage = "en-US";
  int targetFrameMs = 16;
  // Where the text resources shipped inside the app package live.
  std::filesystem::path resourcesPath = "resources";
};

class Runtime {
 public:
  // Uses the given clock (not owned), or the system clock when none is given.
  explicit Runtime(PlatformSettings settings = {}, Clock* clock = nullptr);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& current();
  static bool exists();

  MainLoop& loop() { return loop_; }
  Clock& clock() { return *clock_; }
  SceneManager& scenes() { return *scenes_; }
  // The sensors, location service and cameras as the platform reports them.
  DeviceServices& devices() { return devices_; }
  const PlatformSettings& platform() const { return settings_; }
  PlatformSettings& platform() { return settings_; }

  void runFrame() { loop_.runFrame(); }

 private:
  PlatformSettings settings_;
  DeviceServices devices_;
  SystemClock systemClock_;
  Clock* clock_;
  MainLoop loop_;
  std::unique_ptr<SceneManager> scenes_;
  Runtime* previous_;
};

}  // namespace corvane::engine
