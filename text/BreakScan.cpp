#include "text/BreakScan.h"
#include "text/CpuFeatures.h"

#include <algorithm>
#include <cstring>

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

// Where the scan puts the line starts it finds: straight into the index, one at a time.
struct IndexSink {
    LineIndex &index;
    std::size_t entries() const { return index.entries(); }
    void add(std::uint64_t start, bool lone)
    {
        if (lone)
            index.markLastLone();
        index.push(start);
    }
};

// Or gathered first and handed to the index a batch at a time, where its per-line push runs
// as one tight loop.
struct BatchSink {
    static constexpr std::size_t Size = 512;
    static constexpr std::size_t Room = Size - 2 * 64 - 1;  // a block gives 65 starts at most
    explicit BatchSink(LineIndex &index) : index(index) {}
    LineIndex &index;
    std::size_t n = 0;
    std::uint64_t starts[Size];
    std::size_t entries() const { return index.entries() + n; }
    void add(std::uint64_t start, bool lone) { starts[n++] = start | std::uint64_t(lone) << 63; }
    void flush()
    {
        index.pushMany(starts, n);
        n = 0;
    }
};

template <class Sink>
inline void record(BreakScan::State &s, Sink &sink, std::uint64_t next, bool lone)
{
    // next - 2 is where this piece's break starts in the text
    if (next - 2 - s.lineStart > s.longest) {
        s.longest = next - 2 - s.lineStart;
        s.longestPiece = sink.entries() - 1;
    }
    sink.add(next, lone);
    s.lineStart = next;
}

// One block's breaks, from its CR and LF masks. A CR as a block's last byte is decided in the
// next block (or at the end): only the byte after it tells a CR LF pair from a lone CR.
template <class Sink>
inline void takeBlock(BreakScan::State &s, Sink &sink, std::uint64_t cr, std::uint64_t lf)
{
    const std::uint64_t carried = s.crCarry;
    s.crCarry = cr >> 63;
    if (!carried && lf == (cr << 1)) {
        // No break, or CR LF pairs alone (a CR last waits for the next block): most blocks.
        for (std::uint64_t m = lf; m; m &= m - 1)
            record(s, sink, s.base + static_cast<std::uint64_t>(__builtin_ctzll(m)) + 1 + s.extra, false);
        s.base += Block;
        return;
    }
    if (carried && !(lf & 1)) {
        ++s.extra;
        record(s, sink, s.base + s.extra, true);  // the lone CR just before this block
    }
    const std::uint64_t loneLf = lf & ~((cr << 1) | carried);
    const std::uint64_t loneCr = cr & ~(lf >> 1) & ~(std::uint64_t(1) << 63);
    const std::uint64_t lone = loneLf | loneCr;
    if (lone == 0) {
        for (std::uint64_t m = lf; m; m &= m - 1)
            record(s, sink, s.base + static_cast<std::uint64_t>(__builtin_ctzll(m)) + 1 + s.extra, false);
    } else {
        for (std::uint64_t m = lf | loneCr; m; m &= m - 1) {
            const std::uint64_t bit = m & (~m + 1);
            const bool isLone = (lone & bit) != 0;
            s.extra += isLone;
            record(s, sink, s.base + static_cast<std::uint64_t>(__builtin_ctzll(m)) + 1 + s.extra, isLone);
        }
    }
    s.base += Block;
}

// The scan works on a copy of the state: in locals the compiler keeps it in registers, where
// through the reference it reloaded every field after each push into the index.
template <class Masks>
inline void feedWith(BreakScan::State &state, const char *p, std::size_t n)
{
    BreakScan::State s = state;
    IndexSink sink{*s.index};
    std::size_t at = 0;
    for (; at + Block <= n; at += Block) {
        std::uint64_t cr, lf;
        Masks::get(p + at, cr, lf);
        takeBlock(s, sink, cr, lf);
    }
    if (at < n) {
        // The last bytes of all: zeros after them are no breaks.
        char tail[Block] = {};
        std::memcpy(tail, p + at, n - at);
        const std::uint64_t base = s.base;
        std::uint64_t cr, lf;
        Masks::get(tail, cr, lf);
        takeBlock(s, sink, cr, lf);
        s.base = base + (n - at);
    }
    state = s;
}

