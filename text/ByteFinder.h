#pragma once
// The candidate scan behind Find and the matching lines: finds a byte pattern in a range of
// bytes, exactly or through the ANSI upper-case table, by a vector compare of the pattern's
// two rarest bytes and then a comparison in place.

#include "text/AnsiCodePage.h"
#include "text/CpuFeatures.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARV_SEARCH_X86 1
#endif

namespace zarv {

namespace byte_finder {

// Rough frequency of each byte in log text (higher = more common). The vector scan looks
// for the two rarest bytes of the pattern, so that it stops at few false candidates.
struct ByteRank {
    unsigned char rank[256];
    constexpr ByteRank() : rank()
    {
        for (int c = 0; c < 256; ++c)
            rank[c] = c < 0x20 ? 10 : c >= 0x80 ? 20 : 90;  // controls, high bytes, punctuation
        for (int c = 'A'; c <= 'Z'; ++c)
            rank[c] = 120;
        for (int c = 'a'; c <= 'z'; ++c)
            rank[c] = 170;
        for (int c = '0'; c <= '9'; ++c)
            rank[c] = 235;
        const char *common = "etaoinsr";
        for (const char *p = common; *p; ++p)
            rank[static_cast<unsigned char>(*p)] = 240;
        const char *frequent = "hldcumpfgywbv";
        for (const char *p = frequent; *p; ++p)
            rank[static_cast<unsigned char>(*p)] = 200;
        const char *upper = "ESTARINOCLDP";
        for (const char *p = upper; *p; ++p)
            rank[static_cast<unsigned char>(*p)] = 150;
        const char *rareUpper = "QXZJ";
        for (const char *p = rareUpper; *p; ++p)
            rank[static_cast<unsigned char>(*p)] = 60;
        const char *punct = ":.-/[](),=_";
        for (const char *p = punct; *p; ++p)
            rank[static_cast<unsigned char>(*p)] = 210;
        rank[' '] = 255;
        rank['\r'] = 190;
        rank['\n'] = 190;
        rank[0] = 30;
    }
};
inline constexpr ByteRank Ranks;

// The bytes that equal one pattern byte under the chosen comparison: itself, or every byte
// with the same AnsiUpper image. More than two cannot go into the vector compare.
struct ByteClass {
    unsigned char a = 0, b = 0;
    int size = 0;
    int rank = 0;
};

inline ByteClass classOf(unsigned char c, bool matchCase)
{
    ByteClass cls;
    if (matchCase) {
        cls.a = cls.b = c;
        cls.size = 1;
        cls.rank = Ranks.rank[c];
        return cls;
    }
    for (int x = 0; x < 256; ++x) {
        if (AnsiUpper[x] != AnsiUpper[c])
            continue;
        if (cls.size == 0)
            cls.a = cls.b = static_cast<unsigned char>(x);
        else
            cls.b = static_cast<unsigned char>(x);
        ++cls.size;
        cls.rank += Ranks.rank[x];
    }
    return cls;
}

} // namespace byte_finder

// Finds occurrences of one pattern inside a range of the text.
class ByteFinder {
    using ByteClass = byte_finder::ByteClass;

public:
    using Pos = std::int64_t;  // signed, so that "one before 0" is representable

    ByteFinder(std::string_view pattern, bool matchCase)
        : p_(reinterpret_cast<const unsigned char *>(pattern.data())),
          m_(static_cast<Pos>(pattern.size())), matchCase_(matchCase)
    {
        pickProbes();
#ifdef ZARV_SEARCH_X86
        avx2_ = cpuFeatures().avx2;
#endif
    }

    // The bytes that positions count from (a piece of the text, valid while it is searched).
    void setText(const unsigned char *text) { t_ = text; }

    // First match starting in [from, to - m], or -1.
    Pos forward(Pos from, Pos to) const
    {
        if (to - from < m_)
            return -1;
#ifdef ZARV_SEARCH_X86
        if (vector_)
            return avx2_ ? forwardAvx2(from, to) : forwardSse2(from, to);
#endif
        return forwardScalar(from, to - m_);
    }

    // Last match starting in [from, to - m], or -1.
    Pos backward(Pos from, Pos to) const
    {
        if (to - from < m_)
            return -1;
#ifdef ZARV_SEARCH_X86
        if (vector_)
            return avx2_ ? backwardAvx2(from, to) : backwardSse2(from, to);
#endif
        return backwardScalar(from, to - m_);
    }

    // Bytes per vector step: 32, 16, or 0 where every position is compared in turn.
    int vectorWidth() const
    {
#ifdef ZARV_SEARCH_X86
        if (vector_)
            return avx2_ ? 32 : 16;
#endif
        return 0;
    }

