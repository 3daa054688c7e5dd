#pragma once
// The real backend emulator for client tests, seeded from the emulator's small test fixtures.
#include "support/emulator.h"
#include "test_server.h"

namespace corvane::apitest {

inline constexpr const char* VANTLE_TOKEN = testing::DEMO_VANTLE_TOKEN;
inline constexpr const char* TALERIS_CREDENTIAL = testing::DEMO_TALERIS_CREDENTIAL;

using LoggedRequest = testing::LoggedRequest;

class Emulator : public testing::EmulatorProcess {
 public:
  Emulator() : EmulatorProcess(testing::fixtureContent()) {}
};

}  // namespace corvane::apitest
