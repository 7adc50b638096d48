#include "text/MatchingLines.h"

#include "text/LogLines.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zarv {

namespace {
constexpr std::size_t BlockBytes = std::size_t(1) << 21;  // Mask + 1 lines
} // namespace

CompiledQuery::CompiledQuery(const LineQuery &query)
    : pattern(LineMatcher::compile(query.pattern, query.options)),
      exclude(LineMatcher::compile(query.exclude, query.options))
{
}

MatchSpan LineList::span(std::int64_t i) const
{
    const std::uint64_t v = at(i);
    constexpr std::uint64_t endMask = (std::uint64_t(1) << EndBits) - 1;
    return {std::size_t((v >> EndBits) & ((std::uint64_t(1) << (SpanBits - EndBits)) - 1)), std::size_t(v & endMask)};
}

std::uint64_t LineList::packed(std::int64_t line, MatchSpan first)
{
    std::uint64_t value = std::uint64_t(line) << SpanBits;
    // Only what a shown line holds is kept: the start within the cut, the end at most at it.
    if (first.start < LogLines::LineCut && first.end > first.start)
        value |= std::uint64_t(first.start) << EndBits | std::min(first.end, LogLines::LineCut);
    return value;
}

std::uint64_t *LineList::nextSlot()
{
    if ((size_ & Mask) == 0) {
        ByteBuffer block;
        try {
            block = ByteBuffer(BlockBytes);
        } catch (const MemoryStreamError &) {
            throw std::bad_alloc();  // a list out of memory says so as any allocation does
        }
        // A list's first block stays in small pages: a short list costs only what it holds.
        if (blocks_.empty())
            madvise(block.data(), BlockBytes, MADV_NOHUGEPAGE);
        blocks_.push_back(std::move(block));
    }
    return reinterpret_cast<std::uint64_t *>(blocks_.back().data()) + (size_ & Mask);
}

void LineList::append(std::int64_t line, MatchSpan first)
{
    *nextSlot() = packed(line, first);
    ++size_;
}

void LineList::appendPacked(const std::uint64_t *values, std::size_t n)
{
    while (n > 0) {
        const std::size_t room = std::size_t(Mask + 1 - (size_ & Mask));
        const std::size_t take = std::min(n, room);
        std::memcpy(nextSlot(), values, take * sizeof *values);
        size_ += std::int64_t(take);
        values += take;
        n -= take;
    }
}

void LineList::moveFrom(LineList &other)
{
    if (this == &other)
        return;
    if ((size_ & Mask) == 0) {
        for (ByteBuffer &block : other.blocks_)
            blocks_.push_back(std::move(block));
        size_ += other.size_;
    } else {
        for (std::size_t k = 0; k < other.blocks_.size(); ++k) {
            const std::int64_t n = std::min<std::int64_t>(other.size_ - std::int64_t(k << Shift), Mask + 1);
            appendPacked(reinterpret_cast<const std::uint64_t *>(other.blocks_[k].data()), std::size_t(n));
            other.blocks_[k] = ByteBuffer();
        }
    }
    other.clear();
}

void LineList::clear()
{
    blocks_.clear();
    size_ = 0;
}

void LineList::truncate(std::int64_t n)
{
    size_ = std::clamp<std::int64_t>(n, 0, size_);
    blocks_.resize(std::size_t((size_ + Mask) >> Shift));
}

