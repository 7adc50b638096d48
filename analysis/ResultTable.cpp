/*
 * Stores table rows as byte slices in one growing arena, with parallel arrays for each row's
 * start, log line and cell ends. New bytes go to the arena's end; a rewritten row is appended too
 * and its index entries are then redirected, which leaves the old bytes unused until the table is
 * emptied or rebuilt. Since growth may move a buffer, views and pointers taken earlier do not
 * survive a change.
 */
#include "analysis/ResultTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarv {

ResultTable::ResultTable(int columns) : columns_(std::max(columns, 1)) {}

// Returns the buffer's current address, which callers must use in place of an older one. The first
// request takes at least 64 KiB; one byte more than that then gives 128 KiB.
char *ResultTable::grow(ByteBuffer &buffer, std::size_t size)
{
    // Doubling within one mapping: a move is a remap, never a copy of the bytes.
    if (size > buffer.size()) {
        const std::size_t wanted = std::max({size, buffer.size() * 2, std::size_t(64) << 10});
        if (buffer.size() == 0)
            buffer = ByteBuffer(wanted);
        else
            buffer.resize(wanted);
    }
    return buffer.data();
}

// A cell runs from the end of the one before it to its own end. For the cells "Bo", "" and "yes"
// the ends are 2, 2 and 5, so column 1 is empty and column 2 covers bytes 2 to 5.
std::string_view ResultTable::cell(std::size_t row, int col) const
{
    if (row >= rows_ || col < 0 || col >= columns_)
        return {};
    const std::uint32_t *end = ends(row);
    const std::uint32_t from = col == 0 ? 0 : end[col - 1];
    const std::uint64_t start = reinterpret_cast<const std::uint64_t *>(starts_.data())[row];
    return {arena_.data() + start + from, std::size_t(end[col] - from)};
}

std::int64_t ResultTable::line(std::size_t row) const
{
    return row < rows_ ? reinterpret_cast<const std::int64_t *>(lines_.data())[row] : NoLine;
}

// The cells must not lie in this table's arena, which may move before they are copied. The
// counters change only after every buffer has grown, so an exception on the way leaves the rows as
// they were.
void ResultTable::appendRow(const std::string_view *cells, int n, std::int64_t line)
{
    n = std::clamp(n, 0, columns_);
    std::size_t total = 0;
    for (int k = 0; k < n; ++k)
        total += cells[k].size();
    // The ends are 32-bit offsets from the row's start, so a longer row could not be addressed.
    if (total > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("result row too long");
    char *arena = grow(arena_, used_ + total) + used_;
    auto *start = reinterpret_cast<std::uint64_t *>(grow(starts_, (rows_ + 1) * sizeof(std::uint64_t)));
    reinterpret_cast<std::int64_t *>(grow(lines_, (rows_ + 1) * sizeof(std::int64_t)))[rows_] = line;
    auto *end = reinterpret_cast<std::uint32_t *>(
                    grow(ends_, (rows_ + 1) * std::size_t(columns_) * sizeof(std::uint32_t)))
                + rows_ * std::size_t(columns_);
    std::uint32_t at = 0;
    for (int k = 0; k < columns_; ++k) {
        if (k < n && !cells[k].empty()) {
            std::memcpy(arena + at, cells[k].data(), cells[k].size());
            at += std::uint32_t(cells[k].size());
        }
        // Set for missing cells as well: they repeat the previous end and so read as empty.
        end[k] = at;
    }
    start[rows_] = used_;
    used_ += total;
    ++rows_;
}

void ResultTable::setCell(std::size_t row, int col, std::string_view bytes)
{
    if (col < 0)
        return;
    if (col >= columns_) {
        // The ends are laid out with columns_ entries per row, so a new column means building the
        // table again.
        ResultTable wider(col + 1);
        std::vector<std::string_view> cells(static_cast<std::size_t>(columns_));
        for (std::size_t r = 0; r < rows_; ++r) {
            for (int k = 0; k < columns_; ++k)
                cells[std::size_t(k)] = cell(r, k);
            wider.appendRow(cells.data(), columns_, line(r));
        }
        *this = std::move(wider);
    }
    while (rows_ <= row)
        appendRow(nullptr, 0);
    std::vector<std::string_view> cells(static_cast<std::size_t>(columns_));
    for (int k = 0; k < columns_; ++k)
        cells[std::size_t(k)] = k == col ? bytes : cell(row, k);
    setRow(row, cells.data(), columns_, line(row));
}

void ResultTable::setRow(std::size_t row, const std::string_view *cells, int n, std::int64_t line)
{
    if (row >= rows_)
        return;
    // The cells may lie in the arena, which may move: copied first.
    std::vector<std::string> copies(cells, cells + std::clamp(n, 0, columns_));
    std::vector<std::string_view> views(copies.begin(), copies.end());
    appendRow(views.data(), int(views.size()), line);
    // The new row sits for a moment in the slot after the last one. Rewriting row 2 of 5 appends
    // slot 5, takes the count back to 5, then copies that slot's start and ends into slot 2.
    --rows_;
    reinterpret_cast<std::int64_t *>(lines_.data())[row] = line;
    // Fetched only after the append, which may have moved these buffers.
    auto *start = reinterpret_cast<std::uint64_t *>(starts_.data());
    auto *end = reinterpret_cast<std::uint32_t *>(ends_.data());
    start[row] = start[rows_];
    std::memcpy(end + row * std::size_t(columns_), end + rows_ * std::size_t(columns_), std::size_t(columns_) * sizeof(std::uint32_t));
}

void ResultTable::truncate(std::size_t rows)
{
    if (rows >= rows_)
        return;
    rows_ = rows;
    used_ = rows == 0 ? 0 : used_;  // rows rewritten at the end may lie anywhere: keep the arena
}

} // namespace zarv
