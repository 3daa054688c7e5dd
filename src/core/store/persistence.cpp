#include "core/store/persistence.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::filesystem::path folderOf(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::filesystem::path resolvePath(const PersistenceConfig& config) {
  if (!config.dataFile || config.dataFile->empty())
    throw std::invalid_argument("persistence needs a LOCAL_DATA_FILE name");
  std::filesystem::path path = engine::Runtime::current().platform().persistentDataPath / *config.dataFile;
  if (!path.has_filename())
    throw std::invalid_argument("LOCAL_DATA_FILE names a folder, not a file: " + *config.dataFile);
  return path;
}

// The file must not hold credentials: writing leaves the players' tokens out.
struct WithoutSessionTokens {
  template <class R, class M>
  static constexpr bool leavesOut(M R::*member) {
    if constexpr (std::is_same_v<R, PlayerData> && std::is_same_v<M, decltype(PlayerData::sessionToken)>) {
      return member == &PlayerData::sessionToken;
    } else {
      return false;
    }
  }
};

// A roster entry uses the token of its player id; with several entries for one id the first that
// carries a token wins, as the roster lookups find the first entry.
CredentialStore::Tokens rosterTokens(const CorvaneData& data, const CredentialStore::Tokens& stored) {
  CredentialStore::Tokens tokens;
  if (!data.players) return tokens;
  std::vector<std::string_view> withoutToken;
  for (const auto& player : *data.players) {
    if (!player.state || !player.state->playerId) continue;
    const std::string& id = *player.state->playerId;
    if (player.sessionToken) {
      tokens.insert(id, *player.sessionToken);
    } else {
      withoutToken.push_back(id);
    }
  }
  // A player whose token is not in memory keeps the one on disk.
  for (std::string_view id : withoutToken) {
    if (tokens.contains(id)) continue;
    if (const std::string* token = stored.find(id)) tokens.insert(std::string(id), *token);
  }
  return tokens;
}

