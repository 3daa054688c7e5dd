#include "core/store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace corvane::store {

long FileSystem::write(int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }

int FileSystem::sync(int fd) { return ::fsync(fd); }

int FileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

FileSystem& FileSystem::system() {
  static FileSystem files;
  return files;
}

namespace {

[[noreturn]] void failWith(int error, const std::string& what) { throw std::system_error(error, std::generic_category(), what); }

std::filesystem::path folderOf(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Closes the descriptor and removes the temporary file unless the rename has taken it over.
std::string temporaryPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target) {
    std::string name = (folderOf(target) / (temporaryPrefix(target) + "XXXXXX")).string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) failWith(errno, "cannot create a temporary file next to " + target.string());
    path_ = name;
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  void close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failWith(errno, "cannot write " + path_.string());
  }
  void keep() { path_.clear(); }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

void writeAll(FileSystem& files, const TemporaryFile& file, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    long written = files.write(file.fd(), data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      failWith(errno, "cannot write " + file.path().string());
    }
    if (written == 0) failWith(ENOSPC, "cannot write " + file.path().string());
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

// Makes the rename itself durable. Best effort: once the rename is done the new content is in place,
// and some file systems cannot sync a folder at all.
void syncFolder(FileSystem& files, const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  files.sync(fd);
  ::close(fd);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, FileSystem& files) {
  TemporaryFile file(path);
  writeAll(files, file, bytes);
  if (files.sync(file.fd()) != 0) failWith(errno, "cannot flush " + file.path().string() + " to disk");
  file.close();
  if (files.rename(file.path(), path) != 0) failWith(errno, "cannot replace " + path.string());
  file.keep();
  syncFolder(files, folderOf(path));
}

void removeInterruptedWrites(const std::filesystem::path& path) {
  const std::string prefix = temporaryPrefix(path);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folderOf(path), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The random part has exactly six characters; anything else is not ours.
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

int readWholeFile(const std::filesystem::path& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int cause = errno;
    ::close(fd);
    return cause;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  out.clear();
  // One allocation of the size the file has now; a file that grows meanwhile is read to its end.
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
  out.resize(capacity);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    ssize_t got = ::read(fd, out.data() + used, out.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      int cause = errno;
      ::close(fd);
      out.clear();
      return cause;
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  ::close(fd);
  out.resize(used);
  return 0;
}

}  // namespace corvane::store
