#include "text/LogSearch.h"

#include "text/AnsiCodePage.h"
#include "text/LogLines.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZARV_SEARCH_X86 1
#endif

namespace zarv {

namespace {

using Pos = std::int64_t;  // signed, so that "one before 0" is representable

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
constexpr ByteRank Ranks;

// The bytes that equal one pattern byte under the chosen comparison: itself, or every byte
// with the same AnsiUpper image. More than two cannot go into the vector compare.
struct ByteClass {
    unsigned char a = 0, b = 0;
    int size = 0;
    int rank = 0;
};

ByteClass classOf(unsigned char c, bool matchCase)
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

// Finds occurrences of one pattern inside a range of the text.
class Finder {
public:
    Finder(std::string_view pattern, bool matchCase)
        : p_(reinterpret_cast<const unsigned char *>(pattern.data())),
          m_(static_cast<Pos>(pattern.size())), matchCase_(matchCase)
    {
        pickProbes();
#ifdef ZARV_SEARCH_X86
        static const bool avx2 = __builtin_cpu_supports("avx2");
        avx2_ = avx2;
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
            const ByteClass cls = classOf(p_[i], matchCase_);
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

inline bool wordAt(const unsigned char *t, Pos i) { return isWordChar(t[i]); }

// The search rules, over a text that scan hands out in pieces: scan(from, to, overlap,
// backward, piece) calls piece(offset, bytes) as LogLines::scan does. Every candidate is
// tried in the one piece where it first lies whole with its word context, in search order.
template <class ScanText>
std::optional<std::uint64_t> searchPieces(std::uint64_t size, std::uint64_t selStart, std::uint64_t selLength,
                                          std::string_view pattern, const SearchOptions &options,
                                          const ScanText &scan)
{
    const std::uint64_t m = pattern.size();
    if (m == 0 || m > size)
        return std::nullopt;
    const Pos L = static_cast<Pos>(size);
    const Pos M = static_cast<Pos>(m);
    const bool down = options.down;
    const bool whole = options.wholeWord;

    // Candidates run from lo to hi.
    Pos lo = 0, hi = 0;
    if (down) {
        if (selStart > size || selLength > size - selStart || selStart + selLength > size - m)
            return std::nullopt;
        // With whole words the scan first leaves the word it stands in or at, so that no
        // match starts at its starting point.
        lo = static_cast<Pos>(selStart + selLength) + (whole ? 1 : 0);
        hi = L - M;
    } else {
        // A match ends at or before the selection's start.
        hi = static_cast<Pos>(std::min(selStart, size)) - M;
    }
    if (lo > hi)
        return std::nullopt;

    // Whole words look at one byte on either side of a match; the text's own edges count
    // as word boundaries, a piece's edges do not.
    const Pos context = whole ? 1 : 0;
    const Pos from = std::max<Pos>(0, lo - context);
    const Pos to = std::min(L, hi + M + context);
    const auto overlap = static_cast<std::size_t>(M - 1 + 2 * context);

    Finder finder(pattern, options.matchCase);
    std::optional<std::uint64_t> match;
    Pos next = down ? lo : hi;  // the first candidate not tried yet, in search order
    auto piece = [&](std::uint64_t offset, std::string_view bytes) {
        const Pos off = static_cast<Pos>(offset);
        const Pos end = off + static_cast<Pos>(bytes.size());
        Pos first = std::max(lo, off + (whole && off > 0 ? 1 : 0));
        Pos last = std::min(hi, end - M - (whole && end < L ? 1 : 0));
        if (down)
            first = std::max(first, next);
        else
            last = std::min(last, next);
        if (first > last)
            return true;

        const auto *t = reinterpret_cast<const unsigned char *>(bytes.data());
        finder.setText(t);
        auto wordBounded = [&](Pos q) {
            return wordAt(t, q) && (off + q == 0 || !wordAt(t, q - 1))
                   && (off + q + M == L || !wordAt(t, q + M));
        };
        // Piece-relative from here on.
        first -= off;
        last -= off;
        if (down) {
            for (Pos q = first;; ++q) {
                q = finder.forward(q, last + M);
                if (q < 0)
                    break;
                if (!whole || wordBounded(q)) {
                    match = static_cast<std::uint64_t>(off + q);
                    return false;
                }
            }
            next = off + last + 1;
        } else {
            for (Pos stop = last + M;;) {
                const Pos q = finder.backward(first, stop);
                if (q < 0)
                    break;
                if (!whole || wordBounded(q)) {
                    match = static_cast<std::uint64_t>(off + q);
                    return false;
                }
                stop = q + M - 1;
            }
            next = off + first - 1;
        }
        return true;
    };
    scan(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to), overlap, !down, piece);
    return match;
}

} // namespace

std::optional<std::uint64_t> searchText(std::string_view text, std::uint64_t selStart,
                                        std::uint64_t selLength, std::string_view pattern,
                                        const SearchOptions &options)
{
    // The whole range in one piece.
    auto scan = [text](std::uint64_t from, std::uint64_t to, std::size_t, bool, const auto &piece) {
        piece(from, text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    };
    return searchPieces(text.size(), selStart, selLength, pattern, options, scan);
}

std::optional<std::uint64_t> searchText(const LogLines &lines, std::uint64_t selStart,
                                        std::uint64_t selLength, std::string_view pattern,
                                        const SearchOptions &options, std::size_t chunk)
{
    auto scan = [&lines, chunk](std::uint64_t from, std::uint64_t to, std::size_t overlap, bool backward,
                                const auto &piece) {
        LogLines::ScanOptions o;
        o.chunk = chunk;
        o.overlap = overlap;
        o.backward = backward;
        lines.scan(from, to, piece, o);
    };
    return searchPieces(lines.size(), selStart, selLength, pattern, options, scan);
}

std::optional<std::string> toAnsiBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t c : text) {
        int byte = -1;
        if (c < 0x80) {
            byte = c;
        } else {
            for (int b = 0x80; b < 256; ++b)
                if (Cp1252ToUnicode[b] == c) {
                    byte = b;
                    break;
                }
        }
        if (byte < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

} // namespace zarv
