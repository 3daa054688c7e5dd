// The C interface through the shared library, as a host app links it (its test build, which adds
// the seam of src/module/test_seam.h).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "corvane/corvane.h"
#include "module/test_seam.h"

namespace {

// Holds its own copy of the text, so a line can be compared long after the sink call that
// delivered it has returned.
struct LogLine {
  corvane_log_level level;
  std::string text;
};

// Leaves the module stopped after SetUp, so a test can try calls before the start and then run
// start() itself. The module is shared by the whole process, which is why TearDown has to bring it
// back to a stopped state without sinks or armed faults.
class CInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument overwrites a value already in the environment, so the tests use the assets
    // of this source tree.
    setenv("CORVANE_ASSETS_DIR", (std::filesystem::path(CORVANE_SOURCE_DIR) / "assets").c_str(), 1);
    // The seed and process id keep test processes running side by side out of each other's data:
    // seed 0 and process 4321 give corvane-c-0-4321. Tests within one process share the name, and
    // TearDown empties it between them.
    dataDir = std::filesystem::temp_directory_path() /
              ("corvane-c-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               std::to_string(getpid()));
    // A C callback cannot carry captures, so the lambda has none and gets the vector back through
    // the context pointer.
    ASSERT_EQ(corvane_log_set_sink(
                  [](corvane_log_level level, const char* text, void* context) {
                    static_cast<std::vector<LogLine>*>(context)->push_back({level, text});
                  },
                  &logLines),
              CORVANE_OK);
  }
  // The results are ignored because many tests end with the module already stopped, where
  // corvane_stop answers with an error status.
  void TearDown() override {
    // Faults are disarmed first: one still armed would be spent on corvane_stop, which would then
    // fail and leave the module running for the next test.
    corvane_test_fail_next_call(CORVANE_TEST_FAULT_NONE);
    corvane_test_fail_next_start_midway(CORVANE_TEST_FAULT_NONE);
    corvane_stop();
    corvane_message_set_sink(nullptr, nullptr);
    // The sink points into this fixture's logLines, so it must be gone before the fixture is
    // destroyed. It is removed after the stop so that lines logged while stopping can still
    // arrive.
    corvane_log_set_sink(nullptr, nullptr);
    std::filesystem::remove_all(dataDir);
  }
  // A handle with every required setting; the caller frees it.
  corvane_settings* completeSettings() {
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    corvane_settings* settings = corvane_settings_new();
    EXPECT_NE(settings, nullptr);
    EXPECT_EQ(corvane_settings_set_data_dir(settings, dataDir.string().c_str()), CORVANE_OK);
    EXPECT_EQ(corvane_settings_set_device_id(settings, "c-test-device"), CORVANE_OK);
    EXPECT_EQ(corvane_settings_set_language(settings, "en-US"), CORVANE_OK);
    return settings;
  }
  // Brings the module up and runs three frames, so tests begin with a scene that has already been
  // updated. It must come before a fault is armed, or the fault would hit one of the calls made
  // here.
  void start() {
    corvane_settings* settings = completeSettings();
    ASSERT_EQ(corvane_start(settings), CORVANE_OK);
    corvane_settings_free(settings);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(corvane_loop_run_frame(), CORVANE_OK);
  }
  // Looks for an exact match of level and whole text among the lines collected since SetUp. It
  // does not show when a line came or how often.
  bool logged(corvane_log_level level, const std::string& text) const {
    for (const auto& line : logLines) {
      if (line.level == level && line.text == text) return true;
    }
    return false;
  }
  std::filesystem::path dataDir;
  std::vector<LogLine> logLines;
};

TEST_F(CInterfaceTest, TheVersionIsTheLibrarysAndTheHeadersAlike) {
  EXPECT_STREQ(corvane_version(), CORVANE_VERSION_STRING);
  // The first comparison is with the header the host compiles against, this one with the version
  // the build defines.
  EXPECT_STREQ(corvane_version(), CORVANE_PROJECT_VERSION);
  const std::string fromMacros = std::to_string(CORVANE_VERSION_MAJOR) + "." + std::to_string(CORVANE_VERSION_MINOR) +
                                 "." + std::to_string(CORVANE_VERSION_PATCH);
  EXPECT_EQ(fromMacros, CORVANE_VERSION_STRING);
  // Minor and patch take two decimal digits each: 1.4.2 would give 10000 + 400 + 2 = 10402, so
  // numbers compare in version order while both stay below 100.
  EXPECT_EQ(CORVANE_VERSION_NUMBER,
            CORVANE_VERSION_MAJOR * 10000 + CORVANE_VERSION_MINOR * 100 + CORVANE_VERSION_PATCH);
}

