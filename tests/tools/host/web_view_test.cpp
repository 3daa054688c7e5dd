// corvane-host's web view over real HTTP on 127.0.0.1: what the page is served, the input it sends
// and how bad input is met, with the pipe still answering beside it.
#include <gtest/gtest.h>
#include <httplib.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::EmulatorHarness;
using testing::TempDir;

const std::filesystem::path SOURCE = CORVANE_SOURCE_DIR;

rapidjson::Document parsed(const std::string& text) {
  rapidjson::Document doc;
  doc.Parse(text.data(), text.size());
  return doc;
}

// The web view's port, from the address corvane-host gives on standard error.
int webPortOf(ChildProcess& host) {
  const std::regex address("web view on http://127\\.0\\.0\\.1:([0-9]+)/");
  std::smatch found;
  for (int i = 0; i < 400; ++i) {
    const std::string err = host.stderrText();
    if (std::regex_search(err, found, address)) return std::stoi(found[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ADD_FAILURE() << "no web view address:\n" << host.stderrText();
  return 0;
}

class WebViewTest : public ::testing::Test {
 protected:
  void start(bool withPayload) {
    setenv("CORVANE_ASSETS_DIR", (SOURCE / "assets").c_str(), 1);
    std::vector<std::string> args{
        "--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "0", "--web", "0"};
    if (withPayload) {
      emulator = std::make_unique<EmulatorHarness>(dir.path());
      args.insert(args.end(), {"--initial-load", (SOURCE / "examples" / "initial-load.json").string(),
                               "--emulator-port", std::to_string(emulator->port())});
    }
    host = std::make_unique<ChildProcess>(CORVANE_HOST_PATH, args);
    port = webPortOf(*host);
    ASSERT_GT(port, 0);
    http = std::make_unique<httplib::Client>("127.0.0.1", port);
    http->set_read_timeout(20, 0);
  }
  void TearDown() override {
    if (!host) return;
    host->writeLine(R"({"cmd":"quit"})");
    EXPECT_EQ(host->wait(), 0) << host->stderrText();
  }

  // A pipe command's answer; the module's texts on the way are skipped.
  rapidjson::Document pipe(const std::string& command) {
    host->writeLine(command);
    while (auto line = host->readLine(std::chrono::seconds(30))) {
      if (!line->empty() && line->front() == '"') continue;
      return parsed(*line);
    }
    ADD_FAILURE() << "no answer to " << command << "\n" << host->stderrText();
    return parsed("{}");
  }
  bool ok(const rapidjson::Document& doc) {
    return doc.IsObject() && doc.HasMember("ok") && doc["ok"].IsBool() && doc["ok"].GetBool();
  }

  // A POST as the page sends it: status and the answer.
  std::pair<int, rapidjson::Document> post(const std::string& path, const std::string& body) {
    auto res = http->Post(path.c_str(), body, "application/json");
    if (!res) return {0, parsed("{}")};
    return {res->status, parsed(res->body)};
  }
  rapidjson::Document state() {
    auto res = http->Get("/state");
    EXPECT_TRUE(res && res->status == 200);
    return parsed(res ? res->body : "{}");
  }

  TempDir dir;
  std::unique_ptr<EmulatorHarness> emulator;
  std::unique_ptr<ChildProcess> host;
  std::unique_ptr<httplib::Client> http;
  int port = 0;
};

TEST_F(WebViewTest, ThePageAndTheFrameAreServedAndPixelInputReachesTheScreens) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  auto page = http->Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<img id=\"frame\""), std::string::npos);
  ASSERT_TRUE(ok(pipe(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();

  // A frame is drawn once a page looks in; it is a PNG image of the frame's size.
  std::optional<httplib::Result> png;
  for (int i = 0; i < 200; ++i) {
    auto seen = state();
    if (seen.HasMember("frame") && seen["frame"]["seq"].GetUint64() > 0) break;
    ASSERT_TRUE(ok(pipe(R"({"cmd":"frames","n":2})")));
  }
  auto frame = http->Get("/frame.png");
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->status, 200);
  ASSERT_GT(frame->body.size(), 24u);
  EXPECT_EQ(frame->body.substr(1, 3), "PNG");
  auto be32 = [&](std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(frame->body[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
  };
  EXPECT_EQ(be32(16), 1080u);
  EXPECT_EQ(be32(20), 1920u);

  // The close button, pressed and released at its pixels, through the page's input.
  auto close = pipe(R"({"cmd":"read","path":"FirstLaunchView/CloseButton"})");
  ASSERT_TRUE(ok(close));
  const double x = close["rect"]["x"].GetDouble() + close["rect"]["width"].GetDouble() / 2;
  const double y = close["rect"]["y"].GetDouble() + close["rect"]["height"].GetDouble() / 2;
  const std::string at = ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
  // A press outside the frame touches nothing and is dropped.
  auto [outside, outsideAnswer] = post("/pointer",
                                       R"([{"phase":"press","x":-5,"y":10},{"phase":"press","x":2000,"y":10}])");
  EXPECT_EQ(outside, 200);
  EXPECT_EQ(outsideAnswer["queued"].GetInt(), 0);
  auto [status, answer] = post("/pointer", "[{\"phase\":\"press\"" + at + ",{\"phase\":\"release\"" + at + "]");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(answer["queued"].GetInt(), 2);
  EXPECT_TRUE(ok(pipe(R"({"cmd":"until","node":"Main","ms":5000})")));
}

TEST_F(WebViewTest, TheHostsPartNfcAnswersANewInitialLoadAndTheLanguage) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  ASSERT_TRUE(ok(pipe(R"({"cmd":"until","node":"MainFirstTime","ms":20000})"))) << host->stderrText();

  auto [none, noneAnswer] = post("/answer", R"({"status":"SUCCESS"})");
  EXPECT_EQ(none, 409);
  EXPECT_NE(std::string(noneAnswer["error"].GetString()).find("no pending host request"), std::string::npos);

  ASSERT_TRUE(ok(pipe(R"({"cmd":"nfc","op":"read"})")));
  std::string id;
  for (int i = 0; i < 200 && id.empty(); ++i) {
    auto seen = state();
    if (seen["requests"].Size() > 0) id = seen["requests"][0]["correlationId"].GetString();
    else ASSERT_TRUE(ok(pipe(R"({"cmd":"frames","n":1})")));
  }
  ASSERT_FALSE(id.empty());
  EXPECT_STREQ(state()["requests"][0]["type"].GetString(), "NFC_READ");
  auto [answered, answeredAnswer] = post("/answer", R"({"status":"NFC_TIMEOUT","correlationId":")" + id + "\"}");
  EXPECT_EQ(answered, 200);
  EXPECT_EQ(answeredAnswer["correlationId"].GetString(), id);
  ASSERT_TRUE(ok(pipe(R"({"cmd":"frames","n":3})")));
  EXPECT_EQ(pipe(R"({"cmd":"screen"})")["requests"].Size(), 0u);
  EXPECT_NE(host->stderrText().find("the host answered the NFC read with NFC_TIMEOUT ERROR"), std::string::npos)
      << host->stderrText();

  auto [loaded, loadedAnswer] = post("/initial-load", std::string(R"({"guest":")") + testing::GUEST_WITH_ONE + "\"}");
  EXPECT_EQ(loaded, 200) << loadedAnswer["error"].GetString();
  auto after = state();
  EXPECT_STREQ(after["guest"].GetString(), testing::GUEST_WITH_ONE);
  bool listed = false;
  for (const auto& text : after["texts"].GetArray()) {
    listed |= std::string(text["from"].GetString()) == "host" &&
              std::string(text["text"].GetString()) ==
                  std::string(R"({"type":"INITIAL_LOAD","talerisId":")") + testing::GUEST_WITH_ONE + "\"}";
  }
  EXPECT_TRUE(listed);
  // The page is no log for the services' credentials that the configuration carries.
  http->set_read_timeout(2, 0);
  auto all = http->Get("/state?v=0");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->body.find("demo-vantle-token"), std::string::npos);

  auto [language, languageAnswer] = post("/language", R"({"language":"es-ES"})");
  EXPECT_EQ(language, 200);
  EXPECT_STREQ(state()["language"].GetString(), "es-ES");
  // Set through the pipe, it shows on the page too.
  ASSERT_TRUE(ok(pipe(R"({"cmd":"setLanguage","language":"en-US"})")));
  EXPECT_STREQ(state()["language"].GetString(), "en-US");
}

// Each bad request is refused with its reason and leaves the module running.
TEST_F(WebViewTest, BadRequestsAreRefusedWithTheirReason) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  struct Case {
    const char* name;
    const char* path;
    std::string body;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"pointer body not JSON", "/pointer", "[{", 400, "not JSON"},
      {"pointer body not a list", "/pointer", R"({"phase":"press"})", 400, "a list"},
      {"pointer phase unknown", "/pointer", R"([{"phase":"hover","x":1,"y":1}])", 400, "phase"},
      {"pointer without y", "/pointer", R"([{"phase":"press","x":1}])", 400, "\"y\""},
      {"pointer nested too deep", "/pointer", std::string(300, '[') + std::string(300, ']'), 400, "nested"},
      {"answer with an unknown status", "/answer", R"({"status":"MAYBE"})", 400, "status"},
      {"language that is no tag", "/language", R"({"language":"en US; rm"})", 400, "locale tag"},
      {"guest missing", "/initial-load", R"({})", 400, "guest"},
      {"initial load without a payload file", "/initial-load", R"({"guest":"g"})", 409, "--initial-load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [status, answer] = post(c.path, c.body);
    EXPECT_EQ(status, c.status);
    ASSERT_TRUE(answer.IsObject() && answer.HasMember("error"));
    EXPECT_NE(std::string(answer["error"].GetString()).find(c.says), std::string::npos) << answer["error"].GetString();
  }
  // A release dragged off the frame still releases, at the frame's edge.
  auto [status, answer] = post("/pointer", R"([{"phase":"press","x":10,"y":10},{"phase":"release","x":99999,"y":-4}])");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(answer["queued"].GetInt(), 2);
  EXPECT_TRUE(ok(pipe(R"({"cmd":"frames","n":2})")));
}

// Another site in the user's browser, or a name made to point at 127.0.0.1, cannot drive the module.
TEST_F(WebViewTest, OnlyPagesOfItsOwnAddressAreServed) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto foreignHost = http->Get("/state", httplib::Headers{{"Host", "attacker.example:" + std::to_string(port)}});
  ASSERT_TRUE(foreignHost);
  EXPECT_EQ(foreignHost->status, 403);
  auto foreignOrigin = http->Post("/language", httplib::Headers{{"Origin", "http://attacker.example"}},
                                  R"({"language":"es-ES"})", "application/json");
  ASSERT_TRUE(foreignOrigin);
  EXPECT_EQ(foreignOrigin->status, 403);
  // A form or a plain-text body could be sent by any page without asking: only JSON is taken.
  auto plain = http->Post("/language", R"({"language":"es-ES"})", "text/plain");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 415);
  auto local = http->Get("/state", httplib::Headers{{"Host", "localhost:" + std::to_string(port)}});
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
}

