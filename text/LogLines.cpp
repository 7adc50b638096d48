#include "text/LogLines.h"

#include "text/Errors.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <thread>
#include <cstring>
#include <memory>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarv {

namespace {

constexpr std::size_t Block = 64;

// Bit i of cr / lf is set when byte i of the 64-byte block is CR / LF.
struct PortableMasks {
    static void get(const char *p, std::uint64_t &cr, std::uint64_t &lf)
    {
#if defined(__SSE2__)
        const __m128i vcr = _mm_set1_epi8('\r');
        const __m128i vlf = _mm_set1_epi8('\n');
        std::uint64_t c = 0, l = 0;
        for (int j = 0; j < 4; ++j) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * j));
            c |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vcr)))) << (16 * j);
            l |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vlf)))) << (16 * j);
        }
        cr = c;
        lf = l;
#else
        std::uint64_t c = 0, l = 0;
        for (std::size_t i = 0; i < Block; ++i) {
            c |= static_cast<std::uint64_t>(p[i] == '\r') << i;
            l |= static_cast<std::uint64_t>(p[i] == '\n') << i;
        }
        cr = c;
        lf = l;
#endif
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define ZARV_HAVE_AVX2 1
struct Avx2Masks {
    __attribute__((target("avx2"))) static void get(const char *p, std::uint64_t &cr, std::uint64_t &lf)
    {
        const __m256i vcr = _mm256_set1_epi8('\r');
        const __m256i vlf = _mm256_set1_epi8('\n');
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
        const std::uint32_t crA = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, vcr)));
        const std::uint32_t crB = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, vcr)));
        const std::uint32_t lfA = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, vlf)));
        const std::uint32_t lfB = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, vlf)));
        cr = crA | static_cast<std::uint64_t>(crB) << 32;
        lf = lfA | static_cast<std::uint64_t>(lfB) << 32;
    }
};
#endif

// The line-start index under construction: 64-bit offsets into the final (CR LF) text.
class IndexBuilder {
public:
    // Reserves address space for the most lines n bytes can hold, so that the index never
    // moves while it grows; where the system will not reserve that much, it starts smaller.
    explicit IndexBuilder(std::size_t n)
    {
        const std::size_t worst = n + 2;
        try {
            buf_ = ByteBuffer(0, worst * sizeof(std::uint64_t));
        } catch (const MemoryStreamError &) {
            buf_ = ByteBuffer(0, (n / 32 + Block) * sizeof(std::uint64_t));
        }
        grow();
    }

    // Room for one more block's worth of entries.
    void reserveBlock()
    {
        if (count_ + Block > cap_)
            grow();
    }
    void push(std::uint64_t start) { starts_[count_++] = start; }
    std::size_t count() const { return count_; }

    void grow()
    {
        buf_.resize(std::max<std::size_t>(cap_ * 2, 4096) * sizeof(std::uint64_t));
        starts_ = reinterpret_cast<std::uint64_t *>(buf_.data());
        cap_ = buf_.size() / sizeof(std::uint64_t);
    }

    ByteBuffer finish()
    {
        buf_.resize(count_ * sizeof(std::uint64_t));
        return std::move(buf_);
    }

private:
    ByteBuffer buf_;
    std::uint64_t *starts_ = nullptr;
    std::size_t cap_ = 0;
    std::size_t count_ = 0;
};

struct ScanResult {
    ByteBuffer index;        // starts of the pieces P0..Pk in the final text
    std::size_t entries = 0; // k + 1
    std::uint64_t extra = 0; // lone CR / LF bytes, each of which grows by one
    std::uint64_t longest = 0;
};

// Waits until at least need bytes of the source are there; returns how many are.
using WaitForBytes = std::function<std::size_t(std::size_t need)>;

