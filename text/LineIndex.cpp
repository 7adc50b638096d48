/*
 * Turns piece numbers into offsets and offsets back into piece numbers. Pieces enter at the end
 * through push or pushMany; pushSlow opens groups and has widen move one to wider storage, and
 * start reads whichever storage the group uses. Searches by position rely on starts that never
 * decrease: they settle the group by its base, then the piece inside it. A lone break is marked
 * before the next piece is pushed, because a new group copies the running total of lone breaks.
 */
#include "text/LineIndex.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace zarv {

std::uint64_t LineIndex::start(std::size_t piece) const
{
    const Group &g = groups_[piece / GroupSize];
    const std::size_t k = piece % GroupSize;
    // Narrow has the Wide64 bit set too, so it must be tested first.
    if (g.side == Narrow)
        return g.base + narrow_[piece];
    if (g.side & Wide64)
        return g.base + wide64_[(g.side & ~Wide64) + k];
    // Here side is the index of the group's first slot in wide32_; with Wide64 masked off it is
    // the same for wide64_.
    return g.base + wide32_[g.side + k];
}

std::uint64_t LineIndex::loneBefore(std::size_t piece) const
{
    const Group &g = groups_[piece / GroupSize];
    // Keeps the bits of the group's earlier pieces: piece 35 is the fourth of its group, so below
    // is binary 111 and pieces 32 to 34 are counted. The first piece of a group gets an empty
    // mask.
    const std::uint32_t below = (std::uint32_t(1) << (piece % GroupSize)) - 1;
    return g.loneBefore + static_cast<std::uint64_t>(std::popcount(g.loneMask & below));
}

std::size_t LineIndex::nextLone(std::size_t piece) const
{
    std::size_t g = piece / GroupSize;
    // The shift drops the pieces before this one, so the trailing zeros are the distance to the
    // next lone break.
    std::uint32_t mask = groups_.size() > g ? groups_[g].loneMask >> (piece % GroupSize) : 0;
    if (mask)
        return piece + static_cast<std::size_t>(std::countr_zero(mask));
    for (++g; g < groups_.size(); ++g)
        if (groups_[g].loneMask)
            return g * GroupSize + static_cast<std::size_t>(std::countr_zero(groups_[g].loneMask));
    return entries_;
}

std::size_t LineIndex::pieceOf(std::uint64_t pos) const
{
    if (entries_ == 0)
        return 0;
    const Group *first = groups_.data();
    const Group *last = first + groups_.size();
    // Finds the first group that begins after pos; the one before it holds pos. A pos before the
    // first base falls to group 0.
    const Group *g = std::upper_bound(first, last, pos, [](std::uint64_t p, const Group &x) { return p < x.base; });
    const std::size_t group = g == first ? 0 : static_cast<std::size_t>(g - first) - 1;
    std::size_t lo = group * GroupSize;  // starts at or before pos
    std::size_t hi = std::min(entries_, lo + GroupSize);
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (start(mid) <= pos)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

std::size_t LineIndex::pieceOf(std::uint64_t pos, std::size_t from) const
{
    if (from >= entries_)
        return pieceOf(pos);
    std::size_t g = from / GroupSize;
    const std::size_t groups = groups_.size();
    if (g + 1 < groups && groups_[g + 1].base <= pos) {
        // Groups from here on, in growing steps, then halving back: far positions cost a
        // logarithm, near ones a step or two.
        std::size_t lo = g + 1, step = 1;
        // Starting from group 1, this probes groups 2, 4, 8 and so on. It stops with lo at or
        // before pos, and the answer lies below lo + step or the end.
        while (lo + step < groups && groups_[lo + step].base <= pos) {
            lo += step;
            step *= 2;
        }
        std::size_t hi = std::min(groups, lo + step);
        while (hi - lo > 1) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (groups_[mid].base <= pos)
                lo = mid;
            else
                hi = mid;
        }
        g = lo;
        from = g * GroupSize;
    }
    const std::size_t end = std::min(entries_, (g + 1) * GroupSize);
    const Group &group = groups_[g];
    if (group.side == Narrow) {
        // Cannot wrap, since pos is not before the start of from, and so not before the base.
        const std::uint64_t distance = pos - group.base;
        while (from + 1 < end && narrow_[from + 1] <= distance)
            ++from;
        return from;
    }
    while (from + 1 < end && start(from + 1) <= pos)
        ++from;
    return from;
}

