/*
 * Loads sprites and audio clips from files under one root folder, in slices spread over main-loop
 * turns. A load call registers a poller, which resolves the address, gives a FileReader a byte
 * budget each turn, builds the asset from the finished bytes and then settles the state shared
 * with the returned handle. Labels come from a manifest in the root, read on first need and cached
 * until the root changes or a reload is asked for. Load problems are logged once per address.
 */
#include "engine/assets/asset_system.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <tuple>
#include <variant>

#include "engine/assets/media_headers.h"
#include "engine/json/json.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace corvane::engine {

namespace detail {
int64_t nextAssetLoadId() {
  static int64_t last = 0;
  return ++last;
}
}  // namespace detail

// Both entries may be absent: without labels no label is known, and without a placeholder
// placeholderAddress() returns nothing.
struct AssetSystem::Manifest {
  std::optional<std::string> placeholder;
  std::optional<json::OrderedMap<std::vector<std::string>>> labels;
  static constexpr auto jsonFields() {
    return std::make_tuple(json::field("placeholder", &Manifest::placeholder),
                           json::field("labels", &Manifest::labels));
  }
};

namespace {

// Reads one file a slice at a time.
class FileReader {
 public:
  enum class Step { Reading, Done, Failed };

  explicit FileReader(std::filesystem::path path) : path_(std::move(path)) {}

  // Opens the file on the first call, then reads until the file is complete or the budget is used
  // up. The budget is reduced by what was read, so the caller can spend the rest on another file.
  // A reader that returned Failed must not be stepped again: opened_ stays set, and a missing
  // file, with size_ still 0, would then count as Done.
  Step step(std::size_t& budget) {
    if (!opened_) {
      opened_ = true;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(path_, ec)) return fail("no such file");
      size_ = std::filesystem::file_size(path_, ec);
      if (ec) return fail("cannot read its size");
      in_.open(path_, std::ios::binary);
      if (!in_) return fail("cannot open it");
      bytes_.reserve(static_cast<std::size_t>(size_));
    }
    while (bytes_.size() < size_) {
      if (budget == 0) return Step::Reading;
      std::size_t want = std::min<std::size_t>(budget, static_cast<std::size_t>(size_) - bytes_.size());
      std::size_t at = bytes_.size();
      bytes_.resize(at + want);
      in_.read(bytes_.data() + at, static_cast<std::streamsize>(want));
      auto got = static_cast<std::size_t>(in_.gcount());
      // Cuts the buffer back to the bytes that arrived, so bytes_.size() stays the true read
      // position. Fewer than asked for means the file is shorter than when its size was taken.
      bytes_.resize(at + got);
      budget -= got;
      if (got < want) return fail("it ended early");
    }
    return Step::Done;
  }

  float fraction() const {
    // An empty file would divide by zero; it counts as 0 before it is opened and as complete
    // afterwards.
    if (size_ == 0) return opened_ ? 1.0f : 0.0f;
    return static_cast<float>(bytes_.size()) / static_cast<float>(size_);
  }
  const std::string& bytes() const { return bytes_; }
  const std::string& error() const { return error_; }

 private:
  Step fail(std::string why) {
    error_ = std::move(why);
    return Step::Failed;
  }
  std::filesystem::path path_;
  std::ifstream in_;
  bool opened_ = false;
  uint64_t size_ = 0;
  std::string bytes_;
  std::string error_;
};

// Calls step once per turn, in the poll step, until it reports that it is finished.
void pollUntilFinished(std::function<bool()> step) {
  auto& loop = Runtime::current().loop();
  MainLoop* at = &loop;
  // The id is known only once addPoller returns, after the lambda has been made, so the lambda
  // reads it through a shared cell that is filled in then.
  auto hook = std::make_shared<MainLoop::HookId>(0);
  *hook = loop.addPoller([at, hook, step = std::move(step)]() {
    if (step()) at->removePoller(*hook);
  });
}

template <class T>
void finish(typename AssetLoad<T>::State& state, AssetStatus status, std::string error = {}) {
  // Status, progress and error are set before the completion fires, so its actions see the final
  // state. A caller with a result must store it before calling this. Progress reaches 1 on failure
  // as well.
  state.status = status;
  state.progress = 1.0f;
  state.error = std::move(error);
  // Completion actions run inside the main loop's poll step; one that fails must not end the turn.
  try {
    state.completion.setResult();
  } catch (const std::exception& e) {
    log::error(std::string("An asset load's completion action failed: ") + e.what());
  }
}