// One pass: finds every break (CR LF, lone CR, lone LF), records where each piece will
// start once lone breaks are CR LF, and the longest line. Reads only. Only the first ready
// bytes need be there at the start; more() is asked for the rest as the scan gets there.
template <class Masks>
inline ScanResult scanBreaksWith(const char *src, std::size_t n, std::size_t ready, const WaitForBytes *more)
{
    IndexBuilder index(n);
    index.push(0);
    std::uint64_t extra = 0;
    std::uint64_t lineStart = 0;
    std::uint64_t longest = 0;
    std::uint64_t crCarry = 0; // CR as the last byte of the previous block

    auto record = [&](std::uint64_t next) {
        // next - 2 is where this line's break starts
        longest = std::max(longest, next - 2 - lineStart);
        index.push(next);
        lineStart = next;
    };

    auto scanBlock = [&](const char *p, std::uint64_t base, bool lfFollows) {
        std::uint64_t cr, lf;
        Masks::get(p, cr, lf);
        if ((cr | lf | crCarry) == 0)
            return;
        index.reserveBlock();
        const std::uint64_t crBefore = (cr << 1) | crCarry;
        const std::uint64_t loneLf = lf & ~crBefore;
        const std::uint64_t loneCr = cr & ~((lf >> 1) | (static_cast<std::uint64_t>(lfFollows) << 63));
        crCarry = cr >> 63;
        const std::uint64_t lone = loneLf | loneCr;
        if (lone == 0) {
            for (std::uint64_t m = lf; m; m &= m - 1)
                record(base + static_cast<std::uint64_t>(__builtin_ctzll(m)) + 1 + extra);
            return;
        }
        for (std::uint64_t m = lf | loneCr; m; m &= m - 1) {
            const std::uint64_t bit = m & (~m + 1);
            extra += (lone & bit) != 0;
            record(base + static_cast<std::uint64_t>(__builtin_ctzll(m)) + 1 + extra);
        }
    };

    std::size_t base = 0;
    for (; base + Block <= n; base += Block) {
        // The block and the byte after it (for a pair across the edge) must be there.
        if (ready <= base + Block && ready < n)
            ready = (*more)(std::min(n, base + Block + 1));
        const bool lfFollows = base + Block < n && src[base + Block] == '\n';
        scanBlock(src + base, base, lfFollows);
    }
    if (base < n) {
        if (ready < n)
            ready = (*more)(n);
        char tail[Block] = {};
        std::memcpy(tail, src + base, n - base);
        scanBlock(tail, base, false);
    }
    const std::uint64_t total = n + extra;
    longest = std::max(longest, total - lineStart);

    ScanResult r;
    r.entries = index.count();
    r.extra = extra;
    r.longest = longest;
    r.index = index.finish();
    return r;
}

ScanResult scanBreaksPortable(const char *src, std::size_t n, std::size_t ready, const WaitForBytes *more)
{
    return scanBreaksWith<PortableMasks>(src, n, ready, more);
}

#if defined(ZARV_HAVE_AVX2)
bool haveAvx2()
{
    // ZARV_NO_AVX2 forces the portable path, so that it is tested and measured on any machine.
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && !std::getenv("ZARV_NO_AVX2");
    return avx2;
}

// flatten: the whole scan, masks included, is compiled for AVX2 here.
__attribute__((target("avx2,bmi"), flatten)) ScanResult scanBreaksAvx2(const char *src, std::size_t n, std::size_t ready,
                                                                         const WaitForBytes *more)
{
    return scanBreaksWith<Avx2Masks>(src, n, ready, more);
}
#endif

ScanResult scanBreaks(const char *src, std::size_t n, std::size_t ready, const WaitForBytes *more)
{
#if defined(ZARV_HAVE_AVX2)
    if (haveAvx2())
        return scanBreaksAvx2(src, n, ready, more);
#endif
    return scanBreaksPortable(src, n, ready, more);
}

// A plain vector copy: glibc picks "rep movsb" for these sizes, which is slow on some
// virtual machines.
inline void copyBytes(char *dst, const char *src, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 48), d);
    }
#endif
    std::memcpy(dst + i, src + i, n - i);
}

