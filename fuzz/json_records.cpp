// Every record type the module reads from outside texts, read three ways: straight into the
// record, through a RapidJSON document, and in place in the caller's string. The three must come
// to the same record or the same error, the in-place reading must give the string back as it was,
// and what the writer makes of a record must read back to that record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/error_response.h"
#include "core/api/taleris_api.h"
#include "core/api/vantle.h"
#include "core/bridge/messages.h"
#include "core/corvane_config.h"
#include "core/models/catalog.h"
#include "core/models/leaderboard.h"
#include "core/models/player_state.h"
#include "core/models/title_data.h"
#include "core/store/corvane_data.h"
#include "core/store/credential_store.h"
#include "engine/json/json.h"

using namespace corvane;

namespace {

// What a reading came to, as a text: the record written compactly, or the error's wording.
template <class T>
std::string outcomeOf(auto&& read) {
  try {
    return "read " + json::writeCompact(read());
  } catch (const json::ReadError& e) {
    return std::string("error ") + e.what();
  }
}

[[noreturn]] void disagree(const char* type, const char* what, std::string_view text, const std::string& a,
                           const std::string& b) {
  std::fprintf(stderr, "%s: %s\n  text: %.*s\n  one:  %s\n  other: %s\n", type, what, static_cast<int>(text.size()),
               text.data(), a.c_str(), b.c_str());
  std::abort();
}

template <class T>
void check(const char* type, std::string_view text) {
  const std::string direct = outcomeOf<T>([&] { return json::read<T>(text); });
  const std::string document = outcomeOf<T>([&] { return json::detail::readThroughDocument<T>(text); });
  if (direct != document) disagree(type, "direct and document readings differ", text, direct, document);

  // In place, after a prefix the reading must skip, as the data file's byte order mark is skipped.
  std::string buffer = "\xEF\xBB\xBF" + std::string(text);
  const std::string before = buffer;
  const std::string inPlace = outcomeOf<T>([&] { return json::readInPlace<T>(buffer, 3); });
  if (buffer != before) disagree(type, "in-place reading changed the text", text, before, buffer);
  if (inPlace != direct) disagree(type, "in-place and direct readings differ", text, inPlace, direct);

  if (!direct.starts_with("read ")) return;
  const T record = json::read<T>(text);
  const std::string compact = json::writeCompact(record);
  const std::string again = outcomeOf<T>([&] { return json::read<T>(compact); });
  if (again != "read " + compact) disagree(type, "compact text does not read back", compact, again, compact);
  const std::string indented = json::writeIndented(record);
  const std::string fromIndented = outcomeOf<T>([&] { return json::read<T>(indented); });
  // Absent values are left out of the indented form, so it reads back to the same record only
  // through its own writing.
  if (!fromIndented.starts_with("read ")) disagree(type, "indented text does not read", indented, fromIndented, "");
  const std::string indentedAgain = json::writeIndented(json::read<T>(indented));
  if (indentedAgain != indented) disagree(type, "indented text does not read back", indented, indentedAgain, indented);
}

using Check = void (*)(const char*, std::string_view);

struct Target {
  const char* name;
  Check check;
};

const Target TARGETS[] = {
    {"NativeMessage", &check<NativeMessage>},
    {"NativeResponse", &check<NativeResponse>},
    {"InitialLoad", &check<InitialLoad>},
    {"PayloadData", &check<PayloadData>},
    {"CorvaneData", &check<CorvaneData>},
    {"ErrorResponse", &check<ErrorResponse>},
    {"TitleData", &check<TitleData>},
    {"CatalogItems", &check<std::vector<CatalogItem>>},
    {"PlayerStateResponse", &check<PlayerStateResponse>},
    {"PlayerCreatedResponse", &check<PlayerCreatedResponse>},
    {"PlayerState", &check<PlayerState>},
    {"PlayerStates", &check<std::vector<PlayerState>>},
    {"Followees", &check<std::vector<FolloweeData>>},
    {"LeaderboardTimeframeSet", &check<LeaderboardTimeframeSet>},
    {"LeaderboardEntries", &check<std::vector<LeaderboardEntry>>},
    {"TalerisToken", &check<TalerisToken>},
    {"Wearables", &check<std::vector<TalerisWearablesResponseItem>>},
    {"Tokens", &check<CredentialStore::Tokens>},
    {"Raw", &check<json::Raw>},
};

}  // namespace

// The first byte picks the record type (seeds are written for one type each); the rest is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Target& target = TARGETS[data[0] % std::size(TARGETS)];
  target.check(target.name, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  return 0;
}