// The length test comes first because the subtraction would wrap around for a text shorter than
// the suffix.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Gives the sprite, or the reason the header was refused as a string. The sprite carries name,
// address and dimensions, not the file's bytes.
std::variant<SpritePtr, std::string> spriteFrom(const std::string& address, const std::string& bytes) {
  auto header = media::readPng(bytes);
  if (auto* why = std::get_if<std::string>(&header)) return *why;
  const auto& png = std::get<media::PngInfo>(header);
  return std::make_shared<const Sprite>(Sprite{assetNameOf(address), address, png.width, png.height});
}

std::variant<AudioClipPtr, std::string> clipFrom(const std::string& address, const std::string& bytes) {
  auto header = media::readWav(bytes);
  if (auto* why = std::get_if<std::string>(&header)) return *why;
  const auto& wav = std::get<media::WavInfo>(header);
  return std::make_shared<const AudioClip>(
      AudioClip{assetNameOf(address), address, wav.channels, wav.sampleRate, wav.bitsPerSample, wav.frames});
}

// One file, one asset.
template <class P, class Build>
AssetLoad<P> loadOne(const AssetSystem& system, std::string address, std::string_view extension, Build build) {
  // The poller shares ownership of the state, so the load runs on even if the caller drops the
  // handle. The system is held by plain pointer and must outlive the load. Nothing is checked in
  // this call: even a refused address is reported from a later poll.
  auto state = std::make_shared<typename AssetLoad<P>::State>();
  struct Job {
    std::string address;
    std::optional<FileReader> reader;
  };
  auto job = std::make_shared<Job>(Job{std::move(address), std::nullopt});
  const AssetSystem* sys = &system;
  std::string ext(extension);
  pollUntilFinished([state, job, sys, ext, build]() {
    const std::string& address = job->address;
    auto fail = [&](std::string why) {
      // Must come before finish(), which takes the text away.
      sys->warnOnce(address, why);
      finish<P>(*state, AssetStatus::Failed, std::move(why));
    };
    // Happens on the first poll, so a root set between the call and that poll is the one used.
    if (!job->reader) {
      auto file = sys->resolve(address);
      if (!file) {
        fail("Refused asset address \"" + address + "\"");
        return true;
      }
      if (!endsWith(address, ext)) {
        fail("Asset address \"" + address + "\" does not end in " + ext);
        return true;
      }
      job->reader.emplace(*file);
    }
    // Each single load has its own budget per turn. At Normal priority (128 KiB) a 300 KiB file
    // takes three turns: 128, 128 and 44 KiB.
    std::size_t budget = AssetSystem::bytesPerTurn(sys->loadingPriority());
    auto step = job->reader->step(budget);
    // Held below 1 so that only finish() reports full progress; the last bytes may be in while the
    // asset is still to be built.
    state->progress = job->reader->fraction() * 0.99f;
    if (step == FileReader::Step::Reading) return false;
    if (step == FileReader::Step::Failed) {
      fail("No asset at \"" + address + "\": " + job->reader->error());
      return true;
    }
    auto built = build(address, job->reader->bytes());
    if (auto* why = std::get_if<std::string>(&built)) {
      fail("Asset \"" + address + "\" is unreadable: " + *why);
      return true;
    }
    state->result = std::get<P>(std::move(built));
    finish<P>(*state, AssetStatus::Succeeded);
    return true;
  });
  return AssetLoad<P>(state);
}

}  // namespace

// Drops the folders and the last extension: "ui/coin.big.png" gives "coin.big". A leading dot does
// not start an extension, so ".coin" stays whole.
std::string assetNameOf(std::string_view address) {
  auto slash = address.rfind('/');
  std::string_view last = slash == std::string_view::npos ? address : address.substr(slash + 1);
  auto dot = last.rfind('.');
  if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
  return std::string(last);
}

