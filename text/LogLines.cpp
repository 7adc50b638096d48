#include "text/LogLines.h"

#include "text/BreakScan.h"
#include "text/Errors.h"
#include "text/LineIndex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarv {

namespace {

// The block cache behind small reads (the view's lines): 16 blocks of 64 KiB.
constexpr std::size_t CacheBlock = std::size_t(64) << 10;
constexpr std::size_t CacheBlocks = 16;
// Short scans up to this chunk keep their buffers for the next one.
constexpr std::size_t SpareChunk = std::size_t(1) << 20;
// A followed file is checked against this many of the first and of the last bytes indexed.
constexpr std::size_t KeptEnd = 4096;

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

// Up to n bytes at offset; fewer only at the end of the file. Throws ReadError.
std::size_t readAt(int fd, char *dst, std::size_t n, std::uint64_t offset)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, dst + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError();
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// The next n bytes of a sequential read; a file that ends before them shrank under us.
void readOn(int fd, char *dst, std::size_t n)
{
    for (std::size_t done = 0; done < n;) {
        const ssize_t got = ::read(fd, dst + done, n - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw ReadError();
        }
        if (got == 0)
            throw ReadError();
        done += static_cast<std::size_t>(got);
    }
}

// A scratch buffer for one call: on the stack when small.
class Scratch {
public:
    explicit Scratch(std::size_t n)
    {
        if (n > sizeof(small_))
            big_.reset(new char[n]);
    }
    char *data() { return big_ ? big_.get() : small_; }

private:
    char small_[8192];
    std::unique_ptr<char[]> big_;
};

// The first and the last source bytes indexed, up to KeptEnd each: a look at a file that
// changed tells by them whether it still holds what was indexed.
struct KeptEnds {
    std::string head;  // source bytes [0, head.size())
    std::string tail;  // source bytes [end - tail.size(), end)
    std::uint64_t end = 0;

    // Forgets the bytes at and past at: they are scanned again.
    void cutAt(std::uint64_t at)
    {
        if (at >= end)
            return;
        head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), at)));
        tail.resize(tail.size() - static_cast<std::size_t>(std::min<std::uint64_t>(tail.size(), end - at)));
        end = at;
    }
    // The source bytes [end, end + n).
    void add(const char *p, std::size_t n)
    {
        if (end < KeptEnd)
            head.append(p, std::min<std::size_t>(n, KeptEnd - static_cast<std::size_t>(end)));
        if (n >= KeptEnd) {
            tail.assign(p + n - KeptEnd, KeptEnd);
        } else {
            tail.append(p, n);
            if (tail.size() > KeptEnd)
                tail.erase(0, tail.size() - KeptEnd);
        }
        end += n;
    }
};

} // namespace

// What one load gives: the source of the bytes and their index.
struct TextModel {
    Descriptor fd;           // the file, or none before a load
    bool wide = false;       // 16-bit: source byte k is file byte origin + 2k
    std::uint64_t origin = 0;  // file bytes before the text: a 16-bit log's byte-order mark
    std::uint64_t sourceSize = 0;
    FileIdentity identity;
    LineIndex index;
    std::uint64_t size = 0;  // of the text, every break CR LF
    std::int64_t count = 0;
    std::uint64_t longest = 0;
    std::int64_t longestLine = 0;
    // Where a growing file's scan goes on: the state after the last whole block of the source
    // (the bytes after it are scanned again, with what comes after them), and the path.
    std::string path;
    BreakScan::State resume;
    std::size_t resumeEntries = 0;
    KeptEnds ends;
    // The file no longer holds what was indexed: it is never read on.
    bool stale = false;
};

namespace {

// One piece of a scan and the buffers it was read into.
struct ScanSlot {
    ByteBuffer bytes;
    ByteBuffer scratch;
    char *buffer = nullptr, *scratchBuffer = nullptr;  // in bytes and scratch, or in a ring's one mapping
    const char *data = nullptr;                        // the piece: in buffer, or where a load holds it
    std::uint64_t at = 0;
    std::size_t length = 0;
    bool last = false;
};

} // namespace

struct LogLines::Impl {
    TextModel m;
    LoadOptions options;
    std::function<void()> onChange;
    mutable std::atomic<bool> truncated{false};
    mutable ReadLeases leases;

    struct CachedBlock {
        std::uint64_t block = ~std::uint64_t(0);
        std::uint64_t used = 0;
        std::size_t length = 0;
        std::unique_ptr<char[]> bytes;
    };
    mutable std::mutex cacheLock;
    mutable std::array<CachedBlock, CacheBlocks> cache;
    mutable std::uint64_t tick = 0;

