/*
 * Drives the camera, turns a scanned code into a player and draws a player's own code. A scan
 * screen's start makes a timed reader, and update feeds it until its status changes, then stops it
 * and calls onTimeout or onSuccess. For adding a player, success starts a routine that awaits the
 * facade and reports through onPlayerAdded.
 */
#include "game/views/qr/qr_screens.h"

#include "core/corvane.h"
#include "engine/log.h"
#include "game/controllers/main_controller.h"

namespace corvane::game {

void DeviceCameraView::start(bool autoplay) {
  deviceCameraEntity = std::make_shared<DeviceCameraEntity>(background, fit, CamType::all);
  if (autoplay) deviceCameraEntity->play();
}

void DeviceCameraView::update() {
  if (deviceCameraEntity) deviceCameraEntity->updateWithFeed();
}

void ScanPlayerQRView::start(int timeout) {
  // A scan still running (the screen shown again) gives way to the new one.
  if (qrReader) qrReader->stop();
  auto camera = std::make_shared<DeviceCameraEntity>(background, fit, CamType::all);
  qrReader = std::make_shared<QRTimedReader>(camera);
  qrReader->startScanning(timeout);
}

// The status is checked twice: first so that a finished reader is left alone and its callback is
// not repeated, then to catch the very update that ended the scan. An end that is neither TIMEOUT
// nor SUCCESS stops the reader without a callback.
void ScanPlayerQRView::update() {
  if (!qrReader || qrReader->getStatus() != QRTimedReaderStatus::SCANNING) return;
  qrReader->updateWithFeed();
  const auto status = qrReader->getStatus();
  if (status == QRTimedReaderStatus::SCANNING) return;
  qrReader->stop();
  if (status == QRTimedReaderStatus::TIMEOUT) onTimeout();
  else if (status == QRTimedReaderStatus::SUCCESS) onSuccess(qrReader->getReadValue().value_or(""));
}

void AddPlayerQRScanView::onSuccess(const std::string& value) { startRoutine(addScannedPlayer(value)); }

// Takes the text by value, because the string passed from update is a temporary that is gone once
// the routine suspends.
engine::Task<void> AddPlayerQRScanView::addScannedPlayer(std::string artifactId) {
  auto& corvane = getCorvane();
  // Holds the facade for the whole routine, including the time spent suspended in
  // addExistingPlayer.
  auto keep = corvane.shared_from_this();
  std::string failure;
  // Scanning a code of a player already here (this device's own, shown back to it) would list
  // the same player twice.
  if (corvane.getPlayerByArtifactId(artifactId)) {
    failure = "That player is already on this device";
  } else {
    try {
      auto added = co_await corvane.addExistingPlayer(artifactId);
      if (!added.value) {
        failure = MainController::handleError(added.error);
        // An empty failure means success to onPlayerAdded, so an error without a text needs this
        // stand-by wording.
        if (failure.empty()) failure = "The player could not be added";
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (failure.empty()) engine::log::info("added the scanned player " + artifactId);
  else engine::log::warning("the scanned player " + artifactId + " was not added: " + failure);
  onPlayerAdded(artifactId, failure);
}

void ExposePlayerQRView::showPlayerQr() {
  if (!qrImage) return;
  auto player = getPlayer();
  auto artifactId = player ? player->getArtifactId() : std::nullopt;
  if (!artifactId) {
    // Clearing the texture keeps a previous player's code from staying on screen.
    qrImage->texture.reset();
    return;
  }
  auto facade = Corvane::getInstance();
  if (!facade || !facade->qrWriter()) {
    qrImage->texture.reset();
    return;
  }
  qrImage->texture = std::make_shared<engine::Texture2D>(facade->getQRTexture(*artifactId, QR_SIZE, QR_SIZE));
}

}  // namespace corvane::game