std::vector<std::filesystem::path> AssetSystem::defaultRootCandidates() {
  const char* fromEnvironment = std::getenv("CORVANE_ASSETS_DIR");
  // A folder named on purpose is the only one tried: falling back would hide the mistake.
  if (fromEnvironment && *fromEnvironment) return {std::filesystem::path(fromEnvironment)};
  std::vector<std::filesystem::path> candidates;
  std::error_code ec;
  // This link names the running program on Linux; where it cannot be read, the candidate is left
  // out.
  auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(program.parent_path() / "assets");
#ifdef CORVANE_INSTALLED_ASSETS_DIR
  candidates.emplace_back(CORVANE_INSTALLED_ASSETS_DIR);
#endif
#ifdef CORVANE_SOURCE_ASSETS_DIR
  candidates.emplace_back(CORVANE_SOURCE_ASSETS_DIR);
#endif
  candidates.emplace_back("assets");
  return candidates;
}

bool AssetSystem::rootFound() const {
  std::error_code ec;
  return std::filesystem::is_regular_file(root_ / std::string(MANIFEST_FILE), ec);
}

AssetSystem::AssetSystem() {
  auto candidates = defaultRootCandidates();
  // The list has at least one entry in either case. If no candidate holds a manifest, the first
  // stays the root and rootFound() returns false.
  root_ = candidates.front();
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate / std::string(MANIFEST_FILE), ec)) {
      root_ = candidate;
      break;
    }
  }
}

AssetSystem& AssetSystem::instance() {
  static AssetSystem system;
  return system;
}

void AssetSystem::setRoot(std::filesystem::path root) {
  root_ = std::move(root);
  // The cached manifest and the record of warnings belong to the old root; keeping them would
  // serve its labels and silence warnings about the new one.
  manifest_.reset();
  warned_.clear();
}

void AssetSystem::warnOnce(const std::string& address, const std::string& text) const {
  // The key is the address, not the text, so a second, different problem with the same address
  // stays silent until setRoot() clears the record.
  if (warned_.insert(address).second) log::warning(text);
}

std::size_t AssetSystem::bytesPerTurn(LoadingPriority priority) {
  switch (priority) {
    case LoadingPriority::Low: return 16 * 1024;
    case LoadingPriority::Normal: return 128 * 1024;
    case LoadingPriority::High: return 2 * 1024 * 1024;
  }
  // Reached only for a value outside the enumerators; it is treated as Normal.
  return 128 * 1024;
}