    // The buffers of short scans, kept for the next one (a report that follows a growing text
    // scans a little at a time); a scan that finds them taken has its own.
    mutable std::atomic<bool> spareTaken{false};
    mutable ScanSlot spare;

    // Source bytes that a load holds in memory while its indexed hook runs: reads copy them.
    struct Held {
        const char *bytes = nullptr;
        std::uint64_t from = 0, to = 0;
    };
    std::array<Held, 2> held;
    // Source bytes [at, at + n) where they lie in memory as one run, or nullptr.
    const char *heldView(std::uint64_t at, std::size_t n) const
    {
        for (const Held &h : held)
            if (h.bytes && at >= h.from && at + n <= h.to)
                return h.bytes + (at - h.from);
        return nullptr;
    }

    void install(TextModel &&model);
    void forget();
    // Hands indexed the whole lines a load has indexed so far, reading the held bytes from memory.
    // before and here are the last two pieces read.
    static void showSoFar(LogLines &sofar, const BreakScan::State &state, const Held &before, const Held &here,
                          const Indexed &indexed);

    std::uint64_t pieceLength(std::size_t j) const
    {
        const std::uint64_t end = j + 1 < m.index.entries() ? m.index.start(j + 1) - 2 : m.size;
        return end - m.index.start(j);
    }
    std::size_t readSource(std::uint64_t at, char *dst, std::size_t n) const;
    std::size_t readSourceCached(std::uint64_t at, char *dst, std::size_t n) const;
    std::size_t readText(std::uint64_t t, char *dst, std::size_t n, char *scratch) const;
    std::size_t readText(std::uint64_t t, char *dst, std::size_t n) const
    {
        if (m.index.loneTotal() == 0)
            return readText(t, dst, n, nullptr);
        Scratch scratch(n);
        return readText(t, dst, n, scratch.data());
    }
};

void LogLines::Impl::forget()
{
    const std::lock_guard lock(cacheLock);
    for (CachedBlock &b : cache)
        b.block = ~std::uint64_t(0);
}

void LogLines::Impl::install(TextModel &&model)
{
    forget();
    truncated = false;
    std::swap(m, model);
}

// Source bytes [at, at + n), no further than the source goes.
std::size_t LogLines::Impl::readSource(std::uint64_t at, char *dst, std::size_t n) const
{
    if (at >= m.sourceSize)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m.sourceSize - at));
    std::size_t got = 0;
    for (bool found = true; found && got < n;) {
        found = false;
        for (const Held &h : held) {
            const std::uint64_t pos = at + got;
            if (h.bytes && pos >= h.from && pos < h.to) {
                const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(n - got, h.to - pos));
                std::memcpy(dst + got, h.bytes + (pos - h.from), take);
                got += take;
                found = true;
            }
        }
    }
    if (got == n)
        return n;
    try {
        if (!m.wide) {
            got += readAt(m.fd.get(), dst + got, n - got, at + got);
        } else {
            constexpr std::size_t Unit = std::size_t(256) << 10;
            std::unique_ptr<char[]> raw(new char[2 * std::min(Unit, n - got)]);
            while (got < n) {
                const std::size_t want = std::min(Unit, n - got);
                const std::size_t have = readAt(m.fd.get(), raw.get(), 2 * want, m.origin + 2 * (at + got)) / 2;
                narrowBytes(dst + got, raw.get(), have);
                got += have;
                if (have < want)
                    break;
            }
        }
    } catch (const ReadError &) {
        // A file that can no longer be read gives nothing more, like one that shrank.
    }
    if (got < n)
        truncated = true;
    return got;
}

std::size_t LogLines::Impl::readSourceCached(std::uint64_t at, char *dst, std::size_t n) const
{
    // Once the file has come up short, what the cache holds may no longer be there either.
    if (n >= CacheBlock / 2 || truncated)
        return readSource(at, dst, n);
    const std::lock_guard lock(cacheLock);
    std::size_t done = 0;
    while (done < n) {
        const std::uint64_t pos = at + done;
        const std::uint64_t block = pos / CacheBlock;
        CachedBlock *hit = nullptr;
        for (CachedBlock &b : cache)
            if (b.block == block)
                hit = &b;
        if (!hit) {
            hit = &*std::min_element(cache.begin(), cache.end(),
                                     [](const CachedBlock &a, const CachedBlock &b) { return a.used < b.used; });
            if (!hit->bytes)
                hit->bytes.reset(new char[CacheBlock]);
            hit->block = ~std::uint64_t(0);
            hit->length = readSource(block * CacheBlock, hit->bytes.get(), CacheBlock);
            hit->block = block;
        }
        hit->used = ++tick;
        const std::size_t inBlock = static_cast<std::size_t>(pos - block * CacheBlock);
        if (inBlock >= hit->length)
            break;
        const std::size_t take = std::min(n - done, hit->length - inBlock);
        std::memcpy(dst + done, hit->bytes.get() + inBlock, take);
        done += take;
        if (hit->length < CacheBlock)
            break;  // the end of the source (or of what is left of it)
    }
    return done;
}