// Covers a null handle, null text, empty text and a frame time that is not positive. These are
// refused in the setter itself, before a start is tried.
TEST_F(CInterfaceTest, SettersRefuseWhatCannotBeASetting) {
  corvane_settings* settings = corvane_settings_new();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(corvane_settings_set_data_dir(nullptr, "/tmp"), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_settings_set_data_dir(settings, nullptr), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_settings_set_device_id(settings, ""), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_settings_set_language(settings, nullptr), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_settings_set_frame_ms(settings, 0), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_settings_set_frame_ms(settings, -16), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_settings_set_frame_ms(settings, 33), CORVANE_OK);
  corvane_settings_free(settings);
  // Freeing null is allowed, as with free(), so a host needs no check of its own.
  corvane_settings_free(nullptr);
}

// Each required setting left out in turn: the start refuses, and nothing runs.
class IncompleteSettingsTest : public CInterfaceTest, public ::testing::WithParamInterface<const char*> {};

// The parameter names what to leave out. For "handle" the three setters run and start gets null
// instead; for the others the handle is real but one setter is skipped.
TEST_P(IncompleteSettingsTest, StartRefusesThem) {
  const std::string missing = GetParam();
  corvane_settings* settings = corvane_settings_new();
  if (missing != "data_dir") corvane_settings_set_data_dir(settings, dataDir.string().c_str());
  if (missing != "device_id") corvane_settings_set_device_id(settings, "c-test-device");
  if (missing != "language") corvane_settings_set_language(settings, "en-US");
  EXPECT_EQ(corvane_start(missing == "handle" ? nullptr : settings), CORVANE_ERROR_BAD_ARGUMENT);
  corvane_settings_free(settings);
  // Two different calls must both report that nothing runs, which shows that the refused start did
  // not leave the module up.
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_stop(), CORVANE_ERROR_NOT_RUNNING);
}

// The parameters serve as test names too, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachRequired, IncompleteSettingsTest,
                         ::testing::Values("handle", "data_dir", "device_id", "language"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(CInterfaceTest, StartsOnceAndTheSettingsAreTheHostsToFreeAtOnce) {
  corvane_settings* settings = completeSettings();
  ASSERT_EQ(corvane_start(settings), CORVANE_OK);
  // The second start is refused because the module runs, even though its settings are complete.
  EXPECT_EQ(corvane_start(settings), CORVANE_ERROR_ALREADY_RUNNING);
  corvane_settings_free(settings);
  // The handle is already freed here, so the frame shows that the running module no longer depends
  // on it.
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_OK);
  EXPECT_EQ(corvane_stop(), CORVANE_OK);
  EXPECT_EQ(corvane_stop(), CORVANE_ERROR_NOT_RUNNING);
  // A stopped module can be started again in the same process.
  start();
}

TEST_F(CInterfaceTest, EveryCallOfTheRunningModuleSaysWhenItIsNotRunning) {
  // Room for 16 by 16 pixels of 4 bytes, matching the stride of 64 below. The arguments are valid,
  // so the refusals can come only from the module not running.
  std::vector<unsigned char> buffer(16 * 16 * 4);
  // Starts at a value that is neither 0 nor 1, so the later check for 0 proves that the output is
  // written even when the call is refused.
  int reached = 7;
  const float attitude[4] = {0, 0, 0, 1};
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_loop_skip_time(1000), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_screen_render(buffer.data(), 16, 16, 64), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_pointer_send(CORVANE_POINTER_PRESS, 1, 1, &reached), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(reached, 0);
  EXPECT_EQ(corvane_device_set_acceleration(0, 0, 1), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_device_set_gyroscope(0, 0, 0, attitude), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_device_set_location(CORVANE_LOCATION_GRANTED, 1), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_device_set_location_fix(CORVANE_LOCATION_GRANTED, 1, 28.4, -81.5, 30, 5, 5),
            CORVANE_ERROR_NOT_RUNNING);
  EXPECT_EQ(corvane_device_set_camera_frame(buffer.data(), 16, 16), CORVANE_ERROR_NOT_RUNNING);
  // The two command calls return text and have no status, so they put the refusal into the same ok
  // and error JSON that a command answers with.
  EXPECT_STREQ(corvane_screen_run_command(R"({"cmd":"read","path":"HomeView"})"),
               R"({"ok":false,"error":"the module is not running"})");
  EXPECT_STREQ(corvane_device_run_command(R"({"cmd":"sensor"})"),
               R"({"ok":false,"error":"the module is not running"})");
}

