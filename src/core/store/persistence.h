#pragma once
// The local data file: one JSON record, written whole (indented, absent values left out) and read
// whole. Saving replaces the file atomically, so a crash or a full disk keeps the previous content;
// the folders it has to create are private to the user (mode 0700).
// File problems are logged and swallowed: a failed save leaves the old file, a failed load gives
// absent (and a damaged file is kept aside as "<file>.<UTC time>.corrupt" before anything replaces it).
//
// The text is made on the calling thread; the write itself, flush to disk included, runs on the
// store's writer thread (BackgroundWriter). Whatever reads, deletes or empties the file first
// waits for the writes handed over, so it sees the latest text as if it had been written at once.
//
// For `CorvaneData` the players' session tokens go to a CredentialStore next to the file and never
// into it; loading puts them back on the players. A plain "sessionToken" in an older file is taken
// into memory and moves to the credential store at the next save.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/corvane_config.h"
#include "core/store/corvane_data.h"
#include "core/store/credential_store.h"
#include "core/store/file_io.h"
#include "engine/json/json.h"
#include "engine/main_loop.h"

namespace corvane {

class Persistence {
 public:
  // The file is the app's persistent data folder joined with config.dataFile (a rooted dataFile
  // stands alone). Throws std::invalid_argument when dataFile is absent or names no file.
  explicit Persistence(const PersistenceConfig& config, FileSystem& files = FileSystem::system());
  // Waits for the writes still under way (see settle()).
  ~Persistence();
  Persistence(const Persistence&) = delete;
  Persistence& operator=(const Persistence&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes the record and waits for it: on return the file holds it, or its previous content and
  // the log says why.
  void save(const CorvaneData& data);
  // Makes the record's text and hands it to the writer thread; returns without waiting for the
  // disk. A failure is logged on this thread as save() logs it: at a main-loop turn after the write
  // (step 8), or by whatever waits for the file. Without a running engine it is save().
  void saveInBackground(const CorvaneData& data);
  // Waits for the writes handed over (for at most WRITE_WAIT, with a warning past that) and reports
  // their outcomes.
  void settle();
  std::optional<CorvaneData> load();

  template <class T>
  void save(const T& record) {
    if constexpr (std::is_same_v<T, CorvaneData>) {
      save(static_cast<const CorvaneData&>(record));
    } else {
      prepareFolder();
      hand(json::writeIndented(record));
      settle();
    }
  }

  template <class T>
  std::optional<T> load() {
    if constexpr (std::is_same_v<T, CorvaneData>) {
      return load();
    } else {
      std::size_t start = 0;
      auto text = readText(start);
      if (!text) return std::nullopt;
      try {
        return json::readInPlace<T>(*text, start);
      } catch (const json::ReadError& e) {
        rejectFile(e.what());
        return std::nullopt;
      }
    }
  }

  // Deletes the file, and the session tokens saved with it.
  void deleteFile();
  // Leaves an empty file, which loads as absent.
  void reset();

  // Carries a player's stored token over when the backend replaces its temporary id. Saving does
  // the same from the roster, so this is needed only for a token that is not held in memory; call
  // it once the roster holds newId, as a save keeps only the tokens of ids in the roster.
  void moveToken(std::string_view oldId, std::string_view newId);

  CredentialStore& credentials() { return credentials_; }

  // How long a read, a stop or the end of this object waits for a write still under way.
  static constexpr std::chrono::milliseconds WRITE_WAIT{10000};

 private:
  void prepareFolder();
  // Makes the text of `data` and stores the tokens it needs; returns the tokens to keep once the
  // text is on disk.
  std::string textOf(const CorvaneData& data, CredentialStore::Tokens& keep);
  uint64_t hand(std::string text);
  // Makes the record's text and hands it over; false when no text could be made (logged).
  bool handRecord(const CorvaneData& data);
  void watchFromLoop();
  // Logs the failures among the finished writes, and drops the tokens the latest written text no
  // longer needs. Returns whether nothing is left to write.
  bool reportFinishedWrites();
  void logSaveError(std::string_view cause) const;
  // The file's text, and in start where its JSON begins (after a byte order mark).
  std::optional<std::string> readText(std::size_t& start);
  void rejectFile(std::string_view message);

  std::filesystem::path path_;
  FileSystem& files_;
  CredentialStore credentials_;
  bool sweptLeftovers_ = false;
  bool handed_ = false;
  std::shared_ptr<BackgroundWriter::Mailbox> mailbox_ = std::make_shared<BackgroundWriter::Mailbox>();
  // The tokens to keep once the text of `ticket` is on disk.
  struct TokensAfterWrite {
    uint64_t ticket = 0;
    CredentialStore::Tokens tokens;
  };
  std::optional<TokensAfterWrite> tokensAfterWrite_;
  // What the main loop's watch holds: it outlives this object, which it must then leave alone.
  std::shared_ptr<Persistence*> self_ = std::make_shared<Persistence*>(this);
  // The loop whose background watch reports this object's writes, while it has one.
  engine::MainLoop* watchedBy_ = nullptr;
};

}  // namespace corvane
