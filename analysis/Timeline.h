#pragma once
// A log over time: how many lines, spawn lines (players) and cheat warnings fall into each span
// of time, counted per minute and summed into buckets of a size chosen from the log's span.

#include "text/LogLines.h"
#include "text/TimeStamps.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace zarv {

struct TimelineCounts {
    std::int64_t lines = 0;
    std::int64_t players = 0;     // lines holding the spawn marker
    std::int64_t cheats = 0;      // lines holding the cheat warning marker
    std::int64_t firstLine = -1;  // the first line counted here
    bool operator==(const TimelineCounts &) const = default;
};

struct TimelineBucket {
    LogTime start = 0;
    TimelineCounts counts;
};

class Timeline {
public:
    static constexpr std::int64_t MinuteMs = 60'000;

    // Reads the lines from where the last call ended to the end of the text (a followed log
    // goes on from there). Returns false when stop was set; what was read counts.
    bool extend(const LogLines &lines, const std::atomic<bool> *stop = nullptr);

    bool timed() const { return !minutes_.empty(); }
    // Lines before the first time stamp: they have no time and fall into no bucket.
    std::int64_t untimedLines() const { return untimed_; }
    LogTime firstTime() const { return first_; }
    LogTime lastTime() const { return last_; }

    // 1 min, 5 min, 15 min, 1 h or 1 day: the smallest that covers the span in at most
    // maxBuckets buckets (the largest when none does).
    static std::int64_t bucketFor(LogTime span, std::int64_t maxBuckets = 300);
    // The buckets from the first time to the last, each bucketMs long and aligned to it
    // (days to midnight), empty ones included; [from, until) limits them when given.
    std::vector<TimelineBucket> buckets(std::int64_t bucketMs, LogTime from = INT64_MIN,
                                        LogTime until = INT64_MAX) const;

private:
    std::map<std::int64_t, TimelineCounts> minutes_;  // by minute from 1970-01-01
    TimeTracker tracker_;
    std::int64_t read_ = 0;
    std::int64_t untimed_ = 0;
    LogTime first_ = 0;
    LogTime last_ = 0;
};

}  // namespace zarv
