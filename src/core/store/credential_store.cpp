/*
 * Keeps session tokens by player id in memory and in one encrypted file, with the key in a second
 * file beside it. The first access loads both through open(). Changes build a modified copy of the
 * token map and pass it to assign(), which writes the whole file and then swaps the copy in, so a
 * failed write leaves the map in memory as it was. Buffers that held tokens are zeroed after use.
 */
#include "core/store/credential_store.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/json/json.h"
#include "engine/log.h"

namespace corvane {
namespace {

constexpr std::string_view MAGIC = "CVT1";
// The nonce follows the magic in clear, giving 4 + 24 = 28 bytes before the sealed part.
constexpr std::size_t HEADER_SIZE = MAGIC.size() + crypto_secretbox_NONCEBYTES;

void wipe(std::string& text) {
  if (!text.empty()) sodium_memzero(text.data(), text.size());
}

// Zeroes the token values only; the player ids and the map's entries stay.
void wipe(CredentialStore::Tokens& tokens) {
  for (auto& [id, token] : tokens) wipe(token);
}

void warnDropped(std::string_view why) {
  engine::log::warning("session token store: " + std::string(why) + "; stored tokens are dropped");
}

// Missing is normal before the first save and passes without a warning; Failed comes with an error
// text.
enum class ReadResult { Ok, Missing, Failed };

// Reads a whole file; the error text names the path and the cause, never the content.
ReadResult readFile(const std::filesystem::path& path, std::string& out, std::string& error) {
  int cause = readWholeFile(path, out);
  if (cause == 0) return ReadResult::Ok;
  if (cause == ENOENT) return ReadResult::Missing;
  error = "cannot read " + path.string() + ": " + std::strerror(cause);
  return ReadResult::Failed;
}

// Only the owner may read what protects the tokens, even if someone widened the modes meanwhile.
void restrictMode(const std::filesystem::path& path, mode_t mode) {
  struct stat st {};
  // The mask removes the file type bits, so a regular file with st_mode 0100600 equals 0600 and
  // needs no chmod.
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 07777) != mode) ::chmod(path.c_str(), mode);
}

}  // namespace

// The two paths are built from folder_, so the class must declare folder_ before them.
CredentialStore::CredentialStore(std::filesystem::path folder, std::string name, FileSystem& files)
    : folder_(std::move(folder)),
      tokenFile_(folder_ / (name + ".tokens")),
      keyFile_(folder_ / (name + ".key")),
      files_(files) {}

CredentialStore::~CredentialStore() {
  sodium_memzero(key_.data(), key_.size());
  wipe(tokens_);
}

std::optional<std::string> CredentialStore::token(std::string_view playerId) {
  open();
  if (const std::string* found = tokens_.find(playerId)) return *found;
  return std::nullopt;
}

// The reference is to the live map, so later changes and clear() show through it.
const CredentialStore::Tokens& CredentialStore::tokens() {
  open();
  return tokens_;
}

// Runs once: opened_ is set before anything can fail, so a failed load is not retried by later
// calls. Each early return after that leaves tokens_ empty.
void CredentialStore::open() {
  if (opened_) return;
  opened_ = true;
  if (sodium_init() < 0) {
    engine::log::warning("session token store: the crypto library is unavailable; tokens are kept in memory only");
    return;
  }
  usable_ = true;
  std::error_code ec;
  if (std::filesystem::exists(keyFile_, ec)) {
    if (!readKey()) return;
  }
  std::string sealed;
  std::string error;
  switch (readFile(tokenFile_, sealed, error)) {
    case ReadResult::Missing: return;
    case ReadResult::Failed: warnDropped(error); return;
    case ReadResult::Ok: break;
  }
  // Without the key the sealed file is useless, but it stays on disk until the next successful
  // write replaces it.
  if (!haveKey_) {
    warnDropped("the key file is missing or damaged");
    return;
  }
  // The shortest valid file is 28 + 16 = 44 bytes, which leaves no plaintext. The check also keeps
  // the subtractions below from wrapping around.
  if (sealed.size() < HEADER_SIZE + crypto_secretbox_MACBYTES ||
      std::string_view(sealed).substr(0, MAGIC.size()) != MAGIC) {
    warnDropped("the token file is damaged");
    return;
  }
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + MAGIC.size());
  const auto* cipher = reinterpret_cast<const unsigned char*>(sealed.data() + HEADER_SIZE);
  const std::size_t cipherSize = sealed.size() - HEADER_SIZE;
  std::string plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
  // Checks the authentication tag as well as decrypting, so changed bytes and a wrong key both end
  // here.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherSize, nonce,
                                 key_.data()) != 0) {
    warnDropped("the token file is damaged or was sealed with another key");
    return;
  }
  try {
    tokens_ = json::read<Tokens>(plain);
  } catch (const json::ReadError&) {
    warnDropped("the token file is damaged");
  }
  wipe(plain);
}