std::int64_t LineList::lowerBound(std::int64_t line) const
{
    std::int64_t lo = 0, hi = size_;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if ((*this)[mid] < line)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

namespace {

// Below this a second thread costs more than it saves.
constexpr std::uint64_t SplitAbove = std::uint64_t(8) << 20;

// Whether line, longer than a piece, holds a match, and its first one (from the line's start).
// An expression needs the line whole; plain text goes in pieces that overlap by the pattern and
// a byte of context either side.
bool longLineMatches(const LogLines &lines, std::int64_t line, LineMatcher &matcher, std::size_t chunk,
                     const std::atomic<bool> &stop, std::string &buffer, MatchSpan &first)
{
    first = {};
    if (matcher.empty())
        return true;
    const std::uint64_t from = lines.lineStart(line), to = from + lines.lineLength(line);
    if (matcher.options().regex)
        return matcher.firstMatch(lines.readLine(line, 0, std::size_t(to - from), buffer), first);
    LogLines::ScanOptions options;
    options.chunk = chunk;
    options.overlap = matcher.pattern().size() + 1;
    bool found = false;
    lines.scan(from, to, [&](std::uint64_t at, std::string_view bytes) {
        const std::size_t hit = matcher.findInLinePart(bytes, at == from, at + bytes.size() == to);
        found = hit != std::string_view::npos;
        if (found)
            first = {std::size_t(at - from) + hit, std::size_t(at - from) + hit + matcher.pattern().size()};
        return !found && !stop.load(std::memory_order_relaxed);
    }, options);
    return found;
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MatchingLinesSearch::MatchingLinesSearch(const LogLines &lines, CompiledQuery query, std::int64_t fromLine,
                                         std::int64_t toLine, MatchingLinesOptions options, Notify notify)
    : lines_(lines), query_(std::move(query)), pieceLimit_(options.pieceLimit), notify_(std::move(notify))
{
    fromLine = std::clamp<std::int64_t>(fromLine, 0, lines.count());
    toLine = std::clamp<std::int64_t>(toLine, fromLine, lines.count());
    const std::uint64_t from = lines.lineStart(fromLine), to = lines.lineStart(toLine);
    total_ = to - from;
    const int n = total_ < SplitAbove ? 1 : std::max(1, options.threads);
    std::uint64_t at = from;
    for (int k = 0; k < n; ++k) {
        auto part = std::make_unique<Part>();
        part->from = at;
        if (k + 1 == n) {
            part->to = to;
        } else {
            // Parts meet at a line start.
            const std::uint64_t mid = from + total_ * std::uint64_t(k + 1) / std::uint64_t(n);
            part->to = std::max(at, lines.lineStart(lines.lineOfOffset(mid) + 1));
            part->to = std::min(part->to, to);
        }
        at = part->to;
        parts_.push_back(std::move(part));
    }
    lease_ = lines.lease(stop_);
    running_.store(int(parts_.size()));
    for (auto &part : parts_)
        part->thread = std::thread([this, p = part.get()] { run(*p); });
}

MatchingLinesSearch::~MatchingLinesSearch()
{
    stop();
    wait();
}

void MatchingLinesSearch::notice(bool last)
{
    if (!notify_)
        return;
    const std::int64_t now = nowNs();
    std::int64_t before = lastNotice_.load(std::memory_order_relaxed);
    if (!last && (now - before < NoticeIntervalNs || !lastNotice_.compare_exchange_strong(before, now)))
        return;
    notify_();
}

void MatchingLinesSearch::run(Part &part)
{
#ifdef __linux__
    // A window's own thread comes first (the scan's reader inherits this), so that it stays
    // smooth while the search keeps both cores busy.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
#endif
    try {
        LineMatcher include(query_.pattern);
        LineMatcher excluding(query_.exclude);
        LineMatcher *const exclude = excluding.empty() ? nullptr : &excluding;
        LogLines::ScanOptions options;
        options.wholeLines = true;
        // Pieces hold whole lines, up to a size. Small pieces: their buffers are fresh memory,
        // which costs time before the first line.
        options.chunk =
            std::min<std::uint64_t>(std::max<std::uint64_t>(lines_.longestLine() + 2, std::uint64_t(1) << 20),
                                    pieceLimit_);
        std::int64_t last = -1;
        std::vector<std::uint64_t> found;  // reused: its memory stays at hand
        std::string longLine;
        part.complete = lines_.scan(part.from, part.to, [&](std::uint64_t offset, std::string_view bytes) {
            std::int64_t line = lines_.lineOfOffset(offset);
            // A line that does not fit a piece is matched on its own, once, where it starts; the
            // piece goes on after it (where the next line may not fit either).
            MatchSpan longFirst;
            while (!bytes.empty() &&
                   (lines_.lineStart(line) != offset || lines_.lineStart(line + 1) > offset + bytes.size())) {
                if (line > last) {
                    last = line;
                    MatchSpan ignored;
                    if (longLineMatches(lines_, line, include, options.chunk, stop_, longLine, longFirst) &&
                        !(exclude && longLineMatches(lines_, line, *exclude, options.chunk, stop_, longLine, ignored)))
                        found.push_back(LineList::packed(line, longFirst));
                }
                const std::uint64_t next = lines_.lineStart(++line);
                const std::size_t skip = std::size_t(std::min<std::uint64_t>(next - offset, bytes.size()));
                offset += skip;
                bytes.remove_prefix(skip);
            }
            include.forEachMatchingLine(bytes, [&](std::size_t start, std::size_t length, MatchSpan first) {
                // The index knows where lines start: no byte needs counting.
                line = lines_.lineOfOffset(offset + start, line);
                if (line <= last)
                    return !stop_.load(std::memory_order_relaxed);
                if (exclude && exclude->matchesLine(bytes.substr(start, length)))
                    return !stop_.load(std::memory_order_relaxed);
                last = line;
                found.push_back(LineList::packed(line, first));
                return !stop_.load(std::memory_order_relaxed);
            });
            if (!found.empty()) {
                std::lock_guard<std::mutex> guard(lock_);
                part.found.appendPacked(found.data(), found.size());
            }
            found.clear();
            part.done.store(offset + bytes.size() - part.from, std::memory_order_relaxed);
            notice(false);
            return !stop_.load(std::memory_order_relaxed);
        }, options);
    } catch (const std::exception &e) {
        std::lock_guard<std::mutex> guard(lock_);
        if (error_.empty())
            error_ = e.what();
        stop_.store(true);
    }
    part.ended.store(true);
    if (running_.fetch_sub(1) == 1) {
        // The last worker: the text is read no more.
        lease_.release();
        notice(true);
    }
}

std::int64_t MatchingLinesSearch::take(LineList &out)
{
    std::int64_t n = 0;
    std::lock_guard<std::mutex> guard(lock_);
    while (taking_ < parts_.size()) {
        Part &part = *parts_[taking_];
        const bool ended = part.ended.load();  // before the list: nothing can be added after it
        n += part.found.size();
        out.moveFrom(part.found);
        // A part that stopped short leaves a gap: what comes after it is not given.
        if (!ended || !part.complete)
            break;
        ++taking_;
    }
    return n;
}

bool MatchingLinesSearch::finished() const
{
    return std::all_of(parts_.begin(), parts_.end(), [](const auto &p) { return p->ended.load(); });
}

void MatchingLinesSearch::stop() { stop_.store(true); }

void MatchingLinesSearch::wait()
{
    for (auto &part : parts_)
        if (part->thread.joinable())
            part->thread.join();
}

std::uint64_t MatchingLinesSearch::done() const
{
    std::uint64_t sum = 0;
    for (const auto &part : parts_)
        sum += part->done.load(std::memory_order_relaxed);
    return sum;
}

std::string MatchingLinesSearch::error() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return error_;
}

void findMatchingLines(const LogLines &lines, const LineQuery &query, std::int64_t fromLine, std::int64_t toLine,
                       LineList &out, MatchingLinesOptions options)
{
    MatchingLinesSearch search(lines, CompiledQuery(query), fromLine, toLine, options);
    search.wait();
    search.take(out);
    if (!search.error().empty())
        throw PatternError(search.error());
}

} // namespace zarv
