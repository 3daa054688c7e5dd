#pragma once
// The real backend emulator seeded from the demo content pack, for the facade's tests.
#include <filesystem>

#include "support/emulator.h"

namespace corvane::testing {

// Demo guests by number of wearables.
inline constexpr const char* GUEST_WITH_NONE = "ac1f90eb-b5d1-40d5-a759-78e82409cb45";
inline constexpr const char* GUEST_WITH_ONE = "72930be2-a0d0-47ca-a67d-884adb843fe9";
inline constexpr const char* GUEST_WITH_THREE = "390ebc86-2d55-4100-a272-4184ec1b47ce";
inline constexpr const char* GUEST_WITH_SIX = "693ac472-5133-4109-af35-3ace7303b21f";

class EmulatorHarness : public EmulatorProcess {
 public:
  explicit EmulatorHarness(const std::filesystem::path& folder) : EmulatorProcess(demoContent(), folder) {}
};

}  // namespace corvane::testing
