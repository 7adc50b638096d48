#pragma once
// Times of log lines: the stamps a line can begin with, the date carried from a dated line, the
// midnight roll-over, and a sparse index from times to lines. No time is kept per line.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zarv {

class LogLines;

// Wall-clock time as the log writes it (a zone it names is not applied), in milliseconds from
// 1970-01-01. A log that never names a date counts its days from there.
using LogTime = std::int64_t;
inline constexpr std::int64_t MsPerDay = 86'400'000;

// Days from 1970-01-01 of a date of the Gregorian calendar, and back.
std::int32_t daysFromCivil(int year, unsigned month, unsigned day);
void civilFromDays(std::int32_t days, int &year, unsigned &month, unsigned &day);

struct LineStamp {
    static constexpr std::int32_t NoDay = INT32_MIN;
    std::int32_t day = NoDay;  // days from 1970-01-01, NoDay when the stamp names no date
    std::int32_t ms = -1;      // into the day; -1 for a date alone
};

// The stamp of a line: at its start "HH:MM:SS", "HH:MM:SS.fff", "[HH:MM:SS]",
// "YYYY-MM-DD HH:MM:SS", ISO 8601 "YYYY-MM-DDTHH:MM:SS.fff+02:00" (any of them in brackets),
// a cheat warning's "TimeStamp: HH:MM:SS"; or else a date (with the time after it, if one
// follows) within the line's first bytes, as in "server log opened 2024-05-18 19:59:58".
std::optional<LineStamp> lineStamp(std::string_view line);

// Gives lines their times in order: a time alone takes the last date seen, a time more than
// 12 hours before the last one starts the next day, and a line without a stamp has the time
// of the line before it.
class TimeTracker {
public:
    struct State {
        std::int32_t day = 0;
        std::int32_t ms = -1;  // of the last time seen; -1 before the first
        bool operator==(const State &) const = default;
    };

    // Takes the next line; returns whether it carried a stamp.
    bool feed(std::string_view line);
    // Whether a time has been seen; time() is the last line's only then.
    bool timed() const { return state_.ms >= 0; }
    LogTime time() const { return LogTime(state_.day) * MsPerDay + state_.ms; }
    const State &state() const { return state_; }
    void setState(const State &state) { state_ = state; }

private:
    State state_;
};

// Where the times of a text lie: the tracker's state every Step lines, read in one pass (and
// further as a followed log grows); a line's exact time is found by reading from the point
// before it.
class TimeIndex {
public:
    static constexpr std::int64_t Step = 4096;

    // Reads the lines from where the last call ended (the first call: from line 0) to the end
    // of the text. Returns false when stop was set; the index then holds what it read.
    bool extend(const LogLines &lines, const std::atomic<bool> *stop = nullptr);

    // Whether any line carries a time; nothing else here means anything otherwise.
    bool timed() const { return firstTimedLine_ >= 0; }
    std::int64_t firstTimedLine() const { return firstTimedLine_; }
    LogTime firstTime() const { return first_; }
    LogTime lastTime() const { return last_; }
    std::int64_t linesRead() const { return read_; }
    // Every day that some line's time falls on, in order.
    const std::vector<std::int32_t> &days() const { return days_; }
    std::size_t pointCount() const { return points_.size(); }

    // The time of line i (of the lines read): the time of its own stamp or of the last before it.
    std::optional<LogTime> timeOf(const LogLines &lines, std::int64_t i) const;
    // The first line whose time is at or after t; linesRead() when none is.
    std::int64_t lineAtOrAfter(const LogLines &lines, LogTime t) const;

private:
    struct Point {
        std::int64_t line;  // the state is the one before this line
        TimeTracker::State state;
    };
    // Feeds lines [from, to) to tracker; each(line, tracker) after every line, false stops.
    template <typename Each>
    static bool walk(const LogLines &lines, std::int64_t from, std::int64_t to, TimeTracker &tracker, Each &&each);
    void noteDay(std::int32_t day);

    std::vector<Point> points_;
    TimeTracker tracker_;  // after the last line read
    std::int64_t read_ = 0;
    std::int64_t firstTimedLine_ = -1;
    LogTime first_ = 0;
    LogTime last_ = 0;
    std::vector<std::int32_t> days_;
};

}  // namespace zarv