// Text bytes [t, t + n): source bytes, with a CR LF in place of every lone break. The index
// says where each lone break is; the bytes between are copied as they are. scratch holds n
// bytes (none needed when there is no lone break).
std::size_t LogLines::Impl::readText(std::uint64_t t, char *dst, std::size_t n, char *scratch) const
{
    if (t >= m.size || n == 0)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, m.size - t));
    const LineIndex &index = m.index;
    if (index.loneTotal() == 0)
        return readSourceCached(t, dst, n);

    std::size_t j = index.pieceOf(t);
    const std::uint64_t ts = index.start(j);
    const std::uint64_t length = pieceLength(j);
    const std::uint64_t column = t - ts;
    const std::uint64_t sourceStart = ts - index.loneBefore(j) + column;
    // Past a lone break's CR, the text's LF has no byte of its own in the source.
    const bool onLoneLf = index.lone(j) && j + 1 < index.entries() && column == length + 1;
    const std::size_t got = readSourceCached(sourceStart, scratch, n);

    std::size_t out = 0, s = 0;
    if (onLoneLf) {
        dst[out++] = '\n';
        ++j;
    }
    while (out < n) {
        const std::size_t e = index.nextLone(j);
        const std::uint64_t here = t + out;
        const std::uint64_t runEnd = e < index.entries() ? index.start(e) + pieceLength(e) : m.size;
        if (here < runEnd) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(runEnd - here, n - out));
            const std::size_t take = std::min(want, got - s);
            std::memcpy(dst + out, scratch + s, take);
            out += take;
            s += take;
            if (take < want)
                break;  // n reached, or the source came up short
            if (out == n)
                break;
        }
        if (e >= index.entries() || s >= got)
            break;
        dst[out++] = '\r';
        if (out < n)
            dst[out++] = '\n';
        ++s;  // the lone break's own byte
        j = e + 1;
    }
    return out;
}

LogLines::LogLines() : d(new Impl) {}

LogLines::~LogLines()
{
    d->leases.stopReaders();
    delete d;
}

void LogLines::setChangeHandler(std::function<void()> handler)
{
    d->onChange = std::move(handler);
}

void LogLines::setLoadOptions(const LoadOptions &options)
{
    // The break scan marks whole 64-byte blocks.
    const auto blocks = [](std::size_t n) { return std::max<std::size_t>(64, n - n % 64); };
    d->options = options;
    d->options.loadPiece = blocks(options.loadPiece);
    d->options.markPiece = blocks(options.markPiece);
}

const LogLines::LoadOptions &LogLines::loadOptions() const
{
    return d->options;
}

namespace {

// The count of lines: the piece after a final break is no line.
std::int64_t lineCount(const LineIndex &index, std::uint64_t size)
{
    const std::size_t k = index.entries() - 1;
    return static_cast<std::int64_t>(index.start(k) < size ? k + 1 : k);
}

} // namespace

namespace {

// Reading a piece and marking its breaks need no state, so two threads do them at once, each
// piece on the thread that read it while its bytes are still in that processor's cache. This
// thread takes the pieces' marks into the index in order (the part that needs the state), and
// reads the next unclaimed piece itself while the one it waits for is not marked yet.
class PieceMarker {
public:
    struct Piece {
        const std::uint64_t *masks = nullptr;
        const char *bytes = nullptr;  // the source bytes
        std::uint64_t at = 0;         // where they start in the source
        std::size_t size = 0;         // 0 at the end
    };

