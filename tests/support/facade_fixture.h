#pragma once
// A runtime with a clean facade registry and bridge, and a host sink that records what was sent.
#include <filesystem>
#include <string>
#include <vector>

#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "support/runtime_fixture.h"

namespace corvane::testing {

// Every section a full facade needs; the backend address goes nowhere.
inline CorvaneConfig offlineConfig() {
  CorvaneConfig c;
  c.persistence = PersistenceConfig{"corvane.json"};
  c.vantle = VantleConfig{"token", "http://127.0.0.1:1/{0}", "r", "p", "l", "pub"};
  c.gameAssets = CDNAssetManifest{};
  c.gameAssets->assetSource = "https://cdn/";
  c.gameAssets->defaultBundle = "main";
  c.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
  c.hardwareAccess = HardwareAccessConfig{false};
  return c;
}

class FacadeFixture : public RuntimeFixture {
 protected:
  std::vector<std::string> sent;
  void SetUp() override {
    NativeBridge::getInstance().reset();
    Corvane::deinit();
    HostTransport::setSink([this](std::string_view t) { sent.emplace_back(t); });
  }
  void TearDown() override {
    HostTransport::setSink({});
    Corvane::deinit();
    NativeBridge::getInstance().reset();
  }
  std::filesystem::path dataFile() const { return dataDir.path() / "corvane.json"; }
};

}  // namespace corvane::testing
