// Loads one log and counts its matching lines as the Matching Lines pane lists them. Prints
// the count; with -t the load and search times go to stderr. What compare.sh sets against
// grep -c.
//
// usage: zarv-grep FILE PATTERN [-i] [-w] [-E] [-x EXCLUDE] [-j THREADS] [-t] [-n]
//   -i  ignore case   -w  whole word   -E  regular expression   -x  leave out lines matching EXCLUDE
//   -n  print the listed lines' numbers (counted from 1, as grep -n does) before the count
#include "text/Errors.h"
#include "text/LogLines.h"
#include "text/MatchingLines.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: zarv-grep FILE PATTERN [-i] [-w] [-E] [-x EXCLUDE] [-j THREADS] [-t] [-n]\n");
        return 2;
    }
    zarv::LineQuery query;
    query.pattern = argv[2];
    query.options.matchCase = true;
    bool timing = false, numbers = false;
    int threads = 2;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-i"))
            query.options.matchCase = false;
        else if (!std::strcmp(argv[i], "-w"))
            query.options.wholeWord = true;
        else if (!std::strcmp(argv[i], "-E"))
            query.options.regex = true;
        else if (!std::strcmp(argv[i], "-x") && i + 1 < argc)
            query.exclude = argv[++i];
        else if (!std::strcmp(argv[i], "-j") && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "-n"))
            numbers = true;
        else if (!std::strcmp(argv[i], "-t"))
            timing = true;
    }
    try {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        zarv::LogLines lines;
        lines.loadFromFile(argv[1]);
        const auto t1 = Clock::now();
        zarv::LineList found;
        zarv::findMatchingLines(lines, query, 0, lines.count(), found, {.threads = threads});
        const auto t2 = Clock::now();
        for (std::int64_t i = 0; numbers && i < found.size(); ++i)
            std::printf("%lld\n", static_cast<long long>(found[i] + 1));
        std::printf("%lld\n", static_cast<long long>(found.size()));
        if (timing)
            std::fprintf(stderr, "load %.3f s, search %.3f s\n", std::chrono::duration<double>(t1 - t0).count(),
                         std::chrono::duration<double>(t2 - t1).count());
        return found.size() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", zarv::errorBoxText(e.what()).c_str());
        return 2;
    }
}
