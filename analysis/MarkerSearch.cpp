/*
 * Searches a byte range for a fixed marker by testing two of its bytes against 16 or 32 start
 * positions at once and confirming the survivors with memcmp. The constructor fixes the two
 * offsets by guessed rarity, and the larger one bounds how far the vector loads may go. find and
 * findAll run a vector loop while a whole step fits, then finish the tail with memmem or a byte
 * loop, which also serve markers under two bytes and other processors. The one piece of shared
 * mutable state is the flag that selects the step width.
 */
#include "analysis/MarkerSearch.h"
#include "text/CpuFeatures.h"

#include <algorithm>
#include <cstring>
#include <string.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARV_X86 1
#endif

namespace zarv {

namespace {

// A rough rarity score of a byte in log text: lower is rarer.
int commonness(unsigned char b)
{
    // The scores steer speed alone: a poor guess sends more candidates to memcmp but cannot change
    // a result.
    if (b == ' ')
        return 100;
    if (b >= 'a' && b <= 'z')
        return std::strchr("etaoinsrhl", b) ? 90 : 80;
    if (b >= '0' && b <= '9')
        return 75;
    if (b >= 'A' && b <= 'Z')
        return std::strchr("ZQXJKVWYG", b) ? 10 : 30;
    if (std::strchr(":.,/-_[]()#=\t", b))
        return 50;
    // Bytes such as '@' and those from 128 up land here, rarer than an ordinary capital (30) but
    // not than a Z or W (10).
    return 20;
}

#ifdef ZARV_X86
// Candidates s in [from, last] (last = to - second - width); returns a match or where to go on.
__attribute__((target("avx2"))) const char *findAvx2(const char *&s, const char *last,
                                                      const char *to, const std::string &m,
                                                      std::size_t first, std::size_t second)
{
    const __m256i a = _mm256_set1_epi8(m[first]);
    const __m256i b = _mm256_set1_epi8(m[second]);
    for (; s <= last; s += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + first));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + second));
        // Bit i stands for a marker starting at s + i, since both loads are shifted by their own
        // offset. The cast keeps bit 31 from making the value negative, where mask - 1 could
        // overflow.
        auto mask = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b))));
        while (mask) {
            const char *c = s + __builtin_ctz(mask);
            // The loads only prove that the second filter byte lies before to; the rest of the
            // marker may still run past it. Taking the lowest bit first makes the returned match
            // the earliest one.
            if (c + m.size() <= to && std::memcmp(c, m.data(), m.size()) == 0)
                return c;
            mask &= mask - 1;
        }
    }
    // s is a reference and now stands past last, with each start before it ruled out, so find goes
    // on from there.
    return nullptr;
}

const char *findSse2(const char *&s, const char *last, const char *to, const std::string &m,
                     std::size_t first, std::size_t second)
{
    const __m128i a = _mm_set1_epi8(m[first]);
    const __m128i b = _mm_set1_epi8(m[second]);
    for (; s <= last; s += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + first));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + second));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))));
        while (mask) {
            const char *c = s + __builtin_ctz(mask);
            if (c + m.size() <= to && std::memcmp(c, m.data(), m.size()) == 0)
                return c;
            mask &= mask - 1;
        }
    }
    return nullptr;
}

// The vector part of findAll: whole steps while all loads stay inside [s, to); returns
// where it stopped (a step start). Most steps hold neither, so one test per step decides.
inline void takeHits(const char *s, unsigned hits, unsigned ats, const char *to, const std::string &m,
                     std::vector<const char *> &markers, std::vector<const char *> &alsos)
{
    // These bytes were compared exactly and need no check, unlike the marker hits below, which
    // matched in two bytes only.
    for (; ats; ats &= ats - 1)
        alsos.push_back(s + __builtin_ctz(ats));
    for (; hits; hits &= hits - 1) {
        const char *p = s + __builtin_ctz(hits);
        if (p + m.size() <= to && std::memcmp(p, m.data(), m.size()) == 0)
            markers.push_back(p);
    }
}

const char *findAllSse2(const char *s, const char *last, const char *to, const std::string &m, std::size_t first,
                        std::size_t second, char also, std::vector<const char *> &markers,
                        std::vector<const char *> &alsos, std::size_t limit)
{
    const __m128i a = _mm_set1_epi8(m[first]);
    const __m128i b = _mm_set1_epi8(m[second]);
    const __m128i c = _mm_set1_epi8(also);
    for (; s <= last; s += 16) {
        const __m128i hits = _mm_and_si128(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + first)), a),
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + second)), b));
        const __m128i ats = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s)), c);
        if (_mm_movemask_epi8(_mm_or_si128(hits, ats)) == 0)
            continue;
        // Tested before a step is taken, not within one, so both lists are complete up to the
        // returned s. The list can therefore exceed limit: with limit 10 and 9 entries held, a
        // step of 16 matching bytes leaves 25.
        if (alsos.size() >= limit)
            return s;
        takeHits(s, static_cast<unsigned>(_mm_movemask_epi8(hits)), static_cast<unsigned>(_mm_movemask_epi8(ats)),
                 to, m, markers, alsos);
    }
    return s;
}