// In web mode the end of standard input stops nothing (a person plays through the page); a signal
// stops it at once, also while a page waits for news.
TEST_F(WebViewTest, RunsOnAfterInputEndsAndStopsOnASignalWithAPageWaiting) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  host->closeInput();
  // The main loop takes the page's input long after --linger-ms 0 would have ended the pipe alone.
  for (const char* language : {"es-ES", "en-US", "es-ES"}) {
    auto [status, answer] = post("/language", std::string(R"({"language":")") + language + "\"}");
    ASSERT_EQ(status, 200) << host->stderrText();
  }
  const uint64_t version = state()["version"].GetUint64();
  auto waiting = std::async(std::launch::async, [&] {
    httplib::Client other("127.0.0.1", port);
    other.set_read_timeout(20, 0);
    return static_cast<bool>(other.Get(("/state?v=" + std::to_string(version)).c_str()));
  });
  const auto stopping = std::chrono::steady_clock::now();
  host->signal(SIGTERM);
  EXPECT_EQ(host->wait(), 0) << host->stderrText();
  EXPECT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(5));
  host.reset();
}

TEST(WebViewOptions, ABadPortOrOneInUseIsOneLineAndStatusTwo) {
  TempDir dir;
  httplib::Server holder;
  const int taken = holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(taken, 0);
  struct Case {
    const char* name;
    std::string port;
    const char* says;
  };
  const Case cases[] = {
      {"not a number", "web", "bad value for --web"},
      {"beyond the port range", "70000", "bad value for --web"},
      {"in use", std::to_string(taken), "cannot listen on 127.0.0.1:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess host(CORVANE_HOST_PATH, {"--data-dir", (dir.path() / "data").string(), "--web", c.port});
    EXPECT_EQ(host.wait(), 2);
    const auto& err = host.stderrText();
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

}  // namespace
}  // namespace corvane
