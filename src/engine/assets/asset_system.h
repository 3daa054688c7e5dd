#pragma once
// Assets addressed by path under one assets folder: sprites are PNG files, sound clips WAV files
// ("Art/Sprites/Launchers/launcherGeneral.png"). Loads are asynchronous without threads: each
// running load reads a slice of its file when the main loop polls (step 2 of a turn), so a load
// always finishes in a later turn than the one that started it, never inside the starting call.
// Labels group addresses; they come from the folder's manifest.json:
//   {"placeholder": "Art/Sprites/Placeholder.png", "labels": {"Avatars": ["Art/...png", ...]}}
// An address is a key, not a path: rooted names, "." and ".." segments, backslashes and empty
// segments are refused, so nothing outside the folder is ever opened.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/task.h"

namespace corvane::engine {

namespace detail {
int64_t nextAssetLoadId();
}

// A running or finished load. Copies share one load.
template <class T>
class AssetLoad {
 public:
  struct State {
    int64_t id = detail::nextAssetLoadId();
    AssetStatus status = AssetStatus::None;
    float progress = 0.0f;
    std::string error;
    T result{};
    CompletionSource<void> completion;
  };

  AssetLoad() = default;
  explicit AssetLoad(std::shared_ptr<State> state) : state_(std::move(state)) {}

  bool valid() const { return state_ != nullptr; }
  bool isDone() const { return state_ && state_->status != AssetStatus::None; }
  AssetStatus status() const { return state_ ? state_->status : AssetStatus::Failed; }
  bool succeeded() const { return status() == AssetStatus::Succeeded; }
  // 0 to 1; 1 once finished, whichever way.
  float percentComplete() const { return state_ ? state_->progress : 0.0f; }
  const std::string& error() const {
    static const std::string none;
    return state_ ? state_->error : none;
  }
  const T& result() const {
    static const T empty{};
    return state_ ? state_->result : empty;
  }
  // An id that no other load of this process has; what loading screens count.
  int64_t id() const { return state_ ? state_->id : 0; }

  // Completes when the load has finished; never fails (a failed load is read from status()).
  Task<void> completion() const { return state_->completion.task(); }
  // Runs action once the load has finished: at once when it already has.
  // The action holds the load weakly: the load's own completion keeps the action, so a strong
  // hold would keep both alive for good when the load never finishes (the runtime stops first).
  // Finishing runs the action at once, while the running load still holds its state.
  void then(std::function<void(const AssetLoad&)> action) const {
    std::weak_ptr<State> weak = state_;
    completion().then([weak, action = std::move(action)](const Task<void>&) {
      if (auto state = weak.lock()) action(AssetLoad(std::move(state)));
    });
  }

  State& state() const { return *state_; }

 private:
  std::shared_ptr<State> state_;
};

using SpritePtr = std::shared_ptr<const Sprite>;
using AudioClipPtr = std::shared_ptr<const AudioClip>;
using SpriteLoad = AssetLoad<SpritePtr>;
using AudioClipLoad = AssetLoad<AudioClipPtr>;
using SpriteLabelLoad = AssetLoad<std::vector<SpritePtr>>;

class AssetSystem {
 public:
  static constexpr std::string_view MANIFEST_FILE = "manifest.json";
  static constexpr std::string_view SPRITE_EXTENSION = ".png";
  static constexpr std::string_view AUDIO_EXTENSION = ".wav";

  // The process's asset system. Its folder starts as the first of defaultRootCandidates() that
  // holds a manifest; when none does, as the first candidate, and rootFound() tells.
  static AssetSystem& instance();
  // Where the art is looked for, in order: $CORVANE_ASSETS_DIR alone when it is set; otherwise
  // "assets" beside the running program, the installed data folder, the source tree the module was
  // built from, and "assets" in the current folder.
  static std::vector<std::filesystem::path> defaultRootCandidates();
  // Whether the folder holds the asset manifest.
  bool rootFound() const;

  void setRoot(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }

  void setLoadingPriority(LoadingPriority priority) { priority_ = priority; }
  LoadingPriority loadingPriority() const { return priority_; }
  static std::size_t bytesPerTurn(LoadingPriority priority);

  static bool isSafeAddress(std::string_view address);
  // The file an address names under the folder; none for a refused address.
  std::optional<std::filesystem::path> resolve(std::string_view address) const;

  SpriteLoad loadSprite(std::string address);
  AudioClipLoad loadAudioClip(std::string address);
  // Every sprite the manifest lists under the label, in manifest order; onEach sees each one as it
  // arrives. A listed file that is missing or no PNG is skipped with a warning; an unknown label
  // fails the load.
  SpriteLabelLoad loadSpritesWithLabel(std::string label, std::function<void(const SpritePtr&)> onEach = {});

  bool hasLabel(std::string_view label) const;
  std::vector<std::string> addressesWithLabel(std::string_view label) const;
  std::optional<std::string> placeholderAddress() const;
  // Reads manifest.json again (it is otherwise read once, on first use).
  void reloadManifest();
  // A missing or broken file is worth one warning a run, not one for every screen that shows it.
  void warnOnce(const std::string& address, const std::string& text) const;

 private:
  AssetSystem();
  struct Manifest;
  const Manifest& manifest() const;

  std::filesystem::path root_;
  LoadingPriority priority_ = LoadingPriority::Normal;
  mutable std::shared_ptr<Manifest> manifest_;
  mutable std::unordered_set<std::string> warned_;
};

// The last path segment without its extension: a sprite's name.
std::string assetNameOf(std::string_view address);

}  // namespace corvane::engine