// Copies [p, end) to out with every break made CR LF; returns the end of the output.
// A CR always gives CR LF; an LF gives one only when no CR came right before it.
// The chunk never ends between the CR and the LF of a pair.
template <class Masks>
inline char *expandChunkWith(const char *p, const char *end, char *out)
{
    const std::size_t len = static_cast<std::size_t>(end - p);
    std::size_t segment = 0;
    auto emit = [&](std::size_t brk) {
        std::memcpy(out, p + segment, brk - segment);
        out += brk - segment;
        *out++ = '\r';
        *out++ = '\n';
    };
    auto block = [&](const char *b, std::size_t base) {
        std::uint64_t cr, lf;
        Masks::get(b, cr, lf);
        for (std::uint64_t m = cr | lf; m; m &= m - 1) {
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(m));
            if (p[at] == '\r' || at == 0 || p[at - 1] != '\r')
                emit(at);
            segment = at + 1;
        }
    };
    std::size_t base = 0;
    for (; base + Block <= len; base += Block)
        block(p + base, base);
    if (base < len) {
        char tail[Block] = {};
        std::memcpy(tail, p + base, len - base);
        block(tail, base);
    }
    std::memcpy(out, p + segment, len - segment);
    return out + (len - segment);
}

// Grows every lone CR / LF into CR LF in place. data holds n source bytes and has room for
// total. Works from the end in cache-sized chunks: every byte moves up (never down), so a
// chunk's output can only land on its own source or on bytes already moved.
template <class Masks>
inline void expandBreaksWith(char *data, std::size_t n, std::size_t total)
{
    constexpr std::size_t Chunk = 128 * 1024;
    std::unique_ptr<char[]> out(new char[2 * (Chunk + 1)]);
    std::size_t srcEnd = n;
    std::size_t dstEnd = total;
    while (srcEnd != dstEnd) { // equal once no lone break is left below
        std::size_t a = srcEnd > Chunk ? srcEnd - Chunk : 0;
        // Never split a CR LF pair between two chunks.
        if (a > 0 && data[a - 1] == '\r' && data[a] == '\n')
            --a;
        const std::size_t outLen =
            static_cast<std::size_t>(expandChunkWith<Masks>(data + a, data + srcEnd, out.get()) - out.get());
        copyBytes(data + dstEnd - outLen, out.get(), outLen);
        srcEnd = a;
        dstEnd -= outLen;
    }
}

void expandBreaksPortable(char *data, std::size_t n, std::size_t total)
{
    expandBreaksWith<PortableMasks>(data, n, total);
}

#if defined(ZARV_HAVE_AVX2)
__attribute__((target("avx2,bmi"), flatten)) void expandBreaksAvx2(char *data, std::size_t n, std::size_t total)
{
    expandBreaksWith<Avx2Masks>(data, n, total);
}
#endif

void expandBreaks(char *data, std::size_t n, std::size_t total)
{
#if defined(ZARV_HAVE_AVX2)
    if (haveAvx2())
        return expandBreaksAvx2(data, n, total);
#endif
    expandBreaksPortable(data, n, total);
}

// The text of image from byte from on (n bytes, scanned into scan), every break CR LF: the
// image's own buffer, grown in place where lone breaks need it. Leaves the image empty.
ByteBuffer makeText(FileImage &image, std::size_t from, std::size_t n, const ScanResult &scan, std::uint64_t capacity)
{
    const std::size_t total = n + scan.extra;
    if (total > capacity)
        throw CapacityError();
    if (total == n && from == 0)
        return image.takeBytes(); // already all CR LF: adopt, no copy
    if (from != 0) {
        std::memmove(image.data(), image.data() + from, n);
        image.bytes().truncate(n);
        image.setPosition(0);
    }
    image.bytes().resize(total);
    ByteBuffer text = image.takeBytes();
    if (scan.extra != 0)
        expandBreaks(text.data(), n, total);
    return text;
}

// Tells the scan that the reading failed; the reading's own error is thrown after the join.
struct ReadingFailed {};

} // namespace

