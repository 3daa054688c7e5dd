#pragma once
// Whole-file reading, and durable whole-file replacement: the new bytes go to a temporary file in
// the same folder, are flushed to disk, and are renamed over the old file, so a crash or a full
// disk leaves either the old content or the new one, never a mix.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::store {

// The calls a durable write makes, with the same contracts as their POSIX namesakes (-1 and errno on
// failure). Tests replace one of them to make a write fail midway.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual long write(int fd, const char* data, std::size_t size);
  virtual int sync(int fd);
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to);

  static FileSystem& system();
};

// Replaces the content of `path` with `bytes`; the file is created with mode 0600. The folder must
// exist. Throws std::system_error (the message names the path and the cause); on failure the old
// file is untouched and the temporary file is removed.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, FileSystem& files = FileSystem::system());

// Removes temporary files that a write of `path` interrupted by a crash left behind.
void removeInterruptedWrites(const std::filesystem::path& path);

// Reads the whole file into `out`; returns 0, or the errno of the failure (ENOENT when missing).
int readWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace corvane::store
