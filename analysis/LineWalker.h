#pragma once
// How the reports go through the text: in whole-line pieces, and from a byte offset to its
// line with a walker that gallops forward from the last answer, so a scan that hits every
// line pays O(1) per hit instead of a full binary search.
#include "text/LogLines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zarv {

// Pieces small enough to stay in the processor's cache between being read and searched
// (on a 1 GB log the reports ran about a quarter faster than with 4 MiB pieces), large
// enough that a piece costs nothing next to its bytes.
inline constexpr std::size_t ReportChunk = std::size_t(512) << 10;
// With whole-line pieces a line runs on past the piece it starts in only when it is longer
// than a chunk, and a piece starts inside a line only when that line started at least a
// chunk before. So from this size on, the first LineCut bytes of every line (all that the
// reports look at) lie in the piece where the line starts.
inline constexpr std::size_t MinReportChunk = LogLines::LineCut + 1;

// Hands the text [from, to) (from a line start) to piece(offset, bytes, startsLine) in
// whole-line pieces of chunk bytes (at least MinReportChunk); startsLine says whether the
// piece begins a line. Returns false when piece stopped the scan.
template <typename Piece>
bool scanLines(const LogLines &lines, std::uint64_t from, std::uint64_t to, std::size_t chunk, Piece &&piece)
{
    LogLines::ScanOptions options;
    options.chunk = std::max(chunk, MinReportChunk);
    options.wholeLines = true;
    bool startsLine = true;
    return lines.scan(
        from, to,
        [&](std::uint64_t offset, std::string_view bytes) {
            const bool go = piece(offset, bytes, startsLine);
            startsLine = !bytes.empty() && bytes.back() == '\n';
            return go;
        },
        options);
}

class LineWalker {
public:
    explicit LineWalker(const LogLines &lines, std::int64_t first = 0)
        : lines_(lines), count_(lines.count()), line_(first) {}

    // The line holding offset pos; pos must not lie before the start of the last answer.
    std::int64_t lineOf(std::uint64_t pos)
    {
        // Smallest line whose successor starts after pos.
        if (lines_.lineStart(line_ + 1) > pos)
            return line_;
        std::int64_t lo = line_ + 1;  // starts at or before pos
        std::int64_t step = 1;
        std::int64_t hi = lo + step;
        while (hi < count_ && lines_.lineStart(hi) <= pos) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        if (hi > count_)
            hi = count_;
        // lineStart(lo) <= pos < lineStart(hi) (or hi == count_)
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (lines_.lineStart(mid) <= pos)
                lo = mid;
            else
                hi = mid;
        }
        line_ = lo;
        return line_;
    }

private:
    const LogLines &lines_;
    std::int64_t count_;
    std::int64_t line_;
};

} // namespace zarv
