/*
 * Decodes QR codes from camera frames with zbar and runs scans that end on a code or a time-out.
 * QRReader turns a frame to grey and accepts it only if all the codes found agree. QRTimedReader
 * wraps it in a state machine: startScanning begins a scan and updateWithFeed must then be called
 * repeatedly, since nothing advances between calls. The outcome is read from the status and the
 * stored value.
 */
#include "core/devices/qr_reader.h"

#include <zbar.h>

#include <algorithm>
#include <stdexcept>

#include "engine/runtime.h"

namespace corvane {

QRReader::QRReader(std::shared_ptr<engine::CameraFeed> cameraTexture)
    : cameraTexture(std::move(cameraTexture)), reader(std::make_unique<zbar::ImageScanner>()) {
  // Every symbology goes off first and then QR alone comes on; in the reverse order this call
  // would switch QR off too.
  reader->set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  reader->set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  // The bytes as written: a guess at their character set could turn a player's id into another text.
  reader->set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
}

// Defined here because the header only forward-declares ImageScanner, and unique_ptr needs the
// complete type to delete it.
QRReader::~QRReader() = default;

std::vector<std::string> QRReader::decodeAll(const engine::Texture2D& frame) {
  std::vector<std::string> codes;
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  // A buffer shorter than its stated size is refused before the loop indexes it.
  if (frame.width <= 0 || frame.height <= 0 || frame.rgba.size() < pixels * 4) return codes;
  // Luma of each 32-bit colour, with transparent pixels taken as the white page behind them.
  std::string gray(pixels, '\0');
  for (std::size_t i = 0; i < pixels; ++i) {
    const auto* px = reinterpret_cast<const unsigned char*>(&frame.rgba[i * 4]);
    const unsigned a = px[3];
    // The weights add up to 1000, so luma stays within 0 to 255. A fully transparent black pixel
    // then becomes (0 + 255 * 255) / 255 = 255, white.
    const unsigned luma = (299u * px[0] + 587u * px[1] + 114u * px[2]) / 1000u;
    gray[i] = static_cast<char>((luma * a + 255u * (255u - a)) / 255u);
  }
  // Y800 is one grey byte per pixel, matching the layout of gray.
  zbar::Image image(static_cast<unsigned>(frame.width), static_cast<unsigned>(frame.height), "Y800", gray.data(),
                    static_cast<unsigned long>(gray.size()));
  if (reader->scan(image) > 0) {
    for (auto symbol = image.symbol_begin(); symbol != image.symbol_end(); ++symbol)
      codes.push_back(symbol->get_data());
  }
  // The image points into gray, which goes away here.
  image.set_data(nullptr, 0);
  return codes;
}

std::optional<std::string> QRReader::readQRCode() {
  if (!cameraTexture) return std::nullopt;
  auto frame = cameraTexture->currentFrame();
  if (!frame) return std::nullopt;
  auto codes = decodeAll(*frame);
  if (codes.empty()) return std::nullopt;
  // Copies of one code in the frame are accepted, as their texts are equal.
  if (std::any_of(codes.begin(), codes.end(), [&](const std::string& code) { return code != codes.front(); })) {
    return std::nullopt;
  }
  return codes.front();
}

const char* qrTimedReaderStatusName(QRTimedReaderStatus status) {
  switch (status) {
    case QRTimedReaderStatus::CREATED: return "CREATED";
    case QRTimedReaderStatus::SCANNING: return "SCANNING";
    case QRTimedReaderStatus::TIMEOUT: return "TIMEOUT";
    case QRTimedReaderStatus::SUCCESS: return "SUCCESS";
  }
  return "CREATED";
}

// The reader member is declared before the camera member, so it is initialized from the parameter
// before that is moved away.
QRTimedReader::QRTimedReader(std::shared_ptr<IDeviceCameraEntity> deviceCamera)
    : qrReader(deviceCamera ? deviceCamera->getSelectedCamera() : nullptr), deviceCamera(std::move(deviceCamera)) {}

void QRTimedReader::startScanning(int timeout) {
  // A finished scan, by success or time-out, may be started again; the previous value is cleared
  // below.
  if (status == QRTimedReaderStatus::SCANNING) throw std::logic_error("QRTimedReader is already scanning!");
  auto& clock = engine::Runtime::current().clock();
  scanTimeout = timeout;
  startTime = clock.unixMs();
  startMonotonicMs = clock.monotonicMs();
  readValue.reset();
  status = QRTimedReaderStatus::SCANNING;
  if (deviceCamera) deviceCamera->play();
}

void QRTimedReader::updateWithFeed() {
  if (status != QRTimedReaderStatus::SCANNING) return;
  try {
    if (deviceCamera) {
      deviceCamera->updateWithFeed();
      // The camera may have been switched since the last frame.
      qrReader.cameraTexture = deviceCamera->getSelectedCamera();
    }
    const int64_t elapsedMs = engine::Runtime::current().clock().monotonicMs() - startMonotonicMs;
    // Checked before decoding, so a code first seen at the deadline is not read. A time-out of 5
    // ends at 5000 ms elapsed, and the cast widens before multiplying to avoid int overflow.
    if (elapsedMs >= static_cast<int64_t>(scanTimeout) * 1000) {
      status = QRTimedReaderStatus::TIMEOUT;
      stop();
      return;
    }
    if (auto code = qrReader.readQRCode()) {
      readValue = std::move(code);
      // Success ends the scan but leaves the camera playing until stop is called.
      status = QRTimedReaderStatus::SUCCESS;
    }
  } catch (const std::exception&) {
    // A frame that cannot be read is like a frame without a code: the next one may do.
  }
}

void QRTimedReader::stop() {
  if (deviceCamera) deviceCamera->stop();
}

}  // namespace corvane