TEST_F(CInterfaceTest, ATextSentBeforeTheStartIsRefusedAndLogged) {
  EXPECT_EQ(corvane_message_send(R"({"type":"OPEN_SCENE","payload":"PVuxMainScene"})"), CORVANE_ERROR_NOT_RUNNING);
  EXPECT_TRUE(
      logged(CORVANE_LOG_WARNING, "host text dropped: the module is not running (send it after corvane_start)"));
  // The module is still stopped here, yet the answer is a bad argument: null is reported ahead of
  // the running state.
  EXPECT_EQ(corvane_message_send(nullptr), CORVANE_ERROR_BAD_ARGUMENT);
  start();
  EXPECT_EQ(corvane_message_send(R"({"type":"SYNC_WITH_HOST"})"), CORVANE_OK);
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_OK);
  // Time can be skipped forwards only.
  EXPECT_EQ(corvane_loop_skip_time(-1), CORVANE_ERROR_BAD_ARGUMENT);
}

// The module is started first, because a stopped one would answer that it is not running and hide
// the argument checks. The good readings at the end show that the same calls still work after the
// refusals.
TEST_F(CInterfaceTest, ReadingsOutOfRangeAreRefused) {
  start();
  std::vector<unsigned char> pixels(4 * 4 * 4, 0);
  // One NaN among the four values is enough to refuse the whole attitude.
  const float nanAttitude[4] = {0, 0, NAN, 1};
  EXPECT_EQ(corvane_device_set_acceleration(0, NAN, 1), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_device_set_gyroscope(0, 0, 0, nanAttitude), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_device_set_location(3, 1), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_device_set_location(CORVANE_LOCATION_DENIED, 2), CORVANE_ERROR_BAD_ARGUMENT);
  // Latitude 91 lies beyond 90, and the next call's longitude of -180.5 lies beyond -180.
  EXPECT_EQ(corvane_device_set_location_fix(CORVANE_LOCATION_GRANTED, 1, 91, 0, 0, 5, 5), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_device_set_location_fix(CORVANE_LOCATION_GRANTED, 1, 0, -180.5, 0, 5, 5),
            CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_device_set_camera_frame(pixels.data(), 0, 4), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_device_set_camera_frame(nullptr, 4, 4), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_device_set_acceleration(0, 0, 1), CORVANE_OK);
  // The attitude may be left out by passing null, while the rotation values are still taken.
  EXPECT_EQ(corvane_device_set_gyroscope(0.1f, 0, 0, nullptr), CORVANE_OK);
  EXPECT_EQ(corvane_device_set_location(CORVANE_LOCATION_PENDING, 0), CORVANE_OK);
  EXPECT_EQ(corvane_device_set_location_fix(CORVANE_LOCATION_GRANTED, 1, 28.4, -81.5, 30, 5, 8), CORVANE_OK);
  EXPECT_EQ(corvane_device_set_camera_frame(pixels.data(), 4, 4), CORVANE_OK);
}

// The frame driver's wait between frames: nothing is in flight here, so it ends at its bound.
TEST_F(CInterfaceTest, TheLoopWaitSaysWhenTheModuleIsNotRunningAndEndsAtItsBound) {
  EXPECT_EQ(corvane_loop_wait(1), CORVANE_ERROR_NOT_RUNNING);
  start();
  // A bound of 0 returns at once, and running out of time counts as success, so the caller need
  // not tell it from an early end.
  EXPECT_EQ(corvane_loop_wait(0), CORVANE_OK);
  EXPECT_EQ(corvane_loop_wait(5), CORVANE_OK);
  // A negative bound is refused, not treated as zero or as endless.
  EXPECT_EQ(corvane_loop_wait(-3), CORVANE_ERROR_BAD_ARGUMENT);
}