    PieceMarker(int fd, bool wide, std::uint64_t origin, std::uint64_t total, std::size_t piece)
        : fd_(fd), wide_(wide), origin_(origin), total_(total), piece_(piece),
          pieces_(static_cast<std::size_t>((total + piece - 1) / piece))
    {
        // One buffer for all slots: a piece and the one before it often lie side by side there,
        // where the indexed hook reads them as one.
        const std::size_t stride = wide_ ? 2 * piece_ : piece_;
        all_ = ByteBuffer(stride * ring_.size());
        for (std::size_t k = 0; k < ring_.size(); ++k) {
            ring_[k].bytes = all_.data() + k * stride;
            ring_[k].masks.resize(BreakScan::maskWords(piece_));
        }
        thread_ = std::thread([this] { helper(); });
    }
    ~PieceMarker()
    {
        {
            const std::lock_guard lock(lock_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // The next piece in order; it and the piece before stay valid until the next call. Throws
    // what reading threw.
    Piece next()
    {
        std::unique_lock lock(lock_);
        if (taken_ > 1) {
            ++freed_;  // the piece before the one handed out last is done with
            changed_.notify_all();
        }
        if (taken_ == pieces_)
            return {};
        for (;;) {
            if (failure_)
                std::rethrow_exception(failure_);
            const Slot &slot = ring_[taken_ % ring_.size()];
            if (slot.ready == taken_ + 1) {
                ++taken_;
                return {slot.masks.data(), slot.bytes, std::uint64_t(taken_ - 1) * piece_, slot.size};
            }
            if (canClaim())
                work(lock);
            else
                changed_.wait(lock);
        }
    }

private:
    struct Slot {
        char *bytes = nullptr;
        std::vector<std::uint64_t> masks;
        std::size_t size = 0;
        std::size_t ready = 0;  // the number of the piece in it, plus one, once marked
    };

    bool canClaim() const { return claimed_ < pieces_ && claimed_ < freed_ + ring_.size(); }

    // Claims the next piece, reads and marks it unlocked; holds the lock again on return.
    void work(std::unique_lock<std::mutex> &lock)
    {
        const std::size_t k = claimed_++;
        Slot &slot = ring_[k % ring_.size()];
        lock.unlock();
        std::exception_ptr failure;
        try {
            const std::uint64_t at = std::uint64_t(k) * piece_;
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(piece_, total_ - at));
            const std::size_t want = wide_ ? 2 * n : n;
            if (readAt(fd_, slot.bytes, want, wide_ ? origin_ + 2 * at : at) != want)
                throw ReadError();  // the file shrank under us
            if (wide_)
                narrowBytes(slot.bytes, slot.bytes, n);
            BreakScan::mark(slot.bytes, n, slot.masks.data());
            slot.size = n;
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure)
            failure_ = failure;
        else
            slot.ready = k + 1;
        changed_.notify_all();
    }

    void helper()
    {
        std::unique_lock lock(lock_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || failure_ || canClaim() || claimed_ == pieces_; });
            if (stop_ || failure_ || claimed_ == pieces_)
                return;
            work(lock);
        }
    }

