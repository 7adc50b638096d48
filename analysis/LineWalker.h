#pragma once
// Finds the line of a byte offset when offsets only grow: gallops forward from the
// last answer, so a scan that hits every line pays O(1) per hit instead of a full
// binary search.
#include "text/LogLines.h"

#include <cstdint>

namespace zarv {

class LineWalker {
public:
    explicit LineWalker(const LogLines &lines, std::int64_t first = 0)
        : lines_(lines), count_(lines.Count()), line_(first) {}

    // The line holding offset pos; pos must not lie before the start of the last answer.
    std::int64_t lineOf(std::uint64_t pos)
    {
        // Smallest line whose successor starts after pos.
        if (lines_.LineStart(line_ + 1) > pos)
            return line_;
        std::int64_t lo = line_ + 1;  // starts at or before pos
        std::int64_t step = 1;
        std::int64_t hi = lo + step;
        while (hi < count_ && lines_.LineStart(hi) <= pos) {
            lo = hi;
            step *= 2;
            hi = lo + step;
        }
        if (hi > count_)
            hi = count_;
        // LineStart(lo) <= pos < LineStart(hi) (or hi == count_)
        while (hi - lo > 1) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (lines_.LineStart(mid) <= pos)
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
