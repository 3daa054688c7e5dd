#pragma once
// The player QR screens as one screen group: adding a player by scanning the code another device
// shows, and showing the active player's own code.
#include "game/views/framework/views_controller.h"
#include "game/views/qr/qr_screens.h"

namespace corvane::game {

class OptionsAddPlayerQrView : public AddPlayerQRScanView {
 public:
  static constexpr const char* NODE = "OptionsAddPlayerQR";
  // Seconds a scan runs before it gives up.
  static constexpr int SCAN_TIMEOUT = 30;

  engine::ui::Text* header = nullptr;
  engine::ui::Text* cancelText = nullptr;
  // What the last scan led to: empty while scanning, else the artifact id added, or why not.
  std::string lastResult;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;
  Corvane& getCorvane() override;
  void onTimeout() override;
  void onPlayerAdded(const std::string& artifactId, const std::string& failure) override;
};

class OptionsPlayerQrView : public ExposePlayerQRView {
 public:
  static constexpr const char* NODE = "OptionsPlayerQR";

  engine::ui::Text* header = nullptr;
  engine::ui::Text* closeText = nullptr;

 protected:
  void screenStart() override;
  void onVisibility(engine::ui::VisibilityState state) override;
  std::optional<PlayerData> getPlayer() override;
};

ViewsGroup qrViewsGroup();

}  // namespace corvane::game