    int fd_;
    bool wide_;
    std::uint64_t origin_;
    std::uint64_t total_;
    std::size_t piece_;
    std::size_t pieces_;
    ByteBuffer all_;
    std::array<Slot, 6> ring_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t claimed_ = 0, taken_ = 0, freed_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

} // namespace

namespace {

// Feeds a piece of n bytes, feed(from, count) a part at a time; before the last piece's bytes
// after its last whole block, keeps where the scan stands, so that a growing file is scanned on
// from there.
template <class Feed>
void keepingResume(const BreakScan &scan, TextModel &model, std::size_t n, bool last, Feed &&feed)
{
    if (!last)
        return feed(0, n);
    const std::size_t whole = n - n % 64;
    feed(0, whole);
    model.resume = scan.state();
    model.resumeEntries = model.index.entries();
    if (whole < n)
        feed(whole, n - whole);
}

void feedKeepingResume(BreakScan &scan, TextModel &model, const char *p, std::size_t n, bool last)
{
    keepingResume(scan, model, n, last, [&](std::size_t from, std::size_t count) { scan.feed(p + from, count); });
}

void finishScan(BreakScan &scan, TextModel &model)
{
    model.size = scan.finish();
    model.longest = scan.longest();
    model.longestLine = static_cast<std::int64_t>(scan.longestPiece());
    model.count = lineCount(model.index, model.size);
}

} // namespace

void LogLines::Impl::showSoFar(LogLines &sofar, const BreakScan::State &state, const Held &before,
                               const Held &here, const Indexed &indexed)
{
    Impl &d = *sofar.d;
    TextModel &m = d.m;
    struct Restore {
        Impl &d;
        std::uint64_t sourceSize;
        ~Restore()
        {
            d.held = {};
            d.m.sourceSize = sourceSize;
            d.forget();  // blocks cut at the end of the text so far would hide what follows
        }
    } restore{d, m.sourceSize};
    // The text ends where the last line indexed starts; every break so far is recorded, and
    // each lone one before it takes one byte of the source.
    m.size = state.lineStart;
    m.count = lineCount(m.index, m.size);
    m.sourceSize = state.lineStart - state.extra;
    // Side by side in the ring, the two pieces are read as one run.
    if (before.bytes && before.bytes + (before.to - before.from) == here.bytes)
        d.held = {Held{before.bytes, before.from, here.to}, Held{}};
    else
        d.held = {before, here};
    indexed(sofar);
}

void LogLines::loadFromFile(const std::string &path, const Progress &progress, const Indexed &indexed)
{
    const LoadOptions &options = d->options;
    // Built in place, so that the indexed hook sees the text so far as a LogLines.
    LogLines loaded;
    loaded.d->options = options;
    TextModel &model = loaded.d->m;
    // O_NONBLOCK so that a FIFO or a device cannot hang the open; only regular files pass.
    model.fd = Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const int fd = model.fd.get();
    if (fd < 0)
        throw FileOpenError(path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw FileOpenError(path);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    identityOfDescriptor(fd, model.identity);
    // Bytes beyond the size the file has now (a growing log) are not taken.
    const auto fileSize = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    char head[SniffBytes] = {};
    const std::size_t headSize = fileSize >= SniffBytes ? SniffBytes : 0;
    if (headSize > 0 && readAt(fd, head, headSize, 0) < headSize)
        throw ReadError();
    model.wide = isSixteenBit(head, headSize);
    model.origin = textStart(head, headSize);
    const std::uint64_t sourceSize = model.wide ? (fileSize - model.origin) / 2 : fileSize;
    model.sourceSize = sourceSize;
    // The text is at least as long: no need to read a file that cannot fit.
    if (sourceSize > options.capacity)
        throw CapacityError();
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    try {
        BreakScan scan(model.index);
        model.resume = scan.state();
        model.resumeEntries = model.index.entries();
        std::uint64_t done = 0;
        if (sourceSize > 0 && (sourceSize <= options.loadPiece || !options.threads)) {
            // One piece: no second thread, no ring.
            const auto n = static_cast<std::size_t>(sourceSize);
            ByteBuffer piece(model.wide ? 2 * n : n);
            if (::lseek(fd, static_cast<off_t>(model.origin), SEEK_SET) < 0)
                throw ReadError();
            readOn(fd, piece.data(), piece.size());
            if (model.wide)
                narrowBytes(piece.data(), piece.data(), n);
            model.ends.add(piece.data(), n);
            feedKeepingResume(scan, model, piece.data(), n, true);
            done = n;
        } else if (sourceSize > 0) {
            PieceMarker marker(fd, model.wide, model.origin, sourceSize, options.markPiece);
            Impl::Held before;
            for (PieceMarker::Piece piece = marker.next(); piece.size > 0; piece = marker.next()) {
                done += piece.size;
                model.ends.add(piece.bytes, piece.size);
                keepingResume(scan, model, piece.size, done == sourceSize, [&](std::size_t from, std::size_t count) {
                    scan.feedMasks(piece.masks + BreakScan::maskWords(from), count);
                });
                const Impl::Held here{piece.bytes, piece.at, piece.at + piece.size};
                if (indexed && done < sourceSize)
                    Impl::showSoFar(loaded, scan.state(), before, here, indexed);
                before = here;
                if (progress && !progress(done, sourceSize))
                    throw OpenCancelled();
            }
        }
        if (done != sourceSize)
            throw ReadError();
        finishScan(scan, model);
    } catch (const MemoryStreamError &) {
        throw OutOfMemoryError();
    } catch (const std::bad_alloc &) {
        throw OutOfMemoryError();
    }
    model.path = path;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    take(loaded);
}

namespace {

// Scans the source on from where the last scan's whole blocks ended up to source size to;
// returns the source size reached (less where the file came up short).
std::uint64_t scanOn(TextModel &m, std::uint64_t to, std::size_t loadPiece, const LogLines::Progress &progress = {})
{
    m.index.shrinkTo(m.resumeEntries);
    BreakScan scan(m.index, m.resume);
    std::uint64_t at = m.resume.base;
    m.ends.cutAt(at);
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(loadPiece, to - at));
    std::unique_ptr<char[]> buffer(new char[m.wide ? 2 * piece : piece]);
    while (at < to) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, to - at));
        std::size_t got = readAt(m.fd.get(), buffer.get(), m.wide ? 2 * want : want, m.wide ? m.origin + 2 * at : at);
        if (m.wide) {
            got /= 2;
            narrowBytes(buffer.get(), buffer.get(), got);
        }
        m.ends.add(buffer.get(), got);
        at += got;
        const bool last = got < want || at == to;
        feedKeepingResume(scan, m, buffer.get(), got, last);
        if (last)
            break;
        if (progress && !progress(at, to))
            throw OpenCancelled();
    }
    finishScan(scan, m);
    m.sourceSize = at;
    return at;
}

