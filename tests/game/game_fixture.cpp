/*
 * Runs each test against its own emulator process and moves the game on by stepping frames from
 * the test itself. SetUp clears the process-wide bridge, facade and controller watchers, then
 * starts the emulator, whose port goes into the backend URLs that config() builds. startFacade,
 * await and drain all wait through settle, which alternates frames with short network waits.
 * http() goes straight to the emulator, so failures can be planted and received requests read back
 * without the facade. TearDown keeps the emulator alive until the facade is drained and gone.
 */
#include "game/game_fixture.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/bridge/host_transport.h"
#include "core/bridge/native_bridge.h"
#include "game/controllers/main_controller.h"

namespace corvane::testing {

void EmulatorGameTest::SetUp() {
  NativeBridge::getInstance().reset();
  Corvane::deinit();
  game::MainController::clearWatchers();
  // The sink holds a pointer to this fixture, so TearDown has to replace it before the fixture is
  // destroyed.
  HostTransport::setSink([this](std::string_view text) { hostTexts.emplace_back(text); });
  emulator = std::make_unique<EmulatorProcess>(demoContent(), dataDir.path());
  port = emulator->port();
}

void EmulatorGameTest::TearDown() {
  // Watchers go before drain(), because the frames it runs could otherwise call back into locals
  // of the finished test body.
  game::MainController::clearWatchers();
  if (facade) drain();
  facade.reset();
  Corvane::deinit();
  NativeBridge::getInstance().reset();
  HostTransport::setSink({});
  emulator.reset();
}

CorvaneConfig EmulatorGameTest::config() const {
  CorvaneConfig c;
  c.persistence = PersistenceConfig{"corvane.json"};
  c.vantle = VantleConfig{"demo-vantle-token", url("/vantle/{0}"), "resort", "park", "land", "pub"};
  c.talerisApi = TalerisAPIConfig{"demo-taleris-credential", url("/taleris/{0}"), "blaster-game"};
  c.leaderboard = LeaderboardConfig{"total_points", "daily_points", "seasonal_points"};
  c.gameAssets = CDNAssetManifest{};
  c.gameAssets->assetSource = "https://cdn.invalid/";
  c.gameAssets->defaultBundle = "main";
  c.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
  c.hardwareAccess = HardwareAccessConfig{false};
  return c;
}

std::shared_ptr<Corvane> EmulatorGameTest::startFacade(const std::string& guestId) {
  facade = Corvane::initialize(config());
  await(facade->receiveTalerisId(guestId));
  return facade;
}

bool EmulatorGameTest::settle(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    // The deadline is read only after the condition has failed, so a condition that already holds
    // succeeds without running a frame.
    if (std::chrono::steady_clock::now() > deadline) return false;
    frames(1);
    // The facade is looked up anew each round because a frame may replace or remove it. With no
    // facade or no vantle the loop simply runs frames.
    if (auto current = Corvane::getInstance(); current && current->vantle()) {
      current->vantle()->waitForNetwork(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void EmulatorGameTest::drain() {
  settle([] {
    auto current = Corvane::getInstance();
    return !current || !current->vantle() || current->vantle()->transfersInFlight() == 0;
  });
}

HttpReply EmulatorGameTest::http(const std::string& method, const std::string& path, const std::string& body) const {
  return emulator->request(method, path, body);
}

void EmulatorGameTest::failNext(const std::string& operation, int count, int status, const std::string& body) const {
  std::string request = R"({"path":"/vantle/)" + operation + R"(","count":)" + std::to_string(count) + R"(,"status":)" +
                        std::to_string(status);
  // The body goes in as raw JSON, not as a quoted string, so callers must pass valid JSON text.
  // With "getPlayerState", 2, 503 and no body the request is
  // {"path":"/vantle/getPlayerState","count":2,"status":503}.
  if (!body.empty()) request += R"(,"body":)" + body;
  request += "}";
  auto reply = http("POST", "/_admin/fail", request);
  ASSERT_EQ(reply.status, 200) << reply.body;
}

std::vector<std::string> EmulatorGameTest::analyticsBodies() const {
  auto reply = http("GET", "/_admin/analytics");
  std::vector<std::string> bodies;
  rapidjson::Document doc;
  doc.Parse(reply.body.data(), reply.body.size());
  // A reply that does not parse as a JSON array gives an empty list, not a test failure.
  if (!doc.IsArray()) return bodies;
  for (const auto& event : doc.GetArray()) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    // Here the body is a nested JSON value and has to be written back to text; in requestsTo it is
    // already a string.
    event["body"].Accept(writer);
    bodies.emplace_back(text.GetString(), text.GetSize());
  }
  return bodies;
}

std::vector<std::string> EmulatorGameTest::requestsTo(const std::string& operation) const {
  auto reply = http("GET", "/_admin/requests");
  std::vector<std::string> bodies;
  rapidjson::Document doc;
  doc.Parse(reply.body.data(), reply.body.size());
  if (!doc.IsArray()) return bodies;
  const std::string path = "/vantle/" + operation;
  for (const auto& entry : doc.GetArray()) {
    if (entry["path"].IsString() && entry["path"].GetString() == path) bodies.emplace_back(entry["body"].GetString());
  }
  return bodies;
}

}  // namespace corvane::testing