template <class Masks>
inline void markWith(const char *p, std::size_t n, std::uint64_t *masks)
{
    std::size_t at = 0;
    for (; at + Block <= n; at += Block, masks += 2)
        Masks::get(p + at, masks[0], masks[1]);
    if (at < n) {
        char tail[Block] = {};
        std::memcpy(tail, p + at, n - at);
        Masks::get(tail, masks[0], masks[1]);
    }
}

inline void feedMasksWith(BreakScan::State &state, const std::uint64_t *masks, std::size_t n)
{
    BreakScan::State s = state;
    BatchSink sink(*s.index);
    const std::size_t blocks = n / Block;
    for (std::size_t b = 0; b < blocks; ++b) {
        takeBlock(s, sink, masks[2 * b], masks[2 * b + 1]);
        if (sink.n >= BatchSink::Room)
            sink.flush();
    }
    if (n % Block) {
        const std::uint64_t base = s.base;
        takeBlock(s, sink, masks[2 * blocks], masks[2 * blocks + 1]);
        s.base = base + n % Block;
    }
    sink.flush();
    state = s;
}

void feedPortable(BreakScan::State &s, const char *p, std::size_t n)
{
    feedWith<PortableMasks>(s, p, n);
}

void markPortable(const char *p, std::size_t n, std::uint64_t *masks)
{
    markWith<PortableMasks>(p, n, masks);
}

void feedMasksPortable(BreakScan::State &s, const std::uint64_t *masks, std::size_t n)
{
    feedMasksWith(s, masks, n);
}

#if defined(ZARV_HAVE_AVX2)
bool haveAvx2()
{
    static const bool avx2 = cpuFeatures().avx2 && cpuFeatures().bmi;
    return avx2;
}

// flatten: the whole scan, masks included, is compiled for AVX2 here.
__attribute__((target("avx2,bmi"), flatten)) void feedAvx2(BreakScan::State &s, const char *p, std::size_t n)
{
    feedWith<Avx2Masks>(s, p, n);
}

__attribute__((target("avx2"), flatten)) void markAvx2(const char *p, std::size_t n, std::uint64_t *masks)
{
    markWith<Avx2Masks>(p, n, masks);
}

__attribute__((target("bmi"), flatten)) void feedMasksBmi(BreakScan::State &s, const std::uint64_t *masks,
                                                          std::size_t n)
{
    feedMasksWith(s, masks, n);
}
#endif

} // namespace

BreakScan::BreakScan(LineIndex &index)
{
    s_.index = &index;
    index.push(0);
}

BreakScan::BreakScan(LineIndex &index, const State &from) : s_(from)
{
    s_.index = &index;
}

void BreakScan::feed(const char *p, std::size_t n)
{
#if defined(ZARV_HAVE_AVX2)
    if (haveAvx2())
        return feedAvx2(s_, p, n);
#endif
    feedPortable(s_, p, n);
}

void BreakScan::mark(const char *p, std::size_t n, std::uint64_t *masks)
{
#if defined(ZARV_HAVE_AVX2)
    if (haveAvx2())
        return markAvx2(p, n, masks);
#endif
    markPortable(p, n, masks);
}

void BreakScan::feedMasks(const std::uint64_t *masks, std::size_t n)
{
#if defined(ZARV_HAVE_AVX2)
    if (haveAvx2())
        return feedMasksBmi(s_, masks, n);
#endif
    feedMasksPortable(s_, masks, n);
}

std::uint64_t BreakScan::finish()
{
    if (s_.crCarry) {
        s_.crCarry = 0;
        ++s_.extra;
        IndexSink sink{*s_.index};
        record(s_, sink, s_.base + s_.extra, true);
    }
    const std::uint64_t total = s_.base + s_.extra;
    longest_ = s_.longest;
    if (total - s_.lineStart > longest_) {
        longest_ = total - s_.lineStart;
        s_.longestPiece = s_.index->entries() - 1;
    }
    return total;
}

} // namespace zarv