struct LogLines::Impl {
    ByteBuffer text;
    ByteBuffer index; // entries x uint64: start of each piece P0..Pk
    std::size_t entries = 0;
    std::int64_t count = 0;
    std::uint64_t longest = 0;
    std::function<void()> onChange;

    const std::uint64_t *starts() const { return reinterpret_cast<const std::uint64_t *>(index.data()); }
};

LogLines::LogLines() : d(new Impl) {}

LogLines::~LogLines()
{
    delete d;
}

void LogLines::setChangeHandler(std::function<void()> handler)
{
    d->onChange = std::move(handler);
}

void LogLines::LoadFromImage(FileImage &image, std::uint64_t capacity)
{
    const std::size_t from = std::min(image.position(), image.size());
    const std::size_t n = image.size() - from;
    // The result is at least n bytes: no need to look at a text that cannot fit.
    if (n > capacity)
        throw CapacityError();

    ScanResult scan;
    ByteBuffer text;
    try {
        scan = scanBreaks(image.data() + from, n, n, nullptr);
        text = makeText(image, from, n, scan, capacity);
    } catch (const MemoryStreamError &) {
        throw OutOfMemoryError();
    } catch (const std::bad_alloc &) {
        throw OutOfMemoryError();
    }
    adopt(std::move(text), std::move(scan.index), scan.entries, scan.longest);
}

void LogLines::LoadFromFile(const std::string &path, std::uint64_t capacity)
{
    // Pieces of a few MiB: the scan follows the reading closely, and each read stays long.
    constexpr std::size_t Piece = std::size_t(4) << 20;
    FileReading reading(path);
    reading.readMore(Piece);
    const std::size_t n = reading.size();
    // Small files, and 16-bit text (narrowed as a whole before the scan), go the plain way.
    if (reading.done() == n || reading.data()[3] == 0) {
        reading.readMore(n);
        auto image = DecodeLogStream(reading.finish());
        LoadFromImage(*image, capacity);
        return;
    }
    if (n > capacity)
        throw CapacityError();

    ScanResult scan;
    ByteBuffer text;
    try {
        constexpr std::size_t Failed = std::numeric_limits<std::size_t>::max();
        std::atomic<std::size_t> ready{reading.done()};
        std::atomic<bool> stop{false};
        std::exception_ptr failure;
        // The reading goes on on a second thread while this one scans what is there.
        std::thread reader([&] {
            try {
                for (std::size_t done = reading.done(); done < n && !stop.load(std::memory_order_relaxed);) {
                    done = reading.readMore(Piece);
                    ready.store(done, std::memory_order_release);
                    ready.notify_one();
                }
            } catch (...) {
                failure = std::current_exception();
                ready.store(Failed, std::memory_order_release);
                ready.notify_one();
            }
        });
        struct Join {
            std::thread &thread;
            std::atomic<bool> &stop;
            ~Join()
            {
                stop.store(true, std::memory_order_relaxed);
                thread.join();
            }
        };
        const WaitForBytes more = [&](std::size_t need) {
            std::size_t have = ready.load(std::memory_order_acquire);
            while (have < need) {
                ready.wait(have, std::memory_order_acquire);
                have = ready.load(std::memory_order_acquire);
            }
            if (have == Failed)
                throw ReadingFailed();
            return have;
        };
        try {
            const Join join{reader, stop};
            scan = scanBreaks(reading.data(), n, ready.load(std::memory_order_acquire), &more);
        } catch (const ReadingFailed &) {
            std::rethrow_exception(failure); // joined by now
        }
        auto image = reading.finish();
        text = makeText(*image, 0, n, scan, capacity);
    } catch (const MemoryStreamError &) {
        throw OutOfMemoryError();
    } catch (const std::bad_alloc &) {
        throw OutOfMemoryError();
    }
    adopt(std::move(text), std::move(scan.index), scan.entries, scan.longest);
}