// A new group, or a distance too wide for 16 bits.
void LineIndex::pushSlow(std::uint64_t start)
{
    const std::size_t k = entries_ % GroupSize;
    if (k == 0) {
        groups_.reserveMore(1);
        narrow_.reserveMore(GroupSize);
        Group g;
        g.base = start;
        g.loneBefore = loneTotal_;
        groups_.push(g);
    }
    Group &g = groups_.back();
    const std::uint64_t distance = start - g.base;
    // Pushed for wide groups too, cut to 16 bits and unread there, so that a piece number stays
    // its index in narrow_.
    narrow_.push(static_cast<std::uint16_t>(distance));
    // widen copies only the pieces already pushed; this one's distance is stored in the steps
    // below.
    if (g.side == Narrow && distance > std::numeric_limits<std::uint16_t>::max())
        widen(g, entries_ - k, distance);
    if (g.side != Narrow) {
        if (g.side & Wide64)
            wide64_[(g.side & ~Wide64) + k] = distance;
        else if (distance > std::numeric_limits<std::uint32_t>::max())
            widen(g, entries_ - k, distance);
        else
            wide32_[g.side + k] = static_cast<std::uint32_t>(distance);
        // Needed when the group has just gone from 32 to 64 bits: this piece's new slot still
        // holds zero.
        if (g.side & Wide64)
            wide64_[(g.side & ~Wide64) + k] = distance;
    }
    ++entries_;
}

void LineIndex::pushMany(const std::uint64_t *starts, std::size_t n)
{
    constexpr std::uint64_t LoneBit = std::uint64_t(1) << 63;
    std::size_t i = 0;
    while (i < n) {
        if (entries_ % GroupSize == 0 || groups_.back().side != Narrow) {
            // The mark goes to the last pushed piece, so it must come before the push.
            if (starts[i] & LoneBit)
                markLastLone();
            push(starts[i] & ~LoneBit);
            ++i;
            continue;
        }
        // The rest of an open narrow group: its room was reserved when it began.
        Group &g = groups_.back();
        const std::size_t end = std::min(n, i + (GroupSize - entries_ % GroupSize));
        std::uint16_t *narrow = narrow_.data();
        std::size_t e = entries_;
        for (; i < end; ++i, ++e) {
            const std::uint64_t v = starts[i];
            const std::uint64_t distance = (v & ~LoneBit) - g.base;
            if (distance > 0xFFFFu)
                break;
            if (v & LoneBit) {
                // Piece e - 1 is in the same group, as this path is never taken for a group's
                // first piece. With base 1000, a lone start of 1500 marks it and stores 500.
                g.loneMask |= std::uint32_t(1) << ((e - 1) % GroupSize);
                ++loneTotal_;
            }
            narrow[e] = static_cast<std::uint16_t>(distance);
        }
        // Both counts must be current before the slow way below, which marks and pushes at
        // entries_.
        narrow_.extendTo(e);
        entries_ = e;
        if (i < end) {
            // Too far for 16 bits: the slow way widens the group.
            if (starts[i] & LoneBit)
                markLastLone();
            pushSlow(starts[i] & ~LoneBit);
            ++i;
        }
    }
}

// Moves the group's distances so far to the next wider kind that holds distance.
void LineIndex::widen(Group &g, std::size_t first, std::uint64_t distance)
{
    const std::size_t have = entries_ - first;  // pieces of the group already pushed
    std::uint64_t old[GroupSize];
    // Read out before side changes, because start() follows side.
    for (std::size_t k = 0; k < have; ++k)
        old[k] = start(first + k) - g.base;
    if (distance <= std::numeric_limits<std::uint32_t>::max() && g.side == Narrow) {
        const std::size_t at = wide32_.size();
        wide32_.reserveMore(GroupSize);
        // All 32 slots are added at once, so later pieces of the group are written by index.
        for (std::size_t k = 0; k < GroupSize; ++k)
            wide32_.push(k < have ? static_cast<std::uint32_t>(old[k]) : 0);
        g.side = static_cast<std::uint32_t>(at);
    } else {
        const std::size_t at = wide64_.size();
        wide64_.reserveMore(GroupSize);
        for (std::size_t k = 0; k < GroupSize; ++k)
            wide64_.push(k < have ? old[k] : 0);
        g.side = static_cast<std::uint32_t>(at) | Wide64;
    }
}

void LineIndex::shrinkTo(std::size_t entries)
{
    // A count of 0, or one not below the present count, changes nothing.
    if (entries >= entries_ || entries == 0)
        return;
    // Lone marks of the pieces from entries - 1 on go; groups past the new end go whole. A
    // dropped group's wider distances stay held: the tail of a text is short.
    for (std::size_t piece = entries - 1; piece < entries_; ++piece) {
        Group &g = groups_[piece / GroupSize];
        const std::uint32_t bit = std::uint32_t(1) << (piece % GroupSize);
        if (g.loneMask & bit) {
            g.loneMask &= ~bit;
            --loneTotal_;
        }
    }
    // Rounds up to keep a partly filled group: 35 pieces need 2 groups, 32 need 1. A kept group's
    // loneBefore stays right, as it counts only pieces before that group.
    groups_.shrink((entries + GroupSize - 1) / GroupSize);
    narrow_.shrink(entries);
    entries_ = entries;
}

} // namespace zarv
