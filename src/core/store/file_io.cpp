#include "core/store/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace corvane {

long FileSystem::write(int fd, const char* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

int FileSystem::sync(int fd) { return ::fsync(fd); }

int FileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::rename(from.c_str(), to.c_str());
}

FileSystem& FileSystem::system() {
  static FileSystem files;
  return files;
}

namespace {

// What json::readInPlace adds past a text's end, with some to spare.
constexpr std::size_t READER_PADDING = 64;

[[noreturn]] void failWith(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

std::filesystem::path folderOf(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string temporaryPrefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".tmp-"; }

void writeAll(FileSystem& files, int fd, const std::filesystem::path& path, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    long written = files.write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      failWith(errno, "cannot write " + path.string());
    }
    if (written == 0) failWith(ENOSPC, "cannot write " + path.string());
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

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& path, FileSystem& files) : path_(path), files_(files) {
  std::string name = (folderOf(path_) / (temporaryPrefix(path_) + "XXXXXX")).string();
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) failWith(errno, "cannot create a temporary file next to " + path_.string());
  temporary_ = name;
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void AtomicFileWriter::append(std::string_view bytes) {
  writeAll(files_, fd_, temporary_, bytes);
  written_ += static_cast<long>(bytes.size());
#if defined(__linux__)
  // Only a head start for the flush in commit(), which is what makes the bytes durable; a file
  // system that cannot do this loses nothing.
  if (::sync_file_range(fd_, handedToDisk_, written_ - handedToDisk_, SYNC_FILE_RANGE_WRITE) == 0)
    handedToDisk_ = written_;
#endif
}

void AtomicFileWriter::commit() {
  if (files_.sync(fd_) != 0) failWith(errno, "cannot flush " + temporary_.string() + " to disk");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) failWith(errno, "cannot write " + temporary_.string());
  if (files_.rename(temporary_, path_) != 0) failWith(errno, "cannot replace " + path_.string());
  temporary_.clear();
  syncFolder(files_, folderOf(path_));
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, FileSystem& files) {
  AtomicFileWriter file(path, files);
  file.append(bytes);
  file.commit();
}

namespace {
// Large enough that a write call costs little, small enough that the disk starts on the first part
// while the rest is still being handed to the kernel.
constexpr std::size_t WRITE_CHUNK_SIZE = 512 * 1024;
// How long the end of the process waits for a write still under way.
constexpr std::chrono::seconds EXIT_WAIT{10};
}  // namespace

struct BackgroundWriter::State {
  struct Job {
    std::filesystem::path path;
    std::string text;
    uint64_t ticket = 0;
    std::shared_ptr<Mailbox> mailbox;
    FileSystem* files = nullptr;
  };

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> queue;  // at most one job per path
  std::optional<std::filesystem::path> writing;
  std::string spare;
  uint64_t lastTicket = 0;
  bool started = false;

  bool busyWith(const std::filesystem::path& path) const {
    if (writing && *writing == path) return true;
    for (const auto& job : queue) {
      if (job.path == path) return true;
    }
    return false;
  }

  static void run(const std::shared_ptr<State>& self) {
    std::unique_lock lock(self->mutex);
    for (;;) {
      // Never asked to stop: the thread waits here while the process ends.
      self->changed.wait(lock, [&] { return !self->queue.empty(); });
      Job job = std::move(self->queue.front());
      self->queue.pop_front();
      self->writing = job.path;
      lock.unlock();
      std::string error;
      try {
        AtomicFileWriter file(job.path, *job.files);
        const std::string_view text = job.text;
        for (std::size_t at = 0; at < text.size(); at += WRITE_CHUNK_SIZE)
          file.append(text.substr(at, WRITE_CHUNK_SIZE));
        file.commit();
      } catch (const std::exception& e) {
        error = e.what();
        if (error.empty()) error = "cannot write " + job.path.string();
      } catch (...) {
        error = "cannot write " + job.path.string();
      }
      lock.lock();
      self->writing.reset();
      job.mailbox->outcomes.push_back(Outcome{job.ticket, std::move(error)});
      // Left at its size: its bytes are overwritten by the next text, which then has the room
      // without filling it first.
      if (job.text.capacity() > self->spare.capacity()) self->spare = std::move(job.text);
      self->changed.notify_all();
    }
  }
};

BackgroundWriter::BackgroundWriter() : state_(std::make_shared<State>()) {}

BackgroundWriter& BackgroundWriter::instance() {
  // The system's calls are made first, so that they outlive what uses them at the process's end.
  FileSystem::system();
  // Never destroyed: owners of texts may still ask about them while the process ends. What is
  // still being written then is waited for by an exit handler.
  static BackgroundWriter* writer = new BackgroundWriter;
  return *writer;
}

bool BackgroundWriter::waitForAll(std::chrono::milliseconds bound) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, bound, [&] { return state_->queue.empty() && !state_->writing; });
}

namespace {
// A write under way past the wait is cut off by the end of the process; the file keeps its
// previous content then.
void waitAtExit() { BackgroundWriter::instance().waitForAll(EXIT_WAIT); }
}  // namespace

uint64_t BackgroundWriter::submit(const std::filesystem::path& path, std::string text, std::shared_ptr<Mailbox> mailbox,
                                  FileSystem& files) {
  std::unique_lock lock(state_->mutex);
  const uint64_t ticket = ++state_->lastTicket;
  State::Job job{path, std::move(text), ticket, std::move(mailbox), &files};
  bool replaced = false;
  for (auto& queued : state_->queue) {
    if (queued.path == path) {
      // The text it replaces leaves its buffer for a later one.
      if (queued.text.capacity() > state_->spare.capacity()) state_->spare = std::move(queued.text);
      queued = std::move(job);
      replaced = true;
      break;
    }
  }
  if (!replaced) state_->queue.push_back(std::move(job));
  if (!state_->started) {
    state_->started = true;
    std::thread([state = state_] { State::run(state); }).detach();
    std::atexit(waitAtExit);
  }
  state_->changed.notify_all();
  return ticket;
}

bool BackgroundWriter::waitFor(const std::filesystem::path& path, std::chrono::milliseconds bound) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, bound, [&] { return !state_->busyWith(path); });
}

std::vector<BackgroundWriter::Outcome> BackgroundWriter::take(Mailbox& mailbox, const std::filesystem::path& path,
                                                              bool& idle) {
  std::lock_guard lock(state_->mutex);
  idle = !state_->busyWith(path);
  return std::exchange(mailbox.outcomes, {});
}

std::string BackgroundWriter::spareBuffer() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->spare, {});
}

void createPrivateFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) failWith(ENOTDIR, "cannot create the folder " + folder.string());
    return;
  }
  const auto parent = folder.parent_path();
  if (parent != folder) createPrivateFolders(parent);
  if (::mkdir(folder.c_str(), 0700) != 0) {
    if (errno == EEXIST) return;  // made meanwhile by someone else: theirs to set up
    failWith(errno, "cannot create the folder " + folder.string());
  }
  // mkdir takes away what the umask says; a umask such as 0277 must not leave the folder unusable.
  if (::chmod(folder.c_str(), 0700) != 0) failWith(errno, "cannot make the folder " + folder.string() + " private");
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
  // One allocation of the size the file has now, with room for a reader's padding; a file that
  // grows meanwhile is read to its end.
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
  out.reserve(capacity + READER_PADDING);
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

}  // namespace corvane