    bool matchesAt(Pos q) const
    {
        if (matchCase_)
            return std::memcmp(t_ + q, p_, static_cast<std::size_t>(m_)) == 0;
        const unsigned char *s = t_ + q;
        for (Pos i = 0; i < m_; ++i)
            if (AnsiUpper[s[i]] != AnsiUpper[p_[i]])
                return false;
        return true;
    }

private:
    void pickProbes()
    {
        // The two rarest pattern positions whose byte class fits a two-value compare.
        int best = -1, second = -1;
        ByteClass bestCls, secondCls;
        for (Pos i = 0; i < m_; ++i) {
            const ByteClass cls = byte_finder::classOf(p_[i], matchCase_);
            if (cls.size > 2)
                continue;
            if (best < 0 || cls.rank < bestCls.rank) {
                second = best;
                secondCls = bestCls;
                best = static_cast<int>(i);
                bestCls = cls;
            } else if (second < 0 || cls.rank < secondCls.rank) {
                second = static_cast<int>(i);
                secondCls = cls;
            }
        }
        if (best < 0)
            return;  // no usable byte: scalar compare everywhere
        if (second < 0) {
            second = best;
            secondCls = bestCls;
        }
        i1_ = best;
        i2_ = second;
        c1_ = bestCls;
        c2_ = secondCls;
        vector_ = true;
    }

    bool probeHit(Pos q) const
    {
        const unsigned char x = t_[q + i1_], y = t_[q + i2_];
        return (x == c1_.a || x == c1_.b) && (y == c2_.a || y == c2_.b);
    }

    Pos forwardScalar(Pos from, Pos last) const
    {
        for (Pos q = from; q <= last; ++q)
            if ((!vector_ || probeHit(q)) && matchesAt(q))
                return q;
        return -1;
    }

    Pos backwardScalar(Pos from, Pos last) const
    {
        for (Pos q = last; q >= from; --q)
            if ((!vector_ || probeHit(q)) && matchesAt(q))
                return q;
        return -1;
    }

#ifdef ZARV_SEARCH_X86
    __attribute__((target("avx2"))) unsigned hitsAvx2(Pos q) const
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t_ + q + i1_));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(t_ + q + i2_));
        const __m256i ex = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(char(c1_.a))),
                                           _mm256_cmpeq_epi8(x, _mm256_set1_epi8(char(c1_.b))));
        const __m256i ey = _mm256_or_si256(_mm256_cmpeq_epi8(y, _mm256_set1_epi8(char(c2_.a))),
                                           _mm256_cmpeq_epi8(y, _mm256_set1_epi8(char(c2_.b))));
        return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(ex, ey)));
    }

    __attribute__((target("avx2"))) Pos forwardAvx2(Pos from, Pos to) const
    {
        const Pos last = to - m_;
        Pos q = from;
        for (; q + 31 <= last; q += 32) {
            for (unsigned mask = hitsAvx2(q); mask; mask &= mask - 1) {
                const Pos c = q + __builtin_ctz(mask);
                if (matchesAt(c))
                    return c;
            }
        }
        return forwardScalar(q, last);
    }

    __attribute__((target("avx2"))) Pos backwardAvx2(Pos from, Pos to) const
    {
        Pos hi = to - m_;
        for (; hi - 31 >= from; hi -= 32) {
            const Pos base = hi - 31;
            for (unsigned mask = hitsAvx2(base); mask;) {
                const int bit = 31 - __builtin_clz(mask);
                if (matchesAt(base + bit))
                    return base + bit;
                mask &= ~(1u << bit);
            }
        }
        return backwardScalar(from, hi);
    }

    unsigned hitsSse2(Pos q) const
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t_ + q + i1_));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t_ + q + i2_));
        const __m128i ex = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(char(c1_.a))),
                                        _mm_cmpeq_epi8(x, _mm_set1_epi8(char(c1_.b))));
        const __m128i ey = _mm_or_si128(_mm_cmpeq_epi8(y, _mm_set1_epi8(char(c2_.a))),
                                        _mm_cmpeq_epi8(y, _mm_set1_epi8(char(c2_.b))));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ex, ey)));
    }

    Pos forwardSse2(Pos from, Pos to) const
    {
        const Pos last = to - m_;
        Pos q = from;
        for (; q + 15 <= last; q += 16) {
            for (unsigned mask = hitsSse2(q); mask; mask &= mask - 1) {
                const Pos c = q + __builtin_ctz(mask);
                if (matchesAt(c))
                    return c;
            }
        }
        return forwardScalar(q, last);
    }

    Pos backwardSse2(Pos from, Pos to) const
    {
        Pos hi = to - m_;
        for (; hi - 15 >= from; hi -= 16) {
            const Pos base = hi - 15;
            for (unsigned mask = hitsSse2(base); mask;) {
                const int bit = 31 - __builtin_clz(mask);
                if (matchesAt(base + bit))
                    return base + bit;
                mask &= ~(1u << bit);
            }
        }
        return backwardScalar(from, hi);
    }
#endif

    const unsigned char *t_ = nullptr;
    const unsigned char *p_;
    Pos m_;
    bool matchCase_;
    bool vector_ = false;
    bool avx2_ = false;
    Pos i1_ = 0, i2_ = 0;
    ByteClass c1_, c2_;
};

} // namespace zarv
