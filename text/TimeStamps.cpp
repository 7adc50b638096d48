#include "text/TimeStamps.h"

#include "text/LogLines.h"

#include <algorithm>
#include <cstring>

namespace zarv {

namespace {

constexpr std::int32_t HalfDayMs = 12 * 3600 * 1000;
// How far into a line a date is looked for when the line does not begin with a stamp.
constexpr std::size_t DateReach = 96;

bool isDigit(char c)
{
    return unsigned(c) - '0' <= 9;
}

// Reads exactly n digits at `at`; value is written only on success, so a failed read leaves the
// caller's number alone.
bool number(std::string_view s, std::size_t at, std::size_t n, int &value)
{
    if (at + n > s.size())
        return false;
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!isDigit(s[at + i]))
            return false;
        v = v * 10 + (s[at + i] - '0');
    }
    value = v;
    return true;
}

// "HH:MM:SS", with ".fff" or ",fff" after it, at `at`; end is just past it.
bool clockAt(std::string_view s, std::size_t at, std::int32_t &ms, std::size_t &end)
{
    int h = 0;
    int m = 0;
    int sec = 0;
    if (!number(s, at, 2, h) || at + 8 > s.size() || s[at + 2] != ':' || !number(s, at + 3, 2, m) || s[at + 5] != ':'
        || !number(s, at + 6, 2, sec) || h > 23 || m > 59 || sec > 60)
        return false;
    std::size_t i = at + 8;
    int fraction = 0;
    if (i + 1 < s.size() && (s[i] == '.' || s[i] == ',') && isDigit(s[i + 1])) {
        int scale = 100;
        // Digits weigh 100, 10 and 1, and 0 from the fourth on: ".5" gives 500 ms and ".123456"
        // gives 123 ms, while i still moves past them all.
        for (++i; i < s.size() && isDigit(s[i]); ++i) {
            fraction += (s[i] - '0') * scale;
            scale /= 10;
        }
    } else if (i < s.size() && isDigit(s[i])) {
        return false;  // more digits run on: no clock
    }
    // A leap second counts as second 59, so ms stays below a day: 23:59:60.999 gives 86,399,999.
    ms = ((h * 60 + m) * 60 + std::min(sec, 59)) * 1000 + fraction;
    end = i;
    return true;
}

bool leapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// "YYYY-MM-DD" at `at`, a real date, with no digit right after it.
bool dateAt(std::string_view s, std::size_t at, std::int32_t &day)
{
    static constexpr unsigned char MonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int y = 0;
    int m = 0;
    int d = 0;
    if (!number(s, at, 4, y) || at + 10 > s.size() || s[at + 4] != '-' || !number(s, at + 5, 2, m) || s[at + 7] != '-'
        || !number(s, at + 8, 2, d) || (at + 10 < s.size() && isDigit(s[at + 10])))
        return false;
    if (y < 1970 || m < 1 || m > 12 || d < 1 || d > MonthDays[m - 1] + (m == 2 && leapYear(y)))
        return false;
    day = daysFromCivil(y, unsigned(m), unsigned(d));
    return true;
}

// A date at `at`, with the time after it if " HH:MM:SS" or "THH:MM:SS" follows.
std::optional<LineStamp> datedAt(std::string_view s, std::size_t at)
{
    LineStamp stamp;
    if (!dateAt(s, at, stamp.day))
        return std::nullopt;
    std::size_t end = 0;
    // clockAt() writes ms only when it succeeds, so a date followed by anything else keeps ms at
    // -1 and still counts as a stamp.
    if (at + 11 <= s.size() && (s[at + 10] == ' ' || s[at + 10] == 'T'))
        clockAt(s, at + 11, stamp.ms, end);  // a zone after the time is left as written
    return stamp;
}

}  // namespace

std::int32_t daysFromCivil(int year, unsigned month, unsigned day)
{
    // After H. Hinnant's days_from_civil: years counted from March, in eras of 400 years.
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yoe = unsigned(year - era * 400);
    // March is month 0 here, which puts the leap day at the year's end. 1970-01-01 becomes year
    // 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    const unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int32_t(era * 146097 + int(doe) - 719468);
}

