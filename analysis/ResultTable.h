#pragma once
// The rows of a report as the result window keeps them. Plain C++, no Qt.
#include "text/FileImage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarv {

// Every cell a slice of one byte arena: per row a 64-bit start, the 64-bit log line it came
// from and, per column, a 32-bit end relative to the start. A row of eight cells costs 48
// bytes beyond its bytes, and a million rows need no allocation per cell. Moves, never copies.
class ResultTable {
public:
    // The line of a row that came from no line of a log.
    static constexpr std::int64_t NoLine = -1;

    explicit ResultTable(int columns = 8);

    int columns() const { return columns_; }
    std::size_t rows() const { return rows_; }
    std::size_t bytes() const { return used_; }
    // Empty for a row or column outside the table. Valid until the table changes.
    std::string_view cell(std::size_t row, int col) const;
    // The row's line in its log (0-based, as LogLines counts), NoLine for a row outside the table.
    std::int64_t line(std::size_t row) const;

    // Appends a row of n cells (n > columns(): the rest are dropped; fewer: empty cells).
    void appendRow(const std::string_view *cells, int n, std::int64_t line = NoLine);
    // Writes one cell; rows up to it are added empty. The row, which keeps its line, is
    // written anew at the arena's end, so this is for single cells, not for filling a table.
    void setCell(std::size_t row, int col, std::string_view bytes);
    // Writes a row anew at the arena's end (a live report's row that changed).
    void setRow(std::size_t row, const std::string_view *cells, int n, std::int64_t line = NoLine);
    // Drops the rows from rows on.
    void truncate(std::size_t rows);

private:
    const std::uint32_t *ends(std::size_t row) const
    {
        return reinterpret_cast<const std::uint32_t *>(ends_.data()) + row * std::size_t(columns_);
    }
    char *grow(ByteBuffer &buffer, std::size_t size);

    int columns_;
    std::size_t rows_ = 0;
    std::size_t used_ = 0;
    ByteBuffer arena_;
    ByteBuffer starts_;  // std::uint64_t per row
    ByteBuffer lines_;   // std::int64_t per row
    ByteBuffer ends_;    // std::uint32_t per row and column
};

} // namespace zarv