// False when the key exists but cannot be read: then nothing is written, so a key that becomes
// readable again still opens the tokens sealed with it.
bool CredentialStore::readKey() {
  std::string bytes;
  std::string error;
  if (readFile(keyFile_, bytes, error) == ReadResult::Failed) {
    engine::log::warning("session token store: " + error + "; tokens are kept in memory only");
    usable_ = false;
    return false;
  }
  // A key of any other length leaves haveKey_ false while the store stays usable, so the next
  // write makes a new key.
  if (bytes.size() == key_.size()) {
    std::memcpy(key_.data(), bytes.data(), key_.size());
    haveKey_ = true;
    restrictMode(keyFile_, 0600);
  }
  wipe(bytes);
  return true;
}

// The key reaches the disk before any token is sealed with it; otherwise a token file could exist
// that no stored key opens. If saving it throws, haveKey_ stays false and the next write draws
// another.
void CredentialStore::ensureKey() {
  if (haveKey_) return;
  randombytes_buf(key_.data(), key_.size());
  writeFileAtomically(keyFile_, std::string_view(reinterpret_cast<const char*>(key_.data()), key_.size()), files_);
  haveKey_ = true;
}

bool CredentialStore::write(const Tokens& tokens) {
  if (!usable_) return false;
  std::string plain;
  try {
    createPrivateFolders(folder_);
    restrictMode(folder_, 0700);
    ensureKey();
    plain = json::writeCompact(tokens);
    // For 100 bytes of JSON this is 28 + 16 + 100 = 144 bytes.
    std::string sealed(HEADER_SIZE + crypto_secretbox_MACBYTES + plain.size(), '\0');
    std::memcpy(sealed.data(), MAGIC.data(), MAGIC.size());
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + MAGIC.size());
    // A fresh nonce for each write, because secretbox loses its secrecy when a nonce repeats under
    // one key.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data() + HEADER_SIZE),
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key_.data());
    wipe(plain);
    writeFileAtomically(tokenFile_, sealed, files_);
    return true;
  } catch (const std::exception& e) {
    wipe(plain);
    // File errors name paths and causes only.
    engine::log::error(std::string("error saving session tokens: ") + e.what());
    return false;
  }
}

bool CredentialStore::setToken(std::string_view playerId, std::string_view token) {
  open();
  Tokens next = tokens_;
  next.set(std::string(playerId), std::string(token));
  return assign(std::move(next));
}

bool CredentialStore::removeToken(std::string_view playerId) {
  open();
  // An unknown id counts as removed, and the file is not rewritten.
  if (!tokens_.contains(playerId)) return true;
  Tokens next = tokens_;
  next.erase(playerId);
  return assign(std::move(next));
}

// Erase and set go into one copy and one write, so the file on disk does not show the token under
// both ids or under neither.
bool CredentialStore::moveToken(std::string_view oldId, std::string_view newId) {
  open();
  const std::string* token = tokens_.find(oldId);
  if (!token || oldId == newId) return true;
  Tokens next = tokens_;
  std::string moved = *token;
  next.erase(oldId);
  next.set(std::string(newId), std::move(moved));
  return assign(std::move(next));
}

// Takes ownership of the new map. An equal map succeeds without touching the disk.
bool CredentialStore::assign(Tokens tokens) {
  open();
  if (tokens == tokens_) {
    wipe(tokens);
    return true;
  }
  bool written = write(tokens);
  if (written) std::swap(tokens_, tokens);
  // After the swap this holds the replaced tokens, after a failed write the rejected ones; either
  // way they are zeroed.
  wipe(tokens);
  return written;
}

// The file goes first, and if that fails memory keeps its tokens to match it. A file that is
// already absent is no error. The key file stays for later writes.
void CredentialStore::clear() {
  open();
  std::error_code ec;
  std::filesystem::remove(tokenFile_, ec);
  if (ec) {
    engine::log::error("error deleting session tokens: " + ec.message());
    return;
  }
  wipe(tokens_);
  tokens_.clear();
}

}  // namespace corvane