// Whether the file's source bytes [at, at + kept.size()) are still kept; for a 16-bit text at
// its start, also whether the file still says it is one, with its text where it started.
bool holdsAt(const TextModel &m, std::uint64_t at, const std::string &kept)
{
    const std::size_t n = kept.size();
    const std::size_t lead = at == 0 ? static_cast<std::size_t>(m.origin) : 0;
    const std::size_t want = m.wide ? lead + 2 * n : n;
    char raw[2 * KeptEnd + SniffBytes];
    if (readAt(m.fd.get(), raw, want, m.wide && at > 0 ? m.origin + 2 * at : at) != want)
        return false;
    if (m.wide) {
        if (at == 0 && want >= SniffBytes && (!isSixteenBit(raw, want) || textStart(raw, want) != m.origin))
            return false;
        narrowBytes(raw, raw + lead, n);
    }
    return std::memcmp(raw, kept.data(), n) == 0;
}

// Whether the held file still holds what was indexed, as far as its first and last bytes tell.
bool stillHolds(const TextModel &m)
{
    const KeptEnds &e = m.ends;
    return holdsAt(m, 0, e.head) && (e.end <= e.head.size() || holdsAt(m, e.end - e.tail.size(), e.tail));
}

} // namespace

LogLines::Growth LogLines::extend(const Progress &progress)
{
    const std::uint64_t capacity = d->options.capacity;
    d->leases.waitForReaders();
    TextModel &m = d->m;
    if (m.fd.get() < 0 || m.path.empty())
        return Growth::Same;
    FileIdentity atPath;
    const bool there = identityOfPath(m.path, atPath);
    // What to say once the held file has nothing more to give.
    const Growth atEnd = !there ? Growth::Gone
                         : atPath.device != m.identity.device || atPath.inode != m.identity.inode ? Growth::Replaced
                                                                                                   : Growth::Same;
    const Growth notHeld = atEnd == Growth::Same ? Growth::Replaced : atEnd;
    if (m.stale)
        return notHeld;
    FileIdentity now;
    if (!identityOfDescriptor(m.fd.get(), now))
        throw ReadError();
    if (now == m.identity)
        return atEnd;  // a quiet log costs no more than this
    if (now.size < m.identity.size || !stillHolds(m)) {
        m.stale = true;
        return notHeld;
    }
    if (now.size == m.identity.size) {
        // Touched, its ends as they were; blocks read since the last look may hold bytes that
        // were there for a moment only.
        m.identity = now;
        d->forget();
        return atEnd;
    }

    const auto fileSize = static_cast<std::uint64_t>(now.size);
    const bool wideBefore = m.wide;
    if (m.identity.size < static_cast<std::int64_t>(SniffBytes) && fileSize >= SniffBytes) {
        // Whether the log is 16-bit is known now; a text that was taken as 8-bit cannot go on.
        char head[SniffBytes] = {};
        if (readAt(m.fd.get(), head, SniffBytes, 0) < SniffBytes)
            return atEnd;  // cut short meanwhile: the next look sees it
        if (isSixteenBit(head, SniffBytes)) {
            if (m.sourceSize > 0) {
                m.stale = true;
                return notHeld;
            }
            m.wide = true;
            m.origin = textStart(head, SniffBytes);
        }
    }
    const std::uint64_t to = m.wide ? (fileSize - m.origin) / 2 : fileSize;
    if (to > capacity) {
        m.wide = wideBefore;
        m.origin = 0;
        throw CapacityError();
    }
    const std::uint64_t before = m.sourceSize;
    const std::uint64_t sizeBefore = m.size;
    const BreakScan::State resumeBefore = m.resume;
    const std::size_t entriesBefore = m.resumeEntries;
    const KeptEnds endsBefore = m.ends;
    d->forget();
    const auto restore = [&] {
        // Back to the text as it was; its last bytes were read a moment ago.
        try {
            m.wide = wideBefore;
            m.origin = wideBefore ? m.origin : 0;
            m.resume = resumeBefore;
            m.resumeEntries = entriesBefore;
            m.ends = endsBefore;
            if (scanOn(m, before, d->options.loadPiece) != before || m.size != sizeBefore)
                throw ReadError();
        } catch (...) {
            d->install(TextModel());
        }
        d->forget();
    };
    try {
        scanOn(m, to, d->options.loadPiece, progress);
        if (m.size > capacity)
            throw CapacityError();
    } catch (const std::bad_alloc &) {
        restore();
        throw OutOfMemoryError();
    } catch (const MemoryStreamError &) {
        restore();
        throw OutOfMemoryError();
    } catch (...) {
        restore();
        throw;
    }
    d->forget();
    m.identity = now;
    if (m.sourceSize < to)  // the file came up short: what was not read is read next time
        m.identity.size = static_cast<std::int64_t>(m.wide ? m.origin + 2 * m.sourceSize : m.sourceSize);
    return m.sourceSize > before ? Growth::Grew : atEnd;
}