bool AssetSystem::isSafeAddress(std::string_view address) {
  if (address.empty() || address.front() == '/') return false;
  for (char c : address) {
    if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  std::size_t pos = 0;
  // The bound includes the size itself, so a trailing slash yields one last empty segment: "ui/"
  // is refused, as are "/ui" and "ui//a".
  while (pos <= address.size()) {
    std::size_t end = address.find('/', pos);
    if (end == std::string_view::npos) end = address.size();
    std::string_view segment = address.substr(pos, end - pos);
    if (segment.empty() || segment == "." || segment == "..") return false;
    pos = end + 1;
  }
  return true;
}

// Works on the path's text without looking at the disk. A missing file still resolves, and fails
// later when the reader opens it.
std::optional<std::filesystem::path> AssetSystem::resolve(std::string_view address) const {
  if (!isSafeAddress(address)) return std::nullopt;
  auto base = root_.lexically_normal();
  auto file = (base / std::filesystem::path(std::string(address))).lexically_normal();
  // The checks above already keep the path inside; this is the last word on it.
  auto inside = file.lexically_relative(base);
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return file;
}

SpriteLoad AssetSystem::loadSprite(std::string address) {
  return loadOne<SpritePtr>(*this, std::move(address), SPRITE_EXTENSION, spriteFrom);
}

AudioClipLoad AssetSystem::loadAudioClip(std::string address) {
  return loadOne<AudioClipPtr>(*this, std::move(address), AUDIO_EXTENSION, clipFrom);
}

SpriteLabelLoad AssetSystem::loadSpritesWithLabel(std::string label, std::function<void(const SpritePtr&)> onEach) {
  using State = SpriteLabelLoad::State;
  auto state = std::make_shared<State>();
  struct Job {
    std::string label;
    bool known = false;
    std::vector<std::string> addresses;
    std::size_t next = 0;
    std::optional<FileReader> reader;
  };
  auto job = std::make_shared<Job>();
  job->label = std::move(label);
  // The label is looked up during the call, and the poller works on its own copy of the addresses,
  // so a manifest reload does not change a load under way. Addresses without the sprite extension
  // are dropped without a warning.
  job->known = hasLabel(job->label);
  for (auto& address : addressesWithLabel(job->label)) {
    if (endsWith(address, SPRITE_EXTENSION)) job->addresses.push_back(std::move(address));
  }
  AssetSystem* sys = this;
  pollUntilFinished([state, job, sys, onEach = std::move(onEach)]() {
    // Only an unknown label fails the load. A known label with no sprites succeeds with an empty
    // result.
    if (!job->known) {
      std::string why = "No assets carry the label \"" + job->label + "\"";
      sys->warnOnce("label:" + job->label, why);
      finish<std::vector<SpritePtr>>(*state, AssetStatus::Failed, std::move(why));
      return true;
    }
    // One budget serves all files of the turn: two 50 KiB files at Normal priority leave 28 KiB
    // for the third.
    std::size_t budget = AssetSystem::bytesPerTurn(sys->loadingPriority());
    while (job->next < job->addresses.size()) {
      const std::string& address = job->addresses[job->next];
      if (!job->reader) {
        auto file = sys->resolve(address);
        if (!file) {
          sys->warnOnce(address, "Label \"" + job->label + "\" lists the refused address \"" + address + "\"");
          ++job->next;
          continue;
        }
        job->reader.emplace(*file);
      }
      auto step = job->reader->step(budget);
      // The reader is kept, so the next turn continues the same file where this one stopped.
      if (step == FileReader::Step::Reading) break;
      // A bad file is logged and skipped, and the load still ends as Succeeded. The result keeps
      // the list's order but may be shorter than the list.
      if (step == FileReader::Step::Failed) {
        sys->warnOnce(address, "No asset at \"" + address + "\": " + job->reader->error());
      } else if (auto built = spriteFrom(address, job->reader->bytes()); std::holds_alternative<SpritePtr>(built)) {
        auto sprite = std::get<SpritePtr>(built);
        state->result.push_back(sprite);
        if (onEach) {
          try {
            onEach(sprite);
          } catch (const std::exception& e) {
            log::error(std::string("A sprite preload handler failed: ") + e.what());
          }
        }
      } else {
        sys->warnOnce(address, "Asset \"" + address + "\" is unreadable: " + std::get<std::string>(built));
      }
      // Without this reset the next address would be served by the finished reader of this one.
      job->reader.reset();
      ++job->next;
    }
    if (job->next < job->addresses.size()) {
      float current = job->reader ? job->reader->fraction() : 0.0f;
      // Finished files plus the current one's fraction, over the total: one of four done and the
      // second half read gives 1.5 / 4 * 0.99, about 0.37. The total cannot be zero here, since
      // next is below it.
      state->progress = (static_cast<float>(job->next) + current) / static_cast<float>(job->addresses.size()) * 0.99f;
      return false;
    }
    finish<std::vector<SpritePtr>>(*state, AssetStatus::Succeeded);
    return true;
  });
  return SpriteLabelLoad(state);
}

const AssetSystem::Manifest& AssetSystem::manifest() const {
  if (manifest_) return *manifest_;
  // An empty manifest is cached before the file is read, so a missing or unreadable file counts as
  // empty and is not tried again at each query. The returned reference is into this cached object,
  // so it should not be kept across reloadManifest() or setRoot().
  manifest_ = std::make_shared<Manifest>();
  auto path = root_ / std::string(MANIFEST_FILE);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log::warning("No asset manifest at " + path.string());
    return *manifest_;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    *manifest_ = json::read<Manifest>(text.str());
  } catch (const std::exception& e) {
    log::error("The asset manifest " + path.string() + " is unreadable: " + e.what());
  }
  return *manifest_;
}

// Only drops the cache; the next query reads the file. Addresses already warned about stay silent.
void AssetSystem::reloadManifest() { manifest_.reset(); }

// Tells an unknown label from one with an empty list, which addressesWithLabel() returns alike.
bool AssetSystem::hasLabel(std::string_view label) const {
  const auto& m = manifest();
  return m.labels && m.labels->contains(label);
}

std::vector<std::string> AssetSystem::addressesWithLabel(std::string_view label) const {
  const auto& m = manifest();
  if (!m.labels) return {};
  const auto* addresses = m.labels->find(label);
  return addresses ? *addresses : std::vector<std::string>{};
}

std::optional<std::string> AssetSystem::placeholderAddress() const { return manifest().placeholder; }

}  // namespace corvane::engine
