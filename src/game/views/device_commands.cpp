/*
 * Answers JSON commands that feed device readings to the engine and drive the module from outside.
 * answerDeviceCommand parses the text, picks a handler by "cmd" and returns its reply, which is a
 * JSON object with "ok" and, on failure, an "error" text. The sensor, location and camera handlers
 * check their input in full before they feed it, so a refused command leaves the device state as
 * it was. The devices command reads back what the facade reports, while navigate and nfc act on
 * the open screens and on the host connection.
 */
#include "game/views/device_commands.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

#include "core/corvane.h"
#include "core/devices/device_entities.h"
#include "engine/devices/png_frame.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "game/views/framework/views_controller.h"

namespace corvane::game {

namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Goes through the JSON writer so that quotes inside the message, as in the "kind" error, are
// escaped.
std::string failure(const std::string& why) {
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("ok"), w.Bool(false);
  w.Key("error"), w.String(why.c_str());
  w.EndObject();
  return buffer.GetString();
}

const std::string OK = "{\"ok\":true}";

// A missing member, a value of another type and a non-finite number all come back as nullopt, so
// callers cannot tell them apart. doc must be an object, which answerDeviceCommand has checked
// before a handler runs.
std::optional<double> number(const rapidjson::Value& doc, const char* key) {
  auto it = doc.FindMember(key);
  if (it == doc.MemberEnd() || !it->value.IsNumber()) return std::nullopt;
  double v = it->value.GetDouble();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// A reading beyond any sensor's range is a mistake of the sender, not a reading.
constexpr double MAX_READING = 1000.0;

std::string sensor(const rapidjson::Document& doc) {
  auto kind = doc.FindMember("kind");
  const std::string name = kind != doc.MemberEnd() && kind->value.IsString() ? kind->value.GetString() : "";
  if (name != "accelerometer" && name != "gyroscope") {
    return failure("sensor needs \"kind\", \"accelerometer\" or \"gyroscope\"");
  }
  auto x = number(doc, "x"), y = number(doc, "y"), z = number(doc, "z");
  if (!x || !y || !z) return failure("sensor needs \"x\", \"y\" and \"z\", numbers");
  // Exactly 1000 or -1000 still passes.
  for (double v : {*x, *y, *z}) {
    if (std::fabs(v) > MAX_READING) return failure("sensor readings are at most 1000 either way");
  }
  const engine::Vector3 reading{static_cast<float>(*x), static_cast<float>(*y), static_cast<float>(*z)};
  auto& motion = engine::Runtime::current().devices().motion;
  if (name == "accelerometer") {
    motion.feedAcceleration(reading);
    return OK;
  }
  std::optional<engine::Quaternion> attitude;
  // The attitude is optional and belongs to the gyroscope; the accelerometer has returned by now,
  // so one sent with it is not looked at.
  if (auto it = doc.FindMember("attitude"); it != doc.MemberEnd()) {
    const auto& a = it->value;
    // The order matters: Size and the iterators may be used on an array only, so IsArray has to
    // come first.
    if (!a.IsArray() || a.Size() != 4 || !std::all_of(a.Begin(), a.End(), [](const auto& v) { return v.IsNumber(); })) {
      return failure("sensor \"attitude\" is four numbers x, y, z, w");
    }
    engine::Quaternion q;
    double norm = 0;
    for (rapidjson::SizeType i = 0; i < 4; ++i) {
      q[i] = static_cast<float>(a[i].GetDouble());
      norm += a[i].GetDouble() * a[i].GetDouble();
    }
    // norm is the sum of squares, with no root taken, and may be off by 0.01. A lone w of 1.004
    // gives about 1.008 and passes, while 1.1 gives 1.21 and is refused.
    if (std::fabs(norm - 1.0) > 0.01) return failure("sensor \"attitude\" must be a unit quaternion");
    attitude = q;
  }
  motion.feedGyroscope(reading, attitude);
  return OK;
}

std::string location(const rapidjson::Document& doc) {
  auto it = doc.FindMember("permission");
  const std::string permission = it != doc.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
  engine::LocationPermission value;
  if (permission == "granted") value = engine::LocationPermission::Granted;
  else if (permission == "denied") value = engine::LocationPermission::Denied;
  else if (permission == "pending") value = engine::LocationPermission::Pending;
  else return failure("location needs \"permission\", \"granted\", \"denied\" or \"pending\"");
  // Location counts as enabled unless told otherwise, but a value that is not a boolean is an
  // error rather than the default.
  bool enabled = true;
  if (auto e = doc.FindMember("enabled"); e != doc.MemberEnd()) {
    if (!e->value.IsBool()) return failure("location \"enabled\" is true or false");
    enabled = e->value.GetBool();
  }
  // Presence is tested apart from the value, so a latitude sent as text is refused instead of
  // being taken as no position. Leaving both out is allowed and feeds the permission without a
  // fix.
  const bool hasLatitude = doc.HasMember("latitude"), hasLongitude = doc.HasMember("longitude");
  std::optional<engine::LocationFix> fix;
  if (hasLatitude || hasLongitude) {
    auto latitude = number(doc, "latitude"), longitude = number(doc, "longitude");
    if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) {
      return failure("location needs \"latitude\" (-90 to 90) and \"longitude\" (-180 to 180) together");
    }
    engine::LocationFix reading;
    reading.latitude = *latitude;
    reading.longitude = *longitude;
    // Unlike the coordinates, altitude and accuracy fall back to 0 and 5 when they are missing or
    // not numbers.
    reading.altitude = number(doc, "altitude").value_or(0.0);
    reading.horizontalAccuracy = static_cast<float>(number(doc, "accuracy").value_or(5.0));
    reading.verticalAccuracy = reading.horizontalAccuracy;
    // Milliseconds become seconds with their fraction kept: 1500 turns into 1.5.
    reading.timestamp = static_cast<double>(engine::Runtime::current().clock().unixMs()) / 1000.0;
    fix = reading;
  }
  engine::Runtime::current().devices().location.feed(value, fix, enabled);
  return OK;
}

std::string camera(const rapidjson::Document& doc) {
  auto it = doc.FindMember("file");
  if (it == doc.MemberEnd() || !it->value.IsString() || it->value.GetStringLength() == 0) {
    return failure("camera needs \"file\", the path of a PNG image");
  }
  auto read = engine::readPngFrame(it->value.GetString());
  // The reader returns either a frame or a text saying what went wrong, and that text is passed on
  // as the error.
  if (auto* why = std::get_if<std::string>(&read)) return failure(*why);
  engine::Runtime::current().devices().cameras->setFrame(std::get<std::shared_ptr<engine::Texture2D>>(std::move(read)));
  return OK;
}

// Writes n floats starting at v, so the caller must pass a count that the data really has: 3 for
// directions and rates, 4 for the rotation.
void vector(Writer& w, const float* v, int n) {
  w.StartArray();
  for (int i = 0; i < n; ++i) w.Double(v[i]);
  w.EndArray();
}

// Answers with "ok" true even before there is a facade, and then reports "facade" as false in
// place of the sensor blocks. framesFed is read from the engine, so it is present either way.
std::string devices() {
  auto facade = Corvane::getInstance();
  rapidjson::StringBuffer buffer;
  Writer w(buffer);
  w.StartObject();
  w.Key("ok"), w.Bool(true);
  if (!facade) {
    w.Key("facade"), w.Bool(false);
  } else {
    w.Key("accelerometer"), w.StartObject();
    w.Key("supported"), w.Bool(facade->isAccelerometerSupported());
    w.Key("direction"), vector(w, facade->getDeviceCurrentDirection().data(), 3);
    w.EndObject();
    w.Key("gyroscope"), w.StartObject();
    w.Key("supported"), w.Bool(facade->isGyroscopeSupported());
    w.Key("rotation"), vector(w, facade->getDeviceLocalRotation().data(), 4);
    w.Key("rotationRate"), vector(w, facade->getCurrentRotationRate().data(), 3);
    w.EndObject();
    w.Key("gps");
    // Checked before getGPS is used, so a facade without GPS is reported as null. A GPS that has
    // no position yet gets an object whose "location" is null.
    if (!facade->gps()) {
      w.Null();
    } else {
      const auto& gps = facade->getGPS();
      w.StartObject();
      w.Key("status"), w.String(gpsStatusName(gps.status));
      w.Key("enabled"), w.Bool(gps.enabled);
      w.Key("initialized"), w.Bool(gps.isInitialized);
      w.Key("location");
      if (auto fix = gps.getCurrentLocation()) {
        w.StartObject();
        w.Key("latitude"), w.Double(fix->latitude);
        w.Key("longitude"), w.Double(fix->longitude);
        w.EndObject();
      } else {
        w.Null();
      }
      w.EndObject();
    }
  }
  w.Key("framesFed"), w.Uint64(engine::Runtime::current().devices().cameras->framesFed());
  w.EndObject();
  return buffer.GetString();
}

std::string navigate(const rapidjson::Document& doc) {
  auto it = doc.FindMember("node");
  if (it == doc.MemberEnd() || !it->value.IsString() || it->value.GetStringLength() == 0) {
    return failure("navigate needs \"node\", a flow node name");
  }
  const std::string node = it->value.GetString();
  auto* controller = ViewsController::instance;
  if (!controller) return failure("no screens to navigate (the main scene is not open)");
  // The name is looked up in the nodes of the registered groups first, so a misspelt one is
  // answered with an error instead of being handed to the controller.
  const bool known = std::any_of(
      controller->viewsGroups.begin(), controller->viewsGroups.end(), [&](const ViewsGroup& g) {
        return std::find(g.nodesContained.begin(), g.nodesContained.end(), node) != g.nodesContained.end();
      });
  if (!known) return failure("no flow node " + node);
  controller->NavigateToView(node);
  return OK;
}

// Waits for the host's answer to a request the test aid made, and says what came back.
engine::Task<void> awaitNfcAnswer(engine::Task<NativeResponse> request, std::string what) {
  // Both parameters are taken by value because this coroutine goes on after nfc has returned and
  // its local texts are gone.
  const NativeResponse response = co_await request;
  engine::log::info("NFC test aid: the host answered the " + what + " with " + response.type.value_or("no type") + " " +
                    response.status.value_or("no status"));
}

// Test aid: the module asks the host for an NFC read or write, as the loot and blaster sync screens
// will, so the host's answers can be tried before those screens exist.
std::string nfc(const rapidjson::Document& doc) {
  auto op = doc.FindMember("op");
  const std::string name = op != doc.MemberEnd() && op->value.IsString() ? op->value.GetString() : "";
  if (name != "read" && name != "write") return failure("nfc needs \"op\", \"read\" or \"write\"");
  auto payload = doc.FindMember("payload");
  // The type is checked before GetString is called below, which requires a string. A payload left
  // out becomes an empty JSON object.
  if (payload != doc.MemberEnd() && !payload->value.IsString())
    return failure("nfc needs \"payload\", when given, to be a text");
  const std::string text = payload != doc.MemberEnd() ? payload->value.GetString() : "{}";
  auto facade = Corvane::getInstance();
  if (!facade || !facade->isFull()) return failure("no configured facade yet (the host has not sent \"INITIAL_LOAD\")");
  // The request runs detached, so the reply says that it was started, not how it ended; the host's
  // answer appears in the log.
  engine::detach(awaitNfcAnswer(name == "read" ? facade->readNFC(text) : facade->writeNFC(text), "NFC " + name));
  return OK;
}

}  // namespace

// These names must match the ones answerDeviceCommand dispatches on; a new command has to be added
// in both places.
bool isDeviceCommand(std::string_view name) {
  for (const char* known : {"sensor", "location", "camera", "devices", "navigate", "nfc"}) {
    if (name == known) return true;
  }
  return false;
}

std::string answerDeviceCommand(std::string_view command) {
  rapidjson::Document doc;
  // The length is passed along because a string_view need not end in a zero byte.
  doc.Parse(command.data(), command.size());
  // Each test relies on those before it: members can be looked up only in an object, and
  // doc["cmd"] requires that the member exists.
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("cmd") || !doc["cmd"].IsString()) {
    return failure("a device command is a JSON object with \"cmd\"");
  }
  const std::string name = doc["cmd"].GetString();
  if (name == "sensor") return sensor(doc);
  if (name == "location") return location(doc);
  if (name == "camera") return camera(doc);
  if (name == "devices") return devices();
  if (name == "navigate") return navigate(doc);
  if (name == "nfc") return nfc(doc);
  return failure("unknown device command \"" + name + "\"");
}

}  // namespace corvane::game