std::string utcStamp(int64_t unixMs) {
  std::time_t seconds = static_cast<std::time_t>(unixMs / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

int64_t nowUnixMs() {
  if (engine::Runtime::exists()) return engine::Runtime::current().clock().unixMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Persistence::Persistence(const PersistenceConfig& config, FileSystem& files)
    : path_(resolvePath(config)),
      files_(files),
      credentials_(folderOf(path_) / ".credentials", path_.filename().string(), files) {}

void Persistence::prepareFolder() {
  createPrivateFolders(folderOf(path_));
  if (!sweptLeftovers_) {
    sweptLeftovers_ = true;
    removeInterruptedWrites(path_);
  }
}

Persistence::~Persistence() {
  if (handed_) settle();
}

void Persistence::logSaveError(std::string_view cause) const {
  engine::log::error("error saving data to: " + path_.string());
  engine::log::error("error: " + std::string(cause));
}

std::string Persistence::textOf(const CorvaneData& data, CredentialStore::Tokens& keep) {
  keep = rosterTokens(data, credentials_.tokens());
  // New and changed tokens are stored before the file that needs them, and tokens of players who
  // left are dropped only once the file without them is in place: a crash in between leaves every
  // saved player able to find its token.
  CredentialStore::Tokens both = credentials_.tokens();
  for (const auto& [id, token] : keep) both.set(id, token);
  credentials_.assign(std::move(both));
  // The room a written text has left is used again (its size serves as room, see TextWriter): a
  // text of this size is mostly page faults when made in fresh memory.
  std::string buffer = BackgroundWriter::instance().spareBuffer();
  json::TextWriter writer(json::TextWriter::Form::Indented, buffer);
  json::writeTo<WithoutSessionTokens>(writer, data, true);
  writer.finish();
  return buffer;
}

uint64_t Persistence::hand(std::string text) {
  handed_ = true;
  return BackgroundWriter::instance().submit(path_, std::move(text), mailbox_, files_);
}

bool Persistence::handRecord(const CorvaneData& data) {
  prepareFolder();
  CredentialStore::Tokens keep;
  std::string text;
  try {
    text = textOf(data, keep);
  } catch (const json::ReadError&) {
    throw;
  } catch (const std::exception& e) {
    logSaveError(e.what());
    return false;
  }
  const uint64_t ticket = hand(std::move(text));
  tokensAfterWrite_ = TokensAfterWrite{ticket, std::move(keep)};
  return true;
}

void Persistence::saveInBackground(const CorvaneData& data) {
  if (!handRecord(data)) return;
  if (engine::Runtime::exists()) {
    watchFromLoop();
  } else {
    settle();
  }
}

void Persistence::save(const CorvaneData& data) {
  if (handRecord(data)) settle();
}

void Persistence::watchFromLoop() {
  engine::MainLoop& loop = engine::Runtime::current().loop();
  if (watchedBy_ == &loop) return;
  watchedBy_ = &loop;
  loop.addBackgroundWatch([weak = std::weak_ptr<Persistence*>(self_), &loop](bool finish) {
    auto held = weak.lock();
    if (!held) return true;
    Persistence& store = **held;
    if (finish) {
      store.settle();
    } else if (!store.reportFinishedWrites()) {
      return false;
    }
    if (store.watchedBy_ == &loop) store.watchedBy_ = nullptr;
    return true;
  });
}

void Persistence::settle() {
  if (!BackgroundWriter::instance().waitFor(path_, WRITE_WAIT)) {
    engine::log::warning("saving data to " + path_.string() + " did not finish within " +
                         std::to_string(WRITE_WAIT.count()) + " ms; the file is left to the writer");
  }
  reportFinishedWrites();
}

bool Persistence::reportFinishedWrites() {
  bool idle = false;
  auto outcomes = BackgroundWriter::instance().take(*mailbox_, path_, idle);
  for (auto& outcome : outcomes) {
    const bool latest = tokensAfterWrite_ && tokensAfterWrite_->ticket == outcome.ticket;
    if (!outcome.error.empty()) {
      logSaveError(outcome.error);
    } else if (latest) {
      credentials_.assign(std::move(tokensAfterWrite_->tokens));
    }
    if (latest) tokensAfterWrite_.reset();
  }
  return idle;
}

std::optional<CorvaneData> Persistence::load() {
  std::size_t start = 0;
  auto text = readText(start);
  if (!text) return std::nullopt;
  std::optional<CorvaneData> data;
  try {
    data = json::readInPlace<CorvaneData>(*text, start);
  } catch (const json::ReadError& e) {
    rejectFile(e.what());
    return std::nullopt;
  }
  if (data->players) {
    for (auto& player : *data->players) {
      // A plain token from an older file stays until the next save moves it.
      if (player.sessionToken || !player.state || !player.state->playerId) continue;
      player.sessionToken = credentials_.token(*player.state->playerId);
    }
  }
  return data;
}

std::optional<std::string> Persistence::readText(std::size_t& start) {
  settle();
  std::error_code ec;
  if (!std::filesystem::is_directory(folderOf(path_), ec)) {
    engine::log::warning("Save file not found in " + path_.string());
    return std::nullopt;
  }
  std::string text;
  if (int cause = readWholeFile(path_, text)) {
    // No file yet is every first launch, not a fault: it is noted, not warned about.
    auto note = cause == ENOENT ? engine::log::info : engine::log::warning;
    note("error loading data");
    note("error: cannot read " + path_.string() + ": " + std::strerror(cause));
    return std::nullopt;
  }
  start = std::string_view(text).starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
  // Truncating leaves an empty file on purpose: that is no data, not damage.
  if (text.find_first_not_of(" \t\r\n", start) == std::string::npos) return std::nullopt;
  return text;
}

void Persistence::rejectFile(std::string_view message) {
  engine::log::warning("error loading data");
  engine::log::warning("error: " + std::string(message));
  std::string base = path_.string() + "." + utcStamp(nowUnixMs());
  std::filesystem::path aside = base + ".corrupt";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(aside, ec); ++n) aside = base + "-" + std::to_string(n) + ".corrupt";
  std::filesystem::rename(path_, aside, ec);
  if (ec) {
    engine::log::warning("could not keep the damaged save file: " + ec.message());
  } else {
    engine::log::warning("damaged save file kept as " + aside.string());
  }
}

void Persistence::deleteFile() {
  // A write still under way would bring the file back.
  settle();
  std::error_code ec;
  if (!std::filesystem::is_directory(folderOf(path_), ec)) return;
  std::filesystem::remove(path_, ec);
  if (ec) {
    engine::log::info("error deleting file");
    engine::log::warning("error: " + ec.message());
    return;
  }
  credentials_.clear();
}

void Persistence::reset() {
  settle();
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec)) {
    engine::log::warning("Save file not found in " + path_.string());
    return;
  }
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  if (!out) {
    int cause = errno;
    engine::log::error("error saving data to: " + path_.string());
    engine::log::error("error: cannot truncate " + path_.string() + ": " + std::strerror(cause));
  }
}

void Persistence::moveToken(std::string_view oldId, std::string_view newId) { credentials_.moveToken(oldId, newId); }

}  // namespace corvane
