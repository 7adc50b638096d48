// RE2 against PCRE2 (with its JIT) on the same log, the same patterns and the same pieces:
// counts the lines that hold a match, as the matching lines do, with one thread. The figures
// behind the choice of PCRE2 in the README. Built only when RE2 is installed (libre2-dev).
//
// usage: regex_engines FILE PATTERN [-i]
#include "text/LineMatcher.h"
#include "text/LogLines.h"

#include <re2/re2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Lines of a piece holding a match of re: a match is looked for in the whole piece, then the
// search goes on at the next line.
long long re2Lines(const re2::RE2 &re, std::string_view text)
{
    long long n = 0;
    std::size_t at = 0;
    re2::StringPiece match;
    while (at < text.size() &&
           re.Match(re2::StringPiece(text.data(), text.size()), at, text.size(), re2::RE2::UNANCHORED, &match, 1)) {
        ++n;
        const void *lf = std::memchr(match.data() + match.size(), '\n', text.data() + text.size() - (match.data() + match.size()));
        if (!lf)
            break;
        at = std::size_t(static_cast<const char *>(lf) - text.data()) + 1;
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: regex_engines FILE PATTERN [-i]\n");
        return 2;
    }
    const bool anyCase = argc > 3 && !std::strcmp(argv[3], "-i");
    zarv::LogLines lines;
    lines.loadFromFile(argv[1]);
    zarv::LogLines::ScanOptions options;
    options.wholeLines = true;

    re2::RE2::Options o;
    o.set_encoding(re2::RE2::Options::EncodingLatin1);
    o.set_never_nl(true);
    o.set_case_sensitive(!anyCase);
    o.set_log_errors(false);
    re2::RE2 re(argv[2], o);
    if (!re.ok()) {
        std::fprintf(stderr, "RE2: %s\n", re.error().c_str());
        return 2;
    }
    zarv::LineMatcher pcre(argv[2], {!anyCase, false, true});

    for (int round = 0; round < 3; ++round) {
        long long a = 0, b = 0;
        const auto t0 = Clock::now();
        lines.scan(0, lines.size(), [&](std::uint64_t, std::string_view piece) { a += re2Lines(re, piece); return true; }, options);
        const auto t1 = Clock::now();
        lines.scan(0, lines.size(), [&](std::uint64_t, std::string_view piece) {
            pcre.forEachMatchingLine(piece, [&](std::size_t, std::size_t, zarv::MatchSpan) { ++b; return true; });
            return true;
        }, options);
        const auto t2 = Clock::now();
        std::printf("RE2 %lld lines %.3f s   PCRE2-JIT %lld lines %.3f s\n", a,
                    std::chrono::duration<double>(t1 - t0).count(), b, std::chrono::duration<double>(t2 - t1).count());
    }
    return 0;
}
