/*
 * Builds the two QR screens, registers them as flow nodes and gives them their concrete behaviour.
 * Once the scan screen is visible it starts a timed scan; the base class then calls back with a
 * time-out or with the outcome of adding the player, and lastResult keeps what happened. Hiding
 * the screen ends the scan. The other screen redraws its code as it begins to show and again when
 * the player changes.
 */
#include "game/views/qr/qr_group.h"

#include "core/corvane.h"
#include "engine/log.h"
#include "engine/ui/flow.h"
#include "game/controllers/main_controller.h"
#include "game/views/framework/widget_content.h"
#include "game/views/layout.h"

namespace corvane::game {

namespace {

using engine::GameObject;
using engine::ui::FlowGraph;

// The object names given here are looked up again by layoutQrGroup, so renaming one, such as
// CameraFeed or QRCode, has to be done in both places or the object is left without its layout.
void build(GameObject& canvas, FlowGraph& flow) {
  auto& scanObject = layout::screen(canvas, "AddPlayerQR");
  auto& scan = scanObject.addComponent<OptionsAddPlayerQrView>();
  auto& feed = scanObject.addChild("CameraFeed");
  scan.background = &feed.addComponent<engine::ui::RawImage>();
  scan.fit = &feed.addComponent<engine::ui::AspectRatioFitter>();
  scan.header = &layout::text(scanObject, "Header");
  auto& cancel = layout::button(scanObject, "CancelButton");
  scan.cancelText = &layout::text(cancel.gameObject(), "Text");
  cancel.addClickListener([] { FlowGraph::fireGlobalBack(); });

  auto& showObject = layout::screen(canvas, "PlayerQR", true);
  auto& show = showObject.addComponent<OptionsPlayerQrView>();
  show.qrImage = &showObject.addChild("QRCode").addComponent<engine::ui::RawImage>();
  show.header = &layout::text(showObject, "Header");
  auto& close = layout::button(showObject, "CloseButton");
  show.closeText = &layout::text(close.gameObject(), "Text");
  close.addClickListener([] { FlowGraph::fireGlobalBack(); });

  flow.addNode(OptionsAddPlayerQrView::NODE, {&scanObject});
  // The final true matches the one given to layout::screen for this object, which is laid out as a
  // pop-up card. Keep the two in step.
  flow.addNode(OptionsPlayerQrView::NODE, {&showObject}, true);
}

}  // namespace

// ---- Adding a player by scanning ------------------------------------------------------------

void OptionsAddPlayerQrView::screenStart() {
  declareWidgets({{"background", background}, {"fit", fit}, {"header", header}, {"cancelText", cancelText}});
  localizeWith([this] {
    setLocalizedText(header, "home.player.button.addPlayer");
    setLocalizedText(cancelText, "all.misc.button.cancel");
  });
}

void OptionsAddPlayerQrView::onVisibility(engine::ui::VisibilityState state) {
  if (state == engine::ui::VisibilityState::Visible) {
    // Cleared before the scan starts, so an earlier result cannot be taken for this one's.
    lastResult.clear();
    start(SCAN_TIMEOUT);
  } else if (state == engine::ui::VisibilityState::Hidden && qrReader) {
    // Leaving the screen ends its scan and frees the camera.
    qrReader->stop();
    // A scan that ended by itself was already stopped in update but its reader is still held, so
    // stop can run twice on one reader. Dropping it makes update return at once until the next
    // start.
    qrReader.reset();
  }
}

// The reference does not keep the facade alive, so a caller that suspends needs a shared pointer
// of its own, as addScannedPlayer takes.
Corvane& OptionsAddPlayerQrView::getCorvane() {
  auto facade = Corvane::getInstance();
  if (!facade) throw NotAvailableError("No facade to add a scanned player to");
  return *facade;
}

// The reader has already been stopped when this runs. Nothing here starts another scan: that
// happens when the screen next becomes visible.
void OptionsAddPlayerQrView::onTimeout() {
  lastResult = "timed out";
  engine::log::info("no player QR code was read within " + std::to_string(SCAN_TIMEOUT) + " s");
  showErrorPopup(localized("status.timeout"));
}

void OptionsAddPlayerQrView::onPlayerAdded(const std::string& artifactId, const std::string& failure) {
  lastResult = failure.empty() ? artifactId : failure;
  if (!failure.empty()) {
    showErrorPopup(failure);
    return;
  }
  // The addition is awaited, so the user may have left in the meantime; going back then would
  // close some other screen.
  if (isVisible()) backNavigation();
}

// ---- Showing the player's own code -----------------------------------------------------------

void OptionsPlayerQrView::screenStart() {
  declareWidgets({{"qrImage", qrImage}, {"header", header}, {"closeText", closeText}});
  localizeWith([this] { setLocalizedText(closeText, "all.misc.button.close"); });
  refillOnPlayerChanges([this] { showPlayerQr(); });
}

void OptionsPlayerQrView::onVisibility(engine::ui::VisibilityState state) {
  // Drawn at IsShowing rather than Visible, so the code is in place while the screen is still
  // appearing.
  if (state == engine::ui::VisibilityState::IsShowing) showPlayerQr();
}

// Hands out a copy. With no active player the empty result makes showPlayerQr clear the picture.
std::optional<PlayerData> OptionsPlayerQrView::getPlayer() {
  if (auto* active = MainController::getActivePlayer()) return *active;
  return std::nullopt;
}

ViewsGroup qrViewsGroup() {
  ViewsGroup group;
  group.nodesContained = {OptionsAddPlayerQrView::NODE, OptionsPlayerQrView::NODE};
  group.groupAsset = "Views/PlayerQR";
  group.build = build;
  return group;
}

}  // namespace corvane::game
