#pragma once
// Players' session tokens, kept out of the data file: one encrypted file (XSalsa20-Poly1305) of
// player id -> token in a folder of mode 0700, its key in a separate file of mode 0600 created on
// first use. The files are read at first use. A damaged or unreadable key or token file is reported
// as a warning and the store starts empty; tokens and the key never reach a log or an error text.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/file_io.h"
#include "engine/json/ordered_map.h"

namespace corvane {

class CredentialStore {
 public:
  using Tokens = json::OrderedMap<std::string>;

  // Keeps its files in `folder` (created with mode 0700 when first written), named after `name`.
  CredentialStore(std::filesystem::path folder, std::string name, FileSystem& files = FileSystem::system());
  ~CredentialStore();
  CredentialStore(const CredentialStore&) = delete;
  CredentialStore& operator=(const CredentialStore&) = delete;

  std::optional<std::string> token(std::string_view playerId);
  const Tokens& tokens();

  // Each change is written at once; a failed write is logged and leaves the store as it was.
  // Return whether the store on disk now holds the change.
  bool setToken(std::string_view playerId, std::string_view token);
  bool removeToken(std::string_view playerId);
  // Moves the token of oldId to newId (replacing any token newId had); nothing when oldId has none.
  bool moveToken(std::string_view oldId, std::string_view newId);
  // Makes the store hold exactly `tokens`; writes only when that changes anything.
  bool assign(Tokens tokens);
  // Removes the token file (the key stays for later use).
  void clear();

  const std::filesystem::path& tokenFile() const { return tokenFile_; }
  const std::filesystem::path& keyFile() const { return keyFile_; }

 private:
  void open();
  bool readKey();
  void ensureKey();
  bool write(const Tokens& tokens);

  std::filesystem::path folder_;
  std::filesystem::path tokenFile_;
  std::filesystem::path keyFile_;
  FileSystem& files_;
  bool opened_ = false;
  bool usable_ = false;
  bool haveKey_ = false;
  std::array<unsigned char, 32> key_{};
  Tokens tokens_;
};

}  // namespace corvane
