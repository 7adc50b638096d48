#pragma once
// The one pass over a log's bytes that finds its breaks (CR LF, lone CR, lone LF) and
// builds the line index, fed piece by piece as the bytes arrive.
#include "text/LineIndex.h"

#include <cstddef>
#include <cstdint>

namespace zarv {

class BreakScan {
public:
    explicit BreakScan(LineIndex &index);
    struct State;
    // Goes on from a state that state() gave, over the index it was built in (shrunk back to
    // the entries it had then).
    BreakScan(LineIndex &index, const State &from);
    // The next bytes of the source; every call but the last gives a multiple of 64 bytes.
    void feed(const char *p, std::size_t n);
    // The two halves of feed, so that the first runs on any thread while the bytes are still
    // in its cache: mark gives the CR and LF masks of p[0, n), maskWords(n) words (it needs no
    // state), feedMasks goes on over the bytes those masks describe, the same as feed.
    static constexpr std::size_t maskWords(std::size_t n) { return 2 * ((n + 63) / 64); }
    static void mark(const char *p, std::size_t n, std::uint64_t *masks);
    void feedMasks(const std::uint64_t *masks, std::size_t n);
    // After the last bytes: the size of the text with every break CR LF.
    std::uint64_t finish();
    std::uint64_t longest() const { return longest_; }
    // The first piece of that length.
    std::size_t longestPiece() const { return s_.longestPiece; }

    struct State {
        LineIndex *index;
        std::uint64_t base = 0;        // source offset of the next byte fed
        std::uint64_t extra = 0;       // lone breaks so far (each grows by one byte)
        std::uint64_t lineStart = 0;   // text offset where the current piece starts
        std::uint64_t longest = 0;
        std::size_t longestPiece = 0;
        std::uint64_t crCarry = 0;     // the last byte fed was a CR
    };
    // Where the scan stands: taken between feeds of whole blocks, before finish.
    const State &state() const { return s_; }

private:
    State s_;
    std::uint64_t longest_ = 0;
};

} // namespace zarv
