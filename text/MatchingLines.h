#pragma once
// The matching lines of a log: every line that holds a match of a pattern and none of an
// exclude pattern, found on worker threads while the caller goes on, in line order.

#include "text/LineMatcher.h"
#include "text/LogLines.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zarv {

struct LineQuery {
    std::string pattern;  // empty: every line
    std::string exclude;  // empty: nothing left out
    MatchOptions options; // for both
};

// A query compiled once, for every thread of its search and for marking its matches.
struct CompiledQuery {
    CompiledQuery(const LineQuery &query);  // PatternError
    LineMatcher::Shared pattern, exclude;
};

// Line numbers in blocks, so that a long list grows without ever copying itself, each with the
// line's first match as far as a line is shown (8 bytes a line).
class LineList {
public:
    std::int64_t size() const { return size_; }
    std::int64_t operator[](std::int64_t i) const { return std::int64_t(at(i) >> SpanBits); }
    // Line i's first match, within its first LogLines::LineCut bytes; empty when none is known
    // (a match further on, an empty one, or a line listed for another reason).
    MatchSpan span(std::int64_t i) const;
    void append(std::int64_t line, MatchSpan first = {});
    // Appends other's lines and empties it: its blocks are taken over where this list ends at
    // a block's end (an empty list does), else freed as they are copied, so that a long list
    // is never held twice.
    void moveFrom(LineList &other);
    void clear();
    // Keeps the first n lines (n <= size()).
    void truncate(std::int64_t n);
    // The index of the first listed line >= line (size() when none).
    std::int64_t lowerBound(std::int64_t line) const;

    // A line and its first match as the list holds them, for appendPacked().
    static std::uint64_t packed(std::int64_t line, MatchSpan first);
    // Appends n lines made by packed(), in order.
    void appendPacked(const std::uint64_t *values, std::size_t n);

private:
    // A line number above the span's start (12 bits) and end (13 bits).
    static constexpr int EndBits = 13, SpanBits = 25;
    static_assert(LogLines::LineCut <= (std::size_t(1) << (SpanBits - EndBits)) &&
                  LogLines::LineCut < (std::size_t(1) << EndBits));
    std::uint64_t at(std::int64_t i) const
    {
        return reinterpret_cast<const std::uint64_t *>(blocks_[std::size_t(i >> Shift)].data())[std::size_t(i & Mask)];
    }
    // Room for at least one more line at the end; where it goes.
    std::uint64_t *nextSlot();

    // 2 MiB a block: one huge page, far cheaper to touch first than as many small ones.
    static constexpr int Shift = 18;
    static constexpr std::int64_t Mask = (std::int64_t(1) << Shift) - 1;
    // Blocks are mapped and unmapped whole: a block freed goes back to the system at once,
    // wherever the thread that made it kept its memory.
    std::vector<ByteBuffer> blocks_;
    std::int64_t size_ = 0;
};

// How a search does its work.
struct MatchingLinesOptions {
    int threads = 2;
    // The longest piece of text handed to the matcher at once: a line longer than this is
    // matched on its own. Tests make it small.
    std::size_t pieceLimit = std::size_t(64) << 20;
};

class MatchingLinesSearch {
public:
    // Called on a worker thread when more was found, at most every NoticeInterval, and once
    // when the search has ended: a window posts itself a look at take() from there.
    using Notify = std::function<void()>;
    static constexpr std::int64_t NoticeIntervalNs = 50'000'000;

    // Starts the search of lines [fromLine, toLine) for a compiled query (a LineQuery compiles,
    // PatternError). The search holds a read lease on lines until its workers end: lines does
    // not change under it, and stops it should it end first.
    MatchingLinesSearch(const LogLines &lines, CompiledQuery query, std::int64_t fromLine, std::int64_t toLine,
                        MatchingLinesOptions options = {}, Notify notify = {});
    ~MatchingLinesSearch();  // stops and waits
    MatchingLinesSearch(const MatchingLinesSearch &) = delete;
    MatchingLinesSearch &operator=(const MatchingLinesSearch &) = delete;

    const CompiledQuery &query() const { return query_; }
    // Appends to out the lines found since the last call, in order, as far as every line before
    // them has been looked at. Returns how many.
    std::int64_t take(LineList &out);
    // Every worker has ended (done, stopped or failed); take() then gives the rest.
    bool finished() const;
    void stop();
    bool stopped() const { return stop_.load(); }
    // Blocks until finished().
    void wait();
    // Bytes looked at, of the bytes to look at.
    std::uint64_t done() const;
    std::uint64_t total() const { return total_; }
    // What ended the search early (a runaway expression), or empty.
    std::string error() const;

private:
    struct Part {
        std::uint64_t from = 0, to = 0;
        std::atomic<std::uint64_t> done{0};
        std::atomic<bool> ended{false};
        bool complete = false;  // looked at to its end (set before ended)
        LineList found;  // under lock_
        std::thread thread;
    };
    void run(Part &part);
    void notice(bool last);

    const LogLines &lines_;
    CompiledQuery query_;
    std::size_t pieceLimit_;
    Notify notify_;
    std::atomic<std::int64_t> lastNotice_{0};
    std::atomic<int> running_{0};
    std::uint64_t total_ = 0;
    std::vector<std::unique_ptr<Part>> parts_;
    std::size_t taking_ = 0;  // the part that take() publishes from
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::string error_;
    ReadLeases::Lease lease_;  // held until the last worker ends
};

// The same, waiting for the end: for the command line, tests and benchmarks.
// Throws PatternError as the search's error() would say.
void findMatchingLines(const LogLines &lines, const LineQuery &query, std::int64_t fromLine, std::int64_t toLine,
                       LineList &out, MatchingLinesOptions options = {});

} // namespace zarv
