/*
 * Sorts score rows and renders a slice of them as JSON entries. The three public views take their
 * rows by value, so sorting leaves the caller's board alone, then call rank() and pass a range to
 * entries(). That order matters, because positions are taken from the row's index.
 */
#include "tools/emulator/leaderboard.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace corvane::emulator::leaderboard {

namespace {

// Limits instead of wrapping: 3,000,000,000 is shown as 2,147,483,647. Ranking still uses the full
// 64-bit value.
std::int32_t clampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Higher values come first, and on a tie the earlier update wins. The player id settles what is
// left, since std::sort() gives no fixed order to equal rows.
void rank(std::vector<BoardRow>& rows) {
  std::sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) {
    if (a.value != b.value) return a.value > b.value;
    if (a.updatedMs != b.updatedMs) return a.updatedMs < b.updatedMs;
    return a.playerId < b.playerId;
  });
}

ordered_json entries(const std::vector<BoardRow>& ranked, std::size_t first, std::size_t last,
                     const std::string& statisticId) {
  ordered_json list = ordered_json::array();
  // The range excludes last and may run past the end, so top() needs no check for a short board.
  for (std::size_t i = first; i < last && i < ranked.size(); ++i) {
    const BoardRow& row = ranked[i];
    ordered_json entry;
    if (row.avatarUrl) entry["avatarURL"] = *row.avatarUrl;
    if (row.displayName) entry["displayName"] = *row.displayName;
    entry["playerId"] = row.playerId;
    // Counts from the start of the ranked list, not of the slice: a window starting at index 5
    // opens with position 6.
    entry["position"] = static_cast<std::int32_t>(i + 1);
    entry["statistics"] = ordered_json::array({statisticId});
    entry["value"] = clampToInt32(row.value);
    list.push_back(std::move(entry));
  }
  return list;
}

ordered_json top(std::vector<BoardRow> board, const std::string& statisticId) {
  rank(board);
  return entries(board, 0, TOP_SIZE, statisticId);
}

ordered_json around(std::vector<BoardRow> board, const BoardRow& self, const std::string& statisticId) {
  auto held = std::find_if(board.begin(), board.end(),
                           [&](const BoardRow& row) { return row.playerId == self.playerId; });
  if (held == board.end()) {
    BoardRow placed = self;
    // A player without a row is placed at 0 with the latest possible time, behind others who hold
    // 0 but ahead of negative values.
    placed.value = 0;
    placed.updatedMs = std::numeric_limits<std::int64_t>::max();
    board.push_back(std::move(placed));
  }
  rank(board);
  // Searched again because the sort has moved the rows; the player is certain to be found by now.
  const std::size_t index = static_cast<std::size_t>(
      std::find_if(board.begin(), board.end(), [&](const BoardRow& row) { return row.playerId == self.playerId; }) -
      board.begin());
  const std::size_t half = AROUND_SIZE / 2;
  std::size_t first = index > half ? index - half : 0;
  std::size_t last = std::min(board.size(), first + AROUND_SIZE);
  // Near the bottom the window slides up so that it still shows a full set of rows.
  first = last > AROUND_SIZE ? std::min(first, last - AROUND_SIZE) : 0;
  return entries(board, first, last, statisticId);
}

// Positions count within the given members only, not on the whole board.
ordered_json among(std::vector<BoardRow> members, const std::string& statisticId) {
  rank(members);
  return entries(members, 0, members.size(), statisticId);
}

}  // namespace corvane::emulator::leaderboard
