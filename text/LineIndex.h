#pragma once
// Where every piece of a text starts: the pieces are the lines between breaks, the last one
// after the last break. Offsets are into the text with every break CR LF; each piece also
// records whether its break stood alone (a lone CR or LF, one byte in the source).
//
// Compact: per group of 32 pieces a 64-bit base and the lone breaks, per piece a 16-bit
// distance from the base; a group wider than 16 bits holds 32- or 64-bit distances apart.
// About 2.8 bytes a line. It grows at the end, so a growing log can be indexed further.
#include "text/FileImage.h"

#include <cstddef>
#include <cstdint>

namespace zarv {

class LineIndex {
public:
    static constexpr std::size_t GroupSize = 32;

    // Number of pieces (breaks + 1 once the first piece is pushed).
    std::size_t entries() const { return entries_; }
    std::uint64_t start(std::size_t piece) const;
    bool lone(std::size_t piece) const
    {
        return (groups_[piece / GroupSize].loneMask >> (piece % GroupSize)) & 1u;
    }
    // Lone breaks that end the pieces before piece.
    std::uint64_t loneBefore(std::size_t piece) const;
    std::uint64_t loneTotal() const { return loneTotal_; }
    // The first piece at or after piece whose break is lone; entries() when there is none.
    std::size_t nextLone(std::size_t piece) const;
    // The last piece that starts at or before pos (0 when there are none).
    std::size_t pieceOf(std::uint64_t pos) const;
    // The same for a pos at or after the start of piece from: a pos a few pieces on costs a few
    // steps, as when every match of a search is given its line.
    std::size_t pieceOf(std::uint64_t pos, std::size_t from) const;

    // Building: the next piece starts at start (never before the last one). Inline: the
    // index scan calls it once a line.
    void push(std::uint64_t start)
    {
        if (entries_ % GroupSize != 0) {
            const Group &g = groups_.back();
            const std::uint64_t distance = start - g.base;
            if (g.side == Narrow && distance <= 0xFFFFu) {
                narrow_.push(static_cast<std::uint16_t>(distance));
                ++entries_;
                return;
            }
        }
        pushSlow(start);
    }
    // The break that ends the last pushed piece is a lone one.
    void markLastLone()
    {
        const std::size_t piece = entries_ - 1;
        groups_[piece / GroupSize].loneMask |= std::uint32_t(1) << (piece % GroupSize);
        ++loneTotal_;
    }

    // Pushes n pieces in order, the same as one push each: starts[i] is a start, with bit 63 set
    // when the break before it (the one that ends the piece before) stands alone.
    void pushMany(const std::uint64_t *starts, std::size_t n);

    // Drops the pieces from entries on, and the lone mark of the break before them: the scan
    // that goes on from there records that break again.
    void shrinkTo(std::size_t entries);

private:
    struct Group {
        std::uint64_t base = 0;
        std::uint64_t loneBefore = 0;
        std::uint32_t loneMask = 0;
        std::uint32_t side = Narrow;  // Narrow, or where its wider distances are
    };
    static constexpr std::uint32_t Narrow = 0xFFFFFFFFu;
    static constexpr std::uint32_t Wide64 = 0x80000000u;

    void pushSlow(std::uint64_t start);
    void widen(Group &g, std::size_t first, std::uint64_t distance);

    GrowArray<Group> groups_;
    GrowArray<std::uint16_t> narrow_;
    GrowArray<std::uint32_t> wide32_;
    GrowArray<std::uint64_t> wide64_;
    std::size_t entries_ = 0;
    std::uint64_t loneTotal_ = 0;
};

} // namespace zarv