TEST_F(CInterfaceTest, DrawsAnOpaqueFrameIntoTheHostsRowsAndLeavesThePaddingAlone) {
  start();
  // The stride is 90 * 4 + 8 = 368 bytes, so each row ends in 8 bytes that belong to the host.
  const int width = 90, height = 160, stride = width * 4 + 8;
  // The fill differs from 255, so an alpha byte that was never written shows up, and so does a
  // padding byte that was.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(stride) * height, 0x5A);
  ASSERT_EQ(corvane_screen_render(buffer.data(), width, height, stride), CORVANE_OK);
  for (int y = 0; y < height; ++y) {
    // Alpha is the fourth byte of a pixel: for x 2 and y 1 it is at 368 + 8 + 3 = 379.
    for (int x = 0; x < width; ++x)
      ASSERT_EQ(buffer[static_cast<std::size_t>(y * stride + x * 4 + 3)], 255) << x << "," << y;
    for (int pad = width * 4; pad < stride; ++pad) ASSERT_EQ(buffer[static_cast<std::size_t>(y * stride + pad)], 0x5A);
  }
  // Filled with the same byte as the first buffer, since the comparison includes the padding. No
  // frame runs between the two draws, so the pictures must be identical.
  std::vector<unsigned char> again(buffer.size(), 0x5A);
  ASSERT_EQ(corvane_screen_render(again.data(), width, height, stride), CORVANE_OK);
  EXPECT_EQ(buffer, again);
  // One byte less than the 360 that a row of pixels needs.
  EXPECT_EQ(corvane_screen_render(buffer.data(), width, height, width * 4 - 1), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_screen_render(nullptr, width, height, stride), CORVANE_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(corvane_screen_render(buffer.data(), 0, height, stride), CORVANE_ERROR_BAD_ARGUMENT);
}

TEST_F(CInterfaceTest, PointerEventsAnswerWhetherTheyReachedSomething) {
  start();
  std::vector<unsigned char> buffer(1080 * 1920 * 4);
  ASSERT_EQ(corvane_screen_render(buffer.data(), 1080, 1920, 1080 * 4), CORVANE_OK);
  // Before the host's first load only the splash shows, with nothing a finger can reach mid-screen.
  int reached = 7;
  // The point is the centre of the 1080 by 1920 picture. Hitting nothing is not an error: the
  // status says the event was taken, and reached says whether it met something.
  EXPECT_EQ(corvane_pointer_send(CORVANE_POINTER_PRESS, 540, 960, &reached), CORVANE_OK);
  EXPECT_EQ(reached, 0);
  // A host that does not care about the answer may pass null for it.
  EXPECT_EQ(corvane_pointer_send(CORVANE_POINTER_RELEASE, 540, 960, nullptr), CORVANE_OK);
  EXPECT_EQ(corvane_pointer_send(7, 540, 960, &reached), CORVANE_ERROR_BAD_ARGUMENT);
}

// ---- Nothing thrown inside crosses the interface ---------------------------------------------

// One entry point, called while the seam makes it throw: whether it answered with its fallback.
struct EntryPoint {
  // Used both as the test's name and as the start of the log line the failure must produce, so it
  // has to match the function's name exactly.
  const char* name;
  // Must call the interface exactly once, because the armed fault is spent on the first call that
  // meets it.
  std::function<bool()> answersItsFallback;
};

// Compared in full, so these must match the library's fallback texts to the last character.
const char* const SCREEN_FAILED = R"({"ok":false,"error":"the screen failed to handle the command"})";
const char* const DEVICE_FAILED = R"({"ok":false,"error":"the module failed to handle the device command"})";

bool internal(corvane_status status) { return status == CORVANE_ERROR_INTERNAL; }

// Runs while the parameterised tests are being registered, before a fixture exists. The buffer and
// the settings are static because the lambdas use them without capturing them, long after this
// function has returned.
std::vector<EntryPoint> entryPoints() {
  static std::vector<unsigned char> buffer(16 * 16 * 4);
  static corvane_settings* settings = corvane_settings_new();
  return {
      {"corvane_version", [] { return std::strcmp(corvane_version(), CORVANE_VERSION_STRING) == 0; }},
      {"corvane_settings_new", [] { return corvane_settings_new() == nullptr; }},
      {"corvane_settings_free",
       [] {
         // This call returns nothing, so its fallback is simply to come back; the log line checked
         // by the test is the evidence that the fault was hit.
         corvane_settings_free(nullptr);
         return true;
       }},
      {"corvane_settings_set_data_dir", [] { return internal(corvane_settings_set_data_dir(settings, "/tmp")); }},
      {"corvane_settings_set_device_id", [] { return internal(corvane_settings_set_device_id(settings, "d")); }},
      {"corvane_settings_set_language", [] { return internal(corvane_settings_set_language(settings, "en-US")); }},
      {"corvane_settings_set_frame_ms", [] { return internal(corvane_settings_set_frame_ms(settings, 16)); }},
      {"corvane_start", [] { return internal(corvane_start(settings)); }},
      {"corvane_stop", [] { return internal(corvane_stop()); }},
      {"corvane_message_set_sink", [] { return internal(corvane_message_set_sink(nullptr, nullptr)); }},
      {"corvane_message_send", [] { return internal(corvane_message_send(R"({"type":"SYNC_WITH_HOST"})")); }},
      {"corvane_log_set_sink", [] { return internal(corvane_log_set_sink(nullptr, nullptr)); }},
      {"corvane_loop_run_frame", [] { return internal(corvane_loop_run_frame()); }},
      {"corvane_loop_wait", [] { return internal(corvane_loop_wait(0)); }},
      {"corvane_loop_skip_time", [] { return internal(corvane_loop_skip_time(10)); }},
      {"corvane_screen_render", [] { return internal(corvane_screen_render(buffer.data(), 16, 16, 64)); }},
      {"corvane_screen_run_command",
       [] {
         // Compares the characters, since equal texts need not have equal pointers.
         return std::strcmp(corvane_screen_run_command(R"({"cmd":"read","path":"HomeView"})"), SCREEN_FAILED) == 0;
       }},
      {"corvane_pointer_send", [] { return internal(corvane_pointer_send(CORVANE_POINTER_PRESS, 1, 1, nullptr)); }},
      {"corvane_device_set_acceleration", [] { return internal(corvane_device_set_acceleration(0, 0, 1)); }},
      {"corvane_device_set_gyroscope", [] { return internal(corvane_device_set_gyroscope(0, 0, 0, nullptr)); }},
      {"corvane_device_set_location",
       [] { return internal(corvane_device_set_location(CORVANE_LOCATION_GRANTED, 1)); }},
      {"corvane_device_set_location_fix",
       [] { return internal(corvane_device_set_location_fix(CORVANE_LOCATION_GRANTED, 1, 1, 1, 1, 1, 1)); }},
      {"corvane_device_set_camera_frame",
       [] { return internal(corvane_device_set_camera_frame(buffer.data(), 16, 16)); }},
      {"corvane_device_run_command",
       [] { return std::strcmp(corvane_device_run_command(R"({"cmd":"sensor"})"), DEVICE_FAILED) == 0; }},
  };
}

class EntryPointFaultTest : public CInterfaceTest, public ::testing::WithParamInterface<EntryPoint> {};

// The fault must win over the call's usual checks. corvane_start, for instance, gets empty
// settings while the module runs, yet has to answer with an internal error and not with a bad
// argument or already running.
TEST_P(EntryPointFaultTest, AThrowInsideIsLoggedAndAnsweredAndTheModuleGoesOn) {
  start();
  const EntryPoint& entry = GetParam();
  // Armed after start(), which makes interface calls of its own that would use the fault up.
  corvane_test_fail_next_call(CORVANE_TEST_FAULT_RUNTIME_ERROR);
  EXPECT_TRUE(entry.answersItsFallback());
  // This also covers corvane_log_set_sink: its line can arrive here only if the failed call left
  // the earlier sink in place.
  EXPECT_TRUE(logged(CORVANE_LOG_ERROR, std::string(entry.name) + " failed: injected fault"));
  // The fault was one call's: the module runs on and answers as before.
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_OK);
  // Any answer but the fallback will do, even one that reports an error for the path.
  EXPECT_NE(std::string(corvane_screen_run_command(R"({"cmd":"read","path":"SplashView"})")), SCREEN_FAILED);
  // OK for the corvane_stop case as well: the failed stop has left the module running, so this one
  // has something to stop.
  EXPECT_EQ(corvane_stop(), CORVANE_OK);
}

