// The pipe's line protocol in process: what each line answers on standard output, the requests it
// keeps for the host's part, and the clock steps of "advance".
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "tools/host/pipe_protocol.h"

namespace corvane::host {
namespace {

class PipeReaderTest : public ::testing::Test {
 protected:
  // Handles the line and gives what it wrote on standard output, one entry per line.
  std::vector<std::string> answers(const std::string& line, LineAction* action = nullptr) {
    ::testing::internal::CaptureStdout();
    auto got = pipe.handleLine(line, loopMs);
    std::string out = ::testing::internal::GetCapturedStdout();
    if (action) *action = got;
    std::vector<std::string> lines;
    for (std::size_t at; (at = out.find('\n')) != std::string::npos; out.erase(0, at + 1))
      lines.push_back(out.substr(0, at));
    return lines;
  }
  static rapidjson::Document parsed(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    return doc;
  }

  int64_t loopMs = 1000;
  PipeReader pipe{[](const std::string&) { return std::string(R"({"ok":true,"node":"Main"})"); }, 16};
};

TEST_F(PipeReaderTest, LinesNestedDeeperThanTheModuleReadsAreRefusedNotParsed) {
  const std::string deep(1000000, '[');
  EXPECT_EQ(answers("{\"cmd\":\"read\",\"path\":" + deep),
            std::vector<std::string>{R"({"ok":false,"error":"nested deeper than 256 levels"})"});
  // Not meant as a command: only standard error hears of it.
  EXPECT_TRUE(answers(deep).empty());
  // Within the bound the line is read as usual.
  EXPECT_EQ(answers(R"({"cmd":"frames","n":0,"x":)" + std::string(200, '[') + std::string(200, ']') + "}"),
            std::vector<std::string>{R"({"ok":true})"});
  // A host text is one string, whatever it holds, and the module judges it; a deep text the
  // module sends is not looked into.
  LineAction action;
  EXPECT_TRUE(answers(encodeTextLine(deep), &action).empty());
  EXPECT_EQ(action.text, deep);
  pipe.noteOutgoing(deep);
  EXPECT_TRUE(pipe.pendingRequests().empty());
}

TEST_F(PipeReaderTest, AnswerPlaysTheHostForTheOldestRequestOrTheOneNamed) {
  pipe.noteOutgoing(R"({"type":"ANALYTIC_EVENT","payload":"{}","correlationId":"a0"})");
  pipe.noteOutgoing(R"({"type":"NFC_WRITE","payload":"{}","correlationId":"w1"})");
  pipe.noteOutgoing(R"({"type":"NFC_READ","payload":"{}","correlationId":"r2"})");
  ASSERT_EQ(pipe.pendingRequests().size(), 2u);
  auto screen = parsed(answers(R"({"cmd":"screen"})").at(0));
  ASSERT_EQ(screen["requests"].Size(), 2u);
  EXPECT_STREQ(screen["requests"][0]["type"].GetString(), "NFC_WRITE");
  EXPECT_STREQ(screen["requests"][0]["correlationId"].GetString(), "w1");
  EXPECT_STREQ(screen["node"].GetString(), "Main");

  struct Case {
    std::string command;
    std::string correlationId;
    std::string text;  // the host text handed to the module
  };
  const Case cases[] = {
      {R"({"cmd":"answer","status":"NFC_TIMEOUT","correlationId":"r2"})", "r2",
       R"({"type":"NFC_TIMEOUT","correlationId":"r2","status":"ERROR"})"},
      {R"({"cmd":"answer","status":"SUCCESS","payload":{"payloads":["tag"]}})", "w1",
       R"({"type":"NFC_WRITE_RESULT","payload":"{\"payloads\":[\"tag\"]}","correlationId":"w1","status":"SUCCESS"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    LineAction action;
    EXPECT_EQ(answers(c.command, &action),
              std::vector<std::string>{R"({"ok":true,"correlationId":")" + c.correlationId + "\"}"});
    EXPECT_EQ(action.text, c.text);
  }
  EXPECT_TRUE(pipe.pendingRequests().empty());
  EXPECT_EQ(answers(R"({"cmd":"answer","status":"SUCCESS"})"),
            std::vector<std::string>{R"({"ok":false,"error":"command \"answer\": no pending host request"})"});

  // A read answered by hand, as a host text, is settled too; its payload goes as given.
  pipe.noteOutgoing(R"({"type":"NFC_READ","payload":"{}","correlationId":"r3"})");
  answers(encodeTextLine(R"({"type":"NFC_READ_RESULT","correlationId":"r3","status":"SUCCESS"})"));
  EXPECT_TRUE(pipe.pendingRequests().empty());
  pipe.noteOutgoing(R"({"type":"NFC_READ","payload":"{}","correlationId":"r4"})");
  LineAction action;
  answers(R"({"cmd":"answer","status":"SUCCESS","payload":"raw"})", &action);
  EXPECT_EQ(action.text, R"({"type":"NFC_READ_RESULT","payload":"raw","correlationId":"r4","status":"SUCCESS"})");
}

TEST_F(PipeReaderTest, AdvanceMovesTheClockInFrameStepsAndAnswersOnceAllHavePassed) {
  EXPECT_TRUE(answers(R"({"cmd":"advance","ms":100})").empty());
  EXPECT_FALSE(pipe.readyForLine(loopMs));
  std::vector<int64_t> steps;
  std::string out;
  while (pipe.advancing()) {
    const int64_t step = pipe.takeSkipMs();
    steps.push_back(step);
    loopMs += step;
    ::testing::internal::CaptureStdout();
    pipe.frameDone(loopMs);
    out += ::testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(steps, (std::vector<int64_t>{16, 16, 16, 16, 16, 16, 4}));
  EXPECT_EQ(out, "{\"ok\":true,\"after_ms\":100}\n");
  EXPECT_TRUE(pipe.readyForLine(loopMs));
  EXPECT_EQ(pipe.takeSkipMs(), 0);
}

TEST_F(PipeReaderTest, WaitAnswersOnceItsTimeHasPassed) {
  EXPECT_TRUE(answers(R"({"cmd":"wait","ms":50})").empty());
  ::testing::internal::CaptureStdout();
  pipe.frameDone(loopMs + 49);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(pipe.readyForLine(loopMs + 49));
  ::testing::internal::CaptureStdout();
  pipe.frameDone(loopMs + 50);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "{\"ok\":true}\n");
  EXPECT_TRUE(pipe.idle());
}

}  // namespace
}  // namespace corvane::host
