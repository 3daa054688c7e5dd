// The local data file holding any bytes: loading never crashes; a file that loads must save and
// load again to the same data; a damaged file is kept aside byte for byte (and nothing else is
// written in its place) and the facade starts clean. The first input byte says whether the file
// starts with a byte order mark; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/bridge/native_bridge.h"
#include "core/corvane.h"
#include "core/store/persistence.h"
#include "engine/json/json.h"
#include "engine/runtime.h"
#include "fuzz_support.h"

using namespace corvane;

namespace {

std::filesystem::path& folder() {
  static std::filesystem::path f;
  return f;
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

[[noreturn]] void fault(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

// The data without the players' session tokens, which live in the credential store.
std::string withoutTokens(CorvaneData data) {
  if (data.players) {
    for (auto& player : *data.players) player.sessionToken.reset();
  }
  return json::writeCompact(data);
}

CorvaneConfig facadeConfig() {
  CorvaneConfig c;
  c.persistence = PersistenceConfig{"corvane.json"};
  c.vantle = VantleConfig{"token", "http://127.0.0.1:9/{0}", "r", "p", "l", "pub"};
  c.gameAssets = CDNAssetManifest{};
  c.gameAssets->assetSource = "https://cdn/";
  c.gameAssets->defaultBundle = "main";
  c.gameAssets->override_ = std::vector<CDNSeasonalOverride>{};
  c.hardwareAccess = HardwareAccessConfig{false};
  return c;
}

// The files in the folder whose names end as given.
int countEndingWith(std::string_view ending, std::filesystem::path* found = nullptr) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder())) {
    if (entry.path().filename().string().ends_with(ending)) {
      ++n;
      if (found) *found = entry.path();
    }
  }
  return n;
}

bool blank(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzing::keepOffTheNetwork();
  fuzzing::quietConsole();
  folder() = fuzzing::scratchFolder("data-file");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) text.insert(0, "\xEF\xBB\xBF");

  std::error_code ec;
  std::filesystem::remove_all(folder(), ec);
  std::filesystem::create_directories(folder());
  const auto file = folder() / "corvane.json";
  writeFile(file, text);

  engine::ManualClock clock;
  engine::Runtime runtime(engine::PlatformSettings{folder(), "fuzz-device", "en-US", 16}, &clock);
  {
    Persistence persistence(PersistenceConfig{"corvane.json"});
    std::optional<CorvaneData> loaded;
    try {
      loaded = persistence.load();
    } catch (const std::exception& e) {
      fault("loading threw", e.what());
    }
    if (loaded) {
      if (contentOf(file) != text) fault("a file that loads was changed by loading");
      persistence.save(*loaded);
      auto again = persistence.load();
      if (!again) fault("a file that loaded does not load after saving it", contentOf(file));
      if (withoutTokens(*again) != withoutTokens(*loaded))
        fault("saving and loading changed the data", withoutTokens(*loaded) + "\n" + withoutTokens(*again));
    } else if (blank(text)) {
      if (countEndingWith(".corrupt") != 0) fault("an empty file was set aside");
    } else {
      std::filesystem::path aside;
      if (std::filesystem::exists(file)) fault("a damaged file stays in place");
      if (countEndingWith(".corrupt", &aside) != 1) fault("a damaged file was not kept aside once");
      if (contentOf(aside) != text) fault("the damaged file kept aside is not the file as it was");
    }
  }

  // The facade over the same file: a damaged file leaves it with no data, and nothing thrown.
  std::filesystem::remove_all(folder(), ec);
  std::filesystem::create_directories(folder());
  writeFile(file, text);
  try {
    auto facade = Corvane::initialize(facadeConfig());
    CorvaneData& current = facade->getCorvaneData();
    if (std::filesystem::exists(file) && contentOf(file) != text) fault("the facade changed the file on start");
    if (!std::filesystem::exists(file) && (current.players && !current.players->empty()))
      fault("the facade kept players from a file it set aside");
  } catch (const std::exception& e) {
    fault("the facade did not start", e.what());
  }
  Corvane::deinit();
  NativeBridge::getInstance().reset();
  return 0;
}
