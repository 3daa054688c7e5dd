// What a person new to the module meets first: the README's by-hand route, run as written, and
// the one-line messages for the usual mistakes.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/json/json.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/host_session.h"
#include "tools/host/initial_load.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::readText;
using testing::TempDir;

const std::filesystem::path SOURCE = CORVANE_SOURCE_DIR;

// --- The payload file made into the host's text ------------------------------------------------

std::string payloadOf(const std::string& text) {
  rapidjson::Document message;
  testing::parsePadded(message, text);
  EXPECT_TRUE(message.IsObject()) << text;
  EXPECT_STREQ(message["type"].GetString(), "INITIAL_LOAD");
  return message["payload"].GetString();
}

TEST(InitialLoadText, FillsThePortAndTheGuestAndCarriesThePayloadAsText) {
  const std::string file = R"({"corvaneConfig":{"vantle":{"VANTLE_BASE_URL":"http://127.0.0.1:@PORT@/vantle/{0}"}},)"
                           R"("sceneName":"PVuxMainScene","talerisId":"old-guest"})";
  auto payload = payloadOf(host::initialLoadText(file, 8470, std::string("new-guest")));
  EXPECT_EQ(payload, R"({"corvaneConfig":{"vantle":{"VANTLE_BASE_URL":"http://127.0.0.1:8470/vantle/{0}"}},)"
                     R"("sceneName":"PVuxMainScene","talerisId":"new-guest"})");

  // Without a guest the payload's own stays; a payload without one gets the one given.
  EXPECT_NE(payloadOf(host::initialLoadText(file, 1, std::nullopt)).find(R"("talerisId":"old-guest")"),
            std::string::npos);
  EXPECT_EQ(payloadOf(host::initialLoadText(R"({"sceneName":"S"})", std::nullopt, std::string("g"))),
            R"({"sceneName":"S","talerisId":"g"})");
}