INSTANTIATE_TEST_SUITE_P(Each, EntryPointFaultTest, ::testing::ValuesIn(entryPoints()),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the seam that throws partway through a start, so there is work to undo, unlike a fault at
// the entry of the call.
TEST_F(CInterfaceTest, AStartThatFailsHalfWayLeavesNothingRunning) {
  corvane_settings* settings = completeSettings();
  corvane_test_fail_next_start_midway(CORVANE_TEST_FAULT_RUNTIME_ERROR);
  EXPECT_EQ(corvane_start(settings), CORVANE_ERROR_INTERNAL);
  EXPECT_TRUE(logged(CORVANE_LOG_ERROR, "corvane_start failed: injected fault"));
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_ERROR_NOT_RUNNING);
  // The fault is spent and the failed start left the handle usable, so the same settings now start
  // the module.
  EXPECT_EQ(corvane_start(settings), CORVANE_OK);
  corvane_settings_free(settings);
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_OK);
}

// What is thrown need not be a std::exception, and the log line may find no memory.
class FaultKindTest : public CInterfaceTest,
                      public ::testing::WithParamInterface<std::pair<corvane_test_fault, const char*>> {};

// The status is the same for both kinds of fault; the reason after the colon in the log line is
// what tells them apart.
TEST_P(FaultKindTest, IsKeptInside) {
  start();
  corvane_test_fail_next_call(GetParam().first);
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_ERROR_INTERNAL);
  EXPECT_TRUE(logged(CORVANE_LOG_ERROR, std::string("corvane_loop_run_frame failed: ") + GetParam().second));
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_OK);
}

