#pragma once

// Ranking of players by one statistic, and the three cuts the client asks for.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/emulator/store.h"

namespace corvane::emulator::leaderboard {

inline constexpr std::size_t TOP_SIZE = 100;
// The asking player with up to five rows above and below.
inline constexpr std::size_t AROUND_SIZE = 11;

// Best first: higher value, then whoever reached the value earlier, then player id, so that a
// board reads the same on every request.
void rank(std::vector<BoardRow>& rows);

// Rows [first, last) of a ranked board as leaderboard entries; positions count from 1 at the
// top of the ranked board.
ordered_json entries(const std::vector<BoardRow>& ranked, std::size_t first, std::size_t last,
                     const std::string& statisticId);

ordered_json top(std::vector<BoardRow> board, const std::string& statisticId);

// The window of the board around `self`; a player who does not hold the statistic is placed on
// the board with 0, behind everyone who does.
ordered_json around(std::vector<BoardRow> board, const BoardRow& self, const std::string& statisticId);

// `members` are the asking player and the players it follows; they are ranked among themselves.
ordered_json among(std::vector<BoardRow> members, const std::string& statisticId);

}  // namespace corvane::emulator::leaderboard
