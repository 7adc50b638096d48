/*
 * Counts a log's lines, spawn lines and cheat warnings per minute and sums those minutes into
 * buckets on request. extend reads only what was added since its last call: for each piece of text
 * it first collects the marker hits, then walks the lines and assigns the hits to them. The read
 * position, the time tracker and the minute map persist between calls, so each call needs the same
 * text, possibly longer. buckets works from the map alone and never reads the log again.
 */
#include "analysis/Timeline.h"

#include "analysis/CheaterReport.h"
#include "analysis/LineWalker.h"
#include "analysis/MarkerSearch.h"
#include "analysis/PlayerReport.h"

#include <algorithm>
#include <array>

namespace zarv {

namespace {

// Every start of the marker in bytes, as offsets into it.
void markersIn(const MarkerSearch &search, std::string_view bytes, std::vector<std::size_t> &hits)
{
    // The hits come out in ascending order, which holds relies on.
    hits.clear();
    const char *end = bytes.data() + bytes.size();
    for (const char *at = bytes.data(); (at = search.find(at, end)); at += search.size())
        hits.push_back(std::size_t(at - bytes.data()));
}

// Whether a hit lies in [from, to); hits before from are passed over.
bool holds(const std::vector<std::size_t> &hits, std::size_t &next, std::size_t from, std::size_t to)
{
    // The caller keeps next from line to line, so one pass over the hits serves a whole piece,
    // provided the ranges ascend. With hits 10, 15 and 90, the range 0 to 40 stops at 10; the
    // range 40 to 100 skips 10 and 15 and finds 90.
    while (next < hits.size() && hits[next] < from)
        ++next;
    return next < hits.size() && hits[next] < to;
}

}  // namespace

bool Timeline::extend(const LogLines &lines, const std::atomic<bool> *stop)
{
    static const MarkerSearch spawn(SpawnMarker);
    static const MarkerSearch warning(WarningMarker);
    const std::int64_t count = lines.count();
    if (read_ >= count)
        return true;
    std::vector<std::size_t> spawns;
    std::vector<std::size_t> warnings;
    std::int64_t line = read_;
    std::int64_t minute = INT64_MIN;
    // Remembers the current minute's entry to save a lookup per line; a std::map keeps its
    // elements in place when others are inserted.
    TimelineCounts *counts = nullptr;
    return scanLines(lines, lines.lineStart(read_), lines.lineStart(count), ReportChunk,
                     [&](std::uint64_t offset, std::string_view bytes, bool) {
                         markersIn(spawn, bytes, spawns);
                         markersIn(warning, bytes, warnings);
                         std::size_t nextSpawn = 0;
                         std::size_t nextWarning = 0;
                         const std::uint64_t end = offset + bytes.size();
                         // A line longer than a piece counts in the piece it starts in.
                         for (std::uint64_t start = lines.lineStart(line); line < count && start < end;) {
                             const std::uint64_t next = lines.lineStart(line + 1);
                             if (start >= offset) {
                                 const std::size_t from = start - offset;
                                 const std::size_t to = std::min(next, end) - offset;
                                 // Fed before the time is asked for, so the line that brings the
                                 // first time stamp already counts as timed.
                                 tracker_.feed(bytes.substr(from, to - from));
                                 if (!tracker_.timed()) {
                                     ++untimed_;
                                 } else {
                                     const LogTime now = tracker_.time();
                                     if (minutes_.empty())
                                         first_ = now;
                                     // The time of the line read last, which need not be the
                                     // highest if the log's clock goes back.
                                     last_ = now;
                                     // The key is a whole minute: 125,000 ms falls into minute 2.
                                     const std::int64_t at = now / MinuteMs;
                                     if (at != minute || !counts) {
                                         minute = at;
                                         counts = &minutes_[at];
                                     }
                                     if (counts->firstLine < 0)
                                         counts->firstLine = line;
                                     ++counts->lines;
                                     // Adds 0 or 1, so a line with the marker twice still counts
                                     // once.
                                     counts->players += holds(spawns, nextSpawn, from, to);
                                     counts->cheats += holds(warnings, nextWarning, from, to);
                                 }
                             }
                             ++line;
                             // Moves on with every line, so a stopped call resumes at the next one
                             // and counts nothing twice.
                             read_ = line;
                             start = next;
                         }
                         // Checked after a piece has been counted, so its lines are kept even when
                         // stop is set.
                         return !(stop && stop->load(std::memory_order_relaxed));
                     });
}

// The comparison is strict because both ends of the span need a bucket. With 300 allowed, a span
// of 300 minutes gives 300 for the 1 minute size, which is refused; 5 minutes gives 60 and is
// taken.
std::int64_t Timeline::bucketFor(LogTime span, std::int64_t maxBuckets)
{
    static constexpr std::array<std::int64_t, 5> Sizes = {MinuteMs, 5 * MinuteMs, 15 * MinuteMs, 60 * MinuteMs,
                                                          MsPerDay};
    for (const std::int64_t size : Sizes)
        if (span / size < maxBuckets)
            return size;
    return Sizes.back();
}

std::vector<TimelineBucket> Timeline::buckets(std::int64_t bucketMs, LogTime from, LogTime until) const
{
    std::vector<TimelineBucket> out;
    if (minutes_.empty() || bucketMs <= 0)
        return out;
    // Rounds down for times before 1970 too, where % yields a negative remainder: with 60,000 ms
    // buckets, -1 becomes -60,000, not 0.
    const auto floorTo = [bucketMs](LogTime t) { return t - ((t % bucketMs) + bucketMs) % bucketMs; };
    const LogTime low = std::max(minutes_.begin()->first * MinuteMs, from);
    // until is exclusive, hence the 1 ms less; INT64_MAX stands for no limit.
    const LogTime high = std::min(minutes_.rbegin()->first * MinuteMs, until == INT64_MAX ? until : until - 1);
    if (low > high)
        return out;
    const LogTime first = floorTo(low);
    // With 5 minute buckets, minutes 7 to 18 round down to 5 and 15, which makes (15 - 5) / 5 + 1
    // = 3 buckets.
    out.resize(std::size_t((floorTo(high) - first) / bucketMs + 1));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i].start = first + LogTime(i) * bucketMs;
    // Minutes are not split: with 1 minute buckets and from at 90,000 ms, all of minute 1 is
    // counted.
    for (auto it = minutes_.lower_bound(low / MinuteMs); it != minutes_.end() && it->first * MinuteMs <= high; ++it) {
        TimelineCounts &sum = out[std::size_t((it->first * MinuteMs - first) / bucketMs)].counts;
        // The smallest line number is kept, since minutes in time order need not be in line order;
        // a negative value means that none is set yet.
        if (sum.firstLine < 0 || it->second.firstLine < sum.firstLine)
            sum.firstLine = it->second.firstLine;
        sum.lines += it->second.lines;
        sum.players += it->second.players;
        sum.cheats += it->second.cheats;
    }
    return out;
}

}  // namespace zarv