INSTANTIATE_TEST_SUITE_P(Each, FaultKindTest,
                         ::testing::Values(std::pair{CORVANE_TEST_FAULT_OUT_OF_MEMORY, "out of memory"},
                                           std::pair{CORVANE_TEST_FAULT_FOREIGN, "an unknown exception"}),
                         [](const auto& info) {
                           // The names come from the fault value because the expected messages
                           // contain spaces, which a test name cannot have.
                           return std::string(info.param.first == CORVANE_TEST_FAULT_FOREIGN ? "Foreign"
                                                                                             : "OutOfMemory");
                         });

}  // namespace

// ---- The first hosts' calls ------------------------------------------------------------------

// A first-generation host's call, and the current call whose work it does.
struct CompatibleCall {
  const char* name;
  // The name the log line must carry, since the failure is reported by the call that does the
  // work.
  const char* forwardsTo;
  // A plain function pointer is enough because the lambdas capture nothing. It returns nothing, so
  // the test judges the call by the log.
  void (*call)();
};

class CompatibleCallTest : public CInterfaceTest, public ::testing::WithParamInterface<CompatibleCall> {};

// The armed fault shows the forwarding: corvane_run_frame must log "corvane_loop_run_frame failed:
// injected fault", which it can do only by going through that call.
TEST_P(CompatibleCallTest, DoesTheWorkOfTheCurrentCallAndKeepsAThrowInside) {
  start();
  corvane_test_fail_next_call(CORVANE_TEST_FAULT_RUNTIME_ERROR);
  GetParam().call();
  EXPECT_TRUE(logged(CORVANE_LOG_ERROR, std::string(GetParam().forwardsTo) + " failed: injected fault"));
  // The fault was used up by the call above, so a normal frame succeeds again.
  EXPECT_EQ(corvane_loop_run_frame(), CORVANE_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Each, CompatibleCallTest,
    ::testing::Values(CompatibleCall{"corvane_set_host_sink", "corvane_message_set_sink",
                                     [] { corvane_set_host_sink(nullptr, nullptr); }},
                      CompatibleCall{"corvane_process_message_from_native", "corvane_message_send",
                                     [] { corvane_process_message_from_native(R"({"type":"SYNC_WITH_HOST"})"); }},
                      CompatibleCall{"corvane_run_frame", "corvane_loop_run_frame", [] { corvane_run_frame(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// This call gives its host no status, so the warning is the sign that the text was dropped. Its
// wording is the same as for corvane_message_send.
TEST_F(CInterfaceTest, AFirstHostsTextBeforeTheStartIsRefusedAndLoggedAsWell) {
  corvane_process_message_from_native(R"({"type":"SYNC_WITH_HOST"})");
  EXPECT_TRUE(
      logged(CORVANE_LOG_WARNING, "host text dropped: the module is not running (send it after corvane_start)"));
}