TEST(InitialLoadText, SaysWhatIsWrongWithThePayload) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<int64_t> port;
    std::optional<std::string> guest;
    const char* says;
  };
  const Case cases[] = {
      {"port marks without a port", R"({"u":"http://127.0.0.1:@PORT@/"})", std::nullopt, std::nullopt,
       "--emulator-port"},
      {"port out of range", R"({"u":"@PORT@"})", 70000, std::nullopt, "1 to 65535"},
      {"not JSON", "{\"sceneName\": ", std::nullopt, std::nullopt, "not JSON"},
      {"not an object", "[1, 2]", std::nullopt, std::nullopt, "JSON object"},
      {"empty guest", "{}", std::nullopt, std::string(), "--guest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      host::initialLoadText(c.file, c.port, c.guest);
      ADD_FAILURE() << "accepted";
    } catch (const host::InitialLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// --- Mistakes on the command line ----------------------------------------------------------------

TEST(NewcomerMistakes, EachIsOneLineOnStandardErrorAndStatusTwo) {
  TempDir dir;
  const auto aFile = dir.path() / "not-a-folder";
  std::ofstream(aFile) << "x";
  const auto portless = dir.path() / "portless.json";
  std::ofstream(portless) << R"({"u":"@PORT@"})";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"data folder is a file", {"--data-dir", (aFile / "data").string()}, "cannot use the data folder"},
      {"payload file missing", {"--initial-load", (dir.path() / "nope.json").string()}, "cannot read"},
      {"payload needs a port", {"--initial-load", portless.string()}, "--emulator-port"},
      {"guest without a payload", {"--guest", "g"}, "go with --initial-load"},
      {"port that is not a number", {"--initial-load", portless.string(), "--emulator-port", "x"}, "--emulator-port"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = c.args;
    if (args.front() != "--data-dir") args.insert(args.end(), {"--data-dir", (dir.path() / "data").string()});
    ChildProcess host(CORVANE_HOST_PATH, args);
    EXPECT_EQ(host.wait(), 2);
    EXPECT_FALSE(host.readLine(std::chrono::milliseconds(100)));
    const auto& err = host.stderrText();
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

TEST(NewcomerMistakes, AMissingArtFolderIsOneErrorAtStart) {
  TempDir dir;
  const auto missing = dir.path() / "no-art-here";
  setenv("CORVANE_ASSETS_DIR", missing.c_str(), 1);
  ChildProcess host(CORVANE_HOST_PATH,
                    {"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "0"});
  host.writeLine(R"({"cmd":"frames","n":3})");
  EXPECT_EQ(host.readLine(), R"({"ok":true})");
  host.closeInput();
  EXPECT_EQ(host.wait(), 0);
  const auto& err = host.stderrText();
  EXPECT_NE(err.find("error: No art folder found (looked for manifest.json in " + missing.string() + ")"),
            std::string::npos)
      << err;
  setenv("CORVANE_ASSETS_DIR", (SOURCE / "assets").c_str(), 1);
}

// --- The README's by-hand route, as written ------------------------------------------------------

// The block of the README that follows the marker line, without its fence.
std::vector<std::string> readmeBlock(const std::string& marker) {
  std::ifstream in(SOURCE / "README.md");
  std::vector<std::string> lines;
  std::string line;
  bool found = false, inside = false;
  while (std::getline(in, line)) {
    if (!found) {
      found = line == "<!-- by-hand:" + marker + " -->";
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      if (inside) break;
      inside = true;
      continue;
    }
    if (inside && !line.empty()) lines.push_back(line);
  }
  EXPECT_FALSE(lines.empty()) << "no by-hand:" << marker << " block in README.md";
  return lines;
}

int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

// A README command with this build's programs, a free port for the README's and this test's own
// folder for /tmp, run by the shell from the repository root as a person would.
std::string asRun(std::string command, int port, const std::filesystem::path& tmp) {
  // The README's own words first: the programs' paths may themselves lie under /tmp.
  command = std::regex_replace(command, std::regex("8470"), std::to_string(port));
  command = std::regex_replace(command, std::regex("/tmp/"), tmp.string() + "/");
  command = std::regex_replace(command, std::regex("build/tools/emulator/corvane-emulator"), CORVANE_EMULATOR_PATH);
  command = std::regex_replace(command, std::regex("build/tools/host/corvane-host"), CORVANE_HOST_PATH);
  // The last program of the line takes the shell's place, so the test's process is the program.
  auto last = command.rfind("&& ");
  command.insert(last == std::string::npos ? 0 : last + 3, "exec ");
  return "cd '" + SOURCE.string() + "' && " + command;
}

TEST(ReadmeByHand, TheLinesAsWrittenReachTheHomeScreenAndEveryCommandAnswers) {
  TempDir dir;
  const int port = freePort();
  auto emulatorLines = readmeBlock("emulator");
  auto hostLines = readmeBlock("host");
  ASSERT_EQ(emulatorLines.size(), 1u);
  ASSERT_EQ(hostLines.size(), 1u);
  ChildProcess emulator("/bin/sh", {"-c", asRun(emulatorLines[0], port, dir.path())});
  auto listening = emulator.readLine(std::chrono::seconds(20));
  ASSERT_TRUE(listening) << emulator.stderrText();
  EXPECT_EQ(*listening, "corvane-emulator listening on http://127.0.0.1:" + std::to_string(port));

  unsetenv("CORVANE_ASSETS_DIR");  // the README sets nothing: the art must be found where it was built
  ChildProcess host("/bin/sh", {"-c", asRun(hostLines[0], port, dir.path())});
  for (const auto& line : readmeBlock("lines")) {
    SCOPED_TRACE(line);
    host.writeLine(line);
    if (line == R"({"cmd":"quit"})") break;
    std::optional<std::string> answer;
    while ((answer = host.readLine(std::chrono::seconds(30))) && answer->front() == '"') {
    }
    ASSERT_TRUE(answer) << host.stderrText();
    rapidjson::Document doc;
    testing::parsePadded(doc, *answer);
    ASSERT_TRUE(doc.IsObject()) << *answer;
    EXPECT_TRUE(doc["ok"].GetBool()) << *answer;
  }
  EXPECT_EQ(host.wait(std::chrono::seconds(20)), 0) << host.stderrText();
  setenv("CORVANE_ASSETS_DIR", (SOURCE / "assets").c_str(), 1);
  const std::string err = "\n" + host.stderrText();
  // Warnings may come (the demo family has a wearable no backend player holds yet); errors may not.
  EXPECT_EQ(err.find("\nerror: "), std::string::npos) << err;
}

// A guest without wearables gets a first player made by the module, which has no name yet: it is
// greeted by the stem chosen names start from, never with a gap ("Hi, !").
TEST(NewcomerFirstLaunch, ANewGuestsFirstPlayerIsGreetedByTheNameStem) {
  TempDir dir;
  testing::EmulatorHarness emulator(dir.path());
  setenv("CORVANE_ASSETS_DIR", (SOURCE / "assets").c_str(), 1);
  ChildProcess host(CORVANE_HOST_PATH,
                    {"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "0",
                     "--initial-load", (SOURCE / "examples" / "initial-load.json").string(), "--emulator-port",
                     std::to_string(emulator.port()), "--guest", testing::GUEST_WITH_NONE});
  auto answer = [&](const std::string& command) {
    host.writeLine(command);
    std::optional<std::string> line;
    while ((line = host.readLine(std::chrono::seconds(30))) && line->front() == '"') {
    }
    rapidjson::Document doc;
    if (line) testing::parsePadded(doc, *line);
    return doc;
  };
  auto reached = answer(R"({"cmd":"until","node":"MainFirstTime","ms":20000})");
  ASSERT_TRUE(reached.IsObject() && reached["ok"].GetBool()) << host.stderrText();
  auto greeting = answer(R"({"cmd":"read","path":"HomeView.userName"})");
  ASSERT_TRUE(greeting.IsObject() && greeting.HasMember("text"));
  EXPECT_STREQ(greeting["text"].GetString(), "Hi, Blaster!");
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
  EXPECT_NE(
      host.stderrText().find("info: Taleris ID " + std::string(testing::GUEST_WITH_NONE) + " has no wearables yet"),
      std::string::npos)
      << host.stderrText();
  EXPECT_EQ(host.stderrText().find("not known to the identity service"), std::string::npos);
}

// A guest id the identity service has never heard of is most often a typing mistake: the console
// says so, where a new guest of the resort is only noted.
TEST(NewcomerFirstLaunch, AGuestIdTheIdentityServiceDoesNotKnowIsToldApartFromANewGuest) {
  TempDir dir;
  testing::EmulatorHarness emulator(dir.path());
  setenv("CORVANE_ASSETS_DIR", (SOURCE / "assets").c_str(), 1);
  ChildProcess host(CORVANE_HOST_PATH,
                    {"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "0",
                     "--initial-load", (SOURCE / "examples" / "initial-load.json").string(), "--emulator-port",
                     std::to_string(emulator.port()), "--guest", "390ebc86-mistyped"});
  host.writeLine(R"({"cmd":"until","node":"MainFirstTime","ms":20000})");
  std::optional<std::string> line;
  while ((line = host.readLine(std::chrono::seconds(30))) && line->front() == '"') {
  }
  ASSERT_TRUE(line) << host.stderrText();
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
  EXPECT_NE(host.stderrText().find(
                "warning: Taleris ID 390ebc86-mistyped is not known to the identity service (is it mistyped?)"),
            std::string::npos)
      << host.stderrText();
}

// The identity service answering nothing useful on a first launch leaves no player to show: the
// start-up says so with the general error instead of a silent, empty home screen.
TEST(NewcomerFirstLaunch, ARosterThatCannotBeBuiltShowsTheGeneralError) {
  TempDir dir;
  testing::EmulatorHarness emulator(dir.path());
  emulator.fail(std::string("/taleris/instances/") + testing::GUEST_WITH_ONE + "/games/blaster-demo/wearables", 1000,
                503);
  setenv("CORVANE_ASSETS_DIR", (SOURCE / "assets").c_str(), 1);
  ChildProcess host(CORVANE_HOST_PATH,
                    {"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "0",
                     "--initial-load", (SOURCE / "examples" / "initial-load.json").string(), "--emulator-port",
                     std::to_string(emulator.port()), "--guest", testing::GUEST_WITH_ONE});
  std::vector<std::string> texts;
  auto shown = testing::pipeAnswer(host, R"({"cmd":"until","node":"MainError","ms":20000})", texts);
  EXPECT_TRUE(shown.HasMember("ok") && shown["ok"].GetBool()) << host.stderrText();
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
  EXPECT_NE(host.stderrText().find("error: Start-up: the roster could not be built: Could not list the wearables"),
            std::string::npos)
      << host.stderrText();
}

}  // namespace
}  // namespace corvane
