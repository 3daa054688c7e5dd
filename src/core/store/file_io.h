#pragma once
// Whole-file reading, and durable whole-file replacement: the new bytes go to a temporary file in
// the same folder, are flushed to disk, and are renamed over the old file, so a crash or a full
// disk leaves either the old content or the new one, never a mix.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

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

// Replaces the content of `path` with what is appended, once commit() is called; the file is
// created with mode 0600 and the folder must exist. Chunks go to the temporary file as they come and
// the disk is asked to start writing them at once, so the flush in commit() has less left to wait
// for. Throws std::system_error (the message names the path and the cause); on failure, or when
// destroyed without commit(), the old file is untouched and the temporary file is removed.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& path, FileSystem& files = FileSystem::system());
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void append(std::string_view bytes);
  void commit();

 private:
  std::filesystem::path path_;
  FileSystem& files_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  long written_ = 0;
  long handedToDisk_ = 0;
};

// Replaces the content of `path` with `bytes` in one go, as AtomicFileWriter does.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileSystem& files = FileSystem::system());

// The one thread that replaces files in the background, so that the main thread only makes the text.
// Each text handed over is written as writeFileAtomically does; a text for a file whose previous text
// has not started yet takes its place (only the latest text of a file matters). The thread touches
// nothing but the files and what it was handed: whoever handed a text over takes the outcome from
// its Mailbox on its own thread, and reports it there. Started at the first hand-over; at the
// process's exit, what is still to be written is waited for (for a bounded time).
class BackgroundWriter {
 public:
  struct Outcome {
    uint64_t ticket = 0;
    // Empty when the file now holds the text; else what failed (naming the path and the cause).
    std::string error;
  };
  // Where the outcomes of one owner's texts collect; guarded by the writer.
  struct Mailbox {
    std::vector<Outcome> outcomes;
  };

  static BackgroundWriter& instance();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Returns the text's ticket; tickets grow with every hand-over. `files` must outlive the write.
  uint64_t submit(const std::filesystem::path& path, std::string text, std::shared_ptr<Mailbox> mailbox,
                  FileSystem& files = FileSystem::system());
  // Waits until nothing handed over for `path` (for any file: waitForAll) is left to write; false
  // when `bound` passes first.
  bool waitFor(const std::filesystem::path& path, std::chrono::milliseconds bound);
  bool waitForAll(std::chrono::milliseconds bound);
  // The outcomes collected for `mailbox` so far, oldest first; `idle` tells whether anything of
  // `path` is still to be written.
  std::vector<Outcome> take(Mailbox& mailbox, const std::filesystem::path& path, bool& idle);
  // A buffer a finished write has left (its old text still in it, as room) for making the next
  // text; empty when none.
  std::string spareBuffer();

 private:
  BackgroundWriter();
  struct State;
  std::shared_ptr<State> state_;
};

// Creates `folder` and any missing parents with mode 0700 whatever the umask (folders that exist
// already are left as they are). Throws std::system_error naming the folder and the cause.
void createPrivateFolders(const std::filesystem::path& folder);

// Removes temporary files that a write of `path` interrupted by a crash left behind.
void removeInterruptedWrites(const std::filesystem::path& path);

// Reads the whole file into `out`; returns 0, or the errno of the failure (ENOENT when missing).
int readWholeFile(const std::filesystem::path& path, std::string& out);

}  // namespace corvane
