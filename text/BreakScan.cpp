#include "text/BreakScan.h"

#include <algorithm>
#include <cstdlib>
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

inline void record(BreakScan::State &s, std::uint64_t next, bool lone)
{
    // next - 2 is where this piece's break starts in the text
    if (next - 2 - s.lineStart > s.longest) {
        s.longest = next - 2 - s.lineStart;
        s.longestPiece = s.index->entries() - 1;
    }
    if (lone)
        s.index->markLastLone();
    s.index->push(next);
    s.lineStart = next;
}

// A CR as a block's last byte is decided in the next block (or at the end): only the
// byte after it tells a CR LF pair from a lone CR.
template <class Masks>
inline void scanBlock(BreakScan::State &s, const char *p)
{
    std::uint64_t cr, lf;
    Masks::get(p, cr, lf);
    const std::uint64_t carried = s.crCarry;
    if ((cr | lf | carried) == 0) {
        s.base += Block;
        return;
    }
    s.crCarry = cr >> 63;
    if (carried && !(lf & 1)) {
        ++s.extra;
        record(s, s.base + s.extra, true);  // the lone CR just before this block
    }
    const std::uint64_t loneLf = lf & ~((cr << 1) | carried);
    const std::uint64_t loneCr = cr & ~(lf >> 1) & ~(std::uint64_t(1) << 63);
    const std::uint64_t lone = loneLf | loneCr;
    if (lone == 0) {
        for (std::uint64_t m = lf; m; m &= m - 1)
            record(s, s.base + static_cast<std::uint64_t>(__builtin_ctzll(m)) + 1 + s.extra, false);
    } else {
        for (std::uint64_t m = lf | loneCr; m; m &= m - 1) {
            const std::uint64_t bit = m & (~m + 1);
            const bool isLone = (lone & bit) != 0;
            s.extra += isLone;
            record(s, s.base + static_cast<std::uint64_t>(__builtin_ctzll(m)) + 1 + s.extra, isLone);
        }
    }
    s.base += Block;
}

template <class Masks>
inline void feedWith(BreakScan::State &s, const char *p, std::size_t n)
{
    std::size_t at = 0;
    for (; at + Block <= n; at += Block)
        scanBlock<Masks>(s, p + at);
    if (at < n) {
        // The last bytes of all: zeros after them are no breaks.
        char tail[Block] = {};
        std::memcpy(tail, p + at, n - at);
        const std::uint64_t base = s.base;
        scanBlock<Masks>(s, tail);
        s.base = base + (n - at);
    }
}

void feedPortable(BreakScan::State &s, const char *p, std::size_t n)
{
    feedWith<PortableMasks>(s, p, n);
}

#if defined(ZARV_HAVE_AVX2)
bool haveAvx2()
{
    // ZARV_NO_AVX2 forces the portable path, so that it is tested and measured on any machine.
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && !std::getenv("ZARV_NO_AVX2");
    return avx2;
}

// flatten: the whole scan, masks included, is compiled for AVX2 here.
__attribute__((target("avx2,bmi"), flatten)) void feedAvx2(BreakScan::State &s, const char *p, std::size_t n)
{
    feedWith<Avx2Masks>(s, p, n);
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

std::uint64_t BreakScan::finish()
{
    if (s_.crCarry) {
        s_.crCarry = 0;
        ++s_.extra;
        record(s_, s_.base + s_.extra, true);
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
