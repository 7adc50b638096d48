#pragma once
// The player and cheater reports of a log that grows. An update reads what the text gained
// and, once more, the little that a later append could still change (the unfinished last
// line, the last warning blocks), never the whole log. After every update the rows are
// exactly those of forEachPlayer / forEachCheater on the same text: those are these scans
// run over a text taken as finished.
#include "text/LogLines.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarv {

// What an update changed, so that a window redraws only that.
struct LiveChange {
    std::size_t rows = 0;       // rows now
    std::size_t oldRows = 0;    // rows before: [oldRows, rows) are new, [rows, oldRows) are gone
    std::size_t finalRows = 0;  // leading rows that never change again
    std::vector<std::size_t> changed;  // rows below both counts whose cells changed, ascending
};

// The lines of the text that end in a break; a line after them is still being written.
std::int64_t completeLines(const LogLines &lines);

// Both live reports (LivePlayers in PlayerReport.h, LiveCheaters in CheaterReport.h) follow
// the same contract:
// update(lines): lines hold the text of the last update with more bytes at its end (the same
// object or another that loaded the longer text); the rows are brought up to it. The work is
// the new bytes plus a re-read tail of a few lines; it throws what reading the text throws,
// and the report is then empty, as after reset(). reset() forgets everything (the log was
// rotated: the next update reads its text from the start). Row views hold until the next
// update() or reset().

} // namespace zarv
