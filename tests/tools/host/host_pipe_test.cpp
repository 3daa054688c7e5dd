/*
 * Runs corvane-host as a child process and checks its pipe protocol from outside: the lines it
 * takes, the answers it gives, what it logs and the status it exits with. Answers are read in the
 * order of the commands, so a missing or extra one shows up as a mismatch. Where the log is
 * checked, the test first waits for the process to end, so that the text is complete. One test
 * drives PipeReader directly with times of its own, because the waits it checks could not be sat
 * out in a real process.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/runtime_fixture.h"
#include "tools/host/pipe_protocol.h"

namespace corvane {
namespace {

using testing::ChildProcess;
using testing::TempDir;

// Short frames and a short linger keep the tests quick; a test that must not end by lingering
// passes a longer time.
std::vector<std::string> hostArgs(const TempDir& dir, const std::string& lingerMs = "50") {
  return {"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", lingerMs};
}

// Covers a negative, a non-numeric and a fractional number, an unknown option, empty values and an
// option whose value is missing.
TEST(HostPipe, BadCommandLinesExitTwoWithOneLineNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* named;
  };
  const Case cases[] = {{{"--frame-ms", "-1"}, "--frame-ms"},    {{"--frame-ms", "abc"}, "--frame-ms"},
                        {{"--linger-ms", "1.5"}, "--linger-ms"}, {{"--bogus"}, "--bogus"},
                        {{"--data-dir", ""}, "--data-dir"},      {{"--language", ""}, "--language"},
                        {{"--frame-ms"}, "--frame-ms"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ChildProcess host(CORVANE_HOST_PATH, c.args);
    EXPECT_EQ(host.wait(), 2);
    // The complaint belongs in the log alone: the pipe must carry no line that its reader could
    // take for an answer.
    EXPECT_FALSE(host.readLine(std::chrono::milliseconds(200)));
    const auto& err = host.stderrText();
    EXPECT_NE(err.find(c.named), std::string::npos) << err;
    // The first line break must be the last character, which means exactly one line. For empty
    // text both sides would be npos and compare equal, so it is the check above that rules out a
    // silent exit.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
}

TEST(HostPipe, QuitEndsTheLoopWithStatusZero) {
  TempDir dir;
  ChildProcess host(CORVANE_HOST_PATH, hostArgs(dir));
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
}

TEST(HostPipe, EndOfInputLingersThenExits) {
  TempDir dir;
  ChildProcess host(CORVANE_HOST_PATH, hostArgs(dir));
  // No quit is sent: the end of the input alone has to lead to the exit, after the 50 ms of
  // linger.
  host.closeInput();
  EXPECT_EQ(host.wait(), 0);
}

TEST(HostPipe, SigtermStopsTheLoopCleanly) {
  TempDir dir;
  // With a linger of 100000 ms, or 100 s, a lingering end cannot pass for the one the signal
  // causes.
  ChildProcess host(CORVANE_HOST_PATH, hostArgs(dir, "100000"));
  host.writeLine(R"({"cmd":"frames","n":1})");
  ASSERT_EQ(host.readLine(), R"({"ok":true})");  // the loop runs, so the handlers are in place
  host.signal(SIGTERM);
  // Without a handler SIGTERM would kill the process, so status 0 shows that the loop ended by
  // itself.
  EXPECT_EQ(host.wait(), 0);
}

TEST(HostPipe, BadLinesAreReportedAndSkipped) {
  TempDir dir;
  ChildProcess host(CORVANE_HOST_PATH, hostArgs(dir));
  for (const char* line : {"garbage", "[1,2]", R"({"ms":3})", R"({"cmd":"dance"})", R"({"cmd":"wait","ms":-4})", ""}) {
    host.writeLine(line);
  }
  // A valid command after the bad ones shows that the host still reads and answers.
  host.writeLine(R"({"cmd":"frames","n":2})");
  // The objects answer with the same reason; the lines that are no command answer nothing.
  EXPECT_EQ(host.readLine(), R"({"ok":false,"error":"command without \"cmd\""})");
  EXPECT_EQ(host.readLine(), R"({"ok":false,"error":"unknown command \"dance\""})");
  EXPECT_EQ(host.readLine(), R"({"ok":false,"error":"command \"wait\" needs \"ms\", a whole number >= 0"})");
  EXPECT_EQ(host.readLine(), R"({"ok":true})");
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
  const auto& err = host.stderrText();
  EXPECT_NE(err.find("line 1: not a JSON string or object"), std::string::npos) << err;
  EXPECT_NE(err.find("line 2: not a JSON string or object"), std::string::npos) << err;
  EXPECT_NE(err.find("line 3: command without \"cmd\""), std::string::npos) << err;
  EXPECT_NE(err.find("unknown command \"dance\""), std::string::npos) << err;
  EXPECT_NE(err.find("command \"wait\""), std::string::npos) << err;
}

// The longest wait a command can ask for holds further lines back for good, however long the loop
// has run already; it never wraps round into no wait at all.
TEST(HostPipe, TheLongestWaitsLastForGood) {
  struct Case {
    const char* name;
    std::string line;
  };
  const Case cases[] = {
      {"wait", R"({"cmd":"wait","ms":9223372036854775807})"},
      {"until", R"({"cmd":"until","node":"Main","ms":9223372036854775807})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The command handler is a stub that reports "met" as false each time, so the "until" case can
    // end only by its time limit.
    host::PipeReader pipe([](const std::string&) { return std::string(R"({"ok":true,"met":false})"); });
    // The wait starts at 16 and its length is the largest int64_t value. A plain sum of the two
    // would overflow, and a deadline wrapped to a negative number would already have passed.
    pipe.handleLine(c.line, 16);
    pipe.frameDone(32);
    EXPECT_FALSE(pipe.readyForLine(32));
    // 2^62 is about half the int64_t range: far beyond any real running time, yet still short of
    // the deadline.
    pipe.frameDone(int64_t{1} << 62);
    EXPECT_FALSE(pipe.readyForLine(int64_t{1} << 62));
  }
}

TEST(HostPipe, HostTextBeforeInitialLoadIsDroppedWithAnErrorAndTheModuleGoesOn) {
  TempDir dir;
  ChildProcess host(CORVANE_HOST_PATH, hostArgs(dir));
  // Texts for the module travel as JSON strings and pipe commands as objects, which is how the
  // host tells them apart. The second text is a valid line whose content is not JSON, so the
  // module and not the pipe reports it.
  host.writeLine(host::encodeTextLine(R"({"type":"OPEN_SCENE","payload":"PVuxMainScene"})"));
  host.writeLine(host::encodeTextLine("not json at all"));
  host.writeLine(host::encodeTextLine(R"({"type":"SYNC_WITH_HOST"})"));
  // Gives the loop time to hand the texts to the module before quit ends it.
  host.writeLine(R"({"cmd":"wait","ms":30})");
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
  // Only the answers of wait and quit: the module sent nothing.
  EXPECT_EQ(host.readLine(std::chrono::milliseconds(100)), R"({"ok":true})");
  EXPECT_EQ(host.readLine(std::chrono::milliseconds(100)), R"({"ok":true})");
  EXPECT_FALSE(host.readLine(std::chrono::milliseconds(100)));
  const auto& err = host.stderrText();
  EXPECT_NE(err.find("error: Unhandled error: No facade to handle OPEN_SCENE"), std::string::npos) << err;
  EXPECT_NE(err.find("error: Unhandled error: JSON text is not valid"), std::string::npos) << err;
}

TEST(HostPipe, FailedInitialLoadIsLoggedWithoutItsPayload) {
  TempDir dir;
  ChildProcess host(CORVANE_HOST_PATH, hostArgs(dir));
  // vantle without the required sections: the facade cannot be built.
  const std::string payload =
      R"({"corvaneConfig":{"vantle":{"VANTLE_AUTH_BEARER_TOKEN":"s3cr3t-token"}},"sceneName":"PVuxMainScene","talerisId":"G-1"})";
  // The payload is a text within the message, and the message is a text on the pipe, hence the two
  // encodings.
  host.writeLine(host::encodeTextLine(R"({"type":"INITIAL_LOAD","payload":)" + host::encodeTextLine(payload) + "}"));
  host.writeLine(R"({"cmd":"wait","ms":30})");
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(), 0);
  const auto& err = host.stderrText();
  // The error has to name the missing section, yet must not quote the configuration around it,
  // because that holds a bearer token.
  EXPECT_NE(err.find("persistence"), std::string::npos) << err;
  EXPECT_EQ(err.find("s3cr3t-token"), std::string::npos) << err;
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// No frames command goes ahead of the load, unlike in the device tests, so the host has to cope
// with it on its very first read.
TEST(HostPipe, InitialLoadAsTheVeryFirstLineIsHandled) {
  testing::TempDir dir;
  testing::ChildProcess host(CORVANE_HOST_PATH,
                             {"--data-dir", (dir.path() / "data").string(), "--frame-ms", "5", "--linger-ms", "50"});
  // A configuration that builds a facade without any backend reachable: the roster step fails,
  // but the scene is opened and nothing crashes.
  const std::string payload =
      R"({"corvaneConfig":{"persistence":{"LOCAL_DATA_FILE":"d.json"},"vantle":{"VANTLE_BASE_URL":"http://127.0.0.1:9/{0}"},)"
      R"("gameAssets":{"default":"b","override":[]},"hardwareAccess":{"GPS":false},)"
      R"("talerisApi":{"TALERIS_BASE_URL":"http://127.0.0.1:9/{0}"}},"sceneName":"PVuxMainScene","talerisId":"G"})";
  host.writeLine(host::encodeTextLine(R"({"type":"INITIAL_LOAD","payload":)" + host::encodeTextLine(payload) + "}"));
  // The roster request fails while the loop runs; an immediate quit could end the host before the
  // error is logged.
  host.writeLine(R"({"cmd":"wait","ms":300})");
  host.writeLine(R"({"cmd":"quit"})");
  EXPECT_EQ(host.wait(std::chrono::seconds(20)), 0) << host.stderrText();
  EXPECT_NE(host.stderrText().find("Could not list the wearables of Taleris ID G: no HTTP answer"), std::string::npos)
      << host.stderrText();
}

}  // namespace
}  // namespace corvane