void civilFromDays(std::int32_t days, int &year, unsigned &month, unsigned &day)
{
    const std::int32_t z = days + 719468;
    const std::int32_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes the leap days out of doe before dividing by 365. Day 0 has doe 135080, hence (135080 -
    // 92 + 3) / 365 = 369.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = int(yoe) + era * 400 + (month <= 2);
}

std::optional<LineStamp> lineStamp(std::string_view line)
{
    if (line.empty())
        return std::nullopt;
    const std::size_t at = line[0] == '[' ? 1 : 0;
    // A line that begins with a digit is decided here: if neither a date nor a clock is found at
    // its start, no date further in is looked for.
    if (at < line.size() && isDigit(line[at])) {
        if (auto dated = datedAt(line, at))
            return dated;
        LineStamp stamp;
        std::size_t end = 0;
        if (clockAt(line, at, stamp.ms, end))
            return stamp;
        return std::nullopt;
    }
    static constexpr std::string_view Field = "TimeStamp:";
    if (line.substr(0, Field.size()) == Field) {
        std::size_t i = Field.size();
        while (i < line.size() && line[i] == ' ')
            ++i;
        LineStamp stamp;
        std::size_t end = 0;
        if (clockAt(line, i, stamp.ms, end))
            return stamp;
        return std::nullopt;
    }
    // A date further in: each '-' that could be the first of "YYYY-MM-DD".
    const std::string_view head = line.substr(0, DateReach);
    for (std::size_t from = 4; from < head.size();) {
        const void *hit = std::memchr(head.data() + from, '-', head.size() - from);
        if (!hit)
            break;
        const std::size_t dash = std::size_t(static_cast<const char *>(hit) - head.data());
        // A fifth digit before the dash means a longer number, not a year: "12024-05-18" is passed
        // over. The date is read from the whole line, so it may run past DateReach.
        if (dash >= 4 && (dash == 4 || !isDigit(head[dash - 5])))
            if (auto dated = datedAt(line, dash - 4))
                return dated;
        from = dash + 1;
    }
    return std::nullopt;
}

bool TimeTracker::feed(std::string_view line)
{
    const std::optional<LineStamp> stamp = lineStamp(line);
    if (!stamp)
        return false;
    if (stamp->day != LineStamp::NoDay) {
        // A date alone starts its day; a time seen before would only mislead the roll-over.
        state_.day = stamp->day;
        // A date alone sets the time to midnight only if a time was seen before; otherwise ms
        // stays -1 and the tracker stays untimed until a clock time comes.
        if (stamp->ms >= 0 || state_.ms >= 0)
            state_.ms = std::max(stamp->ms, 0);
        return true;
    }
    // After 23:59:58 (86,398,000 ms) a bare 00:00:02 (2,000) is below 43,198,000, so the day goes
    // up by one. A smaller step back, such as 10:00:00 to 09:59:58, keeps the day.
    if (state_.ms >= 0 && stamp->ms < state_.ms - HalfDayMs)
        ++state_.day;
    state_.ms = stamp->ms;
    return true;
}

template <typename Each>
bool TimeIndex::walk(const LogLines &lines, std::int64_t from, std::int64_t to, TimeTracker &tracker, Each &&each)
{
    if (from >= to)
        return true;
    LogLines::ScanOptions options;
    options.chunk = std::size_t(512) << 10;
    options.wholeLines = true;
    std::int64_t line = from;
    return lines.scan(
        lines.lineStart(from), lines.lineStart(to),
        [&](std::uint64_t offset, std::string_view bytes) {
            const std::uint64_t end = offset + bytes.size();
            // A line longer than a piece is fed in the piece it starts in: its stamp is there.
            for (std::uint64_t start = lines.lineStart(line); line < to && start < end;) {
                const std::uint64_t next = lines.lineStart(line + 1);
                if (start >= offset)
                    tracker.feed(bytes.substr(start - offset, std::min(next, end) - start));
                if (!each(line))
                    return false;
                ++line;
                start = next;
            }
            return true;
        },
        options);
}

void TimeIndex::noteDay(std::int32_t day)
{
    if (days_.empty() || day > days_.back()) {
        days_.push_back(day);
        return;
    }
    // day is at most days_.back() here, so lower_bound() finds an element and *at can be read; an
    // equal day is not added twice.
    const auto at = std::lower_bound(days_.begin(), days_.end(), day);
    if (*at != day)
        days_.insert(at, day);
}

bool TimeIndex::extend(const LogLines &lines, const std::atomic<bool> *stop)
{
    const std::int64_t count = lines.count();
    if (points_.empty())
        points_.push_back({0, tracker_.state()});
    return walk(lines, read_, count, tracker_, [&](std::int64_t line) {
        if (tracker_.timed()) {
            const LogTime now = tracker_.time();
            if (firstTimedLine_ < 0) {
                firstTimedLine_ = line;
                first_ = now;
            }
            last_ = now;
            if (days_.empty() || days_.back() != tracker_.state().day)
                noteDay(tracker_.state().day);
        }
        // Set line by line, so that after a stop the next call goes on with the following line,
        // with tracker_ in the matching state.
        read_ = line + 1;
        if (read_ % Step != 0)
            return true;
        // The point is stored before stop is looked at, which keeps points_[k].line equal to k *
        // Step; a stop is noticed only at these points.
        points_.push_back({read_, tracker_.state()});
        return !(stop && stop->load(std::memory_order_relaxed));
    });
}

std::optional<LogTime> TimeIndex::timeOf(const LogLines &lines, std::int64_t i) const
{
    if (i < 0 || i >= read_ || points_.empty())
        return std::nullopt;
    const Point &from = points_[std::size_t(i / Step)];
    TimeTracker tracker;
    tracker.setState(from.state);
    walk(lines, from.line, i + 1, tracker, [](std::int64_t) { return true; });
    if (!tracker.timed())
        return std::nullopt;
    return tracker.time();
}

std::int64_t TimeIndex::lineAtOrAfter(const LogLines &lines, LogTime t) const
{
    if (!timed())
        return read_;
    // The last point whose line comes after times below t: the lines from it on are read.
    const auto after = std::partition_point(points_.begin(), points_.end(), [t](const Point &p) {
        return p.state.ms < 0 || LogTime(p.state.day) * MsPerDay + p.state.ms < t;
    });
    // A state at or past t was reached by a line before its point, so reading starts one point
    // earlier. With states of 10:00, 11:00 and 12:00 and t at 11:00, it starts from the 10:00
    // point.
    const Point &from = after == points_.begin() ? *after : *(after - 1);
    TimeTracker tracker;
    tracker.setState(from.state);
    std::int64_t found = read_;
    walk(lines, from.line, read_, tracker, [&](std::int64_t line) {
        if (tracker.timed() && tracker.time() >= t) {
            found = line;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace zarv
