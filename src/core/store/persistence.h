#pragma once
// The local data file: one JSON record, written whole (indented, absent values left out) and read
// whole. Saving replaces the file atomically, so a crash or a full disk keeps the previous content;
// the folders it has to create are private to the user (mode 0700).
// File problems are logged and swallowed: a failed save leaves the old file, a failed load gives
// absent (and a damaged file is kept aside as "<file>.<UTC time>.corrupt" before anything replaces it).
//
// For `CorvaneData` the players' session tokens go to a CredentialStore next to the file and never
// into it; loading puts them back on the players. A plain "sessionToken" in an older file is taken
// into memory and moves to the credential store at the next save.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/corvane_config.h"
#include "core/store/corvane_data.h"
#include "core/store/credential_store.h"
#include "core/store/file_io.h"
#include "engine/json/json.h"

namespace corvane {

class Persistence {
 public:
  // The file is the app's persistent data folder joined with config.dataFile (a rooted dataFile
  // stands alone). Throws std::invalid_argument when dataFile is absent or names no file.
  explicit Persistence(const PersistenceConfig& config, store::FileSystem& files = store::FileSystem::system());

  const std::filesystem::path& path() const { return path_; }

  void save(const CorvaneData& data);
  std::optional<CorvaneData> load();

  template <class T>
  void save(const T& record) {
    if constexpr (std::is_same_v<T, CorvaneData>) {
      save(static_cast<const CorvaneData&>(record));
    } else {
      prepareFolder();
      writeText(json::writeIndented(record));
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

  store::CredentialStore& credentials() { return credentials_; }

 private:
  void prepareFolder();
  bool writeText(std::string_view text);
  void logSaveError(const std::exception& e) const;
  // The file's text, and in start where its JSON begins (after a byte order mark).
  std::optional<std::string> readText(std::size_t& start);
  void rejectFile(std::string_view message);

  std::filesystem::path path_;
  store::FileSystem& files_;
  store::CredentialStore credentials_;
  bool sweptLeftovers_ = false;
};

}  // namespace corvane