void LogLines::take(LogLines &other, bool sameText)
{
    if (this == &other)
        return;
    if (other.size() > d->options.capacity)
        throw CapacityError();
    d->leases.waitForReaders();
    bool same = sameText || size() == other.size();
    if (same && !sameText && size() > 0) {
        // The same text again is no change.
        scan(0, size(), [&](std::uint64_t offset, std::string_view bytes) {
            std::string theirs(bytes.size(), '\0');
            same = other.read(offset, theirs.data(), theirs.size()) == bytes.size() && theirs == bytes;
            return same;
        });
    }
    TextModel empty;
    d->install(std::move(other.d->m));
    other.d->install(std::move(empty));
    if (!same && d->onChange)
        d->onChange();
}

ReadLeases::Lease LogLines::lease(std::atomic<bool> &stop) const { return d->leases.take(stop); }

bool LogLines::leased() const { return d->leases.held(); }

void LogLines::waitForReaders() const { d->leases.waitForReaders(); }

std::int64_t LogLines::count() const
{
    return d->m.count;
}

std::uint64_t LogLines::size() const
{
    return d->m.size;
}

std::uint64_t LogLines::lineLength(std::int64_t i) const
{
    if (i < 0 || i >= d->m.count)
        return 0;
    return d->pieceLength(static_cast<std::size_t>(i));
}

std::string LogLines::line(std::int64_t i) const
{
    std::string buffer;
    readLine(i, 0, LineCut, buffer);
    return buffer;
}

std::string_view LogLines::readLine(std::int64_t i, std::uint64_t from, std::size_t n, std::string &buffer) const
{
    const std::uint64_t length = lineLength(i);
    from = std::min(from, length);
    buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, length - from)));
    if (!buffer.empty())
        buffer.resize(d->readText(lineStart(i) + from, buffer.data(), buffer.size()));
    return buffer;
}

std::size_t LogLines::read(std::uint64_t offset, char *dst, std::size_t n) const
{
    return d->readText(offset, dst, n);
}