__attribute__((target("avx2"))) const char *
findAllAvx2(const char *s, const char *last, const char *to, const std::string &m, std::size_t first,
            std::size_t second, char also, std::vector<const char *> &markers, std::vector<const char *> &alsos,
            std::size_t limit)
{
    const __m256i a = _mm256_set1_epi8(m[first]);
    const __m256i b = _mm256_set1_epi8(m[second]);
    const __m256i c = _mm256_set1_epi8(also);
    for (; s <= last; s += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + first));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + second));
        const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
        const __m256i hits = _mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b));
        const __m256i ats = _mm256_cmpeq_epi8(z, c);
        const __m256i any = _mm256_or_si256(hits, ats);
        if (_mm256_testz_si256(any, any))
            continue;
        if (alsos.size() >= limit)
            return s;
        takeHits(s, static_cast<unsigned>(_mm256_movemask_epi8(hits)),
                 static_cast<unsigned>(_mm256_movemask_epi8(ats)), to, m, markers, alsos);
    }
    return s;
}

// Until this initializer has run the flag is false, so a search during earlier static
// initialization takes 16-byte steps. A search reads it once for the width and again for the
// function, so it must not change in between.
bool haveAvx2 = cpuFeatures().avx2;
#endif

} // namespace

bool MarkerSearch::setWideVectors(bool on)
{
#ifdef ZARV_X86
    haveAvx2 = on && cpuFeatures().avx2;
    return haveAvx2;
#else
    (void)on;
    return false;
#endif
}

const char *MarkerSearch::findAll(const char *from, const char *to, char also,
                                  std::vector<const char *> &markers, std::vector<const char *> &alsos,
                                  std::size_t limit) const
{
    const std::size_t n = marker_.size();
    const char *s = from;
    if (to <= from)
        return to;
#ifdef ZARV_X86
    // Shorter markers have no second filter byte and go through the byte loop, where an empty one
    // yields no markers but also is still collected.
    if (n >= 2) {
        const std::size_t width = haveAvx2 ? 32 : 16;
        if (std::size_t(to - from) >= second_ + width) {
            const char *last = to - second_ - width;
            s = haveAvx2 ? findAllAvx2(s, last, to, marker_, first_, second_, also, markers, alsos, limit)
                         : findAllSse2(s, last, to, marker_, first_, second_, also, markers, alsos, limit);
        }
    }
#endif
    // The rest one byte at a time.
    for (; s < to; ++s) {
        // When the vector part stopped at the limit, this returns the same s at once.
        if (alsos.size() >= limit)
            return s;
        if (*s == also)
            alsos.push_back(s);
        if (n != 0 && std::size_t(to - s) >= n && std::memcmp(s, marker_.data(), n) == 0)
            markers.push_back(s);
    }
    return to;
}

MarkerSearch::MarkerSearch(std::string_view marker) : marker_(marker)
{
    if (marker_.size() < 2)
        return;
    // The rarest byte, then the rarest other byte value (at another place).
    std::size_t best = 0;
    for (std::size_t i = 1; i < marker_.size(); ++i)
        if (commonness(marker_[i]) < commonness(marker_[best]))
            best = i;
    std::size_t other = best == 0 ? 1 : 0;
    for (std::size_t i = 0; i < marker_.size(); ++i) {
        if (i == best)
            continue;
        // A differing value beats a rarer repeat: for "ZZe" the offsets become 0 and 2, although e
        // is far more common than Z.
        const bool sameByte = marker_[i] == marker_[best];
        const bool otherSame = marker_[other] == marker_[best];
        if ((otherSame && !sameByte)
            || (otherSame == sameByte && commonness(marker_[i]) < commonness(marker_[other])))
            other = i;
    }
    // For "CLIENT CHEAT WARNING" the W at 13 and the G at 19 both score 10, giving first_ 13 and
    // second_ 19.
    first_ = std::min(best, other);
    second_ = std::max(best, other);
}

const char *MarkerSearch::find(const char *from, const char *to) const
{
    const std::size_t n = marker_.size();
    if (n == 0 || to < from || std::size_t(to - from) < n)
        return nullptr;
    const char *s = from;
#ifdef ZARV_X86
    if (n >= 2) {
        const std::size_t width = haveAvx2 ? 32 : 16;
        // Both loads of a step must stay inside [from, to).
        if (std::size_t(to - from) >= second_ + width) {
            // With second_ 19 and width 32, last is to - 51, and the load at last + 19 ends
            // exactly at to.
            const char *last = to - second_ - width;
            const char *hit = haveAvx2 ? findAvx2(s, last, to, marker_, first_, second_)
                                       : findSse2(s, last, to, marker_, first_, second_);
            if (hit)
                return hit;
        }
    }
#endif
    // The loop passes last by at most one step, so s is no further than to - second_ and the
    // difference cannot wrap.
    if (std::size_t(to - s) < n)
        return nullptr;
    return static_cast<const char *>(memmem(s, std::size_t(to - s), marker_.data(), n));
}

} // namespace zarv
