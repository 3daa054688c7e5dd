#pragma once

// First-start seeding from a content folder (title-data.json, catalog.json, guests.json,
// players.json). A store that was seeded once keeps its data and is never seeded again.

#include <filesystem>
#include <stdexcept>

#include "tools/emulator/player_backend.h"
#include "tools/emulator/store.h"

namespace corvane::emulator {

class SeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SeedSummary {
  bool seeded = false;
  std::size_t catalogItems = 0;
  std::size_t players = 0;
  std::size_t guests = 0;
};

// Seeds the store when it has never been seeded; throws SeedError naming the file and entry at
// fault, leaving the store untouched.
SeedSummary seedIfEmpty(Store& store, PlayerBackend& backend, const std::filesystem::path& contentDir);

}  // namespace corvane::emulator