bool LogLines::scan(std::uint64_t from, std::uint64_t to, const ScanPiece &piece, const ScanOptions &options) const
{
    to = std::min<std::uint64_t>(to, d->m.size);
    if (from >= to)
        return true;
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::max(options.chunk, options.overlap + 1), to - from));
    const bool lone = d->m.index.loneTotal() != 0;
    std::uint64_t cursor = options.backward ? to : from;  // where the next piece starts (ends, backward)

    // Reads the next piece into slot.
    const auto fill = [&](ScanSlot &slot) {
        slot.data = slot.buffer;
        if (!options.backward) {
            const std::uint64_t at = cursor;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(to - at, chunk));
            // Without lone breaks the text is the source: bytes a load holds are handed out as they lie.
            const char *held = lone ? nullptr : d->heldView(at, want);
            if (held)
                slot.data = held;
            const std::size_t got = held ? want : d->readText(at, slot.buffer, want, slot.scratchBuffer);
            std::uint64_t end = at + got;
            if (options.wholeLines && got == want && end < to) {
                const std::size_t brk = std::string_view(slot.data, got).rfind("\r\n");
                if (brk != std::string_view::npos && brk + 2 > options.overlap)
                    end = at + brk + 2;
            }
            slot.at = at;
            slot.length = static_cast<std::size_t>(end - at);
            slot.last = end >= to || got < want;
            cursor = end - options.overlap;
        } else {
            const std::uint64_t end = cursor;
            const std::uint64_t at = end - std::min<std::uint64_t>(end - from, chunk);
            const std::size_t want = static_cast<std::size_t>(end - at);
            const std::size_t got = d->readText(at, slot.buffer, want, slot.scratchBuffer);
            slot.at = at;
            slot.length = got;
            slot.last = at <= from || got < want;
            cursor = at + options.overlap;
        }
    };
    const auto makeSlot = [&](ScanSlot &slot) {
        slot.bytes = ByteBuffer(chunk);
        slot.scratch = ByteBuffer(lone ? chunk : 0);
        slot.buffer = slot.bytes.data();
        slot.scratchBuffer = slot.scratch.data();
    };

    if (to - from <= 2 * std::uint64_t(chunk) || !d->options.threads) {
        ScanSlot own;
        const bool spare = chunk <= SpareChunk && !d->spareTaken.exchange(true);
        struct Release {
            std::atomic<bool> *taken;
            ~Release()
            {
                if (taken)
                    taken->store(false);
            }
        } release{spare ? &d->spareTaken : nullptr};
        ScanSlot &slot = spare ? d->spare : own;
        if (slot.bytes.size() < chunk || (lone && slot.scratch.size() < chunk))
            makeSlot(slot);
        for (;;) {
            fill(slot);
            if (!piece(slot.at, {slot.data, slot.length}))
                return false;
            if (slot.last)
                return true;
        }
    }

    // Long scans read ahead on a second thread while this one works on the piece before.
    // One mapping for every buffer of the ring: large enough for huge pages, which are far
    // cheaper to touch first than as many small ones.
    std::array<ScanSlot, 3> ring;
    const std::size_t perSlot = lone ? 2 * chunk : chunk;
    ByteBuffer all(perSlot * ring.size());
    for (std::size_t k = 0; k < ring.size(); ++k) {
        ring[k].buffer = all.data() + k * perSlot;
        ring[k].scratchBuffer = lone ? ring[k].buffer + chunk : nullptr;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::size_t filled = 0, freed = 0;
    bool stop = false;
    std::thread reader([&] {
        for (std::size_t k = 0;; ++k) {
            {
                std::unique_lock held(lock);
                changed.wait(held, [&] { return stop || filled - freed < ring.size(); });
                if (stop)
                    return;
            }
            ScanSlot &slot = ring[k % ring.size()];
            fill(slot);
            const std::lock_guard held(lock);
            ++filled;
            changed.notify_all();
            if (slot.last)
                return;
        }
    });
    struct Join {
        std::thread &thread;
        std::mutex &lock;
        std::condition_variable &changed;
        bool &stop;
        ~Join()
        {
            {
                const std::lock_guard held(lock);
                stop = true;
            }
            changed.notify_all();
            thread.join();
        }
    } join{reader, lock, changed, stop};
    for (std::size_t k = 0;; ++k) {
        {
            std::unique_lock held(lock);
            changed.wait(held, [&] { return filled > k; });
        }
        ScanSlot &slot = ring[k % ring.size()];
        if (!piece(slot.at, {slot.data, slot.length}))
            return false;
        if (slot.last)
            return true;
        const std::lock_guard held(lock);
        ++freed;
        changed.notify_all();
    }
}

std::uint64_t LogLines::lineStart(std::int64_t i) const
{
    if (i < 0)
        return 0;
    if (i >= d->m.count)
        return d->m.size;
    return d->m.index.start(static_cast<std::size_t>(i));
}

std::int64_t LogLines::lineOfOffset(std::uint64_t pos) const
{
    if (d->m.index.entries() == 0)
        return 0;
    return static_cast<std::int64_t>(d->m.index.pieceOf(std::min(pos, d->m.size)));
}

std::int64_t LogLines::lineOfOffset(std::uint64_t pos, std::int64_t from) const
{
    if (d->m.index.entries() == 0)
        return 0;
    return static_cast<std::int64_t>(
        d->m.index.pieceOf(std::min(pos, d->m.size), static_cast<std::size_t>(std::max<std::int64_t>(from, 0))));
}

std::uint64_t LogLines::longestLine() const
{
    return d->m.longest;
}

std::int64_t LogLines::longestLineIndex() const
{
    return d->m.longestLine;
}

bool LogLines::truncated() const
{
    return d->truncated.load();
}

const FileIdentity &LogLines::identity() const
{
    return d->m.identity;
}

bool LogLines::sixteenBit() const
{
    return d->m.wide;
}

} // namespace zarv