void LogLines::adopt(ByteBuffer text, ByteBuffer index, std::size_t entries, std::uint64_t longest)
{
    if (text.size() == d->text.size()
        && (text.size() == 0 || std::memcmp(text.data(), d->text.data(), text.size()) == 0))
        return; // the same text: no change

    const auto *starts = reinterpret_cast<const std::uint64_t *>(index.data());
    const std::size_t k = entries - 1;
    d->text = std::move(text);
    d->index = std::move(index);
    d->entries = entries;
    d->count = static_cast<std::int64_t>(starts[k] < d->text.size() ? k + 1 : k);
    d->longest = longest;
    if (d->onChange)
        d->onChange();
}

std::int64_t LogLines::Count() const
{
    return d->count;
}

std::string_view LogLines::FullLine(std::int64_t i) const
{
    if (i < 0 || i >= d->count)
        return {};
    const auto *s = d->starts();
    const auto u = static_cast<std::size_t>(i);
    const std::uint64_t begin = s[u];
    const std::uint64_t end = u + 1 < d->entries ? s[u + 1] - 2 : d->text.size();
    return {d->text.data() + begin, static_cast<std::size_t>(end - begin)};
}

std::string LogLines::Line(std::int64_t i) const
{
    std::string buffer;
    ReadLine(i, 0, LineCut, buffer);
    return buffer;
}

std::uint64_t LogLines::Size() const
{
    return d->text.size();
}

std::uint64_t LogLines::LineLength(std::int64_t i) const
{
    return FullLine(i).size();
}

std::string_view LogLines::ReadLine(std::int64_t i, std::uint64_t from, std::size_t n, std::string &buffer) const
{
    const std::uint64_t length = LineLength(i);
    from = std::min(from, length);
    buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, length - from)));
    buffer.resize(Read(LineStart(i) + from, buffer.data(), buffer.size()));
    return buffer;
}

std::size_t LogLines::Read(std::uint64_t offset, char *dst, std::size_t n) const
{
    const std::uint64_t size = d->text.size();
    if (offset >= size)
        return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
    std::memcpy(dst, d->text.data() + offset, n);
    return n;
}

bool LogLines::Scan(std::uint64_t from, std::uint64_t to, const ScanPiece &piece, const ScanOptions &options) const
{
    to = std::min<std::uint64_t>(to, d->text.size());
    if (from >= to)
        return true;
    const std::size_t chunk = std::max(options.chunk, options.overlap + 1);
    const char *text = d->text.data();
    if (!options.backward) {
        for (std::uint64_t at = from;;) {
            std::uint64_t end = std::min<std::uint64_t>(to, at + chunk);
            if (options.wholeLines && end < to) {
                const std::string_view span(text + at, static_cast<std::size_t>(end - at));
                const std::size_t brk = span.rfind("\r\n");
                if (brk != std::string_view::npos && at + brk + 2 > at + options.overlap)
                    end = at + brk + 2;
            }
            if (!piece(at, {text + at, static_cast<std::size_t>(end - at)}))
                return false;
            if (end >= to)
                return true;
            at = end - options.overlap;
        }
    }
    for (std::uint64_t end = to;;) {
        const std::uint64_t at = end - std::min<std::uint64_t>(end - from, chunk);
        if (!piece(at, {text + at, static_cast<std::size_t>(end - at)}))
            return false;
        if (at <= from)
            return true;
        end = at + options.overlap;
    }
}

std::string_view LogLines::Text() const
{
    if (d->text.size() == 0)
        return {};
    return {d->text.data(), d->text.size()};
}

std::uint64_t LogLines::LineStart(std::int64_t i) const
{
    if (i < 0)
        return 0;
    if (i >= d->count)
        return d->text.size();
    return d->starts()[static_cast<std::size_t>(i)];
}

std::int64_t LogLines::LineOfOffset(std::uint64_t pos) const
{
    if (d->entries == 0)
        return 0;
    pos = std::min<std::uint64_t>(pos, d->text.size());
    const auto *s = d->starts();
    const auto *it = std::upper_bound(s, s + d->entries, pos);
    return static_cast<std::int64_t>(it - s) - 1;
}

std::uint64_t LogLines::LongestLine() const
{
    return d->longest;
}

} // namespace zarv
