// The facade's device services: pass-throughs to the entities it owns, and cameras and QR readers
// made on request.
#include "core/corvane.h"
#include "core/devices/device_camera_entity.h"
#include "core/devices/device_entities.h"
#include "core/devices/qr_reader.h"
#include "core/facade_support.h"

namespace corvane {

// Sensor reads answer a fallback when the facade holds no accelerometer or gyroscope, so a caller
// may poll them without asking for support first. The GPS calls and the QR texture throw
// NotAvailableError instead when their entity is missing. Cameras and QR readers are built anew on
// each request and handed out as shared pointers, with no copy kept here.
bool Corvane::isAccelerometerSupported() const { return accelerometer_ && accelerometer_->supported(); }

Vector3 Corvane::getDeviceCurrentDirection() const {
  return accelerometer_ ? accelerometer_->getDirection() : Vector3{0.f, 0.f, 0.f};
}

bool Corvane::isGyroscopeSupported() const { return gyroscope_ && gyroscope_->supported(); }

Quaternion Corvane::getDeviceLocalRotation() const {
  // The fallback is the class-wide GyroscopeEntity::rotation, read without an instance, rather
  // than a value made up here.
  return gyroscope_ ? gyroscope_->getRotation() : GyroscopeEntity::rotation;
}

Vector3 Corvane::getGravity() const { return gyroscope_ ? gyroscope_->getGravity() : Vector3{0.f, 0.f, 0.f}; }
Vector3 Corvane::getCurrentAcceleration() const {
  return gyroscope_ ? gyroscope_->getAcceleration() : Vector3{0.f, 0.f, 0.f};
}
Vector3 Corvane::getCurrentRotationRate() const {
  return gyroscope_ ? gyroscope_->getRotationRate() : Vector3{0.f, 0.f, 0.f};
}

// The GPS methods below all go through this check, so a missing GPS gives the same error
// everywhere. The facade keeps ownership of the entity behind the reference.
GPSEntity& Corvane::getGPS() const {
  if (!gps_) throw NotAvailableError("GPS can't be accessed by configuration");
  return *gps_;
}

bool Corvane::isGPSEnabled() const { return getGPS().enabled; }
GPSStatus Corvane::getGPSStatus() const { return getGPS().status; }
std::optional<LocationFix> Corvane::getCurrentLocation() const { return getGPS().getCurrentLocation(); }

engine::Task<void> Corvane::startGPS() {
  // Keeps the facade alive until the start has finished, even if the caller lets go of it during
  // the wait.
  auto self = shared_from_this();
  co_await getGPS().start();
}

void Corvane::stopGPS() { getGPS().stop(); }

std::shared_ptr<DeviceCameraEntity> Corvane::createDeviceCameraEntity(engine::ui::RawImage* background,
                                                                      engine::ui::AspectRatioFitter* fit,
                                                                      CamType type) const {
  return std::make_shared<DeviceCameraEntity>(background, fit, type);
}

std::shared_ptr<QRTimedReader> Corvane::createQRReader(std::shared_ptr<DeviceCameraEntity> deviceCameraEntity) const {
  return std::make_shared<QRTimedReader>(std::move(deviceCameraEntity));
}

std::shared_ptr<QRTimedReader> Corvane::createQRReader(engine::ui::RawImage* background,
                                                       engine::ui::AspectRatioFitter* fit, CamType type) const {
  // The camera is made for this reader alone; the caller gets no pointer to it.
  return createQRReader(createDeviceCameraEntity(background, fit, type));
}

// Height comes before width, and both are ints, so swapped arguments would compile unnoticed.
engine::Texture2D Corvane::getQRTexture(const std::string& value, int height, int width) const {
  if (!qrWriter_) throw NotAvailableError(facade::notAvailable("getQRTexture"));
  return qrWriter_->getQRTexture(value, height, width);
}

}  // namespace corvane
